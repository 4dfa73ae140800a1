// The finder's cache file: any bytes as a cache of a fixed list file, as
// they come (their sums rarely hold) and with their sums made to hold, so
// that every offset and count of the layout reaches its bounds check. A
// cache taken is then used as the window uses it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "finder/list_cache.h"
#include "fuzz_support.h"

namespace {

// The key the seeds were written with (fuzz/corpus/list_cache).
CListFileKey SeedKey()
{
    CListFileKey key;
    key.path = "/fuzz/data/hotspots.csv";
    key.size = 1000;
    key.inode = 7;
    key.device = 8;
    key.modified = 1700000000000000000;
    key.changed = 1700000000000000001;
    key.digest = 0x1234567890abcdefULL;
    return key;
}

void UseList(const CMappedList& mapped)
{
    CHotspotList list;
    list.Adopt(CMappedList(mapped));
    Require(list.Records().size() == mapped.records.size(), "records lost on the way in");
    CHotspotView view(list);
    view.Reload();
    for (const char16_t* search : {u"a", u"ab", u"1", u","}) {
        view.SetSearchText(search);
        for (size_t row = 0; row < view.RowCount() && row < 64; ++row)
            for (int column = 0; column < kHotspotColumns; ++column)
                (void)view.CellText(row, column);
    }
    view.SetSearchText(u"");
    for (int c = 0; c < kHotspotCategories; ++c) {
        CFilterBox& box = view.Box(static_cast<HotspotCategory>(c));
        if (box.Count() > 1)
            box.Select(1);
    }
    for (int column = 0; column < kHotspotColumns; ++column)
        view.SortByColumn(column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Mapped files begin on a page: the image gets aligned room of its own.
    std::vector<uint64_t> room((size + 7) / 8);
    if (size > 0)
        std::memcpy(room.data(), data, size);
    const std::span<std::byte> bytes(reinterpret_cast<std::byte*>(room.data()), size);
    const CListFileKey key = SeedKey();
    if (const auto mapped = CheckListCache(bytes, key))
        UseList(*mapped);
    SealListCache(bytes);
    if (const auto mapped = CheckListCache(bytes, key))
        UseList(*mapped);
    return 0;
}
