// InstallDashboard over a real test installation and its shipped package.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "support/installation.h"
#include "support/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// Every file below root with its content and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& root)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = {ReadWholeFile(entry.path()), entry.last_write_time()};
    return files;
}

class DashboardInstallTest : public ::testing::Test {
protected:
    void ExpectShippedDashboard() const
    {
        EXPECT_EQ(install.Read("dashboard/html/offline.htm"), kTestOfflinePage);
        EXPECT_EQ(install.Read("dashboard/html/online.htm"), kTestOnlinePage);
        EXPECT_EQ(install.Read("dashboard/template/info.htm"), kTestInfoTemplate);
        EXPECT_TRUE(CheckDashboardDigest());
    }

    // Members are built in this order and destroyed in reverse, so the installation is there
    // before the manager and outlives it.
    TestInstallation install;
    CContentManager manager;
};

TEST_F(DashboardInstallTest, InstallsTheShippedPackageAndRecordsItsDigest)
{
    ASSERT_TRUE(manager.InstallDashboard());
    ExpectShippedDashboard();
    // Two seed bytes and the 64 bytes of a SHA-512 digest make 66.
    EXPECT_EQ(install.Read("db.dat").size(), 66u);
}

TEST_F(DashboardInstallTest, ASecondCallChangesNothing)
{
    ASSERT_TRUE(manager.InstallDashboard());
    const auto before = Snapshot(install.Path());
    ASSERT_TRUE(manager.InstallDashboard());
    EXPECT_EQ(Snapshot(install.Path()), before);
}

// apply runs on an installation whose dashboard has just been installed and recorded in db.dat.
struct DashboardDamage {
    const char* name;
    void (*apply)(const TestInstallation&);
};

// Each case makes the dashboard and db.dat disagree or removes one of them, so the next
// InstallDashboard cannot keep the folder as it is.
const DashboardDamage kDamages[] = {
    {"FileDeleted", [](const TestInstallation& i) { fs::remove(i.Path() / "dashboard/html/online.htm"); }},
    {"FileChanged", [](const TestInstallation& i) { i.Write("dashboard/template/info.htm", "changed"); }},
    {"FileAdded", [](const TestInstallation& i) { i.Write("dashboard/html/aaa.htm", "planted"); }},
    {"FolderDeleted", [](const TestInstallation& i) { fs::remove_all(i.Path() / "dashboard"); }},
    {"DigestDeleted", [](const TestInstallation& i) { fs::remove(i.Path() / "db.dat"); }},
    {"LinkPlanted",
     [](const TestInstallation& i) {
         // The link leads from inside the dashboard to the shipped data folder. Removing the old
         // dashboard by following it would delete config.xml and the package needed for the
         // rebuild.
         fs::create_directory_symlink(i.Path() / "data", i.Path() / "dashboard/html/data");
     }},
};

void PrintTo(const DashboardDamage& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DashboardInstallTest.
class DashboardRepairTest : public DashboardInstallTest, public ::testing::WithParamInterface<DashboardDamage> {};

TEST_P(DashboardRepairTest, RebuildsTheWholeFolderFromThePackage)
{
    // The first call gives a good dashboard with its digest; the second, after the damage, has to
    // notice and repair it.
    ASSERT_TRUE(manager.InstallDashboard());
    GetParam().apply(install);
    ASSERT_TRUE(manager.InstallDashboard());
    ExpectShippedDashboard();
    EXPECT_FALSE(fs::exists(install.Path() / "dashboard/html/aaa.htm"));
    // symlink_status looks at the link itself, so a link left behind would be found even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(install.Path() / "dashboard/html/data")));
    EXPECT_TRUE(fs::exists(install.Path() / "data/config.xml")) << "a planted link is removed, not followed";
}

INSTANTIATE_TEST_SUITE_P(Damages, DashboardRepairTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// There is no db.dat, so the existing page does not count as an intact dashboard, and the changed
// hotspots.csv fails the installation check. That check must come before the old folder is
// removed, or the page would be lost with nothing to replace it.
TEST_F(DashboardInstallTest, ABrokenInstallationLeavesTheDashboardAlone)
{
    install.Write("dashboard/html/online.htm", "someone else's page");
    install.Write("data/hotspots.csv", "changed");
    EXPECT_FALSE(manager.InstallDashboard());
    EXPECT_EQ(install.Read("dashboard/html/online.htm"), "someone else's page");
    EXPECT_FALSE(fs::exists(install.Path() / "db.dat"));
}

// The dashboard is checked first: when it matches db.dat the call succeeds without needing the
// package, so the broken installation does not matter.
TEST_F(DashboardInstallTest, AnIntactDashboardIsKeptEvenWhenTheInstallationIsBroken)
{
    ASSERT_TRUE(manager.InstallDashboard());
    install.Write("data/hotspots.csv", "changed");
    EXPECT_TRUE(manager.InstallDashboard());
}

TEST_F(DashboardInstallTest, APackageWithoutEntriesFailsAfterTheOldFolderIsGone)
{
    WriteZip(install.Path() / "data/dashboard.zip", {});
    // Without sealing, the changed package would already fail the installation check and the old
    // folder would stay. Sealed, the call gets as far as removing the folder and then finds
    // nothing to unpack. No digest is recorded for the empty result.
    install.Seal();
    install.Write("dashboard/html/online.htm", "old");
    EXPECT_FALSE(manager.InstallDashboard());
    EXPECT_FALSE(fs::exists(install.Path() / "dashboard/html/online.htm"));
    EXPECT_FALSE(fs::exists(install.Path() / "db.dat"));
}

TEST_F(DashboardInstallTest, HostileEntriesOfThePackageStayInside)
{
    // The first entry climbs out of the target folder with "..". The link named html comes before
    // the files below html/, so an unpacker that created it would write those pages into /etc. The
    // proper pages must still be installed.
    WriteZip(install.Path() / "data/dashboard.zip",
             {ZipEntry::File("../data/config.xml", "overwritten"), ZipEntry::Link("html", "/etc"),
              ZipEntry::File("html/online.htm", kTestOnlinePage), ZipEntry::File("html/offline.htm", kTestOfflinePage),
              ZipEntry::File("template/info.htm", kTestInfoTemplate)});
    install.Seal();
    ASSERT_TRUE(manager.InstallDashboard());
    ExpectShippedDashboard();
    EXPECT_NE(install.Read("data/config.xml"), "overwritten");
    EXPECT_FALSE(fs::is_symlink(install.Path() / "dashboard/html"));
}

// What a package 30,000 folders deep left, applied and recorded by an
// earlier version: the next rebuild deletes the tree, forgets the package,
// which no longer applies, and lays out the shipped pages. The tree here is
// 5,000 deep, past what a path can name and what a process may hold open.
TEST_F(DashboardInstallTest, ADeepPackageIsRefusedAndTheNextRebuildWorks)
{
    ASSERT_TRUE(manager.LoadConfig());
    ASSERT_TRUE(manager.InstallDashboard());
    std::string deepName;
    for (int level = 0; level < 30000; ++level)
        deepName += "d/";
    WriteZip(install.Path() / "data/dblocal.zip", {ZipEntry::File(deepName.substr(0, 60000) + "x.htm", "deep")});
    ASSERT_TRUE(SaveFileDigestOf(install.Wide() + kDownloadedPackage, install.Wide() + kAppliedPackageRecord));
    int fd = ::open((install.Path() / "dashboard").c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 5000; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    manager.FindProvider(u"nuvella")->dashboard.store.stamp = 20240101000000;

    ASSERT_TRUE(manager.InstallDashboard());
    ExpectShippedDashboard();
    EXPECT_FALSE(fs::exists(install.Path() / "dashboard/d"));
    EXPECT_FALSE(fs::exists(install.Path() / "data/dblocal.dat"));
    EXPECT_EQ(manager.FindProvider(u"nuvella")->dashboard.store.stamp, 0);
    // And the one after it changes nothing.
    EXPECT_TRUE(manager.InstallDashboard());
    ExpectShippedDashboard();
}

}  // namespace
