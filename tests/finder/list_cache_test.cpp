/*
 * Each test puts a CSV list file into a temporary installation, loads it through the cache and
 * compares the result with a plain read of the same file. The first load after a change reads the
 * file and leaves a cache behind, and the next one maps that cache, so tests load twice and ask
 * FromCache() which way was taken. Some tests also go below the load and hand a key read from the
 * list file to MapListCache or CheckListCache. Between loads, state passes only through the two
 * files whose paths the fixture holds.
 */
#include "finder/list_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "random_rows.h"
#include "support/installation.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A failed ASSERT leaves only this function, so the calling test goes on. The sizes are compared
// first because the loop indexes both lists with the positions of the first.
void ExpectSameRecords(const CHotspotList& fresh, const CHotspotList& cached)
{
    const auto& a = fresh.Records();
    const auto& b = cached.Records();
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r) {
        for (size_t f = 0; f < kHotspotTextFields; ++f)
            ASSERT_EQ(a[r].Bytes(static_cast<HotspotField>(f)), b[r].Bytes(static_cast<HotspotField>(f)))
                << "record " << r << " field " << f;
        ASSERT_EQ(a[r].Id(), b[r].Id()) << r;
        ASSERT_EQ(a[r].EqaEnabled(), b[r].EqaEnabled()) << r;
    }
}

// The rows a view shows, as list positions, and its boxes' entries.
std::vector<size_t> ShownRows(const CHotspotList& list, const CHotspotView& view)
{
    // Pointers into two lists can't be compared, so each is turned into its distance from the
    // list's first record. The view must have been made over this very list.
    std::vector<size_t> rows;
    for (size_t row = 0; row < view.RowCount(); ++row)
        rows.push_back(static_cast<size_t>(view.RecordAtRow(row) - list.Records().data()));
    return rows;
}

std::vector<std::u16string> BoxEntries(const CHotspotView& view)
{
    // The closing "|" keeps the boxes apart: entries a and b in one box give "a b | |", one in
    // each give "a | b |".
    std::vector<std::u16string> entries;
    for (int c = 0; c < kHotspotCategories; ++c) {
        const CFilterBox& box = view.Box(static_cast<HotspotCategory>(c));
        for (size_t i = 0; i < box.Count(); ++i)
            entries.emplace_back(box.Entry(i));
        entries.emplace_back(u"|");
    }
    return entries;
}

// A list file and the cache made of it.
class ListCacheTest : public testing::Test {
protected:
    // Nothing here makes the nuvella-connect folder, so the first load through the cache has to.
    void SetUp() override
    {
        listPath = (installation.Path() / "data/hotspots.csv").string();
        cacheFile = (cacheFolder.Path() / "nuvella-connect/hotspots.cache").string();
    }

    // This must stay the file that listPath names, because tests stat, overwrite and rename
    // through that path.
    void WriteList(const std::vector<HotspotRow>& rows) { installation.Write("data/hotspots.csv", CsvFile(rows)); }

    // Loads through the cache into a fresh list.
    std::unique_ptr<CHotspotList> Load()
    {
        auto list = std::make_unique<CHotspotList>();
        LoadThroughCache(*list, cacheFile);
        return list;
    }

    std::unique_ptr<CHotspotList> FreshRead()
    {
        // The reference for the comparisons: this read is never given the cache's path.
        auto list = std::make_unique<CHotspotList>();
        list->Load();
        return list;
    }

    std::string CacheBytes() const { return ReadWholeFile(cacheFile); }

    // GoogleTest builds a new fixture for each test, so no cache passes from one test to another.
    TestInstallation installation;
    TempFolder cacheFolder;
    std::string listPath;
    std::string cacheFile;
};

TEST_F(ListCacheTest, CacheGivesTheRecordsOrderAndFilterResultsOfAFreshRead)
{
    struct Case {
        uint32_t seed;
        size_t rows;
    };
    const Case cases[] = {{11, 1}, {12, 30}, {13, 500}, {14, 4000}};
    // With padding 0, RandomRows draws neither x nor z, so searches without hits are tried as
    // well.
    const std::u16string searches[] = {u"a",       u"B", u"ab", u"Ba", u"aBa", u"\u00e9", u"\u20ac",
                                       u"\u00e9a", u",", u"a,", u"x",  u"zz",  u"\u00c9"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // From the second case on, the cache of the previous case still lies there, so the load
        // below must also notice that the list was replaced.
        WriteList(RandomRows(c.seed, c.rows, 0));
        const auto fresh = FreshRead();
        const auto written = Load();
        // The read serves the open that wrote the cache; the next maps it.
        EXPECT_FALSE(written->FromCache());
        const auto cached = Load();
        // Without a mapped list the comparisons below would say nothing about the cache, hence
        // ASSERT.
        ASSERT_TRUE(cached->FromCache());
        ExpectSameRecords(*fresh, *written);
        ExpectSameRecords(*fresh, *cached);
        ExpectSameIndex(*fresh->CategoryIndex(), *cached->CategoryIndex(), c.rows);
        for (int column = 0; column < kHotspotColumns; ++column)
            EXPECT_EQ(fresh->ColumnOrder(column), cached->ColumnOrder(column)) << column;

        // From here on both views get the same calls in the same order. A call made on one alone
        // would make the later comparisons meaningless.
        CHotspotView freshView(*fresh);
        CHotspotView cachedView(*cached);
        freshView.Reload();
        cachedView.Reload();
        EXPECT_EQ(BoxEntries(freshView), BoxEntries(cachedView));
        for (const std::u16string& search : searches) {
            SCOPED_TRACE(ToUtf8(search));
            std::vector<uint8_t> hits;
            // hits holds one entry per record position, nonzero for a match. It is checked against
            // MatchesSearch, asked record by record on the list that was read.
            ASSERT_TRUE(cached->FindSearchMatches(CSearchPattern(search), hits));
            for (size_t r = 0; r < c.rows; ++r)
                ASSERT_EQ(hits[r] != 0, fresh->Records()[r].MatchesSearch(search)) << r;
            freshView.SetSearchText(search);
            cachedView.SetSearchText(search);
            EXPECT_EQ(ShownRows(*fresh, freshView), ShownRows(*cached, cachedView));
            EXPECT_EQ(BoxEntries(freshView), BoxEntries(cachedView));
        }
        // A filter box's choice, then a sort by another column.
        freshView.SetSearchText(u"");
        // The search is cleared first so that the box's choice alone decides which rows are shown.
        cachedView.SetSearchText(u"");
        for (const HotspotCategory category : {CATEGORY_TYPES, CATEGORY_SSID, CATEGORY_ADDRESSES}) {
            // Select(1) needs a second entry, which a box of the one-row list may lack.
            if (freshView.Box(category).Count() < 2)
                continue;
            freshView.Box(category).Select(1);
            cachedView.Box(category).Select(1);
            EXPECT_EQ(ShownRows(*fresh, freshView), ShownRows(*cached, cachedView));
            freshView.ResetFilters();
            cachedView.ResetFilters();
        }
        // Positions are compared, not cell texts, so records that tie in this column must also
        // come in the same order in both views.
        freshView.SortByColumn(6);
        cachedView.SortByColumn(6);
        EXPECT_EQ(ShownRows(*fresh, freshView), ShownRows(*cached, cachedView));
    }
}

TEST_F(ListCacheTest, EveryChangeOfTheListFileIsCaught)
{
    // The padding alone makes 300 * 40 = 12000 bytes, which puts the first and last rows far apart
    // in the file.
    std::vector<HotspotRow> rows = RandomRows(21, 300, 40);
    struct Case {
        const char* what;
        // Changes the list file; the list it then holds is returned.
        std::function<std::vector<HotspotRow>(std::vector<HotspotRow>)> change;
    };
    // Puts access and modification times back to the nanosecond after the write, so neither they
    // nor an unchanged size give the change away. The inode's change time can't be set this way
    // and still moves on.
    const auto keepTimes = [this](const std::function<void()>& write) {
        struct stat before {};
        ASSERT_EQ(::stat(listPath.c_str(), &before), 0);
        write();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, listPath.c_str(), times, 0), 0);
    };
    // Opened without O_TRUNC and written from offset 0, the file keeps its inode and its length.
    // This suits only content of the same size, since shorter bytes would leave the old tail in
    // place.
    const auto overwriteInPlace = [this](const std::string& bytes) {
        const int fd = ::open(listPath.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    const Case cases[] = {
        {"content of the same size in the first block, times kept",
         [&](std::vector<HotspotRow> r) {
             // The new letter always differs from the old one and also takes one byte. RandomText
             // gives at least one character, so index 0 exists.
             r[0].name[0] = r[0].name[0] == 'a' ? 'b' : 'a';
             keepTimes([&] { overwriteInPlace(CsvFile(r)); });
             return r;
         }},
        {"content of the same size in the last block, times kept",
         [&](std::vector<HotspotRow> r) {
             r.back().region[0] = r.back().region[0] == 'a' ? 'b' : 'a';
             keepTimes([&] { overwriteInPlace(CsvFile(r)); });
             return r;
         }},
        {"time only",
         [&](std::vector<HotspotRow> r) {
             // UTIME_OMIT leaves the access time alone. The content stays the same, so the
             // modification time is all a reader could notice here.
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
             EXPECT_EQ(::utimensat(AT_FDCWD, listPath.c_str(), times, 0), 0);
             return r;
         }},
        {"truncation",
         [&](std::vector<HotspotRow> r) {
             // Going from 300 rows to 150 relies on the CSV of the first rows being a byte prefix
             // of the whole file, so that the cut falls at the end of a row.
             r.resize(r.size() / 2);
             keepTimes([&] { EXPECT_EQ(::truncate(listPath.c_str(), static_cast<off_t>(CsvFile(r).size())), 0); });
             return r;
         }},
        {"replacement by rename, same size and times",
         [&](std::vector<HotspotRow> r) {
             // Swapping two rows keeps the total size. The side file gets the old times before the
             // rename, which then brings in another inode under the same name.
             std::swap(r[100], r[200]);
             struct stat before {};
             EXPECT_EQ(::stat(listPath.c_str(), &before), 0);
             const std::string side = listPath + ".new";
             WriteWholeFile(side, CsvFile(r));
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             EXPECT_EQ(::utimensat(AT_FDCWD, side.c_str(), times, 0), 0);
             EXPECT_EQ(::rename(side.c_str(), listPath.c_str()), 0);
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteList(rows);
        Load();
        const auto before = ReadListFileKey(listPath);
        ASSERT_TRUE(before);
        // The cache must fit before the change, or its refusal afterwards would prove nothing.
        ASSERT_TRUE(MapListCache(cacheFile, *before));

        // The change works on its own copy, so each case starts again from the same rows.
        const std::vector<HotspotRow> changed = c.change(rows);
        const auto after = ReadListFileKey(listPath);
        ASSERT_TRUE(after);
        EXPECT_FALSE(MapListCache(cacheFile, *after));
        // The file is read anew and cached anew.
        EXPECT_FALSE(Load()->FromCache());
        const auto loaded = Load();
        ASSERT_TRUE(loaded->FromCache());
        ExpectSameRecords(*FreshRead(), *loaded);
        EXPECT_EQ(loaded->Records().size(), changed.size());
        EXPECT_TRUE(MapListCache(cacheFile, *after));
    }
}

TEST_F(ListCacheTest, DamagedTruncatedOrForeignCacheIsRefusedAndRewritten)
{
    WriteList(RandomRows(31, 400, 10));
    Load();
    const std::string good = CacheBytes();
    // Large enough that the cut to 256 bytes and the flips at a third and at the end touch
    // different places.
    ASSERT_GT(good.size(), 4096u);
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const auto write = [this](const std::string& bytes) { WriteWholeFile(cacheFile, bytes); };
    // XOR with 0x10 flips one bit, so the byte is sure to change: 0x41 becomes 0x51. good itself
    // stays as it was.
    const auto flipped = [&good](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        return bytes;
    };
    const Case cases[] = {
        {"empty", [&] { write(""); }},
        {"cut to its header", [&] { write(good.substr(0, 256)); }},
        {"cut in half", [&] { write(good.substr(0, good.size() / 2)); }},
        {"a byte of the header changed", [&] { write(flipped(9)); }},
        {"a byte of the texts changed", [&] { write(flipped(good.size() / 3)); }},
        {"the last byte changed", [&] { write(flipped(good.size() - 1)); }},
        {"another file", [&] { write(ReadWholeFile(listPath)); }},
        {"longer", [&] { write(good + std::string(32, '\0')); }},
        {"a link to a good cache",
         [&] {
             // The link leads to intact bytes, so only its being a link can cause the refusal.
             const std::string elsewhere = cacheFile + ".elsewhere";
             WriteWholeFile(elsewhere, good);
             fs::remove(cacheFile);
             fs::create_symlink(elsewhere, cacheFile);
         }},
    };
    // One key serves all cases because none of them touches the list file.
    const auto key = ReadListFileKey(listPath);
    ASSERT_TRUE(key);
    const auto expected = FreshRead();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        // This has to come before Load(), which replaces the damaged file.
        EXPECT_FALSE(MapListCache(cacheFile, *key));
        const auto loaded = Load();
        ExpectSameRecords(*expected, *loaded);
        // Written anew: the next open maps it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cacheFile)));
        // The same list must give the same cache byte for byte, so anything that varies between
        // writes would fail here.
        EXPECT_EQ(CacheBytes(), good);
        EXPECT_TRUE(Load()->FromCache());
    }
}

TEST_F(ListCacheTest, CacheWithSumsThatHoldButOffsetsOutOfBoundsIsRefused)
{
    WriteList(RandomRows(41, 50, 0));
    Load();
    const std::string good = CacheBytes();
    const auto key = ReadListFileKey(listPath);
    ASSERT_TRUE(key);
    // Every aligned word of the file in turn set to a large value, the sums
    // made to hold again: each is refused or maps to a list within bounds.
    std::vector<uint64_t> image((good.size() + 7) / 8);
    size_t refused = 0;
    for (size_t word = 0; word * 8 < good.size(); ++word) {
        // Copying the whole image back undoes both the previous word's change and the sums sealed
        // over it, so one word is altered at a time.
        std::memcpy(image.data(), good.data(), good.size());
        // Flips bits 16 to 31: a word of 5 becomes 0xffff0005, far beyond the file's size when
        // taken as an offset.
        image[word] ^= 0x00000000ffff0000ULL;
        const std::span<std::byte> bytes(reinterpret_cast<std::byte*>(image.data()), good.size());
        // Sealing must follow the change. Otherwise the sums would refuse the image before its
        // offsets were looked at.
        SealListCache(bytes);
        const auto mapped = CheckListCache(bytes, *key);
        if (!mapped) {
            ++refused;
            continue;
        }
        // An accepted image is used as a list would be: filtered, searched and read cell by cell.
        // The texts are dropped, since the point is that reading stays within bounds. List and
        // view end with this pass, before image is overwritten.
        CHotspotList list;
        list.Adopt(CMappedList(*mapped));
        CHotspotView view(list);
        view.Reload();
        view.SetSearchText(u"ab");
        for (size_t row = 0; row < view.RowCount(); ++row)
            for (int column = 0; column < kHotspotColumns; ++column)
                (void)view.CellText(row, column);
    }
    // Guards against a check that accepts whatever has valid sums.
    EXPECT_GT(refused, 0u);
}

TEST_F(ListCacheTest, CacheFolderThatCannotBeWrittenStillGivesTheList)
{
    WriteList(RandomRows(51, 100, 0));
    // A file where the folder should be: refused even to root.
    cacheFolder.Write("blocked", "");
    cacheFile = (cacheFolder.Path() / "blocked/nuvella-connect/hotspots.cache").string();
    const auto loaded = Load();
    EXPECT_FALSE(loaded->FromCache());
    ExpectSameRecords(*FreshRead(), *loaded);
    // Searching must work on a list that was read and could not be cached, too.
    std::vector<uint8_t> hits;
    EXPECT_TRUE(loaded->FindSearchMatches(CSearchPattern(u"ab"), hits));
    // And without a cache file at all.
    cacheFile.clear();
    EXPECT_EQ(Load()->Records().size(), 100u);
}

TEST(HotspotCacheFileTest, LiesInTheUsersCacheFolder)
{
    const TestInstallation installation;
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    const std::string inXdg = HotspotCacheFile();
    EXPECT_EQ(inXdg.rfind("/tmp/xdg-cache/nuvella-connect/hotspots-", 0), 0u) << inXdg;
    // A relative folder is not one.
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    // A std::string can't be made from a null pointer, so a missing HOME becomes empty and the
    // check below is skipped.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(HotspotCacheFile().rfind(home + "/.cache/nuvella-connect/hotspots-", 0), 0u);
    }
    // The environment belongs to the whole process, so it is put back for later tests, and a
    // variable that was not set is removed, not left empty. The checks above are EXPECTs so that
    // this is reached when they fail.
    if (saved)
        ::setenv("XDG_CACHE_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
