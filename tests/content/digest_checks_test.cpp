// The three integrity checks over a real test installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "content/digest_checks.h"
#include "install_changes.h"
#include "support/installation.h"

namespace fs = std::filesystem;

namespace {

class InstallDigestTest : public ::testing::TestWithParam<InstallChange> {};

// The check is asserted before the change as well, so the later failure can only come from the
// change.
TEST_P(InstallDigestTest, AnyChangeToTheShippedFilesFailsTheCheck)
{
    TestInstallation install;
    ASSERT_TRUE(CheckInstallDigest());
    GetParam().apply(install);
    EXPECT_FALSE(CheckInstallDigest());
}

INSTANTIATE_TEST_SUITE_P(Changes, InstallDigestTest, ::testing::ValuesIn(kInstallChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The digest vouches for whatever was there when Seal ran, not for one fixed content: the same
// changed file fails before sealing and passes after it.
TEST(InstallDigestTest, SealingAgainAcceptsTheChangedFiles)
{
    TestInstallation install;
    AppendByte(install, "data/hotspots.csv");
    ASSERT_FALSE(CheckInstallDigest());
    install.Seal();
    EXPECT_TRUE(CheckInstallDigest());
}

// The program file is looked up in the folder of the running program under the name
// nuvella-connect, so the answer is the same for the helper and for the program itself.
TEST(InstallDigestTest, TheProgramFileIsTheWindowProgramBesideTheRunningOne)
{
    TestInstallation install;
    // The helper beside the program checks the program's file, not its own.
    install.Write("nuvella-connect-helper", "another program");
    SetExePathForTesting(install.Wide() + u"/nuvella-connect-helper");
    EXPECT_TRUE(CheckInstallDigest());
    // A changed program file fails the check, whichever program asks.
    install.Write("nuvella-connect", install.Read("nuvella-connect") + "x");
    EXPECT_FALSE(CheckInstallDigest());
    SetExePathForTesting(install.Wide() + u"/nuvella-connect");
    EXPECT_FALSE(CheckInstallDigest());
}

// The order is part of the digest: the same four contents in another order give another value,
// which the ProgramSwappedWithHotspots change relies on.
TEST(InstallDigestTest, InstallDigestFilesComeInTheirOrder)
{
    EXPECT_EQ(InstallDigestFiles(u"/opt/nvx", u"/opt/nvx/nuvella-connect"),
              (std::vector<std::u16string>{u"/opt/nvx/data/config.xml", u"/opt/nvx/data/hotspots.csv",
                                           u"/opt/nvx/data/dashboard.zip", u"/opt/nvx/nuvella-connect"}));
}

TEST(ConfigDigestTest, GuardsTheSavedConfiguration)
{
    TestInstallation install;
    DigestValue value;
    EXPECT_FALSE(ComputeConfigDigest(value)) << "no config1.xml yet";
    // A failed save must leave no data.dat behind, as the next line checks.
    EXPECT_FALSE(SaveConfigDigest());
    EXPECT_FALSE(fs::exists(install.Path() / "data.dat"));
    EXPECT_FALSE(CheckConfigDigest());

    install.Write("data/config1.xml", MakeTestConfigXml());
    ASSERT_TRUE(SaveConfigDigest());
    EXPECT_EQ(install.Read("data.dat").size(), 66u);
    EXPECT_TRUE(CheckConfigDigest());

    // One added byte makes the recorded digest stale; saving again records the file as it now is.
    AppendByte(install, "data/config1.xml");
    EXPECT_FALSE(CheckConfigDigest());
    ASSERT_TRUE(SaveConfigDigest());
    EXPECT_TRUE(CheckConfigDigest());
    // With no recorded digest the check fails, even though config1.xml itself is unchanged.
    fs::remove(install.Path() / "data.dat");
    EXPECT_FALSE(CheckConfigDigest());
}

TEST(DashboardDigestTest, GuardsTheDashboardTree)
{
    TestInstallation install;
    EXPECT_FALSE(SaveDashboardDigest()) << "no dashboard folder";
    EXPECT_FALSE(fs::exists(install.Path() / "db.dat"));
    EXPECT_FALSE(CheckDashboardDigest());

    install.Write("dashboard/html/online.htm", "online");
    install.Write("dashboard/template/info.htm", "info");
    EXPECT_FALSE(CheckDashboardDigest()) << "no db.dat yet";
    ASSERT_TRUE(SaveDashboardDigest());
    EXPECT_TRUE(CheckDashboardDigest());

    // Only the case of one letter changes and the length stays the same, so the content itself
    // must be compared.
    install.Write("dashboard/html/online.htm", "Online");
    EXPECT_FALSE(CheckDashboardDigest());
    // Saved again so that the digest matches before the folder goes; the failure below then comes
    // from the missing folder and not from the earlier edit.
    ASSERT_TRUE(SaveDashboardDigest());
    fs::remove_all(install.Path() / "dashboard");
    EXPECT_FALSE(CheckDashboardDigest());
}

}  // namespace
