#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "finder/hotspot_list.h"
#include "finder/list_cache.h"
#include "finder/list_check.h"
#include "finder/list_download.h"
#include "finder/update_command.h"
#include "hotspot_rows.h"
#include "platform/curl_library.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/service_simulator.h"
#include "support/temp_folder.h"

#ifdef NVX_SERVICE_SIMULATOR

namespace {

namespace fs = std::filesystem;

// Stamps are decimal digits for year, month, day, hour, minute and second: this is midnight on 1
// January 2024, and one second later is one more.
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
        url = FromUtf8(service.HttpsUrl("/hotspots/list.csv"));
        installation.Write("settings.ini", "caBundle=" + service.CaFile() + "\n");
    }

    int64_t Update(DateStamp stamp) { return list.Update(url, stamp, clock); }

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
    // The checked download became the updated list; none stays behind.
    EXPECT_TRUE(Exists("data/hotspots1.csv"));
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

// The address sanitizer keeps freed memory back, and the thread sanitizer's
// shadow of the heap grows with it: the peak is not measured under either.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerTakesMemory = true;
#else
constexpr bool kSanitizerTakesMemory = false;
#endif

// The process's peak resident memory so far, in bytes.
uint64_t PeakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Writes a list of the given size in complete records, a row at a time,
// so that the test itself never holds it.
void WriteListOfSize(const fs::path& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string row = "Id,Type,Name,Street,Line2,Description,Updated,Line3,X,SSID,EQA,C11,Operator,Region,C14\r\n";
    for (size_t id = 1, written = 0; written < bytes; ++id) {
        out << row;
        written += row.size();
        row = std::to_string(id) + ",Cafe,Cafe " + std::to_string(id) +
              ",1 Main Street,,Coffee,2024-01-01,,,Davidudi,TRUE,,Nuvella,North,\r\n";
    }
}

// The helper's side judges a list while it streams: a list near the cap
// is taken and one past it refused, and neither takes memory of its size.
TEST_F(HotspotUpdateTest, ListsAreJudgedInBoundedMemoryAndTheCapHolds)
{
    const struct {
        const char* what;
        size_t bytes;
        bool taken;
    } cases[] = {
        {"30 MiB, under the cap", size_t{30} << 20, true},
        {"40 MiB, over the cap", size_t{40} << 20, false},
    };
    // The HTTP library is loaded by the first request: its pages are not the list's.
    ASSERT_NE(LoadCurlLibrary(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteListOfSize(installation.Path() / "served.csv", c.bytes);
        StartService("served.csv");
        fs::remove(installation.Path() / "data/hotspots1.csv");
        const uint64_t before = PeakMemory();
        const int64_t result = UpdateHotspotListFile(url, 0, clock);
        const uint64_t grown = PeakMemory() - before;
        EXPECT_EQ(result > 0, c.taken);
        EXPECT_EQ(Exists("data/hotspots1.csv"), c.taken);
        EXPECT_FALSE(DownloadLeft());
        // The read holds one part of a MiB; nothing near the list's size.
        if (!kSanitizerTakesMemory) {
            EXPECT_LT(grown, uint64_t{8} << 20) << "the peak grew by " << grown << " bytes";
        }
        service.Stop();
    }
}

// What counts as a list: one complete record after the header, read
// through to the end.
TEST(IsHotspotListFile, OneCompleteRecordAndNoFieldTooLong)
{
    const std::string header =
        "Id,Type,Name,Street,Line2,Description,Updated,Line3,X,SSID,EQA,C11,Operator,Region,C14\r\n";
    const std::string record =
        "1,Cafe,Cafe Central,1 Main Street,,Coffee,2024-01-01,,,Davidudi,TRUE,,Nuvella,North,\r\n";
    const struct {
        const char* what;
        std::string content;
        bool isList;
    } cases[] = {
        {"a header and a record", header + record, true},
        {"a record without its line end", header + record.substr(0, record.size() - 2), true},
        {"an incomplete record, then a complete one", header + "2,Cafe,,,\r\n" + record, true},
        {"only a header", header, false},
        {"an error page", "<html><body>Service unavailable</body></html>\n", false},
        {"a record missing its region", header + "1,Cafe,Cafe,1 Main Street,,,,,,Davidudi,TRUE,,Nuvella,  ,\r\n",
         false},
        {"a field over 1024 bytes after a good record", header + record + "3," + std::string(1025, 'x') + "\r\n",
         false},
        {"empty", "", false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder.Write("list.csv", c.content);
        EXPECT_EQ(IsHotspotListFile(file.string()), c.isList);
    }
    EXPECT_FALSE(IsHotspotListFile((folder.Path() / "missing.csv").string()));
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
    testing::Values(FailureCase{"NotFound", "status=404", ""}, FailureCase{"ServerError", "status=500", ""},
                    FailureCase{"TruncatedBody", "body=truncated", ""},
                    // Not one complete record: no list at all.
                    FailureCase{"AnHtmlPage", "body=html", ""},
                    FailureCase{"RowsWithoutACompleteRecord", "", kHotspotHeader + "Sorry,\r\nno list today\r\n"},
                    // One line of text reads as a header without rows.
                    FailureCase{"AOneLineAnswer", "body=garbage", ""}, FailureCase{"OnlyAHeader", "", kHotspotHeader},
                    FailureCase{"FieldOver1024Bytes", "",
                                kHotspotHeader + "1,Cafe,Name,Street,,\"" + std::string(1025, 'x') + "\"\r\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(HotspotUpdateTest, ListThatCannotBeReplacedIsNotReportedAsInstalled)
{
    StartService();
    // A directory under the list's name lets the download succeed but makes the final replacement
    // fail. The .part file must then be gone and the two installed records kept.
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
    // With no date to compare, the update counts as nothing newer: 0 rather than -1.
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
    // The budget is counted on the fake clock: 31 sleeps of 1000 ms make 31000. Each really takes
    // 20 ms, so the test waits about 0.6 seconds.
    EXPECT_EQ(clock.sleeps, 31);
    EXPECT_EQ(clock.sleptMilliseconds, 31000u);
    EXPECT_FALSE(Exists("data/hotspots1.csv"));
    EXPECT_EQ(list.Records().size(), 2u);
}

TEST_F(HotspotUpdateTest, UnreachableServerFails)
{
    url = u"https://127.0.0.1:9/hotspots/list.csv";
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
        options.finderUrl = service.HttpsUrl("/hotspots/list.csv");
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

TEST_F(HotspotUpdateCommandTest, TheNewListReadOnAnotherThreadMakesItsCacheAndIsShown)
{
    TempFolder cache;
    const std::string cacheFile = (cache.Path() / "hotspots.cache").string();
    ASSERT_EQ(UpdateOutcomeOf(helper->operations.UpdateHotspotList()), HotspotUpdateOutcome::Updated);
    EXPECT_EQ(StoredStamp(), kServedStamp);
    // The read owns what it touches: it may run on another thread.
    auto read = std::async(std::launch::async, ReadUpdatedList, view.SortColumn(), cacheFile).get();
    EXPECT_EQ(view.RowCount(), 2u);
    ShowUpdatedList(list, view, std::move(*read));
    EXPECT_EQ(view.RowCount(), 3u);
    EXPECT_EQ(list.Records().size(), 3u);
    EXPECT_TRUE(Exists("data/hotspots1.csv"));
    EXPECT_FALSE(DownloadLeft());

    // The cache is the new list's, and the next read takes it.
    const auto key = ReadListFileKey((installation.Path() / "data/hotspots1.csv").string());
    ASSERT_TRUE(key);
    EXPECT_TRUE(MapListCache(cacheFile, *key));
    CHotspotList again;
    LoadThroughCache(again, cacheFile);
    EXPECT_TRUE(again.FromCache());
    ASSERT_EQ(again.Records().size(), 3u);
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ(again.Records()[r].LocationName(), list.Records()[r].LocationName());
}

TEST(HotspotUpdateMessage, EachOutcomeHasItsText)
{
    const std::pair<HotspotUpdateOutcome, int> cases[] = {
        {HotspotUpdateOutcome::Updated, IDS_HOTSPOTS_UPDATED},
        {HotspotUpdateOutcome::Latest, IDS_HOTSPOTS_LATEST},
        {HotspotUpdateOutcome::NetworkProblem, IDS_HOTSPOTS_NETWORK_PROBLEM},
    };
    for (const auto& [outcome, message] : cases)
        EXPECT_EQ(HotspotUpdateMessage(outcome), message);
}

}  // namespace

#endif
