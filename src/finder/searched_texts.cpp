#include "finder/searched_texts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "finder/large_pages.h"
#include "platform/codepage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char FoldByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bit of a folded letter or digit; -1 for any other byte.
int LetterBit(char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '0' && c <= '9')
        return 26 + (c - '0');
    return -1;
}

// Per byte as read: its folded form, and the letter bit of that (0 for
// none), so that taking a field in needs no branch per byte.
struct ByteTables {
    std::array<char, 256> folded;
    std::array<uint64_t, 256> letter;
};

const ByteTables& Tables()
{
    static const ByteTables tables = [] {
        ByteTables t{};
        for (int b = 0; b < 256; ++b) {
            const char folded = FoldByte(static_cast<char>(b));
            const int bit = LetterBit(folded);
            t.folded[static_cast<size_t>(b)] = folded;
            t.letter[static_cast<size_t>(b)] = bit >= 0 ? uint64_t{1} << bit : 0;
        }
        return t;
    }();
    return tables;
}

// The folded pattern in the file's code page; false when one of its
// characters has no byte there, so that no record read from a file holds it.
bool PatternBytes(const std::u16string& folded, std::string& bytes)
{
    bytes = ToAnsi(folded);
    return bytes.size() == folded.size() && FromAnsi(bytes) == folded;
}

// The first position from at which the pattern (m >= 2 bytes) begins, or end.
const char* FindBytes(const char* at, const char* end, const std::string& pattern)
{
    const size_t m = pattern.size();
    if (static_cast<size_t>(end - at) < m)
        return end;
    const char* const lastStart = end - m;
#if defined(__SSE2__)
    // Sixteen positions at a time: a candidate has the first and the last byte.
    const __m128i first = _mm_set1_epi8(pattern[0]);
    const __m128i last = _mm_set1_epi8(pattern[m - 1]);
    for (; at + 16 <= lastStart + 1; at += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(at + bit + 1, pattern.data() + 1, m - 2) == 0)
                return at + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (at[0] == pattern[0] && std::memcmp(at + 1, pattern.data() + 1, m - 1) == 0)
            return at;
    return end;
}

}  // namespace

void CSearchedTexts::BeginRead(size_t capacity, size_t expectedRecords)
{
    reads_.push_back(Read{CTextArena(capacity), {}});
    ReserveInLargePages(reads_.back().ends, expectedRecords);
    ReserveInLargePages(letters_, expectedRecords);
    ReserveInLargePages(listPosition_, expectedRecords);
}

void CSearchedTexts::BeginRecord()
{
    recordStart_ = reads_.back().bytes.Size();
    recordLetters_ = 0;
}

void CSearchedTexts::AddField(std::string_view bytes)
{
    if (reads_.back().bytes.Room() < bytes.size() + 1) {
        // Only a file that grew while being read gets here: the record
        // moves on to a block of its own.
        Read& full = reads_.back();
        const size_t length = full.bytes.Size() - recordStart_;
        Read next{CTextArena(std::max<size_t>(size_t{1} << 20, length + bytes.size() + 1)), {}};
        std::memcpy(next.bytes.Extend(length), full.bytes.Data() + recordStart_, length);
        full.bytes.Truncate(recordStart_);
        full.bytes.Finish();
        reads_.push_back(std::move(next));
        recordStart_ = 0;
    }
    char* at = reads_.back().bytes.Extend(bytes.size() + 1);
    const ByteTables& tables = Tables();
    uint64_t letters = recordLetters_;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *at++ = tables.folded[byte];
        letters |= tables.letter[byte];
    }
    recordLetters_ = letters;
    *at = '\0';
}

void CSearchedTexts::EndRecord(bool keep)
{
    Read& read = reads_.back();
    if (!keep) {
        read.bytes.Truncate(recordStart_);
        return;
    }
    read.ends.push_back(static_cast<uint32_t>(read.bytes.Size()));
    letters_.push_back(recordLetters_);
    listPosition_.push_back(static_cast<uint32_t>(listPosition_.size()));
}

void CSearchedTexts::EndRead()
{
    Read& read = reads_.back();
    // Room reserved beyond the records read was never written and takes no
    // memory: copying the arrays to fit would take more.
    read.bytes.Finish();
}

void CSearchedTexts::Clear()
{
    reads_.clear();
    letters_.clear();
    letters_.shrink_to_fit();
    listPosition_.clear();
    listPosition_.shrink_to_fit();
}

bool CSearchedTexts::FindAll(const CSearchPattern& pattern, std::vector<uint8_t>& hits) const
{
    hits.assign(listPosition_.size(), 0);
    if (pattern.HoldsZero())
        return false;
    std::string bytes;
    if (pattern.Empty() || !PatternBytes(pattern.Folded(), bytes))
        return true;
    const int bit = bytes.size() == 1 ? LetterBit(bytes[0]) : -1;
    if (bit >= 0) {
        for (size_t number = 0; number < letters_.size(); ++number)
            hits[listPosition_[number]] = static_cast<uint8_t>((letters_[number] >> bit) & 1);
        return true;
    }
    size_t number = 0;
    for (const Read& read : reads_) {
        const char* const data = read.bytes.Data();
        const char* const end = data + read.bytes.Size();
        const char* at = data;
        size_t record = 0;
        while (at < end) {
            const char* found = bytes.size() == 1
                                    ? static_cast<const char*>(std::memchr(at, bytes[0], static_cast<size_t>(end - at)))
                                    : FindBytes(at, end, bytes);
            if (!found || found == end)
                break;
            // Fields end in a zero byte and the pattern holds none, so a hit
            // lies within one record: mark it and go on after that record.
            const auto offset = static_cast<uint32_t>(found - data);
            while (read.ends[record] <= offset)
                ++record;
            hits[listPosition_[number + record]] = 1;
            at = data + read.ends[record];
            ++record;
        }
        number += read.ends.size();
    }
    return true;
}
