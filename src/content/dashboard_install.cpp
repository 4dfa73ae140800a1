#include <filesystem>

#include "base/paths.h"
#include "base/step_log.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "content/folder_ops.h"
#include "content/zip_extractor.h"

namespace {

// The dashboard laid out anew from the shipped package alone.
bool ExtractShippedPackage(const std::u16string& folder)
{
    DeleteFolderTree(folder + u"/dashboard");  // what cannot be deleted is overwritten below
    CZipExtractor package;
    bool extracted = false;
    if (package.Open(folder + u"/data/dashboard.zip")) {
        extracted = package.ExtractAll(folder + u"/dashboard/", true);
        package.Close();
    }
    return extracted;
}

}  // namespace

bool CContentManager::InstallDashboard()
{
    if (CheckDashboardDigest())
        return true;
    // Rebuild only from a shipped package that is itself intact.
    if (!CheckInstallDigest()) {
        LogStep(LogLevel::Error, "dashboard",
                "dashboard differs from db.dat and cannot be rebuilt: the installation is not intact",
                {{"NVX_RESULT", "failed"}});
        return false;
    }
    const std::u16string folder = GetExeFolder();
    const bool rebuilt = ExtractShippedPackage(folder) && RestoreAppliedPackage() && SaveDashboardDigest();
    LogStep(rebuilt ? LogLevel::Notice : LogLevel::Error, "dashboard",
            rebuilt ? "dashboard differed from db.dat: rebuilt from data/dashboard.zip"
                    : "dashboard differed from db.dat: the rebuild from data/dashboard.zip failed",
            {{"NVX_RESULT", rebuilt ? "rebuilt" : "failed"}});
    return rebuilt;
}

// The operator's package applied last is laid over the shipped pages
// again, so that a rebuild never hides it behind stamps that say it is
// there. One that can no longer be checked, or that no longer applies (a
// package an earlier version took that is now refused), is forgotten with
// its stamps, over the shipped pages laid out again: the next log-in
// fetches the operator's package anew.
bool CContentManager::RestoreAppliedPackage()
{
    const std::u16string folder = GetExeFolder();
    const std::u16string record = folder + kAppliedPackageRecord;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(ToUtf8(record), error)))
        return true;
    const std::u16string packageFile = folder + kDownloadedPackage;
    if (CheckFileDigestOf(packageFile, record)) {
        CZipExtractor package;
        const bool restored = package.Open(packageFile) && package.ExtractAll(folder + u"/dashboard/", true);
        if (package.Close() && restored)
            return true;
        // A partial overlay is never recorded as the installed dashboard.
        LogStep(LogLevel::Warning, "dashboard", "the package applied last no longer applies: it is forgotten",
                {{"NVX_RESULT", "forgotten"}});
        if (!ExtractShippedPackage(folder))
            return false;
    }
    std::filesystem::remove(ToUtf8(record), error);
    CServiceProvider* provider = config_ ? FindProvider(config_->operatorId) : nullptr;
    if (provider) {
        provider->dashboard.store.stamp = 0;
        provider->dashboard.store.syncStamp = 0;
        SaveConfig();
    }
    return true;
}
