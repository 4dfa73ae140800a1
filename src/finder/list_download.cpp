#include "finder/list_download.h"

#include "base/paths.h"
#include "base/step_log.h"
#include "base/text.h"
#include "finder/list_check.h"
#include "http/blocking_wait.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "http/request_log.h"
#include "platform/private_file.h"

namespace {

// The service's list runs to a few thousand hotspots of about 170 bytes
// each, well under 2 MiB; 32 MiB holds some 190,000 of them, room for the
// list to grow tenfold and more, while bounding what a hostile server can
// make the helper store and read as root.
constexpr uint64_t kMaxHotspotListBytes = 32 << 20;

}  // namespace

int64_t FetchHotspotList(const std::u16string& url, DateStamp stamp, IClock& clock, const std::u16string& destination)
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
    // An empty destination would keep the body in memory.
    if (destination.empty() || !manager.Connect(target, 0) || !manager.Get(destination)) {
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

bool IsHotspotListDownload(const std::u16string& file)
{
    if (IsHotspotListFile(ToUtf8(file)))
        return true;
    LogStep(LogLevel::Warning, "list-update",
            "hotspot list refused: the download is not a list with at least one hotspot",
            {{"NVX_RESULT", "not-a-list"}});
    return false;
}

bool InstallHotspotListDownload(CPrivateDownload& download)
{
    if (!download.InstallAs(GetExeFolder() + kUpdatedListFile, 0644)) {
        LogStep(LogLevel::Warning, "list-update", "hotspot list refused: data/hotspots1.csv cannot be written",
                {{"NVX_RESULT", "write-failed"}});
        return false;
    }
    LogStep(LogLevel::Notice, "list-update", "hotspot list installed", {{"NVX_RESULT", "installed"}});
    return true;
}

int64_t UpdateHotspotListFile(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    CPrivateDownload download(kListDownloadKind);
    const int64_t fetched = FetchHotspotList(url, stamp, clock, download.Path());
    if (fetched <= 0)
        return fetched;
    return IsHotspotListDownload(download.Path()) && InstallHotspotListDownload(download) ? fetched : -1;
}
