#include "app/paths.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "content/folder_ops.h"
#include "content/zip_extractor.h"

bool CContentManager::InstallDashboard()
{
    if (CheckDashboardDigest())
        return true;
    // Rebuild only from a shipped package that is itself intact.
    if (!CheckInstallDigest())
        return false;
    const std::u16string folder = GetExeFolder();
    DeleteFolderTree(folder + u"/dashboard");  // what cannot be deleted is overwritten below

    CZipExtractor package;
    bool extracted = false;
    if (package.Open(folder + u"/data/dashboard.zip")) {
        extracted = package.ExtractAll(folder + u"/dashboard/", true);
        package.Close();
    }
    return extracted && SaveDashboardDigest();
}
