#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "finder/hotspot_list.h"
#include "finder/update_command.h"
#include "hotspot_rows.h"
#include "support/local_privileged.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/service_simulator.h"

#ifdef NVX_SERVICE_SIMULATOR

namespace {

namespace fs = std::filesystem;

constexpr DateStamp kServedStamp = 20240101000000;  // the simulator's older list

class HotspotUpdateTest : public testing::Test {
protected:
    // The simulator serves the given file, or its built-in list.
    void StartService(const std::string& listFile = {})
    {
        std::vector<std::string> arguments;
        if (!listFile.empty())
            arguments = {"--hotspots", (installation.Path() / listFile).string()};
        ASSERT_TRUE(service.Start(NVX_SERVICE_SIMULATOR, arguments));
        url = FromUtf8(service.HttpUrl("/hotspots/list.csv"));
    }

    int64_t Update(DateStamp stamp)
    {
        return list.Update(url, stamp, clock);
    }

    // Each counted sleep gives the real request a moment to go on.
    HotspotUpdateTest() { clock.realSleep = std::chrono::milliseconds(20); }

    bool Exists(const char* relative) const { return fs::exists(installation.Path() / relative); }
    // A download's private file is left in "data".
    bool DownloadLeft() const
    {
        for (const auto& entry : fs::directory_iterator(installation.Path() / "data"))
            if (entry.path().filename().string().starts_with("hotspots-"))
                return true;
        return false;
    }

    TestInstallation installation;
    ServiceSimulator service;
    FakeClock clock;
    CHotspotList list;
    std::u16string url;
};

TEST_F(HotspotUpdateTest, EqualStampDownloadsNothing)
{
    StartService();
    list.Load();
    EXPECT_EQ(Update(kServedStamp), 0);
    EXPECT_FALSE(DownloadLeft());
    EXPECT_FALSE(Exists("data/hotspots1.csv"));
    EXPECT_EQ(list.Records().size(), 2u);  // the installed list, untouched
}

TEST_F(HotspotUpdateTest, OneSecondNewerReplacesTheList)
{
    StartService();
    ASSERT_TRUE(service.Set("hotspots", "date=Mon%2C%2001%20Jan%202024%2000%3A00%3A01%20GMT"));
    list.Load();
    EXPECT_EQ(Update(kServedStamp), kServedStamp + 1);
    EXPECT_EQ(list.Records().size(), 3u);
    EXPECT_FALSE(DownloadLeft());
    EXPECT_FALSE(Exists("data/hotspots1.csv.part"));

    // The next opening reads the same list.
    CHotspotList reopened;
    reopened.Load();
    EXPECT_EQ(reopened.Records().size(), 3u);
}

TEST_F(HotspotUpdateTest, NoStampYetInstallsTheServedList)
{
    StartService();
    EXPECT_EQ(Update(0), kServedStamp);
    EXPECT_TRUE(Exists("data/hotspots1.csv"));
}

struct FailureCase {
    const char* name;
    std::string settings;  // for the hotspots endpoint
    std::string servedFile;
};

class HotspotUpdateFailures : public HotspotUpdateTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HotspotUpdateFailures, LeaveBothListFilesAsTheyWere)
{
    const FailureCase& c = GetParam();
    if (!c.servedFile.empty())
        installation.Write("served.csv", c.servedFile);
    StartService(c.servedFile.empty() ? "" : "served.csv");
    ASSERT_TRUE(service.Set("hotspots", c.settings));
    HotspotRow earlier;
    earlier.name = "Earlier Update";
    installation.Write("data/hotspots1.csv", CsvFile({earlier}));
    list.Load();

    EXPECT_EQ(Update(20231231000000), -1);
    EXPECT_EQ(installation.Read("data/hotspots1.csv"), CsvFile({earlier}));
    EXPECT_EQ(installation.Read("data/hotspots.csv"), kTestHotspotsCsv);
    ASSERT_EQ(list.Records().size(), 1u);
    EXPECT_EQ(list.Records()[0].LocationName(), u"Earlier Update");
    EXPECT_FALSE(DownloadLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HotspotUpdateFailures,
    testing::Values(FailureCase{"NotFound", "status=404", ""},
                    FailureCase{"ServerError", "status=500", ""},
                    FailureCase{"TruncatedBody", "body=truncated", ""},
                    // Not one complete record: no list at all.
                    FailureCase{"AnHtmlPage", "body=html", ""},
                    FailureCase{"RowsWithoutACompleteRecord", "", kHotspotHeader + "Sorry,\r\nno list today\r\n"},
                    // One line of text reads as a header without rows.
                    FailureCase{"AOneLineAnswer", "body=garbage", ""},
                    FailureCase{"OnlyAHeader", "", kHotspotHeader},
                    FailureCase{"FieldOver1024Bytes", "",
                                kHotspotHeader + "1,Cafe,Name,Street,,\"" + std::string(1025, 'x') + "\"\r\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(HotspotUpdateTest, ListThatCannotBeReplacedIsNotReportedAsInstalled)
{
    StartService();
    fs::create_directories(installation.Path() / "data/hotspots1.csv");
    list.Load();
    EXPECT_EQ(Update(20231231000000), -1);
    EXPECT_TRUE(fs::is_directory(installation.Path() / "data/hotspots1.csv"));
    EXPECT_FALSE(Exists("data/hotspots1.csv.part"));
    EXPECT_EQ(list.Records().size(), 2u);
}

TEST_F(HotspotUpdateTest, MissingLastModifiedUsesNothing)
{
    StartService();
    ASSERT_TRUE(service.Set("hotspots", "no-last-modified"));
    EXPECT_EQ(Update(kServedStamp), 0);
    EXPECT_FALSE(Exists("data/hotspots1.csv"));
}

TEST_F(HotspotUpdateTest, ServerSlowerThanThePollBudgetFails)
{
    StartService();
    ASSERT_TRUE(service.Set("hotspots", "delay=600000"));
    list.Load();
    EXPECT_EQ(Update(0), -1);
    EXPECT_EQ(clock.sleeps, 31);
    EXPECT_EQ(clock.sleptMilliseconds, 31000u);
    EXPECT_FALSE(Exists("data/hotspots1.csv"));
    EXPECT_EQ(list.Records().size(), 2u);
}

TEST_F(HotspotUpdateTest, UnreachableServerFails)
{
    url = u"http://127.0.0.1:9/hotspots/list.csv";
    EXPECT_EQ(Update(0), -1);
}

// The command: configuration stamp, message and reload.
class HotspotUpdateCommandTest : public HotspotUpdateTest {
protected:
    void SetUp() override
    {
        StartService();
        // The installation's configuration names the simulator.
        TestConfigOptions options;
        options.finderUrl = service.HttpUrl("/hotspots/list.csv");
        options.finderStamp = 20231231000000;
        installation.Write("data/config.xml", MakeTestConfigXml(options));
        installation.Seal();
        helper = std::make_unique<LocalPrivileged>(clock);
        ASSERT_NE(helper->content.GetConfig(), nullptr);
        list.Load();
        view.Reload();
    }

    DateStamp StoredStamp() const { return helper->content.GetConfig()->wifiFinderStore.stamp; }
    HotspotUpdateOutcome Run() { return RunHotspotUpdate(helper->operations, list, view); }

    // The helper's side: the download, the new list's file and its stamp.
    std::unique_ptr<LocalPrivileged> helper;
    CHotspotView view{list};
};

TEST_F(HotspotUpdateCommandTest, NewerListIsSavedShownAndAnnounced)
{
    EXPECT_EQ(Run(), HotspotUpdateOutcome::Updated);
    EXPECT_EQ(StoredStamp(), kServedStamp);
    EXPECT_EQ(view.RowCount(), 3u);

    // The stamp survives a restart: config1.xml was written with its digest.
    CContentManager restarted;
    ASSERT_TRUE(restarted.LoadConfig());
    EXPECT_EQ(restarted.GetConfig()->wifiFinderStore.stamp, kServedStamp);

    // Asked again, the server's list is the latest.
    EXPECT_EQ(Run(), HotspotUpdateOutcome::Latest);
}

TEST_F(HotspotUpdateCommandTest, FailureKeepsTheStampAndTellsOfTheNetwork)
{
    for (const char* settings : {"status=404", "body=garbage"}) {
        SCOPED_TRACE(settings);
        ASSERT_TRUE(service.Set("hotspots", settings));
        EXPECT_EQ(Run(), HotspotUpdateOutcome::NetworkProblem);
        EXPECT_EQ(StoredStamp(), 20231231000000);
        EXPECT_FALSE(Exists("data/config1.xml"));
        EXPECT_FALSE(Exists("data/hotspots1.csv"));
        EXPECT_EQ(view.RowCount(), 2u);
    }
}

TEST_F(HotspotUpdateCommandTest, UnreadableDownloadKeepsTheViewWithinTheList)
{
    installation.Write("served.csv", kHotspotHeader + "1,Cafe,\"" + std::string(2000, 'x') + "\"\r\n");
    service.Stop();
    StartService("served.csv");
    helper->content.GetConfig()->wifiFinderStore.url = url;
    EXPECT_EQ(Run(), HotspotUpdateOutcome::NetworkProblem);
    EXPECT_EQ(StoredStamp(), 20231231000000);
    EXPECT_EQ(view.RowCount(), 2u);
    EXPECT_NE(view.RecordAtRow(1), nullptr);
}

TEST_F(HotspotUpdateCommandTest, ReadRunsThroughTheRunnerAndALeftReadChangesNothingShown)
{
    struct Case {
        const char* what;
        bool waitsToTheEnd;
        HotspotUpdateOutcome outcome;
        size_t rows;
    };
    const Case cases[] = {
        {"waited for", true, HotspotUpdateOutcome::Updated, 3},
        {"left by its window", false, HotspotUpdateOutcome::Left, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper->content.GetConfig()->wifiFinderStore.stamp = 20231231000000;
        list.Load();
        view.Reload();
        int runs = 0;
        const auto runner = [&](std::function<void()> read) {
            ++runs;
            // The read owns what it touches: it may run on another thread.
            std::thread(std::move(read)).join();
            return c.waitsToTheEnd;
        };
        EXPECT_EQ(RunHotspotUpdate(helper->operations, list, view, runner), c.outcome);
        EXPECT_EQ(runs, 1);
        // The helper has installed the list and saved its stamp either way.
        EXPECT_EQ(StoredStamp(), kServedStamp);
        EXPECT_EQ(view.RowCount(), c.rows);
        EXPECT_EQ(list.Records().size(), c.rows);
        // Either way the read kept the new list's file, and the download is gone.
        EXPECT_FALSE(installation.Read("data/hotspots1.csv").empty());
        EXPECT_FALSE(DownloadLeft());
        fs::remove(installation.Path() / "data/hotspots1.csv");
    }
}

TEST(HotspotUpdateMessage, EachOutcomeHasItsTextAndALeftWindowNone)
{
    const std::pair<HotspotUpdateOutcome, int> cases[] = {
        {HotspotUpdateOutcome::Updated, IDS_HOTSPOTS_UPDATED},
        {HotspotUpdateOutcome::Latest, IDS_HOTSPOTS_LATEST},
        {HotspotUpdateOutcome::NetworkProblem, IDS_HOTSPOTS_NETWORK_PROBLEM},
        {HotspotUpdateOutcome::Left, 0},
    };
    for (const auto& [outcome, message] : cases)
        EXPECT_EQ(HotspotUpdateMessage(outcome), message);
}

}  // namespace

#endif
