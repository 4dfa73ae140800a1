#include "content/content_manager.h"

#include "base/paths.h"
#include "base/step_log.h"
#include "content/config_swap.h"
#include "content/digest_checks.h"

namespace {

// Loads one configuration file into a fresh object; none when it fails.
std::unique_ptr<CClientConfig> LoadConfigFile(std::u16string_view relative)
{
    auto config = std::make_unique<CClientConfig>();
    if (!config->Load(GetExeFolder() + std::u16string(relative)))
        return nullptr;
    return config;
}

}  // namespace

bool CContentManager::LoadConfig()
{
    if (!CheckInstallDigest())
        return false;
    // This must come before the digest check: after a swap cut short between its two renames, the
    // saved file matches only the new digest and would be rejected. The check then judges whatever
    // pair is on disk.
    CompleteConfigSwap();
    std::unique_ptr<CClientConfig> config;
    // The program's own copy counts only while its digest holds.
    const bool savedIntact = CheckConfigDigest();
    if (savedIntact)
        config = LoadConfigFile(u"/data/config1.xml");
    // A saved file that matches its digest but does not load also falls back to the shipped one;
    // savedIntact lets the log tell the two cases apart.
    if (config) {
        LogStep(LogLevel::Info, "start-up", "configuration: data/config1.xml", {{"NVX_FILE", "data/config1.xml"}});
    } else {
        config = LoadConfigFile(u"/data/config.xml");
        LogStep(config ? LogLevel::Info : LogLevel::Error, "start-up",
                std::string(config ? "configuration: data/config.xml" : "data/config.xml cannot be read") +
                    (savedIntact ? " (data/config1.xml cannot be read)"
                                 : " (data/config1.xml missing or not matching data.dat)"),
                {{"NVX_FILE", "data/config.xml"}, {"NVX_RESULT", config ? "loaded" : "unreadable"}});
    }
    if (!config)
        return false;
    // Replaced only after success, so a failed reload keeps the earlier configuration. A
    // successful one destroys it, and pointers from GetConfig become invalid.
    config_ = std::move(config);
    return true;
}

bool CContentManager::SaveConfig()
{
    return config_ && SaveConfigPair(*config_);
}

CServiceProvider* CContentManager::FindProvider(const std::u16string& id) const
{
    return config_ ? config_->FindProvider(id) : nullptr;
}

CServiceProvider* CContentManager::FindProviderForUser(const std::u16string& userName, CDomainEntry** domain) const
{
    // Without a configuration, domain is left untouched.
    return config_ ? config_->FindProviderForUser(userName, domain) : nullptr;
}

void CContentManager::ListProviders(std::vector<CServiceProvider*>& list) const
{
    if (config_)
        config_->ListProviders(list);
}
