#pragma once
// What the finder made of a list file, kept in a file of the user's cache
// folder and mapped read-only on the next open instead of reading the list
// again. The cache names the list file it came from (path, size, times,
// inode, a digest of its first and last blocks) and its format; it is the
// user's own file but is read as outside input: every offset is checked
// before it is used, and a cache that does not verify is never used.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "finder/category_index.h"
#include "finder/hotspot_record.h"

class CHotspotList;

struct CListFileKey {
    std::string path;
    uint64_t size = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds
    uint64_t digest = 0;   // of the first and last blocks
    bool operator==(const CListFileKey&) const = default;
};

// The key of the list file at path; nullopt when it cannot be read.
std::optional<CListFileKey> ReadListFileKey(const std::string& path);

// One record as the cache keeps it: its texts lie from textStart in the
// cache's text section.
struct CCachedRecord {
    uint32_t textStart;
    HotspotTextEnds ends;
    int32_t id;
    uint32_t eqaEnabled;
};

// A cache's contents, checked, in the memory that holds them (keep).
struct CMappedList {
    std::span<const CCachedRecord> records;
    std::string_view texts;
    std::string_view folded;
    std::span<const uint32_t> foldedEnds;
    std::span<const uint64_t> letters;
    CMappedCategoryIndex index;
    std::shared_ptr<const void> keep;
};

// The cache file of the list files beside the program: in
// $XDG_CACHE_HOME/nuvella-connect/ (~/.cache when unset), named after the
// program's folder. Empty when there is no such folder to name.
std::string HotspotCacheFile();

// Writes the list (read, with its index) as the cache of the file with
// key: a side file, then a rename. False when it cannot be written.
bool WriteListCache(const std::string& cacheFile, const CListFileKey& key, CHotspotList& list);

// The cache's contents when it is whole, of this format and made from the
// file with key; nullopt otherwise.
std::optional<CMappedList> MapListCache(const std::string& cacheFile, const CListFileKey& key);
// The same over bytes already in memory (which must outlive the result and
// be 8-byte aligned).
std::optional<CMappedList> CheckListCache(std::span<const std::byte> bytes, const CListFileKey& key);

// Sets the sums of a cache image held in memory (8-byte aligned, a multiple
// of 32 bytes long), for the tests and the fuzz target that craft caches.
void SealListCache(std::span<std::byte> bytes);

// Load, through the cache: a cache of the list file that Load would read is
// mapped; otherwise the file is read and the cache written anew for the
// next time.
void LoadThroughCache(CHotspotList& list, const std::string& cacheFile);
