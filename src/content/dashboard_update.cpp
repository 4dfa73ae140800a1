#include <filesystem>

#include "base/paths.h"
#include "base/step_log.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "content/folder_ops.h"
#include "content/zip_extractor.h"
#include "http/blocking_wait.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/request_log.h"
#include "http/server_date.h"
#include "platform/private_file.h"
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
    DeleteFolderTree(folder + u"/dashboard.new");
    DeleteFolderTree(folder + u"/dashboard.old");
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
    DeleteFolderTree(folder + u"/dashboard.new");
    DeleteFolderTree(folder + u"/dashboard.old");
    return applied;
}

void TellUpdate(LogLevel level, const std::string& host, const std::string& what, std::vector<LogField> fields,
                const char* result)
{
    fields.push_back({"NVX_RESULT", result});
    LogStep(level, "dashboard-update", "dashboard update from " + host + ": " + what, std::move(fields));
}

}  // namespace

DashboardFetch::DashboardFetch() = default;
DashboardFetch::~DashboardFetch() = default;
DashboardFetch::DashboardFetch(DashboardFetch&&) noexcept = default;
DashboardFetch& DashboardFetch::operator=(DashboardFetch&&) noexcept = default;

IClock& CContentManager::Clock() const
{
    return clock_ ? *clock_ : SystemClock();
}

bool CContentManager::UpdateDashboard()
{
    DashboardFetch fetch;
    if (!PlanDashboardUpdate(fetch))
        return false;
    if (!fetch.due)
        return true;
    FetchDashboardPackage(fetch);
    return ApplyDashboardPackage(fetch);
}

bool CContentManager::PlanDashboardUpdate(DashboardFetch& fetch) const
{
    const CClientConfig* config = GetConfig();
    const CServiceProvider* provider = config ? FindProvider(config->operatorId) : nullptr;
    if (!provider)
        return false;
    const CLocalStore& store = provider->dashboard.store;
    const CalendarRecord now = Clock().LocalTime();
    fetch.operatorId = config->operatorId;
    fetch.now = CalendarToStamp(now);
    fetch.due = true;
    if (store.syncStamp != 0) {
        CalendarRecord due;
        StampToCalendar(store.syncStamp, due);
        // The interval's low 32 bits, as a signed count of seconds.
        AddSeconds(due, int32_t(uint32_t(uint64_t(store.updateInterval))));
        if (CompareCalendar(due, now) > 0) {
            LogStep(LogLevel::Info, "dashboard-update",
                    "dashboard update not due before " + std::to_string(CalendarToStamp(due)),
                    {{"NVX_RESULT", "not-due"}});
            fetch.due = false;
            return true;
        }
    }
    // The operator goes in as it is: the service expects it unescaped.
    const std::u16string url = store.url + u"?op=" + config->operatorId + u"&platform=win";
    // Packages carry no signature: over plain http anyone on the hotspot
    // could replace the pages, and the log-in links on them.
    if (!IsHttpsUrl(url)) {
        LogStep(LogLevel::Warning, "dashboard-update",
                "dashboard update from " + HostOf(url) + " refused: the package URL is not https; nothing fetched",
                {{"NVX_URL_HOST", HostOf(url)}, {"NVX_RESULT", "not-https"}});
        return false;
    }
    fetch.target.ParseTarget(url);
    fetch.target.notModifiedThreshold = store.stamp;
    fetch.target.maxBodyBytes = kMaxDashboardPackageBytes;
    return true;
}

void CContentManager::FetchDashboardPackage(DashboardFetch& fetch) const
{
    fetch.package = std::make_unique<CPrivateDownload>(kDashboardDownloadKind);
    CREZOraHttpMgr manager;
    const std::string host = HostOf(fetch.target);
    if (fetch.package->Path().empty() || !manager.Connect(fetch.target, 0) || !manager.Get(fetch.package->Path())) {
        TellUpdate(LogLevel::Warning, host, "the request cannot be started", RequestFields(manager, fetch.target),
                   "not-started");
        return;
    }
    // A download that did not end in success is never used: the stamps
    // stay, and the private file goes with the fetch.
    if (!BlockingWait(manager, Clock())) {
        TellUpdate(LogLevel::Warning, host, RequestOutcome(manager, false), RequestFields(manager, fetch.target),
                   "failed");
        return;
    }
    fetch.downloaded = true;
    fetch.lastModified = manager.GetLastModified();
    fetch.requestFields = RequestFields(manager, fetch.target);
}

bool CContentManager::ApplyDashboardPackage(DashboardFetch& fetch)
{
    if (!fetch.downloaded)
        return false;
    CServiceProvider* provider = FindProvider(fetch.operatorId);
    if (!provider)
        return false;
    CLocalStore& store = provider->dashboard.store;
    const std::string host = HostOf(fetch.target);
    store.syncStamp = fetch.now;
    // Another update may have applied this very package meanwhile.
    if (fetch.lastModified > 0 && fetch.lastModified <= store.stamp) {
        TellUpdate(LogLevel::Info, host, "the installed dashboard is the latest", fetch.requestFields, "latest");
        return true;
    }
    if (!InstallDashboard()) {
        TellUpdate(LogLevel::Error, host, "the installed dashboard cannot be made intact first", fetch.requestFields,
                   "failed");
        return false;
    }
    const std::u16string folder = GetExeFolder();
    if (ApplyPackageWhole(folder, fetch.package->Path())) {
        // Kept for the rebuilds, which lay it over the shipped pages again.
        const bool kept = fetch.package->InstallAs(folder + kDownloadedPackage, 0600) &&
                          SaveFileDigestOf(folder + kDownloadedPackage, folder + kAppliedPackageRecord);
        if (fetch.lastModified > 0)
            store.stamp = fetch.lastModified;
        TellUpdate(kept ? LogLevel::Notice : LogLevel::Warning, host,
                   kept ? "new package applied" : "new package applied, but it cannot be kept for a rebuild",
                   fetch.requestFields, "applied");
    } else {
        TellUpdate(LogLevel::Warning, host, "package refused: it does not open or extract whole", fetch.requestFields,
                   "refused");
    }
    return true;
}
