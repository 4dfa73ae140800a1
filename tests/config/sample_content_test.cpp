// The sample installation content shipped in resources/: it must load, fit
// what the program fills into it, and hold together (no broken local links).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "base/text.h"
#include "config/client_config.h"
#include "config/xml_dom.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Holds the shipped resources to what their readers expect: the configuration goes through
// CClientConfig, the profile template through the XML operations, and the settings and pages are
// searched as raw text. The tests share the two folder paths below and no changing state, so they
// can run in any order. ASSERT is used where later lines depend on a result, EXPECT where the
// remaining checks still make sense.
const fs::path kResources = fs::path(NVX_SOURCE_DIR) / "resources";
// Must stay below kResources: objects of one source file are initialised in the order they are
// written, and this one is built from the other.
const fs::path kDashboard = kResources / "dashboard";

TEST(SampleContent, ConfigurationLoadsWithEveryProviderComplete)
{
    CClientConfig config;
    ASSERT_TRUE(config.Load(FromUtf8((kResources / "install/data/config.xml").string())));
    EXPECT_EQ(config.operatorId, u"oakcell");
    // The operator has to name one of the listed providers, not just hold some text.
    ASSERT_NE(config.FindProvider(config.operatorId), nullptr);
    EXPECT_GE(config.serviceProviders.size(), 3u);
    // rfind from position 0 can match at the very start and nowhere else, so this is a prefix
    // test.
    EXPECT_EQ(config.testServerUrl.rfind(u"http://", 0), 0u);
    EXPECT_FALSE(config.wifiFinderStore.url.empty());
    EXPECT_EQ(config.wifiFinderStore.stamp, 0);

    // Lives outside the loop so that a realm repeated under a second provider is caught as well;
    // insert reports false for a value already in the set.
    std::set<std::u16string> realms;
    for (const auto& [id, provider] : config.serviceProviders) {
        SCOPED_TRACE(ToUtf8(id));
        EXPECT_FALSE(provider->displayName.empty());
        EXPECT_FALSE(provider->logo.empty());
        EXPECT_FALSE(provider->domains.empty());
        for (const auto& domain : provider->domains)
            EXPECT_TRUE(realms.insert(domain->value).second) << "a realm belongs to one provider only";
        const CLocalStore& store = provider->dashboard.store;
        EXPECT_EQ(store.stamp, 0);
        EXPECT_EQ(store.syncStamp, 0);
        EXPECT_GT(store.updateInterval, 0);
        EXPECT_EQ(store.url.find(u'?'), std::u16string::npos) << "the query is appended by the program";
        // A log-in template: address, last "|", body with both placeholders.
        const std::u16string& sso = provider->dashboard.ssoUrl;
        const auto bar = sso.rfind(u'|');
        ASSERT_NE(bar, std::u16string::npos);
        EXPECT_EQ(sso.rfind(u"https://", 0), 0u);
        EXPECT_NE(sso.find(u"<%USER%>", bar), std::u16string::npos);
        EXPECT_NE(sso.find(u"<%PWD%>", bar), std::u16string::npos);
    }
}

TEST(SampleContent, ProfileTemplateStaysValidWithLineBreaksRemoved)
{
    // The program joins the template's lines with nothing between them.
    std::ifstream in(kResources / "install/profile.xml");
    ASSERT_TRUE(in);
    std::string joined, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        joined += line;
    }
    TempFolder folder;
    folder.Write("profile.xml", joined);
    XmlDocument document;
    XmlElement root;
    ASSERT_TRUE(CMSXmlDomWP::LoadDocument(folder.Wide() + u"/profile.xml", u"WLANProfile", document, root));
    struct Expected {
        const char16_t* element;
        const char16_t* text;
    } expected[] = {
        {u"name", u"Davidudi"},  {u"connectionType", u"ESS"}, {u"authentication", u"WPA2"},
        {u"encryption", u"AES"}, {u"useOneX", u"true"},       {u"Type", u"25"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(ToUtf8(e.element));
        std::u16string text;
        ASSERT_TRUE(CMSXmlDomWP::GetChildText(root, e.element, text));
        EXPECT_EQ(text, e.text);
    }
    std::vector<std::u16string> eapTypes;
    for (const XmlElement& type : root.GetElementsByTagName(u"Type")) {
        std::u16string text;
        if (CMSXmlDomWP::GetNodeText(type, text))
            eapTypes.push_back(text);
    }
    EXPECT_NE(std::find(eapTypes.begin(), eapTypes.end(), u"26"), eapTypes.end()) << "inner EAP-MSCHAPv2";
    std::u16string ssid;
    ASSERT_FALSE(root.GetElementsByTagName(u"SSID").empty());
    ASSERT_TRUE(CMSXmlDomWP::GetChildText(root.GetElementsByTagName(u"SSID")[0], u"name", ssid));
    EXPECT_EQ(ssid, u"Davidudi");
    EXPECT_FALSE(root.GetElementsByTagName(u"ServerValidation").empty());
}

TEST(SampleContent, SettingsNameTheirValues)
{
    const std::string settings = ReadWholeFile(kResources / "install/settings.ini");
    // The leading line break ties the key to the start of a line, so "#usageReportServer=" would
    // not match.
    EXPECT_NE(settings.find("\nusageReportServer="), std::string::npos);
    // The closing line break pins the whole value; a longer path with this beginning would fail.
    EXPECT_NE(settings.find("\nmachineStore=/var/lib/nuvella-connect\n"), std::string::npos);
    EXPECT_NE(settings.find("\n#caBundle="), std::string::npos);
}

TEST(SampleContent, DashboardPagesHoldWhatTheProgramUses)
{
    const std::string info = ReadWholeFile(kDashboard / "template/info.htm");
    EXPECT_NE(info.find("<%SSID%>"), std::string::npos);
    EXPECT_NE(info.find("<%IP%>"), std::string::npos);
    EXPECT_NE(ReadWholeFile(kDashboard / "html/offline.htm").find("You are offline"), std::string::npos);
    EXPECT_NE(ReadWholeFile(kDashboard / "html/online.htm").find("You are online"), std::string::npos);

    const std::string links = ReadWholeFile(kDashboard / "html/links.htm");
    EXPECT_NE(links.find("href=\"https://www.nuvella.example/news?t=<%TOKEN%>\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(links, std::regex("href=\"https://[^\"|]+\\|[^\"]*<%USER%>[^\"]*<%PWD%>")));
    EXPECT_TRUE(std::regex_search(links, std::regex("href=\"https://[^\"|<]+\"")));  // a plain https link
    EXPECT_TRUE(std::regex_search(ReadWholeFile(kDashboard / "html/frame.htm"), std::regex("<iframe[^>]+src=")));
}

// The token goes only into https links: no shipped page holds a plain one.
TEST(SampleContent, EveryTokenLinkIsHttps)
{
    int tokenLinks = 0;
    const std::regex tokenLink("href=\"([a-zA-Z]+):[^\"]*<%TOKEN%>");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kDashboard)) {
        const std::string page = ReadWholeFile(entry.path());
        for (auto it = std::sregex_iterator(page.begin(), page.end(), tokenLink); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ((*it)[1].str(), "https") << entry.path();
            ++tokenLinks;
        }
    }
    EXPECT_EQ(tokenLinks, 3);
}

TEST(SampleContent, DashboardLocalLinksResolveAndNamesStayAscii)
{
    const std::regex reference("(?:href|src)=\"([^\"]*)\"");
    // Guards against an empty pass: if the pattern matched nothing, the loop below would have
    // nothing to fail on.
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kDashboard)) {
        // Relative to the dashboard, so that a non-ASCII name in the path of the source folder
        // does not fail the test.
        const std::string relative = fs::relative(entry.path(), kDashboard).generic_string();
        for (char c : relative)
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << relative;
        if (!entry.is_regular_file() || entry.path().extension() != ".htm")
            continue;
        // The information page is written into html/ from its template.
        const fs::path base = kDashboard / "html";
        // Kept in a variable because the match iterators point into this string.
        const std::string page = ReadWholeFile(entry.path());
        for (auto it = std::sregex_iterator(page.begin(), page.end(), reference); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (target.find(':') != std::string::npos)
                continue;  // web addresses
            SCOPED_TRACE(relative + " -> " + target);
            // Resolved against html/ whatever folder the page is in: "links.htm" in
            // template/info.htm is looked up as html/links.htm. An empty target names the folder
            // itself and fails.
            EXPECT_TRUE(fs::is_regular_file(base / target));
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
