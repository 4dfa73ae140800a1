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

// A row beyond the header: any line after the first with more than blanks.
bool HasRowsBeyondHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line))
        return false;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            return true;
    }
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
    target.maxBodyBytes = kMaxHotspotListBytes;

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
    // A body that is no list (an error page, say) would empty the finder
    // for good: rows, and not one complete record among them.
    const bool isList = ReadFile(downloadFile) == CSV_OK &&
                        (!Records().empty() || !HasRowsBeyondHeader(NativePath(downloadFile)));
    if (!isList || !ReplaceUpdatedList(NativePath(downloadFile), NativePath(updatedFile))) {
        Load();
        return -1;
    }
    return serverStamp;
}
