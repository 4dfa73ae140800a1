#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/paths.h"
#include "base/text.h"
#include "base/step_log.h"
#include "finder/hotspot_list.h"
#include "finder/list_check.h"
#include "http/blocking_wait.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "http/request_log.h"
#include "platform/file_descriptor.h"
#include "platform/whole_file.h"

namespace {

// The service's list runs to a few thousand hotspots of about 170 bytes
// each, well under 2 MiB; 32 MiB holds some 190,000 of them, room for the
// list to grow tenfold and more, while bounding what a hostile server can
// make the helper store and read as root.
constexpr uint64_t kMaxHotspotListBytes = 32 << 20;

constexpr char16_t kDownloadFile[] = u"/data/hotspots.tmp";
constexpr char16_t kUpdatedFile[] = u"/data/hotspots1.csv";

std::filesystem::path NativePath(const std::u16string& path)
{
    return std::filesystem::path(ToUtf8(path));
}

// The checked download becomes the updated list whole: flushed, then
// renamed over it, so no copy is ever made and a kill leaves one or the
// other.
bool KeepAsUpdatedList(const std::filesystem::path& download, const std::filesystem::path& updated)
{
    const Fd file(::open(download.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    return file.Get() >= 0 && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::fchmod(file.Get(), 0644) == 0 && ::fsync(file.Get()) == 0 && RenameDurably(download, updated);
}

// Installs the download of a newer list: the new stamp, or -1 when it is
// no list or cannot be kept.
int64_t InstallFetchedList(DateStamp serverStamp)
{
    const std::u16string folder = GetExeFolder();
    // A body without one complete record (an error page, a line of text
    // that reads as a header) would empty the finder and advance the stamp,
    // so the next update would find nothing newer: no list at all.
    const bool isList = IsHotspotListFile(ToUtf8(folder + kDownloadFile));
    if (!isList || !KeepAsUpdatedList(NativePath(folder + kDownloadFile), NativePath(folder + kUpdatedFile))) {
        LogStep(LogLevel::Warning, "list-update",
                isList ? "hotspot list refused: data/hotspots1.csv cannot be written"
                       : "hotspot list refused: the download is not a list with at least one hotspot",
                {{"NVX_RESULT", isList ? "write-failed" : "not-a-list"}});
        return -1;
    }
    LogStep(LogLevel::Notice, "list-update", "hotspot list installed", {{"NVX_RESULT", "installed"}});
    return serverStamp;
}

}  // namespace

int64_t UpdateHotspotListFile(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const int64_t fetched = FetchHotspotList(url, stamp, clock);
    const int64_t result = fetched > 0 ? InstallFetchedList(fetched) : fetched;
    // Whatever the outcome, no download stays behind.
    std::error_code error;
    std::filesystem::remove(NativePath(GetExeFolder() + kDownloadFile), error);
    return result;
}

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const int64_t result = UpdateHotspotListFile(url, stamp, clock);
    if (result > 0) {
        Clear();
        Load();
    }
    return result;
}

int64_t FetchHotspotList(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    // What is fetched becomes the finder's list: over TLS only.
    if (!IsHttpsUrl(url)) {
        LogStep(LogLevel::Warning, "list-update",
                "hotspot list update from " + HostOf(url) + " refused: the list URL is not https; nothing fetched",
                {{"NVX_URL_HOST", HostOf(url)}, {"NVX_RESULT", "not-https"}});
        return -1;
    }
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
    if (!manager.Connect(target, 0) || !manager.Get(GetExeFolder() + kDownloadFile)) {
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
