#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/paths.h"
#include "base/text.h"
#include "base/step_log.h"
#include "finder/hotspot_list.h"
#include "http/blocking_wait.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "http/request_log.h"
#include "platform/whole_file.h"

namespace {

// About 170 bytes a hotspot: room for well over a million.
constexpr uint64_t kMaxHotspotListBytes = 256 << 20;

// Replaces the updated list as a whole or not at all: a copy cut short
// must never stand in for the list, nor be reported as the new list.
bool ReplaceUpdatedList(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFileWhole(target, bytes, 0644);
}

std::filesystem::path NativePath(const std::u16string& path)
{
    return std::filesystem::path(ToUtf8(path));
}

}  // namespace

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const int64_t fetched = FetchHotspotList(url, stamp, clock);
    return fetched > 0 ? InstallFetchedList(fetched) : fetched;
}

int64_t FetchHotspotList(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    HttpTarget target;
    target.ParseTarget(url);
    target.notModifiedThreshold = stamp;
    target.maxBodyBytes = kMaxHotspotListBytes;

    CREZOraHttpMgr manager;
    const auto tell = [&](LogLevel level, const std::string& what, const char* result) {
        std::vector<LogField> fields = RequestFields(manager, target);
        fields.push_back({"NVX_RESULT", result});
        LogStep(level, "list-update", "hotspot list update from " + HostOf(target) + ": " + what, std::move(fields));
    };
    if (!manager.Connect(target, 0) || !manager.Get(GetExeFolder() + u"/data/hotspots.tmp")) {
        manager.Close();
        tell(LogLevel::Warning, "the request cannot be started", "not-started");
        return -1;
    }
    if (!BlockingWait(manager, clock)) {
        tell(LogLevel::Warning, RequestOutcome(manager, false), "failed");
        return -1;
    }

    const DateStamp serverStamp = manager.GetLastModified();
    if (serverStamp > stamp) {
        tell(LogLevel::Info, "newer list received", "downloaded");
        return serverStamp;
    }
    tell(LogLevel::Info, "the list is the latest (or the server sent no date)", "latest");
    return 0;
}

int64_t CHotspotList::InstallFetchedList(DateStamp serverStamp)
{
    const std::u16string folder = GetExeFolder();
    const std::u16string updatedFile = folder + u"/data/hotspots1.csv";
    const std::u16string downloadFile = folder + u"/data/hotspots.tmp";

    Clear();
    // A body without one complete record (an error page, a line of text
    // that reads as a header) would empty the finder and advance the stamp,
    // so the next update would find nothing newer: no list at all.
    const bool isList = ReadFile(downloadFile) == CSV_OK && !Records().empty();
    if (!isList || !ReplaceUpdatedList(NativePath(downloadFile), NativePath(updatedFile))) {
        LogStep(LogLevel::Warning, "list-update",
                isList ? "hotspot list refused: data/hotspots1.csv cannot be written"
                       : "hotspot list refused: the download is not a list with at least one hotspot",
                {{"NVX_RESULT", isList ? "write-failed" : "not-a-list"}});
        Load();
        return -1;
    }
    LogStep(LogLevel::Notice, "list-update",
            "hotspot list installed: " + std::to_string(Records().size()) + " hotspots",
            {{"NVX_RESULT", "installed"}, {"NVX_HOTSPOTS", std::to_string(Records().size())}});
    return serverStamp;
}
