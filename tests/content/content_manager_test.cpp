// Choosing, loading and saving the configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "install_changes.h"
#include "support/installation.h"

namespace fs = std::filesystem;

namespace {

// Every file below root with its content.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the iterator
    // visits the files in.
    std::map<std::string, std::string> files;
    // Folders are recorded too, with "/" as their content, so a folder that appears or vanishes
    // also makes two snapshots differ.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files[fs::relative(entry.path(), root).string()] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "/";
    return files;
}

// The program's own copy names a different operator, so the tests see
// which file was loaded.
std::string LocalConfig()
{
    TestConfigOptions options;
    options.operatorId = "partner";
    options.dashboardStamp = 20240101000000;
    return MakeTestConfigXml(options);
}

// The file has to be written first, because SaveConfigDigest takes no content and works from the
// config1.xml on disk. ASSERT_TRUE in a helper returns from the helper only: the calling test goes
// on, with the failure recorded.
void SaveLocalCopy(const TestInstallation& install, const std::string& content)
{
    install.Write("data/config1.xml", content);
    ASSERT_TRUE(SaveConfigDigest());
}

// prepare runs on a fresh installation before anything is loaded. loadedOperator tells which file
// won: "nuvella" stands for the shipped config.xml, "partner" for the local copy from
// LocalConfig().
struct LocalCopyCase {
    const char* name;
    void (*prepare)(const TestInstallation&);
    const char16_t* loadedOperator;
};

// Only SavedByTheProgram expects the local copy. The other cases break one condition at a time and
// expect the shipped file instead of a failure. The lambdas capture nothing, which lets them
// convert to the plain function pointer in LocalCopyCase.
const LocalCopyCase kLocalCopies[] = {
    {"Missing", [](const TestInstallation&) {}, u"nuvella"},
    {"SavedByTheProgram", [](const TestInstallation& i) { SaveLocalCopy(i, LocalConfig()); }, u"partner"},
    {"WithoutDigest", [](const TestInstallation& i) { i.Write("data/config1.xml", LocalConfig()); }, u"nuvella"},
    {"EditedByHand",
     [](const TestInstallation& i) {
         // The digest is recorded before the newline is added. The edited text still differs from
         // the saved one by that single byte, and this is enough to reject it.
         SaveLocalCopy(i, LocalConfig());
         i.Write("data/config1.xml", LocalConfig() + "\n");
     },
     u"nuvella"},
    {"TruncatedAfterSaving",
     [](const TestInstallation& i) {
         // Here the digest belongs to the whole text, so the digest rejects the file. In the next
         // case the digest is taken from the cut text itself and holds, so the copy must be turned
         // down when it is loaded.
         SaveLocalCopy(i, LocalConfig());
         i.Write("data/config1.xml", LocalConfig().substr(0, 100));
     },
     u"nuvella"},
    {"TruncatedWithMatchingDigest", [](const TestInstallation& i) { SaveLocalCopy(i, LocalConfig().substr(0, 100)); },
     u"nuvella"},
    {"WrongRootWithMatchingDigest",
     [](const TestInstallation& i) { SaveLocalCopy(i, "<other-config><client-config/></other-config>"); }, u"nuvella"},
    {"EmptyWithMatchingDigest", [](const TestInstallation& i) { SaveLocalCopy(i, ""); }, u"nuvella"},
    {"DigestOfAnotherFile",
     [](const TestInstallation& i) {
         // Both texts are complete configurations; only the pairing is wrong. The recorded digest
         // belongs to the default test configuration, while the file now holds the partner one.
         SaveLocalCopy(i, MakeTestConfigXml());
         i.Write("data/config1.xml", LocalConfig());
     },
     u"nuvella"},
};

// GoogleTest finds this by argument lookup when it prints the parameter of a test; without it the
// struct would be shown as raw bytes.
void PrintTo(const LocalCopyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The instantiated suite gets the name LocalCopies/LoadConfigTest, so the plain TEST further down
// can use LoadConfigTest as its suite name without a clash.
class LoadConfigTest : public ::testing::TestWithParam<LocalCopyCase> {};

TEST_P(LoadConfigTest, UsesTheLocalCopyOnlyWhenItsDigestHoldsAndItLoads)
{
    TestInstallation install;
    GetParam().prepare(install);
    // Taken after prepare, so the comparison at the end sees only what LoadConfig did.
    const auto before = Snapshot(install.Path());

    CContentManager manager;
    ASSERT_TRUE(manager.LoadConfig());
    ASSERT_NE(manager.GetConfig(), nullptr);
    EXPECT_EQ(manager.GetConfig()->operatorId, GetParam().loadedOperator);
    EXPECT_EQ(Snapshot(install.Path()), before) << "loading writes and removes nothing";
}

INSTANTIATE_TEST_SUITE_P(LocalCopies, LoadConfigTest, ::testing::ValuesIn(kLocalCopies),
                         [](const auto& info) { return std::string(info.param.name); });

class LoadConfigBrokenInstallTest : public ::testing::TestWithParam<InstallChange> {};

TEST_P(LoadConfigBrokenInstallTest, FailsAndWritesNothing)
{
    TestInstallation install;
    SaveLocalCopy(install, LocalConfig());  // even a good local copy is not used
    // The changes in kInstallChanges leave config1.xml and data.dat alone, so the digest of the
    // local copy still holds. The failure therefore comes from the shipped files.
    GetParam().apply(install);
    const auto before = Snapshot(install.Path());

    CContentManager manager;
    EXPECT_FALSE(manager.LoadConfig());
    EXPECT_EQ(manager.GetConfig(), nullptr);
    EXPECT_EQ(Snapshot(install.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Changes, LoadConfigBrokenInstallTest, ::testing::ValuesIn(kInstallChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadConfigTest, AnUnreadableShippedFileFailsWithoutALocalCopy)
{
    TestInstallation install;
    install.Write("data/config.xml", "<eqa-config><client-config/></eqa-config>");
    // Sealing makes the installation digest match the replaced file, so LoadConfig gets past that
    // check and fails on the content of config.xml, whose client-config is empty.
    install.Seal();
    CContentManager manager;
    EXPECT_FALSE(manager.LoadConfig());
    EXPECT_EQ(manager.GetConfig(), nullptr);

    // The same manager is used again: a failed load leaves it able to load later, and a good local
    // copy makes up for a shipped file that is intact but cannot be loaded.
    SaveLocalCopy(install, LocalConfig());
    ASSERT_TRUE(manager.LoadConfig());
    EXPECT_EQ(manager.GetConfig()->operatorId, u"partner");
}

TEST(SaveConfigTest, WritesTheLocalCopyAndItsDigest)
{
    TestInstallation install;
    CContentManager manager;
    ASSERT_TRUE(manager.LoadConfig());
    // The returned pointer leads into the configuration held by the manager. Stamps set through it
    // are what SaveConfig writes, without any call to hand them back.
    CServiceProvider* provider = manager.FindProvider(u"nuvella");
    ASSERT_NE(provider, nullptr);
    provider->dashboard.store.stamp = 20240102030405;
    provider->dashboard.store.syncStamp = 20240106070809;

    ASSERT_TRUE(manager.SaveConfig());
    // rfind with position 0 tests for a prefix: it gives 0 when the text starts with the string
    // and npos otherwise.
    EXPECT_EQ(install.Read("data/config1.xml").rfind("<eqa-config><client-config><operator>nuvella", 0), 0u);
    EXPECT_EQ(install.Read("data.dat").size(), 66u);
    EXPECT_TRUE(CheckConfigDigest());
    EXPECT_EQ(install.Read("data/config.xml"), MakeTestConfigXml()) << "the shipped file is never written";

    // A second manager has to get the stamps from disk, so values still in the memory of the first
    // cannot make the test pass.
    CContentManager next;
    ASSERT_TRUE(next.LoadConfig());
    const CServiceProvider* reloaded = next.FindProvider(u"nuvella");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->dashboard.store.stamp, 20240102030405);
    EXPECT_EQ(reloaded->dashboard.store.syncStamp, 20240106070809);
}

TEST(SaveConfigTest, FailsWithoutAConfigurationAndWritesNothing)
{
    TestInstallation install;
    CContentManager manager;
    EXPECT_FALSE(manager.SaveConfig());
    EXPECT_FALSE(fs::exists(install.Path() / "data/config1.xml"));
    EXPECT_FALSE(fs::exists(install.Path() / "data.dat"));
}

TEST(SaveConfigTest, AFailedWriteRecordsNoDigest)
{
    TestInstallation install;
    CContentManager manager;
    ASSERT_TRUE(manager.LoadConfig());
    // The folder is made only after LoadConfig, so it disturbs nothing but the write. The digest
    // must not be recorded when that write fails.
    fs::create_directories(install.Path() / "data/config1.xml");  // cannot be written as a file
    EXPECT_FALSE(manager.SaveConfig());
    EXPECT_FALSE(fs::exists(install.Path() / "data.dat"));
}

TEST(ContentManagerQueryTest, FindsNothingWithoutAConfiguration)
{
    const CContentManager manager;
    EXPECT_EQ(manager.GetConfig(), nullptr);
    EXPECT_EQ(manager.FindProvider(u"nuvella"), nullptr);
    CDomainEntry sentinel;
    // The pointer starts at a real object instead of null, so the test can tell an untouched
    // output from one that was set to null.
    CDomainEntry* domain = &sentinel;
    EXPECT_EQ(manager.FindProviderForUser(u"joe@nuvella.net", &domain), nullptr);
    EXPECT_EQ(domain, &sentinel);
    // One null element shows both that the list is not cleared and that nothing is appended.
    std::vector<CServiceProvider*> list{nullptr};
    manager.ListProviders(list);
    EXPECT_EQ(list.size(), 1u) << "the list stays as it was";
}

TEST(ContentManagerQueryTest, ForwardsToTheLoadedConfiguration)
{
    TestInstallation install;
    CContentManager manager;
    ASSERT_TRUE(manager.LoadConfig());

    const CServiceProvider* partner = manager.FindProvider(u"partner");
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->displayName, u"Partner");
    // Providers are found by id and the case counts: "Partner" is the display name, "partner" the
    // id.
    EXPECT_EQ(manager.FindProvider(u"Partner"), nullptr);

    CDomainEntry* domain = nullptr;
    const CServiceProvider* provider = manager.FindProviderForUser(u"joe@nuvella.com", &domain);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->id, u"nuvella");
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->name, u"Nuvella Business");
    // An address without a domain part matches no provider. The call also shows that the domain
    // output may be left out.
    EXPECT_EQ(manager.FindProviderForUser(u"joe"), nullptr);

    std::vector<CServiceProvider*> list;
    manager.ListProviders(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->displayName, u"Nuvella");
    EXPECT_EQ(list[1]->displayName, u"Partner");
}

}  // namespace
