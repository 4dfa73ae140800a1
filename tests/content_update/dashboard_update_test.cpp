#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/service_simulator.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The simulator's two package versions.
constexpr DateStamp kOlderPackage = 20240101000000;
// A stamp is a date and time written as one decimal number, here 1 June 2024, 12:00:00, so the
// later of two stamps is the larger one.
constexpr DateStamp kNewerPackage = 20240601120000;

class DashboardUpdateTest : public ::testing::Test {
protected:
    // If the simulator does not start, the fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(simulator.Start(NVX_SERVICE_SIMULATOR)); }

    // An installation whose dashboard store is the simulator, loaded, with
    // its dashboard installed, as the program has it before a log-in.
    void Install(DateStamp stamp, DateStamp syncStamp, long long interval = 86400,
                 const std::string& path = "/dashboard/package")
    {
        TestConfigOptions options;
        options.dashboardUrl = simulator.HttpsUrl(path);
        options.dashboardStamp = stamp;
        options.dashboardSyncStamp = syncStamp;
        options.dashboardUpdateInterval = interval;
        manager.reset();
        installation.reset();  // its end points the program path away
        installation = std::make_unique<TestInstallation>(options);
        installation->Write("settings.ini", "caBundle=" + simulator.CaFile() + "\n");
        manager = std::make_unique<CContentManager>();
        ASSERT_TRUE(manager->LoadConfig());
        ASSERT_TRUE(manager->InstallDashboard());
        manager->SetClock(&clock);
        // Real time enough for a loopback answer; a silent server costs 31 of these.
        clock.realSleep = 100ms;
        dbBefore = installation->Read("db.dat");
    }

    // Looked up on each call because tests replace the manager, and a kept reference would then
    // point into the destroyed one.
    CLocalStore& Store() { return manager->FindProvider(u"nuvella")->dashboard.store; }
    bool Exists(const char* relative) const { return fs::exists(installation->Path() / relative); }
    // The requests the dashboard endpoint received.
    int PackageRequests()
    {
        const std::string log = simulator.Requests();
        int count = 0;
        // Searching on from at + 1 steps past the match just counted; otherwise the loop would
        // find it forever.
        for (size_t at = log.find("GET /dashboard/"); at != std::string::npos; at = log.find("GET /dashboard/", at + 1))
            ++count;
        return count;
    }
    // This holds for installations that never had an operator package, since package.txt must be
    // absent. The downloaded data/dblocal.zip is not looked at here, and tests that care about it
    // check it themselves.
    void ExpectNothingChanged(DateStamp stamp, DateStamp syncStamp)
    {
        EXPECT_EQ(Store().stamp, stamp);
        EXPECT_EQ(Store().syncStamp, syncStamp);
        EXPECT_FALSE(Exists("dashboard/package.txt"));
        EXPECT_EQ(installation->Read("db.dat"), dbBefore);
        EXPECT_TRUE(CheckDashboardDigest());
    }

    // Members are destroyed in reverse order, so the manager goes before the installation, the
    // clock and the simulator it works with.
    ServiceSimulator simulator;
    FakeClock clock{2024, 1, 2, 10, 0, 0};
    std::unique_ptr<TestInstallation> installation;
    std::unique_ptr<CContentManager> manager;
    std::string dbBefore;
};

}  // namespace

TEST_F(DashboardUpdateTest, NotDueChangesNothingAndAsksNothing)
{
    Install(kOlderPackage, 20240101100000);
    // 13 hours after the last check, with an interval of 24.
    clock.now = FakeClock(2024, 1, 1, 23, 0, 0).now;
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_EQ(PackageRequests(), 0);
    // No sleep means that the update did not even wait for an answer.
    EXPECT_EQ(clock.sleeps, 0);
    ExpectNothingChanged(kOlderPackage, 20240101100000);
    EXPECT_FALSE(Exists("data/dblocal.zip"));
}

TEST_F(DashboardUpdateTest, DueWhenTheIntervalHasPassed)
{
    struct Case {
        const char* name;
        DateStamp syncStamp;
        long long interval;
        FakeClock now;
        bool due;
    };
    // The due time is syncStamp plus the interval, and reaching it is enough: 1 January 10:00:00
    // plus 86400 seconds is 2 January 10:00:00, so 09:59:59 is still early.
    const Case cases[] = {
        {"one second early", 20240101100000, 86400, {2024, 1, 2, 9, 59, 59}, false},
        {"due time equals now", 20240101100000, 86400, {2024, 1, 2, 10, 0, 0}, true},
        {"never synchronised", 0, 86400, {2024, 1, 1, 0, 0, 0}, true},
        {"interval 0", 20240101100000, 0, {2024, 1, 1, 10, 0, 0}, true},
        {"negative interval taken as 0", 20240101100000, -3600, {2024, 1, 1, 10, 0, 0}, true},
        // Only the low 32 bits count: 2^32 + 60 is one minute.
        {"interval beyond 32 bits", 20240101100000, 4294967296LL + 60, {2024, 1, 1, 10, 1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One simulator serves all the cases; without the reset the requests of earlier rounds
        // would be counted again.
        ASSERT_TRUE(simulator.Reset());
        Install(kOlderPackage, c.syncStamp, c.interval);
        clock.now = c.now.now;
        EXPECT_TRUE(manager->UpdateDashboard());
        EXPECT_EQ(PackageRequests(), c.due ? 1 : 0);
        // A check that took place is stamped with the time of the fake clock, and one that was not
        // due leaves the old stamp alone.
        EXPECT_EQ(Store().syncStamp, c.due ? CalendarToStamp(c.now.now) : c.syncStamp);
    }
}

TEST_F(DashboardUpdateTest, RequestUrlIsBuiltVerbatim)
{
    Install(kOlderPackage, 0, 86400, "/dashboard/package?channel=beta");
    manager->UpdateDashboard();
    // The configured address already has a query, and ?op= is still appended unchanged, so two
    // question marks are expected.
    EXPECT_NE(simulator.Requests().find("GET /dashboard/package?channel=beta?op=nuvella&platform=win"),
              std::string::npos)
        << "[" << simulator.Requests() << "]";
}

TEST_F(DashboardUpdateTest, ServerNotNewerOnlyMovesTheSyncStamp)
{
    // The simulator offers its older package by default, dated exactly like the installed one, and
    // an equal date does not count as newer.
    Install(kOlderPackage, 0);
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_EQ(PackageRequests(), 1);
    EXPECT_EQ(Store().syncStamp, 20240102100000);
    EXPECT_EQ(Store().stamp, kOlderPackage);
    // The body was never read: no package file, nothing laid over.
    EXPECT_FALSE(Exists("data/dblocal.zip"));
    EXPECT_FALSE(Exists("dashboard/package.txt"));
    EXPECT_EQ(installation->Read("db.dat"), dbBefore);
}

TEST_F(DashboardUpdateTest, NewerPackageIsInstalledOverTheDashboard)
{
    ASSERT_TRUE(simulator.Set("dashboard", "version=new"));
    // The last check lies a month before the fixture's clock, so the update is due.
    Install(kOlderPackage, 20231201000000);
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_EQ(Store().stamp, kNewerPackage);
    EXPECT_EQ(Store().syncStamp, 20240102100000);
    EXPECT_TRUE(Exists("data/dblocal.zip"));
    EXPECT_EQ(installation->Read("dashboard/package.txt"), "Dashboard package for operator nuvella, version 2\r\n");
    EXPECT_TRUE(Exists("dashboard/html/whatsnew.htm"));
    EXPECT_TRUE(Exists("dashboard/html/online.htm")) << "the shipped pages stay";
    // db.dat has to change together with the dashboard files, and the digest check below must pass
    // on the result.
    EXPECT_NE(installation->Read("db.dat"), dbBefore);
    EXPECT_TRUE(CheckDashboardDigest());
    // The new stamps reach the configuration file with the next save.
    ASSERT_TRUE(manager->SaveConfig());
    EXPECT_NE(installation->Read("data/config1.xml").find("stamp=\"20240601120000\""), std::string::npos);
}

TEST_F(DashboardUpdateTest, FirstDownloadWithoutStampKeepsTheServerDate)
{
    // With stamp 0 the older package is newer than nothing and gets installed. The stamp then
    // takes the package's date, not the time of the download.
    Install(0, 0);
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_EQ(Store().stamp, kOlderPackage);
    EXPECT_TRUE(Exists("dashboard/package.txt"));
    // The next update finds nothing newer.
    clock.now = FakeClock(2024, 1, 9, 10, 0, 0).now;
    // The file from the first download is removed so that its presence afterwards would betray a
    // second one. The clock is a week on, so the service really is asked.
    std::filesystem::remove(installation->Path() / "data/dblocal.zip");
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_FALSE(Exists("data/dblocal.zip"));
}

TEST_F(DashboardUpdateTest, BrokenDashboardIsRebuiltBeforeTheUpdateIsLaidOver)
{
    ASSERT_TRUE(simulator.Set("dashboard", "version=new"));
    Install(kOlderPackage, 0);
    // offline.htm belongs to the shipped dashboard and whatsnew.htm comes with the update. Both
    // must be there at the end, which needs the rebuild first: done second, it could wipe out the
    // update.
    fs::remove(installation->Path() / "dashboard/html/offline.htm");
    EXPECT_TRUE(manager->UpdateDashboard());
    EXPECT_TRUE(Exists("dashboard/html/offline.htm"));
    EXPECT_TRUE(Exists("dashboard/html/whatsnew.htm"));
    EXPECT_TRUE(CheckDashboardDigest());
}

TEST_F(DashboardUpdateTest, DownloadsThatCannotSetTheStampOnlyMoveTheSyncStamp)
{
    struct Case {
        const char* settings;
        bool laidOver;
    };
    const Case cases[] = {
        {"version=new&last-modified=no", true},  // installed, but no date to keep
        {"version=new&body=garbage", false},     // not a package: nothing laid over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(simulator.Set("dashboard", c.settings));
        Install(kOlderPackage, 0);
        EXPECT_TRUE(manager->UpdateDashboard());
        EXPECT_EQ(Store().stamp, kOlderPackage);
        EXPECT_EQ(Store().syncStamp, 20240102100000);
        // A refused download is not kept.
        EXPECT_EQ(Exists("data/dblocal.zip"), c.laidOver);
        EXPECT_EQ(Exists("dashboard/html/whatsnew.htm"), c.laidOver);
        EXPECT_TRUE(CheckDashboardDigest());
    }
}

TEST_F(DashboardUpdateTest, FailingServerLeavesEverythingAsItWas)
{
    const char* faults[] = {"version=new&status=500", "version=new&status=404", "version=new&body=truncated",
                            "version=new&body=drop", "version=new&delay=600000"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(simulator.Set("dashboard", fault));
        Install(kOlderPackage, 20231201000000);
        // The clock is shared by all the rounds, so its count starts afresh for the limit below.
        clock.sleeps = 0;
        EXPECT_FALSE(manager->UpdateDashboard());
        // syncStamp must stay where it was too, so that the next call is due again instead of
        // waiting out an interval.
        ExpectNothingChanged(kOlderPackage, 20231201000000);
        // At 100 ms of real time for each sleep, a silent server holds the test up for about 3
        // seconds.
        EXPECT_LE(clock.sleeps, 31);
    }
}

TEST_F(DashboardUpdateTest, APackageOverTheLimitIsRefusedAndNotKept)
{
    // 64 << 20 is 67108864, so the padding alone is one byte more than 64 MiB, whatever else the
    // package holds.
    ASSERT_TRUE(simulator.Set("dashboard", "version=new&pad=" + std::to_string((64 << 20) + 1)));
    Install(kOlderPackage, 20231201000000);
    EXPECT_FALSE(manager->UpdateDashboard());
    ExpectNothingChanged(kOlderPackage, 20231201000000);
    EXPECT_FALSE(Exists("data/dblocal.zip"));
}

TEST_F(DashboardUpdateTest, ARebuildNeverHidesTheOperatorsNewerPackage)
{
    struct Case {
        std::string what;
        bool keptPackageDamaged;
    };
    const Case cases[] = {
        {"the applied package is laid over again", false},
        {"a package that no longer checks out is fetched again at the next log-in", true},
    };
    const std::string operatorPage = "Dashboard package for operator nuvella, version 2\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(simulator.Set("dashboard", "version=new"));
        Install(kOlderPackage, 20231201000000);
        ASSERT_TRUE(manager->UpdateDashboard());
        ASSERT_EQ(Store().stamp, kNewerPackage);
        ASSERT_TRUE(manager->SaveConfig());
        // The saved stamp still names the newer package while the file it came from can no longer
        // be unpacked.
        if (c.keptPackageDamaged)
            installation->Write("data/dblocal.zip", "cut short");

        // The dashboard is damaged; the next start rebuilds it.
        fs::remove(installation->Path() / "dashboard/html/offline.htm");
        // A new manager stands for a new start of the program. It knows only what SaveConfig()
        // wrote, which is why the save above is needed.
        manager = std::make_unique<CContentManager>();
        ASSERT_TRUE(manager->LoadConfig());
        ASSERT_TRUE(manager->InstallDashboard());
        EXPECT_TRUE(Exists("dashboard/html/offline.htm"));
        EXPECT_TRUE(CheckDashboardDigest());
        if (!c.keptPackageDamaged) {
            // No update ran since the rebuild, so this page can only come from the kept package.
            EXPECT_EQ(installation->Read("dashboard/package.txt"), operatorPage);
            EXPECT_EQ(Store().stamp, kNewerPackage);
            continue;
        }
        EXPECT_FALSE(Exists("dashboard/package.txt"));
        // Forgotten for good, even by a start that ends before the log-in.
        manager = std::make_unique<CContentManager>();
        ASSERT_TRUE(manager->LoadConfig());
        // Had the stamp stayed at the newer date, the service's package would not count as newer
        // and would not be fetched again. The cleared syncStamp makes the next check due at once.
        EXPECT_EQ(Store().stamp, 0);
        EXPECT_EQ(Store().syncStamp, 0);
        // Each new manager has to be given the fake clock again.
        manager->SetClock(&clock);
        EXPECT_TRUE(manager->UpdateDashboard());
        EXPECT_EQ(Store().stamp, kNewerPackage);
        EXPECT_EQ(installation->Read("dashboard/package.txt"), operatorPage);
        EXPECT_TRUE(CheckDashboardDigest());
    }
}

TEST_F(DashboardUpdateTest, WithoutConfigurationOrOperatorNothingHappens)
{
    CContentManager empty;
    EXPECT_FALSE(empty.UpdateDashboard());

    Install(kOlderPackage, 0);
    // Without a provider for the operator there is no dashboard address, so the call fails before
    // a request goes out.
    manager->GetConfig()->operatorId = u"unknown";
    EXPECT_FALSE(manager->UpdateDashboard());
    EXPECT_EQ(PackageRequests(), 0);
}

TEST_F(DashboardUpdateTest, UnreachableServiceFails)
{
    Install(kOlderPackage, 0);
    // Stopped only now, because Install() needs the running simulator's address.
    simulator.Stop();
    EXPECT_FALSE(manager->UpdateDashboard());
    EXPECT_EQ(Store().syncStamp, 0);
}
