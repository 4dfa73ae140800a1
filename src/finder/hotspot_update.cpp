#include <filesystem>
#include <system_error>

#include "app/paths.h"
#include "app/text.h"
#include "finder/hotspot_list.h"
#include "http/blocking_wait.h"
#include "http/http_manager.h"
#include "http/http_target.h"

namespace {

// Replaces the updated list as a whole or not at all: a copy cut short
// must never stand in for the list, nor be reported as the new list.
bool ReplaceUpdatedList(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::filesystem::path part = target;
    part += ".part";
    std::error_code error;
    if (std::filesystem::copy_file(source, part, std::filesystem::copy_options::overwrite_existing, error)) {
        std::filesystem::rename(part, target, error);
        if (!error)
            return true;
    }
    std::filesystem::remove(part, error);
    return false;
}

std::filesystem::path NativePath(const std::u16string& path)
{
    return std::filesystem::path(ToUtf8(path));
}

}  // namespace

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const std::u16string folder = GetExeFolder();
    const std::u16string updatedFile = folder + u"/data/hotspots1.csv";
    const std::u16string downloadFile = folder + u"/data/hotspots.tmp";

    HttpTarget target;
    target.ParseTarget(url);
    target.notModifiedThreshold = stamp;

    CREZOraHttpMgr manager;
    if (!manager.Connect(target, 0))
        return -1;
    if (!manager.Get(downloadFile)) {
        manager.Close();
        return -1;
    }
    if (!BlockingWait(manager, clock))
        return -1;

    const DateStamp serverStamp = manager.GetLastModified();
    if (serverStamp <= stamp)
        return 0;

    Clear();
    if (ReadFile(downloadFile) != CSV_OK || !ReplaceUpdatedList(NativePath(downloadFile), NativePath(updatedFile))) {
        Load();
        return -1;
    }
    return serverStamp;
}
