#pragma once
// Holder of the loaded configuration; keeps the configuration file and the
// dashboard content current and intact.
#include <memory>
#include <string>
#include <vector>

#include "config/client_config.h"

class IClock;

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
    // The local time and the sleeps of the update; the machine's clock when
    // none is set.
    void SetClock(IClock* clock) { clock_ = clock; }

private:
    bool RestoreAppliedPackage();

    std::unique_ptr<CClientConfig> config_;
    IClock* clock_ = nullptr;
};
