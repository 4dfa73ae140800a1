// Writing the configuration back: the markup, escaping, and the round trip.
#include "config/client_config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <limits>

#include "config/config_fixture.h"

namespace {

// Builds models in memory, saves them and checks the outcome in two ways: against the exact bytes
// in the file, and by loading the file into a second model and comparing field by field. The
// comparison helpers record failures in the running test, and the builder helpers fill in what a
// provider needs to be loadable again. Saving and loading share one path in a temporary folder, so
// a later save in a test replaces the earlier file. The last tests cover overwriting and targets
// that cannot be written.
void ExpectSameStore(const CLocalStore& a, const CLocalStore& b)
{
    EXPECT_EQ(a.stamp, b.stamp);
    EXPECT_EQ(a.syncStamp, b.syncStamp);
    EXPECT_EQ(a.updateInterval, b.updateInterval);
    EXPECT_EQ(a.url, b.url);
}

// A failed ASSERT leaves only this helper; the calling test goes on, but is already marked as
// failed.
void ExpectSameModel(const CClientConfig& a, const CClientConfig& b)
{
    EXPECT_EQ(a.operatorId, b.operatorId);
    EXPECT_EQ(a.testServerUrl, b.testServerUrl);
    ExpectSameStore(a.wifiFinderStore, b.wifiFinderStore);
    // Equal sizes make the one-way walk below sufficient: if every id of a is found in b and the
    // counts match, b cannot hold an extra provider.
    ASSERT_EQ(a.serviceProviders.size(), b.serviceProviders.size());
    for (const auto& [id, provider] : a.serviceProviders) {
        SCOPED_TRACE(ToUtf8(id));
        const CServiceProvider* other = b.FindProvider(id);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(provider->id, other->id);
        EXPECT_EQ(provider->displayName, other->displayName);
        EXPECT_EQ(provider->logo, other->logo);
        EXPECT_EQ(provider->dashboard.ssoUrl, other->dashboard.ssoUrl);
        ExpectSameStore(provider->dashboard.store, other->dashboard.store);
        ASSERT_EQ(provider->domains.size(), other->domains.size());
        // Compared by position, so a change in the order of the domains counts as a difference
        // even when the same entries are present.
        for (size_t i = 0; i < provider->domains.size(); ++i) {
            EXPECT_EQ(provider->domains[i]->name, other->domains[i]->name);
            EXPECT_EQ(provider->domains[i]->value, other->domains[i]->value);
        }
    }
}

// Fills display name, logo and store address from the id, because Load refuses a provider that
// lacks them. Tests then override only what they care about.
CServiceProvider& AddProvider(CClientConfig& config, const std::u16string& id)
{
    auto provider = std::make_unique<CServiceProvider>();
    provider->id = id;
    provider->displayName = id;
    provider->logo = id + u".bmp";
    provider->dashboard.store.url = u"http://db.example/" + id;
    // Taken before the pointer is moved into the map. The provider itself stays where it is on the
    // heap, so the reference remains valid until the map drops that entry, which adding the same
    // id again would cause.
    CServiceProvider& added = *provider;
    config.serviceProviders[id] = std::move(provider);
    return added;
}

void AddDomain(CServiceProvider& provider, std::u16string name, std::u16string value)
{
    auto entry = std::make_unique<CDomainEntry>();
    entry->name = std::move(name);
    entry->value = std::move(value);
    provider.domains.push_back(std::move(entry));
}

class ClientConfigSaveTest : public ::testing::Test {
protected:
    std::u16string Path() const { return folder_.Wide() + u"/config1.xml"; }

    // Saves, checks the file, and loads it into a fresh model.
    std::unique_ptr<CClientConfig> SaveAndLoad(const CClientConfig& config)
    {
        // EXPECT is needed here because ASSERT cannot be used in a function that returns a value.
        // After a failure the caller still gets a model, possibly an incomplete one, and its
        // comparison reports the differences.
        EXPECT_TRUE(config.Save(Path()));
        auto loaded = std::make_unique<CClientConfig>();
        EXPECT_TRUE(loaded->Load(Path()));
        return loaded;
    }

    TempFolder folder_;
};

// Compares the complete file, so element order, attribute order and the lack of white space
// between elements are all fixed. A change to any of them has to be made in this text too.
TEST_F(ClientConfigSaveTest, WritesTheDocumentInItsOrderWithoutDeclaration)
{
    CClientConfig config;
    config.operatorId = u"oakcell";
    config.testServerUrl = u"http://test.example/ping";
    config.wifiFinderStore.stamp = 20090801120000;
    config.wifiFinderStore.syncStamp = 0;
    // A negative interval is written as it stands, neither refused nor clamped.
    config.wifiFinderStore.updateInterval = -5;
    config.wifiFinderStore.url = u"http://finder.example/list?a=1&b=2";
    CServiceProvider& oak = AddProvider(config, u"oakcell");
    AddDomain(oak, u"Oakcell", u"oakcell.example");
    oak.dashboard.ssoUrl = u"https://portal.example/sso|u=<%USER%>&p=<%PWD%>";
    oak.dashboard.store.stamp = 1;
    oak.dashboard.store.syncStamp = 2;
    oak.dashboard.store.updateInterval = 3600;
    ASSERT_TRUE(config.Save(Path()));
    EXPECT_EQ(folder_.Read("config1.xml"),
              "<eqa-config><client-config><operator>oakcell</operator>"
              "<wifi-finder><local-store stamp=\"20090801120000\" sync-stamp=\"0\">"
              "<url>http://finder.example/list?a=1&amp;b=2</url><update-interval>-5</update-interval>"
              "</local-store></wifi-finder>"
              "<test-servers><server><url>http://test.example/ping</url></server></test-servers>"
              "<service-providers><service-provider id=\"oakcell\"><display-name>oakcell</display-name>"
              "<logo>oakcell.bmp</logo><domains><domain><name>Oakcell</name><value>oakcell.example</value></domain>"
              "</domains><dashboard><single-sign-on>"
              "<url>https://portal.example/sso|u=&lt;%USER%&gt;&amp;p=&lt;%PWD%&gt;</url></single-sign-on>"
              "<local-store stamp=\"1\" sync-stamp=\"2\"><url>http://db.example/oakcell</url>"
              "<update-interval>3600</update-interval></local-store></dashboard></service-provider>"
              "</service-providers></client-config></eqa-config>");
}

TEST_F(ClientConfigSaveTest, ProviderWithoutSsoUrlOrDomainsAndNoProviders)
{
    CClientConfig config;
    // One-letter values are enough, but they must not be empty: Load refuses a document with an
    // empty operator or finder address, and the model is read back below.
    config.operatorId = u"x";
    config.testServerUrl = u"t";
    config.wifiFinderStore.url = u"f";
    ASSERT_TRUE(config.Save(Path()));
    const std::string empty = folder_.Read("config1.xml");
    EXPECT_NE(empty.find("<service-providers/>"), std::string::npos) << empty;
    auto loaded = SaveAndLoad(config);
    EXPECT_TRUE(loaded->serviceProviders.empty());

    AddProvider(config, u"plain");
    ASSERT_TRUE(config.Save(Path()));
    const std::string markup = folder_.Read("config1.xml");
    // An empty sign-on address leaves out the whole single-sign-on element. The empty domain list
    // is still written as <domains/>, since Load insists on that element.
    EXPECT_EQ(markup.find("single-sign-on"), std::string::npos);
    EXPECT_NE(markup.find("<domains/><dashboard><local-store"), std::string::npos) << markup;
    loaded = SaveAndLoad(config);
    ExpectSameModel(config, *loaded);
    EXPECT_TRUE(loaded->FindProvider(u"plain")->domains.empty());
    EXPECT_TRUE(loaded->FindProvider(u"plain")->dashboard.ssoUrl.empty());
}

TEST_F(ClientConfigSaveTest, RoundTripKeepsEveryFieldAndAwkwardText)
{
    CClientConfig config;
    config.operatorId = u"oak&cell";
    config.testServerUrl = u"http://test.example/?a=1&b=<2>";
    config.wifiFinderStore = {};
    // Both ends of the 64-bit range, so that formatting on the way out and clamping on the way in
    // must meet exactly at the limits.
    config.wifiFinderStore.stamp = std::numeric_limits<int64_t>::max();
    config.wifiFinderStore.syncStamp = std::numeric_limits<int64_t>::min();
    config.wifiFinderStore.updateInterval = 86400;
    config.wifiFinderStore.url = u"http://finder.example/hotspots";
    // The id becomes an attribute, where quotes, & and < need escaping. The tab is the subtle one:
    // an XML parser turns a literal tab in an attribute into a space, so it survives only as a
    // character reference.
    CServiceProvider& a = AddProvider(config, u"id \"quoted\" & 'single' <tag>\ttab");
    a.displayName = u"Smith & Sons";
    // The emoji takes two UTF-16 units but a single four-byte UTF-8 sequence, so converting unit
    // by unit would break it.
    a.logo = u"ünïcødé-日本-😀.bmp";
    AddDomain(a, u"Zoë's \"realm\"", u"zoë.example");
    // Spaces at the ends must not be trimmed. A parser also reads a literal carriage return and
    // line feed as one line feed, so the carriage return has to be written as a reference to come
    // back.
    AddDomain(a, u"  spaced  ", u"a\r\nb");
    a.dashboard.ssoUrl = u"https://p.example/x|u=<%USER%>&p=<%PWD%>&m=<%APMAC%>";
    a.dashboard.store.stamp = 20240101000000;
    a.dashboard.store.syncStamp = -1;
    a.dashboard.store.updateInterval = 0;
    CServiceProvider& b = AddProvider(config, u"Ñandú");
    b.displayName = u"Нувелла";
    AddDomain(b, u"x", u"y");
    // Adds extra0 to extra4, which brings the model to seven providers, so that the lookup by id
    // is tried on more than a couple of entries.
    for (int i = 0; i < 5; ++i)
        AddProvider(config, u"extra" + std::u16string(1, char16_t(u'0' + i)));

    auto loaded = SaveAndLoad(config);
    ExpectSameModel(config, *loaded);

    // Saving what was loaded gives the same model again.
    auto again = SaveAndLoad(*loaded);
    ExpectSameModel(config, *again);

    const std::string bytes = folder_.Read("config1.xml");
    // Searching backwards from position 0 can match only at the very start, so this also shows
    // that nothing precedes the root element.
    EXPECT_EQ(bytes.rfind("<eqa-config><client-config><operator>oak&amp;cell</operator>", 0), 0u);
    EXPECT_NE(bytes.find("Smith &amp; Sons"), std::string::npos);
    EXPECT_NE(bytes.find("\xD0\x9D\xD1\x83\xD0\xB2"), std::string::npos);  // "Нув" as UTF-8 bytes
}

TEST_F(ClientConfigSaveTest, RoundTripOfTheLoadedFixture)
{
    folder_.Write("config.xml", kValidConfig);
    CClientConfig config;
    ASSERT_TRUE(config.Load(folder_.Wide() + u"/config.xml"));
    // Changes one field inside a provider and one outside after loading, to show that a save
    // writes the current state of the model and not the text it was read from.
    config.FindProvider(u"oakcell")->dashboard.store.stamp = 20240102030405;
    config.wifiFinderStore.syncStamp = 20240102030406;
    auto loaded = SaveAndLoad(config);
    ExpectSameModel(config, *loaded);
    EXPECT_EQ(loaded->FindProvider(u"oakcell")->dashboard.store.stamp, 20240102030405);
}

TEST_F(ClientConfigSaveTest, ReplacesAnExistingFile)
{
    folder_.Write("config1.xml", std::string(10000, 'x'));
    CClientConfig config;
    config.operatorId = u"short";
    ASSERT_TRUE(config.Save(Path()));
    // Neither the element names nor this model contain an x, so any that is found would be left
    // over from the longer old file. The result is not loaded back, as Load would refuse its empty
    // addresses.
    EXPECT_EQ(folder_.Read("config1.xml").find('x'), std::string::npos);
}

TEST_F(ClientConfigSaveTest, FailsWhenTheFileCannotBeWrittenAndKeepsWhatWasThere)
{
    CClientConfig config;
    config.operatorId = u"oakcell";
    // The folder in this path does not exist, and Save has to report that instead of creating it.
    EXPECT_FALSE(config.Save(folder_.Wide() + u"/missing/config1.xml"));
    EXPECT_FALSE(config.Save(folder_.Wide()));  // a folder

    if (::geteuid() != 0) {  // root writes read-only files anyway
        const auto file = folder_.Write("readonly.xml", "old");
        ::chmod(file.c_str(), 0444);
        EXPECT_FALSE(config.Save(folder_.Wide() + u"/readonly.xml"));
        // A false result alone is not enough: the old content must survive, so the file must not
        // be emptied before it is known to be writable.
        EXPECT_EQ(folder_.Read("readonly.xml"), "old");
    }
}

}  // namespace
