#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/paths.h"
#include "app/text.h"
#include "finder/hotspot_list.h"
#include "http/blocking_wait.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "platform/whole_file.h"

namespace {

// About 170 bytes a hotspot: room for well over a million.
constexpr uint64_t kMaxHotspotListBytes = 256 << 20;

// Replaces the updated list as a whole or not at all: a copy cut short
// must never stand in for the list, nor be reported as the new list.
bool ReplaceUpdatedList(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFileWhole(target, bytes, 0644);
}

std::filesystem::path NativePath(const std::u16string& path)
{
    return std::filesystem::path(ToUtf8(path));
}

}  // namespace

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const int64_t fetched = FetchHotspotList(url, stamp, clock);
    return fetched > 0 ? InstallFetchedList(fetched) : fetched;
}

int64_t FetchHotspotList(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    HttpTarget target;
    target.ParseTarget(url);
    target.notModifiedThreshold = stamp;
    target.maxBodyBytes = kMaxHotspotListBytes;

    CREZOraHttpMgr manager;
    if (!manager.Connect(target, 0))
        return -1;
    if (!manager.Get(GetExeFolder() + u"/data/hotspots.tmp")) {
        manager.Close();
        return -1;
    }
    if (!BlockingWait(manager, clock))
        return -1;

    const DateStamp serverStamp = manager.GetLastModified();
    return serverStamp > stamp ? serverStamp : 0;
}

int64_t CHotspotList::InstallFetchedList(DateStamp serverStamp)
{
    const std::u16string folder = GetExeFolder();
    const std::u16string updatedFile = folder + u"/data/hotspots1.csv";
    const std::u16string downloadFile = folder + u"/data/hotspots.tmp";

    Clear();
    // A body without one complete record (an error page, a line of text
    // that reads as a header) would empty the finder and advance the stamp,
    // so the next update would find nothing newer: no list at all.
    const bool isList = ReadFile(downloadFile) == CSV_OK && !Records().empty();
    if (!isList || !ReplaceUpdatedList(NativePath(downloadFile), NativePath(updatedFile))) {
        Load();
        return -1;
    }
    return serverStamp;
}
