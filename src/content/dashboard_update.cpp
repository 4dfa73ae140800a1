#include <filesystem>

#include "base/paths.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "content/zip_extractor.h"
#include "base/step_log.h"
#include "http/blocking_wait.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/request_log.h"
#include "http/server_date.h"
#include "platform/whole_file.h"

namespace {

// The shipped package is a few hundred KiB; an operator's, pictures
// included, stays far below this.
constexpr uint64_t kMaxDashboardPackageBytes = 64 << 20;

std::filesystem::path Native(const std::u16string& path)
{
    return ToUtf8(path);
}

// Applies the package over a copy of the dashboard in a side folder and
// only then swaps the copy in: a failure before the swap leaves the
// dashboard and its digest exactly as they were; a kill during the swap
// leaves a dashboard whose digest fails, which the next start rebuilds.
bool ApplyPackageWhole(const std::u16string& folder, const std::u16string& package)
{
    namespace fs = std::filesystem;
    const fs::path dashboard = Native(folder + u"/dashboard");
    const fs::path side = Native(folder + u"/dashboard.new");
    const fs::path old = Native(folder + u"/dashboard.old");
    std::error_code error;
    fs::remove_all(side, error);
    fs::remove_all(old, error);
    // Links are copied as links; the extractor never writes through one.
    fs::copy(dashboard, side, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    bool applied = !error;
    if (applied) {
        CZipExtractor extractor;
        applied = extractor.Open(package) && extractor.ExtractAll(folder + u"/dashboard.new/", true);
        applied = extractor.Close() && applied;
    }
    if (applied && RenameDurably(dashboard, old)) {
        if (RenameDurably(side, dashboard)) {
            applied = SaveDashboardDigest();
        } else {
            RenameDurably(old, dashboard);
            applied = false;
        }
    } else {
        applied = false;
    }
    fs::remove_all(side, error);
    fs::remove_all(old, error);
    return applied;
}

}  // namespace

bool CContentManager::UpdateDashboard()
{
    CClientConfig* config = GetConfig();
    if (!config)
        return false;
    CServiceProvider* provider = FindProvider(config->operatorId);
    if (!provider)
        return false;
    CLocalStore& store = provider->dashboard.store;
    IClock& clock = clock_ ? *clock_ : SystemClock();
    const CalendarRecord now = clock.LocalTime();

    if (store.syncStamp != 0) {
        CalendarRecord due;
        StampToCalendar(store.syncStamp, due);
        // The interval's low 32 bits, as a signed count of seconds.
        AddSeconds(due, int32_t(uint32_t(uint64_t(store.updateInterval))));
        if (CompareCalendar(due, now) > 0) {
            LogStep(LogLevel::Info, "dashboard-update",
                    "dashboard update not due before " + std::to_string(CalendarToStamp(due)),
                    {{"NVX_RESULT", "not-due"}});
            return true;
        }
    }

    // The operator goes in as it is: the service expects it unescaped.
    const std::u16string url = store.url + u"?op=" + config->operatorId + u"&platform=win";
    HttpTarget target;
    target.ParseTarget(url);
    target.notModifiedThreshold = store.stamp;
    target.maxBodyBytes = kMaxDashboardPackageBytes;
    const std::u16string folder = GetExeFolder();
    const std::u16string package = folder + kDownloadedPackage;
    CREZOraHttpMgr manager;
    const auto tell = [&](LogLevel level, const std::string& what, const char* result) {
        std::vector<LogField> fields = RequestFields(manager, target);
        fields.push_back({"NVX_RESULT", result});
        LogStep(level, "dashboard-update", "dashboard update from " + HostOf(target) + ": " + what, std::move(fields));
    };
    if (!manager.Connect(target, 0) || !manager.Get(package)) {
        tell(LogLevel::Warning, "the request cannot be started", "not-started");
        return false;
    }
    // A download that did not end in success is never used: the stamps stay
    // and the package file, perhaps partial, is left alone.
    if (!BlockingWait(manager, clock)) {
        tell(LogLevel::Warning, RequestOutcome(manager, false), "failed");
        return false;
    }

    store.syncStamp = CalendarToStamp(now);
    const DateStamp lastModified = manager.GetLastModified();
    if (lastModified > 0 && lastModified <= store.stamp) {
        tell(LogLevel::Info, "the installed dashboard is the latest", "latest");
        return true;
    }

    if (!InstallDashboard()) {
        tell(LogLevel::Error, "the installed dashboard cannot be made intact first", "failed");
        return false;
    }
    if (ApplyPackageWhole(folder, package)) {
        SaveFileDigestOf(package, folder + kAppliedPackageRecord);
        if (lastModified > 0)
            store.stamp = lastModified;
        tell(LogLevel::Notice, "new package applied", "applied");
    } else {
        tell(LogLevel::Warning, "package refused: it does not open or extract whole", "refused");
    }
    return true;
}
