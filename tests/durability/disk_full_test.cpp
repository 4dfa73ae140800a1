// A full disk while the program saves: each save reports the failure, and
// the last good state stays intact and loadable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "finder/hotspot_list.h"
#include "small_disk.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/service_simulator.h"

namespace fs = std::filesystem;

namespace {

// Reads as year to second, 1 January 2024, a day before the fixture's clock.
constexpr DateStamp kOlderPackage = 20240101000000;

// The reference points into the manager's configuration, so writing through it changes what
// SaveConfig stores.
CLocalStore& Store(CContentManager& manager)
{
    return manager.FindProvider(u"nuvella")->dashboard.store;
}

class DiskFullTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, as nothing below makes sense without the small disk; a skip in SetUp also
        // keeps the test body from running.
        if (!disk.Unavailable().empty())
            GTEST_SKIP() << disk.Unavailable();
        ASSERT_TRUE(simulator.Start(NVX_SERVICE_SIMULATOR));
        clock.realSleep = std::chrono::milliseconds(100);
    }

    // An installation on the small disk, its configuration loaded.
    void Install(const TestConfigOptions& options = {})
    {
        installation = std::make_unique<TestInstallation>(options);
        installation->Write("settings.ini", "caBundle=" + simulator.CaFile() + "\n");
        manager = std::make_unique<CContentManager>();
        ASSERT_TRUE(manager->LoadConfig());
        manager->SetClock(&clock);
    }

    bool Exists(const char* relative) const { return fs::exists(installation->Path() / relative); }

    // An 8 MiB disk. Members are destroyed in reverse order, so the manager goes before the clock
    // it points to, and the disk goes last, after the installation on it.
    SmallDisk disk{8 << 20};
    ServiceSimulator simulator;
    FakeClock clock{2024, 1, 2, 10, 0, 0};
    std::unique_ptr<TestInstallation> installation;
    std::unique_ptr<CContentManager> manager;
};

}  // namespace

TEST_F(DiskFullTest, SaveConfigFailsAndTheLastSavedConfigurationStays)
{
    Install();
    Store(*manager).syncStamp = 1;
    ASSERT_TRUE(manager->SaveConfig());
    disk.Fill(0);
    Store(*manager).syncStamp = 2;
    EXPECT_FALSE(manager->SaveConfig());
    disk.Release();

    // A new manager sees just what is on disk; the old one still has 2 in memory.
    CContentManager fresh;
    ASSERT_TRUE(fresh.LoadConfig());
    EXPECT_EQ(Store(fresh).syncStamp, 1);
}

TEST_F(DiskFullTest, DashboardInstallFailsAndIsNotTakenForInstalled)
{
    Install();
    disk.Fill(0);
    EXPECT_FALSE(manager->InstallDashboard());
    EXPECT_FALSE(CheckDashboardDigest());
    disk.Release();
    // The same manager succeeds once there is room, so the failed attempt left nothing that blocks
    // a retry.
    EXPECT_TRUE(manager->InstallDashboard());
    EXPECT_TRUE(CheckDashboardDigest());
}

TEST_F(DiskFullTest, DashboardUpdateFailsAndTheDashboardStaysAsItWas)
{
    ASSERT_TRUE(simulator.Set("dashboard", "version=new"));
    TestConfigOptions options;
    options.dashboardUrl = simulator.HttpsUrl("/dashboard/package");
    options.dashboardStamp = kOlderPackage;
    Install(options);
    ASSERT_TRUE(manager->InstallDashboard());
    const std::string digestBefore = installation->Read("db.dat");
    // Room for the download, not for the updated copy of the dashboard.
    disk.Fill(16 << 10);

    manager->UpdateDashboard();
    EXPECT_EQ(Store(*manager).stamp, kOlderPackage);
    EXPECT_FALSE(Exists("dashboard/package.txt"));
    EXPECT_FALSE(Exists("dashboard.new"));
    EXPECT_EQ(installation->Read("db.dat"), digestBefore);
    EXPECT_TRUE(CheckDashboardDigest());
}

TEST_F(DiskFullTest, ListUpdateFailsAndTheListStays)
{
    Install();
    CHotspotList list;
    list.Load();
    const std::size_t shipped = list.Records().size();
    ASSERT_GT(shipped, 0u);
    disk.Fill(0);

    EXPECT_EQ(list.Update(FromUtf8(simulator.HttpsUrl("/hotspots/list.csv")), 20231231000000, clock), -1);
    EXPECT_FALSE(Exists("data/hotspots1.csv"));
    EXPECT_EQ(list.Records().size(), shipped);
}
