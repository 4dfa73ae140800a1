// What the helper takes for a genuine log-in link, in its own process: the
// one form of a link however the engine spelled it, the links of a page,
// the installed pages' links, and the https rule for what it fetches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/text.h"
#include "credentials/credential_store.h"
#include "helper/dashboard_links.h"
#include "helper/link_form.h"
#include "support/local_privileged.h"
#include "support/log_recorder.h"
#include "support/service_simulator.h"
#include "support/session_installation.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A file that cannot be opened reads as an empty string: the stream iterator is then at its end
// from the start.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The template links (https, with a "|") of the shipped pages, as written.
std::vector<std::u16string> ShippedTemplateLinks()
{
    // The folder iterator throws when the resources folder is absent, so a wrong source path fails
    // the test with an exception. The extension is compared exactly, and a link that stands twice
    // is counted twice.
    std::vector<std::u16string> links;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(NVX_SOURCE_DIR) / "resources/dashboard"))
        if (entry.path().extension() == ".htm")
            for (const std::u16string& link : PageLinks(FromUtf8(ReadText(entry.path()))))
                if (link.starts_with(u"https://") && link.find(u'|') != std::u16string::npos)
                    links.push_back(link);
    return links;
}

TEST(LinkForm, SpellingsOfOneLinkShareOneForm)
{
    // The "%26" is an ampersand inside the value of keep. Its form must stay escaped, because a
    // bare "&" would begin another field of the body.
    const std::u16string page = u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b";
    const std::u16string same[] = {
        u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"HTTPS://Portal.Example:443/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example:/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example/sso/link%7Cuser=%3C%USER%%3E&pwd=%3C%PWD%%3E&keep=a%26b",
        u"https://portal.example/sso/./x/../link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example/sso/%6Cink|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example\\sso\\link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"  https://portal.example/sso/li\tnk|user=<%USER%>&pwd=<%PWD%>&keep=a%26b\n",
        u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
    };
    // Example: "/sso/./x/../link" drops ".", then ".." takes "x" away, leaving "/sso/link". In
    // "%3C%USER%%3E" the "%3C" and "%3E" are unescaped, while the other percent signs have no two
    // hex digits after them and stay.
    for (const auto& spelling : same)
        EXPECT_EQ(LinkForm(spelling), LinkForm(page)) << ToUtf8(spelling);
    // The page's spelling is already the form, so the comparisons above are also against this
    // exact text.
    EXPECT_EQ(LinkForm(page), page);
    // An empty path becomes "/".
    EXPECT_EQ(LinkForm(u"https://h.example"), u"https://h.example/");
    // The character is escaped as its two UTF-8 bytes, C3 and A9, while the "|" stays bare.
    EXPECT_EQ(LinkForm(u"https://h.example/caf\u00e9|x"), u"https://h.example/caf%C3%A9|x");
    // Only the case of the hex digits changes. Unescaping "%2F" would add a path separator and so
    // name another path.
    EXPECT_EQ(LinkForm(u"https://h.example/a%2fb"), u"https://h.example/a%2Fb");

    // What changes the request or its body keeps a form of its own.
    const std::u16string other[] = {
        u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a&b",
        u"https://portal.example:8443/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"http://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example/sso/link/../steal|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b&c=<%PWD%>",
        u"https://portal.example/sso/link|comment=<%USER%>:<%PWD%>",
        u"https://portal.example.evil/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%26b",
        u"https://portal.example/sso/link|user=<%USER%>&pwd=<%PWD%>&keep=a%2526b",
    };
    // Two of these guard against doing too much: "%2526" unescaped once is "%26" as text, so a
    // second round would wrongly match the page. "/sso/link/../steal" must resolve to "/sso/steal"
    // and not pass for a link that begins like the page's.
    for (const auto& spelling : other)
        EXPECT_NE(LinkForm(spelling), LinkForm(page)) << ToUtf8(spelling);
}

TEST(PageLinks, HrefsAreReadAsTheBrowserDoes)
{
    // Each element tests one reading rule: a link in a comment does not count, names match in
    // either case, character references are decoded ("&#x41;&#66;" is "AB"), quotes and blanks
    // around "=" are optional, and "href=no" inside a title is only text.
    const std::u16string page =
        u"<html><!-- <a href='https://commented.example/'> --><body>"
        u"<a href=\"https://a.example/x|u=&lt;%USER%&gt;&amp;p=<%PWD%>\">a</a>"
        u"<A class=x HREF='https://b.example/&#x41;&#66;'>b</A>"
        u"<link rel=stylesheet href=../css/x.css>"
        u"<a title=\"href=no\" href = https://c.example/>c</a></body></html>";
    // Links come in document order. The one of the link element counts too, and a relative one is
    // given as written.
    EXPECT_EQ(PageLinks(page),
              (std::vector<std::u16string>{u"https://a.example/x|u=<%USER%>&p=<%PWD%>", u"https://b.example/AB",
                                           u"../css/x.css", u"https://c.example/"}));
}

TEST(DashboardHoldsLink, EveryTemplateLinkOfTheShippedPagesIsFound)
{
    const std::vector<std::u16string> links = ShippedTemplateLinks();
    // Stops the loop below from passing over an empty list, and makes links.front() valid. A
    // template link added to or removed from the shipped pages changes this number.
    ASSERT_EQ(links.size(), 2u);
    const std::string shipped = std::string(NVX_SOURCE_DIR) + "/resources/dashboard";
    for (const auto& link : links) {
        EXPECT_TRUE(DashboardHoldsLink(shipped, LinkForm(link))) << ToUtf8(link);
        // As the engine hands it over: escaped, the "|" too.
        std::u16string engine = link;
        // The placeholders' own percent signs are left as they are: "<%PWD%>" becomes
        // "%3C%PWD%%3E".
        ReplaceAll(engine, u"<", u"%3C");
        ReplaceAll(engine, u">", u"%3E");
        ReplaceAll(engine, u"|", u"%7C");
        EXPECT_TRUE(DashboardHoldsLink(shipped, LinkForm(engine))) << ToUtf8(engine);
    }
    EXPECT_FALSE(DashboardHoldsLink(shipped, LinkForm(u"https://portal.nuvella.example/sso/link|p=<%PWD%>")));
    // A folder that does not exist holds no link; the answer is false even for a link the shipped
    // pages have.
    EXPECT_FALSE(DashboardHoldsLink(shipped + "/missing", LinkForm(links.front())));
}

TEST(DashboardHoldsLink, PagesBehindLinksOrTooDeepAreNotRead)
{
    TempFolder folder;
    const std::string page = "<a href='https://h.example/sso|p=<%PWD%>'>x</a>";
    folder.Write("elsewhere/page.htm", page);
    fs::create_directories(folder.Path() / "dashboard");
    // The folder and the file are linked separately, since a walk may skip linked folders and
    // still open a linked file.
    fs::create_directory_symlink(folder.Path() / "elsewhere", folder.Path() / "dashboard/linked");
    fs::create_symlink(folder.Path() / "elsewhere/page.htm", folder.Path() / "dashboard/page.htm");
    std::string deep = "dashboard";
    for (int level = 0; level < 40; ++level)
        deep += "/d";
    folder.Write(deep + "/page.htm", page);
    // A regular file at an allowed depth, but with an extension that is not a page's.
    folder.Write("dashboard/notes.txt", page);
    const std::string dashboard = (folder.Path() / "dashboard").string();
    // One answer covers all four places: had any of them been read, the link would have been
    // found.
    EXPECT_FALSE(DashboardHoldsLink(dashboard, LinkForm(u"https://h.example/sso|p=<%PWD%>")));
    // The counterpart: the same page as a regular .html file one folder down is found, so the
    // refusal above came from where the pages lay and not from the link.
    folder.Write("dashboard/html/real.html", page);
    EXPECT_TRUE(DashboardHoldsLink(dashboard, LinkForm(u"https://h.example/sso|p=<%PWD%>")));
}

// Credentials, tokens and pages travel over TLS only: an http address is
// refused before anything is sent, and the journal says why.
TEST(HttpsRule, PlainHttpSingleSignOnPackageAndListAreRefusedAndTold)
{
    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    SessionSetup setup;
    std::string error;
    ASSERT_TRUE(parts.Build(setup, error)) << error;
    parts.ConfigureOverPlainHttp();
    LocalPrivileged helper;
    // Without a configuration the calls below could fail for another reason than the https rule.
    ASSERT_NE(helper.content.GetConfig(), nullptr);
    LogRecorder log;
    // Never set, so NotStarted cannot come from a stop request.
    const StopFlag keepGoing{false};

    EXPECT_EQ(helper.operations.LogIn(u"", keepGoing).outcome, LoginOutcome::NotStarted);
    EXPECT_FALSE(helper.operations.UpdateDashboard());
    EXPECT_EQ(helper.operations.UpdateHotspotList(), -1);
    // The simulator saw no request from any of the three calls, so the refusal came before
    // sending.
    EXPECT_EQ(parts.simulator.Requests(), "");
    const std::string text = log.Text();
    EXPECT_THAT(text,
                HasSubstr("the single sign-on URL of provider nuvella is not https (host 127.0.0.1); nothing sent"));
    EXPECT_THAT(text, HasSubstr("dashboard update from 127.0.0.1 refused: the package URL is not https"));
    EXPECT_THAT(text, HasSubstr("hotspot list update from 127.0.0.1 refused: the list URL is not https"));
    // The refusal names the host, but the password must not reach the journal.
    EXPECT_THAT(text, Not(HasSubstr(kSessionPassword)));
}

}  // namespace
