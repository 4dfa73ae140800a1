// Reading the client configuration: which documents load, and what the
// model then holds.
#include "config/client_config.h"

#include <gtest/gtest.h>

#include <limits>

#include "config/config_fixture.h"
#include "config/config_numbers.h"
#include "platform/xml_document.h"

namespace {

// Base of the tests that load a document from disk. Each Load replaces both the file and the
// model, so provider and domain pointers taken from an earlier model must not be used after the
// next Load.
class ClientConfigLoadTest : public ::testing::Test {
protected:
    bool Load(const std::string& markup)
    {
        folder_.Write("config.xml", markup);
        // A new model for each document, so that no value of an earlier case can make a later one
        // pass.
        config_ = std::make_unique<CClientConfig>();
        return config_->Load(folder_.Wide() + u"/config.xml");
    }

    TempFolder folder_;
    std::unique_ptr<CClientConfig> config_;
};

TEST_F(ClientConfigLoadTest, ValidDocumentFillsEveryField)
{
    // The later checks read the model, so a failed load ends the test here.
    ASSERT_TRUE(Load(std::string(kValidConfig)));
    const CClientConfig& c = *config_;
    EXPECT_EQ(c.operatorId, u"oakcell");
    EXPECT_EQ(c.testServerUrl, u"http://test.example/ping");
    // The stamp is a run of digits too large for 32 bits, so it must pass through a 64-bit number
    // unshortened.
    EXPECT_EQ(c.wifiFinderStore.stamp, 20090801120000);
    EXPECT_EQ(c.wifiFinderStore.syncStamp, 0);
    EXPECT_EQ(c.wifiFinderStore.updateInterval, 86400);
    EXPECT_EQ(c.wifiFinderStore.url, u"http://finder.example/hotspots");
    ASSERT_EQ(c.serviceProviders.size(), 2u);

    const CServiceProvider* oak = c.FindProvider(u"oakcell");
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->id, u"oakcell");
    EXPECT_EQ(oak->displayName, u"Oakcell");
    EXPECT_EQ(oak->logo, u"oakcell.bmp");
    // Domains keep the order of the document; the checks below rely on their index.
    ASSERT_EQ(oak->domains.size(), 2u);
    EXPECT_EQ(oak->domains[0]->name, u"Oakcell");
    EXPECT_EQ(oak->domains[0]->value, u"oakcell.example");
    EXPECT_EQ(oak->domains[1]->value, u"biz.oakcell.example");
    // The document has this address with "&lt;", "&gt;" and "&amp;"; the model holds the decoded
    // text.
    EXPECT_EQ(oak->dashboard.ssoUrl, u"https://portal.example/sso|u=<%USER%>&p=<%PWD%>");
    EXPECT_EQ(oak->dashboard.store.stamp, 1);
    EXPECT_EQ(oak->dashboard.store.syncStamp, 2);
    EXPECT_EQ(oak->dashboard.store.updateInterval, 3600);
    EXPECT_EQ(oak->dashboard.store.url, u"http://db.example/oak");

    const CServiceProvider* bright = c.FindProvider(u"brightwave");
    ASSERT_NE(bright, nullptr);
    // The single sign-on address is optional: a provider without one loads, and the field stays
    // empty.
    EXPECT_TRUE(bright->dashboard.ssoUrl.empty());
    EXPECT_EQ(c.FindProvider(u"Oakcell"), nullptr);  // keys are exact
    EXPECT_EQ(c.FindProvider(u""), nullptr);
}

TEST_F(ClientConfigLoadTest, MissingFileFails)
{
    CClientConfig config;
    EXPECT_FALSE(config.Load(folder_.Wide() + u"/none.xml"));
    // The path of a folder exists but is no document, and fails like a missing file.
    EXPECT_FALSE(config.Load(folder_.Wide()));
}

TEST_F(ClientConfigLoadTest, DocumentsThatDoNotLoad)
{
    // This text must match the valid document character for character, since the cases below use
    // it to find the part they take out.
    const char* brightStore =
        "<local-store stamp=\"0\" sync-stamp=\"0\"><url>http://db.example/bw</url>"
        "<update-interval>60</update-interval></local-store>";
    const std::string brightDashboard = std::string("<dashboard>") + brightStore + "</dashboard>";
    // Each case replaces one piece of the valid document. Where an element is renamed, the text to
    // find leaves out the leading "<" or "</", so that it fits the opening and the closing tag and
    // the result stays well-formed. Numbers such as 86400 or the stamps single out one of the
    // several stores.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        // True unless a case says otherwise: the markup parses, and it is the configuration's own
        // rules that turn it down. Text given only as CDATA is such a case: it is valid XML, yet
        // does not count as a value.
        bool wellFormed = true;
    } cases[] = {
        {"root in another case", "eqa-config>", "Eqa-config>"},
        {"not well-formed", "</eqa-config>", "</eqa-confi>", false},
        {"no client-config", "client-config>", "client-config2>"},
        {"operator missing", "<operator>oakcell</operator>", ""},
        {"operator empty", "<operator>oakcell</operator>", "<operator/>"},
        {"wifi-finder missing", "wifi-finder>", "wifi-finders>"},
        {"finder store below another element",
         "<wifi-finder><local-store stamp=\"20090801120000\" sync-stamp=\"0\">"
         "<url>http://finder.example/hotspots</url><update-interval>86400</update-interval></local-store>",
         "<wifi-finder><x><local-store stamp=\"20090801120000\" sync-stamp=\"0\">"
         "<url>http://finder.example/hotspots</url><update-interval>86400</update-interval></local-store></x>"},
        {"finder store without sync-stamp", "sync-stamp=\"0\"><url>http://finder", "><url>http://finder"},
        {"finder store with empty url", "<url>http://finder.example/hotspots</url>", "<url></url>"},
        {"finder store without update-interval", "<update-interval>86400</update-interval>", ""},
        {"test-servers missing", "test-servers>", "test-server>"},
        {"server missing", "server>", "srv>"},
        {"server url missing", "<url>http://test.example/ping</url>", "<uri>http://test.example/ping</uri>"},
        {"service-providers missing", "service-providers>", "providers>"},
        {"provider without id", "id=\"brightwave\"", "ID=\"brightwave\""},
        {"provider without display-name", "<display-name>Brightwave</display-name>", ""},
        {"provider with empty logo", "<logo>bw.bmp</logo>", "<logo/>"},
        {"provider without domains",
         "<domains><domain><name>Brightwave</name><value>brightwave.example</value></domain></domains>", ""},
        {"domain without name", "<name>Oakcell Business</name>", ""},
        {"domain with empty value", "<value>brightwave.example</value>", "<value></value>"},
        {"provider without dashboard", brightDashboard, ""},
        {"dashboard without local-store", brightStore, ""},
        {"dashboard store without stamp", "stamp=\"1\" sync-stamp=\"2\"", "sync-stamp=\"2\""},
        {"dashboard store without url", "<url>http://db.example/oak</url>", ""},
        {"value only as CDATA", "<value>oakcell.example</value>", "<value><![CDATA[oakcell.example]]></value>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string markup = ConfigVariant(c.from, c.to);
        // Parses the file that Load has just written, so it has to come after that call.
        EXPECT_FALSE(Load(markup));
        // Each variant fails for its own reason, not by accident of markup.
        EXPECT_EQ(static_cast<bool>(XmlDocument::ParseFile(folder_.Wide() + u"/config.xml")), c.wellFormed);
    }
}

TEST_F(ClientConfigLoadTest, DocumentsThatLoadWithTheirResult)
{
    // The check is a plain function pointer, so its lambdas cannot capture and get the model as an
    // argument. The cases also show where nesting is tolerated: operator and the server's url may
    // lie deeper, as in "<server><x><url>", and the first one found is taken.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        void (*check)(const CClientConfig&);
    } cases[] = {
        {"no providers (only the first service-providers counts)", "<service-providers>",
         "<service-providers/><service-providers>",
         [](const CClientConfig& c) {
             // The empty element put in front is the one that is read; the providers in the second
             // are ignored.
             EXPECT_TRUE(c.serviceProviders.empty());
             EXPECT_EQ(c.FindProvider(u"oakcell"), nullptr);
         }},
        {"empty domains",
         "<domains><domain><name>Brightwave</name><value>brightwave.example</value></domain></domains>", "<domains/>",
         [](const CClientConfig& c) {
             // An empty domains element is accepted, while a missing one fails the load. Such a
             // provider can be found by id but never by a user's realm.
             EXPECT_TRUE(c.FindProvider(u"brightwave")->domains.empty());
             EXPECT_EQ(c.FindProviderForUser(u"a@brightwave.example"), nullptr);
         }},
        {"single-sign-on without url", "<url>https://portal.example/sso|u=&lt;%USER%&gt;&amp;p=&lt;%PWD%&gt;</url>", "",
         [](const CClientConfig& c) { EXPECT_TRUE(c.FindProvider(u"oakcell")->dashboard.ssoUrl.empty()); }},
        {"single-sign-on with empty url", "<url>https://portal.example/sso|u=&lt;%USER%&gt;&amp;p=&lt;%PWD%&gt;</url>",
         "<url/>", [](const CClientConfig& c) { EXPECT_TRUE(c.FindProvider(u"oakcell")->dashboard.ssoUrl.empty()); }},
        {"two servers", "<server><url>http://test.example/ping</url></server>",
         "<server><x><url>http://first.example/</url></x></server><server><url>http://second.example/</url></server>",
         [](const CClientConfig& c) { EXPECT_EQ(c.testServerUrl, u"http://first.example/"); }},
        {"operator of no provider", "<operator>oakcell</operator>", "<operator>nobody</operator>",
         [](const CClientConfig& c) {
             // The operator is not checked against the providers when loading, so a lookup by
             // operatorId can give null and callers have to allow for that.
             EXPECT_EQ(c.operatorId, u"nobody");
             EXPECT_EQ(c.FindProvider(c.operatorId), nullptr);
         }},
        {"operator deeper down", "<operator>oakcell</operator>", "<about><operator>deep</operator></about>",
         [](const CClientConfig& c) { EXPECT_EQ(c.operatorId, u"deep"); }},
        {"duplicate id: the later provider wins", "<service-provider id=\"brightwave\">",
         "<service-provider id=\"oakcell\">",
         [](const CClientConfig& c) {
             // Both providers now have the id oakcell. The one read second replaces the first, so
             // a single entry is left, with Brightwave's display name.
             ASSERT_EQ(c.serviceProviders.size(), 1u);
             EXPECT_EQ(c.FindProvider(u"oakcell")->displayName, u"Brightwave");
         }},
        {"stamp that is no number", "stamp=\"1\" sync-stamp=\"2\"", "stamp=\"abc\" sync-stamp=\" -42z\"",
         [](const CClientConfig& c) {
             // A stamp that is present but unreadable does not fail the load; only a missing one
             // does. "abc" has no digits and gives 0, while " -42z" skips the blank and stops at
             // "z", giving -42.
             EXPECT_EQ(c.FindProvider(u"oakcell")->dashboard.store.stamp, 0);
             EXPECT_EQ(c.FindProvider(u"oakcell")->dashboard.store.syncStamp, -42);
         }},
        {"interval with trailing letters", "<update-interval>3600</update-interval>",
         "<update-interval>3600x</update-interval>",
         [](const CClientConfig& c) { EXPECT_EQ(c.FindProvider(u"oakcell")->dashboard.store.updateInterval, 3600); }},
        {"stamp out of range", "stamp=\"20090801120000\"", "stamp=\"99999999999999999999\"",
         [](const CClientConfig& c) { EXPECT_EQ(c.wifiFinderStore.stamp, std::numeric_limits<int64_t>::max()); }},
        {"unknown elements and attributes", "<logo>oakcell.bmp</logo>",
         "<logo kind=\"bmp\">oakcell.bmp</logo><colour>green</colour>",
         [](const CClientConfig& c) { EXPECT_EQ(c.FindProvider(u"oakcell")->logo, u"oakcell.bmp"); }},
        {"escaped and non-ASCII text", "<display-name>Brightwave</display-name>",
         "<display-name>B&amp;W Ünïcødé 日本</display-name>",
         [](const CClientConfig& c) { EXPECT_EQ(c.FindProvider(u"brightwave")->displayName, u"B&W Ünïcødé 日本"); }},
        {"a declaration with another encoding", "<eqa-config>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><eqa-config>",
         [](const CClientConfig& c) { EXPECT_EQ(c.operatorId, u"oakcell"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The check follows only after a successful load; several of them use the result of
        // FindProvider without testing it for null.
        ASSERT_TRUE(Load(ConfigVariant(c.from, c.to)));
        c.check(*config_);
    }
}

TEST_F(ClientConfigLoadTest, FindProviderForUserTakesTheRealmAfterTheLastAt)
{
    ASSERT_TRUE(Load(std::string(kValidConfig)));
    struct Case {
        const char16_t* user;
        const char16_t* provider;  // null: none
        const char16_t* domainName;
    } cases[] = {
        {u"anna@oakcell.example", u"oakcell", u"Oakcell"},
        {u"anna@biz.oakcell.example", u"oakcell", u"Oakcell Business"},
        {u"user1@corp@brightwave.example", u"brightwave", u"Brightwave"},
        {u"brightwave.example@other", nullptr, nullptr},
        {u"@oakcell.example", u"oakcell", u"Oakcell"},
        {u"anna@OAKCELL.example", nullptr, nullptr},  // exact comparison
        {u"anna@oakcell.example ", nullptr, nullptr},
        {u"user1", nullptr, nullptr},
        {u"user1@", nullptr, nullptr},
        {u"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.user));
        // Starts as null, so that the check for a user without provider shows that no domain was
        // handed out.
        CDomainEntry* domain = nullptr;
        CServiceProvider* found = config_->FindProviderForUser(c.user, &domain);
        if (!c.provider) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(domain, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, c.provider);
        ASSERT_NE(domain, nullptr);
        EXPECT_EQ(domain->name, c.domainName);
        // Without the second argument the same provider must be found.
        EXPECT_EQ(config_->FindProviderForUser(c.user), found);  // the place is optional
    }
}

TEST_F(ClientConfigLoadTest, FindDomainByValueAndDomainList)
{
    // Puts a domain named Twin between Oakcell's two, with the same value as the first, so that
    // the search by value has two candidates.
    ASSERT_TRUE(Load(ConfigVariant("<domain><name>Oakcell Business</name>",
                                   "<domain><name>Twin</name><value>oakcell.example</value></domain>"
                                   "<domain><name>Oakcell Business</name>")));
    const CServiceProvider* oak = config_->FindProvider(u"oakcell");
    ASSERT_NE(oak, nullptr);
    ASSERT_NE(oak->FindDomainByValue(u"oakcell.example"), nullptr);
    EXPECT_EQ(oak->FindDomainByValue(u"oakcell.example")->name, u"Oakcell");  // the first of two
    EXPECT_EQ(oak->FindDomainByValue(u"Oakcell"), nullptr);                   // names are not values
    EXPECT_EQ(oak->FindDomainByValue(u""), nullptr);

    // Lives on the stack: the list holds bare pointers and does not own what they point to.
    CDomainEntry existing;
    std::vector<CDomainEntry*> list{&existing};
    oak->DomainList(list);
    // The caller's one entry plus the provider's three, in document order and with the equal
    // values both kept.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], &existing);  // appended after what the caller had
    EXPECT_EQ(list[1]->name, u"Oakcell");
    EXPECT_EQ(list[2]->name, u"Twin");
    EXPECT_EQ(list[3]->name, u"Oakcell Business");
}

// Three providers with the given display names, ids p0, p1, p2.
std::string ProvidersNamed(const char* a, const char* b, const char* c)
{
    std::string providers;
    int index = 0;
    // Each provider gets an id of its own; with equal ids the later would replace the earlier and
    // the list would come out short. The names go into the markup unescaped, so they must not
    // contain characters such as "<" or "&".
    for (const char* name : {a, b, c}) {
        providers += "<service-provider id=\"p" + std::to_string(index++) + "\"><display-name>" + name +
                     "</display-name><logo>l</logo><domains/><dashboard><local-store stamp=\"0\" sync-stamp=\"0\">"
                     "<url>u</url><update-interval>0</update-interval></local-store></dashboard></service-provider>";
    }
    return providers;
}

// Swaps everything between the service-providers tags of the valid document for the given markup.
// The operator stays oakcell, which is then no provider's id, and the document loads all the same.
std::string WithProviders(const std::string& providers)
{
    std::string text(kValidConfig);
    // Points just past the opening tag, so both tags stay and only what lies between them is
    // replaced.
    const auto begin = text.find("<service-providers>") + std::string("<service-providers>").size();
    const auto end = text.find("</service-providers>");
    return text.replace(begin, end - begin, providers);
}

TEST_F(ClientConfigLoadTest, ListProvidersSortsByDisplayNameInCodeUnitOrder)
{
    // Code units order capitals before small letters: "A" is 0x41, "B" 0x42 and "a" 0x61, giving
    // Alpha, Beta, alpha. A comparison that ignores case would put alpha ahead of Beta.
    ASSERT_TRUE(Load(WithProviders(ProvidersNamed("Beta", "alpha", "Alpha"))));
    std::vector<CServiceProvider*> list;
    config_->ListProviders(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->displayName, u"Alpha");
    EXPECT_EQ(list[1]->displayName, u"Beta");
    EXPECT_EQ(list[2]->displayName, u"alpha");

    // Into a list that already holds one: inserted around it by the same rule.
    CServiceProvider middle;
    // "B" is the beginning of "Beta" and sorts before it, so the place of this entry is between
    // Alpha and Beta.
    middle.displayName = u"B";
    // Drops the pointers of the first listing; otherwise each provider would be in the list twice.
    list.assign({&middle});
    config_->ListProviders(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->displayName, u"Alpha");
    // The very object the caller put in, moved from the first to the second place; the list keeps
    // the pointer and makes no copy.
    EXPECT_EQ(list[1], &middle);
}

TEST_F(ClientConfigLoadTest, ListProvidersPutsTheLaterVisitedOfEqualNamesFirst)
{
    ASSERT_TRUE(Load(WithProviders(ProvidersNamed("Same", "Same", "A"))));
    std::vector<CServiceProvider*> visited;
    // Takes the order of the visit from the container itself, so the test does not depend on which
    // of the two equal names comes first there.
    for (const auto& [id, provider] : config_->serviceProviders) {
        if (provider->displayName == u"Same")
            visited.push_back(provider.get());
    }
    std::vector<CServiceProvider*> list;
    config_->ListProviders(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->displayName, u"A");
    // Each provider goes in before the entries of equal name, so the two come out in the reverse
    // of the order they were visited.
    EXPECT_EQ(list[1], visited[1]);
    EXPECT_EQ(list[2], visited[0]);
}

TEST(ConfigNumbers, ParseLikeStrtollWithClamp)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // One sign at most is read, and it must stand directly before the digits: "+-5" and "- 5" give
    // 0. Reading is decimal and ends at the first other character, so "0x1F" gives 0, "1e5" gives
    // 1 and "007" gives 7. Out of range, the value stays at the nearest limit: 9223372036854775808
    // is one above the maximum and gives the maximum.
    struct Case {
        const char16_t* text;
        int64_t value;
    } cases[] = {
        {u"0", 0},
        {u"20090801120000", 20090801120000},
        {u"-1", -1},
        {u"+15", 15},
        {u" \t\n\r\v\f42", 42},
        {u"3600x", 3600},
        {u"12 34", 12},
        {u"abc", 0},
        {u"", 0},
        {u"   ", 0},
        {u"-", 0},
        {u"+-5", 0},
        {u"--5", 0},
        {u"- 5", 0},
        {u"0x1F", 0},
        {u"007", 7},
        {u"1e5", 1},
        {u"\u00a012", 0},  // only ASCII white space is skipped
        {u"\uff11", 0},    // only ASCII digits count
        {u"9223372036854775807", kMax},
        {u"9223372036854775808", kMax},
        {u"99999999999999999999999", kMax},
        {u"-9223372036854775808", kMin},
        {u"-9223372036854775809", kMin},
        {u"-99999999999999999999999x", kMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        // The smallest value reaches one further from zero than the largest, so
        // "-9223372036854775808" is read exactly and only the number below it is clamped.
        EXPECT_EQ(ParseConfigNumber(c.text), c.value);
    }
}

TEST(ConfigNumbers, FormatSignedDecimal)
{
    EXPECT_EQ(FormatConfigNumber(0), u"0");
    // Digits only, with no grouping, so that a stamp keeps the form it has in the document.
    EXPECT_EQ(FormatConfigNumber(20090801120000), u"20090801120000");
    EXPECT_EQ(FormatConfigNumber(-7), u"-7");
    // The smallest value has no positive counterpart in 64 bits, so a formatter that first negates
    // the number would overflow here.
    EXPECT_EQ(FormatConfigNumber(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
}

}  // namespace
