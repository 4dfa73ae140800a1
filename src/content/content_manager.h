#pragma once
// Holder of the loaded configuration; keeps the configuration file and the
// dashboard content current and intact.
#include <memory>
#include <string>
#include <vector>

#include "base/step_log.h"
#include "config/client_config.h"
#include "http/http_target.h"

class CPrivateDownload;
class IClock;

// Downloaded dashboard packages wait in private files of this kind.
inline constexpr char16_t kDashboardDownloadKind[] = u"dblocal";

// One dashboard update between its steps.
struct DashboardFetch {
    DashboardFetch();
    ~DashboardFetch();
    DashboardFetch(DashboardFetch&&) noexcept;
    DashboardFetch& operator=(DashboardFetch&&) noexcept;

    bool due = false;
    std::u16string operatorId;
    HttpTarget target;
    // The local time the update was planned at.
    DateStamp now = 0;
    std::unique_ptr<CPrivateDownload> package;
    bool downloaded = false;
    DateStamp lastModified = 0;
    std::vector<LogField> requestFields;
};

class CContentManager {
public:
    // Loads "/data/config1.xml" when its digest holds, else the shipped
    // "/data/config.xml"; false when the installation digest fails or
    // neither loads.
    bool LoadConfig();
    // Writes "/data/config1.xml" and its digest.
    bool SaveConfig();
    CClientConfig* GetConfig() const { return config_.get(); }

    CServiceProvider* FindProvider(const std::u16string& id) const;
    CServiceProvider* FindProviderForUser(const std::u16string& userName, CDomainEntry** domain = nullptr) const;
    void ListProviders(std::vector<CServiceProvider*>& list) const;

    // Makes sure "/dashboard" matches "/db.dat", rebuilding it from the
    // shipped package when it does not.
    bool InstallDashboard();

    // When the update interval has passed, fetches the operator's dashboard
    // package if the server's copy is newer and lays it over "/dashboard".
    // Blocks while it downloads (at most 31 s, then 3 s to stop).
    bool UpdateDashboard();
    // UpdateDashboard in its three steps, for a caller that shares the
    // manager between threads: it holds its lock around the first and the
    // last, never across the network. Plan: whether an update is due and
    // from where (false without a configuration or operator). Fetch: the
    // download into a private file; touches nothing of the manager. Apply:
    // lays a downloaded package over "/dashboard" and records it; what
    // UpdateDashboard returns.
    bool PlanDashboardUpdate(DashboardFetch& fetch) const;
    void FetchDashboardPackage(DashboardFetch& fetch) const;
    bool ApplyDashboardPackage(DashboardFetch& fetch);
    // The local time and the sleeps of the update; the machine's clock when
    // none is set.
    void SetClock(IClock* clock) { clock_ = clock; }

private:
    bool RestoreAppliedPackage();
    IClock& Clock() const;

    std::unique_ptr<CClientConfig> config_;
    IClock* clock_ = nullptr;
};
