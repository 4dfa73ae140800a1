/*
 * Turns the parsed hotspot list and its index into one flat binary file and maps that file back in
 * place of parsing the CSV. LoadThroughCache drives both directions: ReadListFileKey fingerprints
 * the CSV, MapListCache maps the cache and has CheckListCache verify it, and when that yields
 * nothing the CSV is read and WriteListCache stores the result. Writer and checker share the
 * Section numbering and the Header layout, so a change to one side needs the same change on the
 * other. The loaded spans point straight into the mapping, which a shared keep pointer holds
 * alive.
 */
#include "finder/list_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "finder/hotspot_list.h"
#include "finder/searched_texts.h"
#include "platform/file_descriptor.h"
#include "platform/write_all.h"

namespace {

constexpr char kMagic[8] = {'N', 'V', 'X', 'H', 'S', 'L', 'C', '\0'};
// Changes with anything in the layout below or in what the list makes.
constexpr uint32_t kFormatVersion = 1;
// Words are stored in the machine's own order; a machine of the opposite order reads this as
// 0x04030201 and refuses the cache.
constexpr uint32_t kByteOrder = 0x01020304;
constexpr size_t kDigestBlock = 4096;
// The list file is at most 256 MB; its cache is a few times that at most.
constexpr uint64_t kMaxCacheBytes = uint64_t{2} << 30;
constexpr uint64_t kEmptySsidFlag = 1;

// Indexes into Header::sections. Each per-category family takes consecutive numbers, so category c
// has its pool at kPools + c. Record values leave out the last category, hence the - 1. With five
// categories, for example, kPools is 6, kStarts 11, kFoldedOrders 16, kRecordValues 21,
// kSsidPieces 25 and kSectionCount 27.
enum Section : size_t {
    kPath,
    kRecords,
    kTexts,
    kFolded,
    kFoldedEnds,
    kLetters,
    kPools,
    kStarts = kPools + kHotspotCategories,
    kFoldedOrders = kStarts + kHotspotCategories,
    kRecordValues = kFoldedOrders + kHotspotCategories,
    kSsidPieces = kRecordValues + kHotspotCategories - 1,
    kSsidStarts,
    kSectionCount,
};

// offset counts from the start of the file, not of the body; bytes leaves out the padding that
// follows a section.
struct SectionPlace {
    uint64_t offset;
    uint64_t bytes;
};

// Goes to the file as raw memory, so order and width of the fields are the format. headerChecksum
// stays last because it covers everything before it.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t byteOrder;
    uint64_t fileBytes;
    uint64_t bodyChecksum;
    uint64_t listSize;
    uint64_t listInode;
    uint64_t listDevice;
    int64_t listModified;
    int64_t listChanged;
    uint64_t listDigest;
    uint64_t recordCount;
    uint64_t flags;
    SectionPlace sections[kSectionCount];
    uint64_t headerChecksum;
};
static_assert(sizeof(Header) % 8 == 0);
// Rounded up because Checksum takes 32 bytes at a step: a header of 536 bytes puts the body at
// 544.
constexpr uint64_t kBodyStart = (sizeof(Header) + 31) / 32 * 32;

// Each step can be undone (a shift-xor, or a product with an odd number), so different inputs give
// different results. Zero stays zero.
uint64_t Mix(uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// A running sum and sum of sums over 64-bit words, four lanes at a time:
// any changed word changes it, and it runs at the speed of memory.
class Checksum {
public:
    // bytes is a multiple of 32.
    void Add(const std::byte* data, size_t bytes)
    {
        // A tail shorter than 32 bytes would be left out of the sum. Calls may follow one another,
        // as the lanes carry on where the last call stopped.
        for (size_t i = 0; i + 32 <= bytes; i += 32) {
            for (size_t lane = 0; lane < 4; ++lane) {
                uint64_t word;
                std::memcpy(&word, data + i + lane * 8, 8);
                sum_[lane] += word;
                // The sum of sums makes order count: the words 1, 2 in a lane give sum 3 and sums
                // 1 + 3 = 4, while 2, 1 give the same sum but sums 2 + 3 = 5. Overflow wraps alike
                // when writing and checking.
                sums_[lane] += sum_[lane];
            }
        }
    }
    uint64_t Value() const
    {
        uint64_t value = 0x9e3779b97f4a7c15ULL;
        for (size_t lane = 0; lane < 4; ++lane)
            value = Mix(value ^ sum_[lane]) ^ Mix(sums_[lane] + lane);
        return value;
    }

private:
    uint64_t sum_[4] = {};
    uint64_t sums_[4] = {};
};

// Chains the header's words, so their places matter too. It stops before headerChecksum itself,
// and must run after every other field has been set.
uint64_t HeaderChecksum(const Header& header)
{
    uint64_t value = 0x2545f4914f6cdd1dULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&header);
    for (size_t i = 0; i + 8 <= offsetof(Header, headerChecksum); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        value = Mix(value ^ word);
    }
    return value;
}

// value is the starting state or the result of an earlier call, which lets several blocks be
// chained into one digest. No bytes leave it unchanged.
uint64_t DigestOfBytes(const unsigned char* data, size_t bytes, uint64_t value)
{
    for (size_t i = 0; i < bytes; ++i)
        value = (value ^ data[i]) * 0x100000001b3ULL;
    return value;
}

int64_t Nanoseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Writes through a buffer of its own, summing what it writes.
class CacheWriter {
public:
    // The header's room, written over last, is left out of the sum.
    explicit CacheWriter(int fd) : fd_(fd)
    {
        buffer_.reserve(kBufferBytes);
        static constexpr char kZeros[kBodyStart] = {};
        // Zeros hold the header's place until WriteListCache overwrites them at the end, when
        // sizes and sums are known.
        ok_ = WriteAll(fd_, kZeros, sizeof kZeros);
        written_ = kBodyStart;
    }

    // After a failed write this does nothing, so callers can put everything and look at the result
    // of Finish alone.
    void Put(const void* data, size_t bytes)
    {
        const auto* from = static_cast<const char*>(data);
        while (bytes > 0 && ok_) {
            const size_t taken = std::min(bytes, kBufferBytes - buffer_.size());
            buffer_.insert(buffer_.end(), from, from + taken);
            from += taken;
            bytes -= taken;
            // Flushing only a full buffer keeps each flush before Finish at 1 MiB, a multiple of
            // 32 as Checksum::Add needs. Flushing earlier, say after each section, would drop
            // bytes from the sum.
            if (buffer_.size() == kBufferBytes)
                Flush();
        }
    }
    // multiple may be at most 32, the length of the zeros. At position 45, padding to 8 adds 3
    // bytes.
    void PadTo(size_t multiple)
    {
        static constexpr char kZeros[32] = {};
        const size_t over = written_ + buffer_.size();
        if (over % multiple != 0)
            Put(kZeros, multiple - over % multiple);
    }
    uint64_t Position() const { return written_ + buffer_.size(); }
    // Ends on a 32-byte boundary.
    bool Finish()
    {
        // The body starts at a multiple of 32, so padding the file position also makes the last
        // flush a multiple of 32.
        PadTo(32);
        Flush();
        return ok_;
    }
    // Covers flushed bytes only, so it is complete after Finish.
    uint64_t Sum() const { return sum_.Value(); }

private:
    static constexpr size_t kBufferBytes = 1 << 20;

    void Flush()
    {
        if (!ok_ || buffer_.empty())
            return;
        sum_.Add(reinterpret_cast<const std::byte*>(buffer_.data()), buffer_.size());
        ok_ = WriteAll(fd_, buffer_.data(), buffer_.size());
        written_ += buffer_.size();
        buffer_.clear();
    }

    int fd_;
    std::vector<char> buffer_;
    uint64_t written_ = 0;
    Checksum sum_;
    bool ok_ = true;
};

template <typename T>
void PutSpan(CacheWriter& writer, std::span<const T> values)
{
    writer.Put(values.data(), values.size_bytes());
}

// Makes the folder and the ones above it that are missing, private to the user.
bool MakeFolders(const std::string& folder)
{
    // The search starts at 1 to pass the root's slash: "/a/b" makes "/a", then "/a/b", where find
    // gives npos and substr takes the whole path.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// A view of one section as elements of T, without a copy; nullopt when the header's place for it
// does not fit the file.
template <typename T>
std::optional<std::span<const T>> SectionOf(std::span<const std::byte> bytes, const Header& header, size_t section)
{
    const SectionPlace place = header.sections[section];
    // The offset is compared with the size first, so that the subtraction after it cannot wrap. In
    // a file of 1024 bytes, offset 1016 with 16 bytes is refused, as only 8 remain. The multiple
    // of 8, with the 8-byte aligned start of bytes, aligns the elements.
    if (place.offset < kBodyStart || place.offset % 8 != 0 || place.offset > bytes.size() ||
        place.bytes > bytes.size() - place.offset || place.bytes % sizeof(T) != 0)
        return std::nullopt;
    return std::span<const T>(reinterpret_cast<const T*>(bytes.data() + place.offset), place.bytes / sizeof(T));
}

// Non-decreasing, its last not beyond limit.
bool IsRising(std::span<const uint32_t> values, uint64_t limit)
{
    uint32_t before = 0;
    for (const uint32_t value : values) {
        if (value < before)
            return false;
        before = value;
    }
    // Since the values never fall, before is the largest. The limit itself is allowed because
    // these are end offsets: 0, 3, 3 passes with limit 3. An empty span passes.
    return before <= limit;
}

// Strictly below, because the values are used as indexes. An empty span passes even when limit is
// 0.
bool AllBelow(std::span<const uint32_t> values, uint64_t limit)
{
    uint32_t largest = 0;
    for (const uint32_t value : values)
        largest = std::max(largest, value);
    return values.empty() || largest < limit;
}

// A record's ends count from its own textStart and must not fall, so the last one is the length of
// its text block.
bool CheckRecords(std::span<const CCachedRecord> records, uint64_t textBytes)
{
    for (const CCachedRecord& record : records) {
        uint16_t before = 0;
        for (const uint16_t end : record.ends) {
            if (end < before)
                return false;
            before = end;
        }
        // Widened to 64 bits, or a textStart near the top of 32 bits could wrap round and pass.
        if (uint64_t{record.textStart} + before > textBytes || !CHotspotRecord::IsComplete(record.ends) ||
            record.eqaEnabled > 1)
            return false;
    }
    return true;
}

}  // namespace

std::optional<CListFileKey> ReadListFileKey(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, which S_ISREG then refuses. Using fstat
    // and pread on one descriptor takes the times and the bytes from the same file even if the
    // path is replaced meanwhile.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    CListFileKey key;
    key.path = path;
    key.size = static_cast<uint64_t>(info.st_size);
    key.inode = info.st_ino;
    key.device = info.st_dev;
    key.modified = Nanoseconds(info.st_mtim);
    key.changed = Nanoseconds(info.st_ctim);
    std::array<unsigned char, kDigestBlock> block{};
    uint64_t digest = 0xcbf29ce484222325ULL;
    const ssize_t first = ::pread(fd.Get(), block.data(), block.size(), 0);
    if (first < 0)
        return std::nullopt;
    digest = DigestOfBytes(block.data(), static_cast<size_t>(first), digest);
    // For a file of 10000 bytes the last block starts at 5904. A file of up to 4096 bytes has its
    // only block digested twice, which does no harm as the key is made the same way each time.
    const off_t lastStart = info.st_size > static_cast<off_t>(kDigestBlock) ? info.st_size - kDigestBlock : 0;
    const ssize_t last = ::pread(fd.Get(), block.data(), block.size(), lastStart);
    if (last < 0)
        return std::nullopt;
    key.digest = DigestOfBytes(block.data(), static_cast<size_t>(last), digest);
    return key;
}

std::string HotspotCacheFile()
{
    std::string folder;
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty value is passed over in favour of HOME. When neither is absolute the
    // result is empty, which turns the cache off in MapListCache and LoadThroughCache.
    if (cacheHome && cacheHome[0] == '/')
        folder = cacheHome;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.cache";
    else
        return {};
    // One cache for each installation on the machine.
    const std::string program = ToUtf8(GetExeFolder());
    const uint64_t name = Mix(
        DigestOfBytes(reinterpret_cast<const unsigned char*>(program.data()), program.size(), 0xcbf29ce484222325ULL));
    // Sixteen hexadecimal digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(name));
    return folder + "/nuvella-connect/hotspots-" + hex + ".cache";
}

// The body is streamed first, with each section's place noted in the header; then the header is
// written at offset 0 and the file renamed. Every early return leaves the old cache as it was and
// removes the side file.
bool WriteListCache(const std::string& cacheFile, const CListFileKey& key, CHotspotList& list)
{
    const size_t slash = cacheFile.rfind('/');
    if (slash == std::string::npos || slash == 0 || !MakeFolders(cacheFile.substr(0, slash)))
        return false;
    const std::vector<CHotspotRecord>& records = list.Records();
    const std::shared_ptr<const CCategoryIndex> index = list.CategoryIndex();
    if (records.size() >= UINT32_MAX)
        return false;

    // In the cache's own folder, so that the rename stays within one file system and replaces the
    // old cache in one step. mkostemp fills in the X's, giving each writer a file of its own.
    std::string side = cacheFile + ".XXXXXX";
    Fd fd(::mkostemp(side.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    // The side file goes unless it became the cache.
    struct SideFile {
        const std::string& path;
        bool renamed = false;
        ~SideFile()
        {
            if (!renamed)
                ::unlink(path.c_str());
        }
    } sideFile{side};

    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kFormatVersion;
    header.byteOrder = kByteOrder;
    header.listSize = key.size;
    header.listInode = key.inode;
    header.listDevice = key.device;
    header.listModified = key.modified;
    header.listChanged = key.changed;
    header.listDigest = key.digest;
    header.recordCount = records.size();
    header.flags = index->HasEmptySsidPiece() ? kEmptySsidFlag : 0;

    CacheWriter writer(fd.Get());
    // Pads before noting the offset, as SectionOf refuses one that is not a multiple of 8. With
    // the body at 544, a path of 45 bytes ends at 589 and the records begin at 592.
    const auto begin = [&](size_t section) {
        writer.PadTo(8);
        header.sections[section].offset = writer.Position();
    };
    const auto end = [&](size_t section) {
        header.sections[section].bytes = writer.Position() - header.sections[section].offset;
    };

    begin(kPath);
    writer.Put(key.path.data(), key.path.size());
    end(kPath);

    // The texts go in list order, each record's one block after the other.
    begin(kRecords);
    // The records are written before the texts, so their starts are added up from the lengths. The
    // loop that writes the texts must therefore take the same records in the same order.
    uint64_t textAt = 0;
    for (const CHotspotRecord& record : records) {
        CCachedRecord cached{};
        const std::string_view all = record.AllBytes();
        // textAt has 64 bits so that a start too large for the 32-bit field is noticed instead of
        // cut short.
        if (textAt > UINT32_MAX)
            return false;
        cached.textStart = static_cast<uint32_t>(textAt);
        cached.ends = record.TextEnds();
        cached.id = record.Id();
        cached.eqaEnabled = record.EqaEnabled() ? 1 : 0;
        writer.Put(&cached, sizeof cached);
        textAt += all.size();
    }
    end(kRecords);
    begin(kTexts);
    for (const CHotspotRecord& record : records) {
        const std::string_view all = record.AllBytes();
        writer.Put(all.data(), all.size());
    }
    end(kTexts);

    // Where each record's folded text ends within the kFolded section. They are gathered here
    // because they go into a section of their own after it.
    std::vector<uint32_t> foldedEnds;
    foldedEnds.reserve(records.size());
    begin(kFolded);
    {
        std::string folded;
        uint64_t foldedAt = 0;
        for (const CHotspotRecord& record : records) {
            AppendFoldedSearchedTexts(record, folded);
            // foldedAt counts what was already handed to the writer, folded what still waits: with
            // 262200 handed over and 40 waiting, the record ends at 262240. Clearing folded
            // without moving foldedAt on would make later ends too small.
            if (foldedAt + folded.size() > UINT32_MAX)
                return false;
            foldedEnds.push_back(static_cast<uint32_t>(foldedAt + folded.size()));
            if (folded.size() >= (1 << 18)) {
                foldedAt += folded.size();
                writer.Put(folded.data(), folded.size());
                folded.clear();
            }
        }
        writer.Put(folded.data(), folded.size());
    }
    end(kFolded);
    begin(kFoldedEnds);
    PutSpan<uint32_t>(writer, foldedEnds);
    end(kFoldedEnds);
    begin(kLetters);
    // One 64-bit word for each record; CheckListCache refuses any other number.
    PutSpan<uint64_t>(writer, list.SearchedLettersInListOrder());
    end(kLetters);

    // The sections of a category lie next to each other in the file though their numbers do not;
    // readers find them through the header alone.
    for (int c = 0; c < kHotspotCategories; ++c) {
        const auto category = static_cast<HotspotCategory>(c);
        begin(kPools + c);
        PutSpan(writer, index->Pool(category));
        end(kPools + c);
        begin(kStarts + c);
        PutSpan(writer, index->Starts(category));
        end(kStarts + c);
        begin(kFoldedOrders + c);
        PutSpan(writer, index->FoldedOrder(category));
        end(kFoldedOrders + c);
    }
    for (int c = 0; c < kHotspotCategories - 1; ++c) {
        begin(kRecordValues + c);
        PutSpan(writer, index->RecordValues(static_cast<HotspotCategory>(c)));
        end(kRecordValues + c);
    }
    begin(kSsidPieces);
    PutSpan(writer, index->SsidPieces());
    end(kSsidPieces);
    begin(kSsidStarts);
    PutSpan(writer, index->SsidStarts());
    end(kSsidStarts);

    // Must come before Position and Sum are read: it pads and flushes the rest, and reports a
    // failure of any write before it.
    if (!writer.Finish())
        return false;
    header.fileBytes = writer.Position();
    header.bodyChecksum = writer.Sum();
    // Taken last, since it covers fileBytes and bodyChecksum too.
    header.headerChecksum = HeaderChecksum(header);
    // The rename comes after the header is in place and the mode is set, so the side file does not
    // take the cache's name half made.
    if (::pwrite(fd.Get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        ::fchmod(fd.Get(), 0600) != 0 || ::rename(side.c_str(), cacheFile.c_str()) != 0)
        return false;
    sideFile.renamed = true;
    return true;
}

// Goes from cheap to dear: the header and the key first, then the sum over the whole body, then
// the structure of each section. The result leaves keep empty; MapListCache fills it in.
std::optional<CMappedList> CheckListCache(std::span<const std::byte> bytes, const CListFileKey& key)
{
    // The size is tested before the header is copied out. A multiple of 32 lets the sum cover
    // every byte of the body, and the alignment lets SectionOf hand out typed spans.
    if (bytes.size() < kBodyStart || bytes.size() % 32 != 0 || reinterpret_cast<uintptr_t>(bytes.data()) % 8 != 0)
        return std::nullopt;
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kFormatVersion ||
        header.byteOrder != kByteOrder || header.headerChecksum != HeaderChecksum(header) ||
        header.fileBytes != bytes.size())
        return std::nullopt;
    if (header.listSize != key.size || header.listInode != key.inode || header.listDevice != key.device ||
        header.listModified != key.modified || header.listChanged != key.changed || header.listDigest != key.digest)
        return std::nullopt;
    const auto path = SectionOf<char>(bytes, header, kPath);
    if (!path || std::string_view(path->data(), path->size()) != key.path)
        return std::nullopt;
    Checksum sum;
    sum.Add(bytes.data() + kBodyStart, bytes.size() - kBodyStart);
    if (sum.Value() != header.bodyChecksum)
        return std::nullopt;

    // Matching sums do not prove sound contents, as SealListCache can put them on any image. So
    // all offsets and indexes that the list will follow are still checked.
    CMappedList mapped;
    const auto records = SectionOf<CCachedRecord>(bytes, header, kRecords);
    const auto texts = SectionOf<char>(bytes, header, kTexts);
    const auto folded = SectionOf<char>(bytes, header, kFolded);
    const auto foldedEnds = SectionOf<uint32_t>(bytes, header, kFoldedEnds);
    const auto letters = SectionOf<uint64_t>(bytes, header, kLetters);
    const auto pieces = SectionOf<uint32_t>(bytes, header, kSsidPieces);
    const auto pieceStarts = SectionOf<uint32_t>(bytes, header, kSsidStarts);
    if (!records || !texts || !folded || !foldedEnds || !letters || !pieces || !pieceStarts)
        return std::nullopt;
    const size_t count = records->size();
    // The order matters: pieceStarts has count + 1 entries, thus at least one, before its front
    // and back are read. Record i has the pieces from pieceStarts[i] up to pieceStarts[i + 1], so
    // the first must be 0 and the last the number of pieces.
    if (count != header.recordCount || foldedEnds->size() != count || letters->size() != count ||
        pieceStarts->size() != count + 1 || !CheckRecords(*records, texts->size()) ||
        !IsRising(*foldedEnds, folded->size()) || (*pieceStarts)[0] != 0 || !IsRising(*pieceStarts, pieces->size()) ||
        pieceStarts->back() != pieces->size())
        return std::nullopt;
    mapped.records = *records;
    mapped.texts = {texts->data(), texts->size()};
    mapped.folded = {folded->data(), folded->size()};
    mapped.foldedEnds = *foldedEnds;
    mapped.letters = *letters;

    for (int c = 0; c < kHotspotCategories; ++c) {
        const auto pool = SectionOf<char16_t>(bytes, header, kPools + c);
        const auto starts = SectionOf<uint32_t>(bytes, header, kStarts + c);
        const auto order = SectionOf<uint32_t>(bytes, header, kFoldedOrders + c);
        // Value n lies in the pool from starts[n] up to starts[n + 1], so starts has one entry
        // more than there are values. Starts of 0, 4, 9 mean two values, and order must then hold
        // two indexes below 2. The test for empty guards both the [0] and the size() - 1.
        if (!pool || !starts || !order || starts->empty() || (*starts)[0] != 0 || !IsRising(*starts, pool->size()) ||
            order->size() != starts->size() - 1 || !AllBelow(*order, order->size()))
            return std::nullopt;
        mapped.index.pools[c] = *pool;
        mapped.index.starts[c] = *starts;
        mapped.index.foldedOrder[c] = *order;
    }
    for (int c = 0; c < kHotspotCategories - 1; ++c) {
        const auto values = SectionOf<uint32_t>(bytes, header, kRecordValues + c);
        // One entry for each record, each an index into the category's values; foldedOrder has as
        // many entries as there are values.
        if (!values || values->size() != count || !AllBelow(*values, mapped.index.foldedOrder[c].size()))
            return std::nullopt;
        mapped.index.recordValues[c] = *values;
    }
    const size_t ssidValues = mapped.index.foldedOrder[CATEGORY_SSID].size();
    // A piece is an index into the SSID values or the mark kEmptySsidPiece, which is exempt from
    // the range.
    for (const uint32_t piece : *pieces)
        if (piece >= ssidValues && piece != kEmptySsidPiece)
            return std::nullopt;
    mapped.index.ssidPieces = *pieces;
    mapped.index.ssidStarts = *pieceStarts;
    mapped.index.hasEmptySsidPiece = (header.flags & kEmptySsidFlag) != 0;
    return mapped;
}

// An image too short for a header is left alone. The body's sum goes in before the header's, which
// covers it; the other fields, fileBytes among them, stay as the caller set them.
void SealListCache(std::span<std::byte> bytes)
{
    if (bytes.size() < kBodyStart)
        return;
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    Checksum sum;
    sum.Add(bytes.data() + kBodyStart, bytes.size() - kBodyStart);
    header.bodyChecksum = sum.Value();
    header.headerChecksum = HeaderChecksum(header);
    std::memcpy(bytes.data(), &header, sizeof header);
}

namespace {

// Owns one mapping and unmaps it when destroyed; not copyable, as a copy would unmap the same
// memory twice.
class CMappedFile {
public:
    CMappedFile(void* data, size_t bytes) : data_(data), bytes_(bytes) {}
    ~CMappedFile() { ::munmap(data_, bytes_); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(data_), bytes_}; }

private:
    void* data_;
    size_t bytes_;
};

}  // namespace

std::optional<CMappedList> MapListCache(const std::string& cacheFile, const CListFileKey& key)
{
    if (cacheFile.empty())
        return std::nullopt;
    // O_NOFOLLOW refuses a symbolic link in the cache's place, and O_NONBLOCK keeps a FIFO from
    // holding up the open.
    const Fd fd(::open(cacheFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size < static_cast<off_t>(kBodyStart) || static_cast<uint64_t>(info.st_size) > kMaxCacheBytes)
        return std::nullopt;
    const auto bytes = static_cast<size_t>(info.st_size);
    // The sum reads every page anyway, so MAP_POPULATE brings them in with one call. The mapping
    // stays valid after fd is closed.
    void* data = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
    if (data == MAP_FAILED)
        return std::nullopt;
    auto file = std::make_shared<const CMappedFile>(data, bytes);
    std::optional<CMappedList> mapped = CheckListCache(file->Bytes(), key);
    if (mapped) {
        // List and index each hold the mapping, so either may outlive the other. If the check
        // failed, file is the last owner and unmaps on return.
        mapped->keep = file;
        mapped->index.keep = file;
    }
    return mapped;
}

// Tries the updated list, then the shipped one, each first through the cache. Both share one cache
// file; the path in the key tells whose contents it holds.
void LoadThroughCache(CHotspotList& list, const std::string& cacheFile)
{
    const std::u16string folder = GetExeFolder();
    const std::u16string candidates[] = {folder + u"/data/hotspots1.csv", folder + u"/data/hotspots.csv"};
    list.Clear();
    for (const std::u16string& candidate : candidates) {
        const std::string path = ToUtf8(candidate);
        const std::optional<CListFileKey> key = ReadListFileKey(path);
        if (key) {
            if (std::optional<CMappedList> mapped = MapListCache(cacheFile, *key)) {
                list.Adopt(std::move(*mapped));
                return;
            }
        }
        // Drops whatever a failed read of the first candidate may have left.
        list.Clear();
        // As Load: the shipped list when the updated one does not read.
        if (list.ReadFile(candidate) != CSV_OK) {
            // Comparing addresses tells which candidate this is; a failure of the second ends the
            // load.
            if (&candidate == &candidates[0])
                continue;
            return;
        }
        // The list as read serves this open; the next maps the cache. A file
        // changed while it was read is cached at its next read.
        if (key && !cacheFile.empty() && ReadListFileKey(path) == key)
            WriteListCache(cacheFile, *key, list);
        return;
    }
}
