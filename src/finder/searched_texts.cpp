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
// none), so that neither taking a field in nor comparing needs a branch per byte.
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

bool EqualFolded(const char* text, const char* folded, size_t count)
{
    const ByteTables& tables = Tables();
    for (size_t i = 0; i < count; ++i)
        if (tables.folded[static_cast<unsigned char>(text[i])] != folded[i])
            return false;
    return true;
}

#if defined(__SSE2__)
// The sixteen bytes with A to Z folded to a to z.
__m128i FoldSixteen(__m128i bytes)
{
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}
#endif

// The first position from at which the folded pattern (m >= 2 bytes)
// begins, or end: with ASCII case folded as the bytes are compared when
// foldText, else in bytes folded already. The scan is bound by memory: 32
// bytes a step (AVX2) were no faster than 16.
template <bool foldText>
const char* FindPattern(const char* at, const char* end, const std::string& pattern)
{
    // A word is short: a loop of its own beats a call to memcmp.
    const auto equal = [](const char* text, const char* folded, size_t count) {
        if (foldText)
            return EqualFolded(text, folded, count);
        for (size_t i = 0; i < count; ++i)
            if (text[i] != folded[i])
                return false;
        return true;
    };
    const size_t m = pattern.size();
    if (static_cast<size_t>(end - at) < m)
        return end;
    const char* const lastStart = end - m;
#if defined(__SSE2__)
    const auto load = [](const char* from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        return foldText ? FoldSixteen(bytes) : bytes;
    };
    // Sixteen positions at a time: a candidate has the first and the last byte.
    const __m128i first = _mm_set1_epi8(pattern[0]);
    const __m128i last = _mm_set1_epi8(pattern[m - 1]);
    for (; at + 16 <= lastStart + 1; at += 16) {
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(load(at), first), _mm_cmpeq_epi8(load(at + m - 1), last))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (equal(at + bit + 1, pattern.data() + 1, m - 2))
                return at + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (equal(at, pattern.data(), m))
            return at;
    return end;
}

// Whether the count bytes from at lie within one searched field of record.
bool WithinSearchedField(const CHotspotRecord& record, const char* at, size_t count)
{
    for (const HotspotField field : kHotspotSearchedFields) {
        const std::string_view text = record.Bytes(field);
        if (at >= text.data() && at + count <= text.data() + text.size())
            return true;
    }
    return false;
}

}  // namespace

void CSearchedTexts::Reserve(size_t expectedRecords)
{
    ReserveInLargePages(ends_, expectedRecords);
    ReserveInLargePages(letters_, expectedRecords);
    ReserveInLargePages(listPosition_, expectedRecords);
}

void CSearchedTexts::BeginBlock()
{
    blockFirst_.push_back(static_cast<uint32_t>(Count()));
}

void CSearchedTexts::KeepRecord(size_t end)
{
    ends_.push_back(static_cast<uint32_t>(end));
    listPosition_.push_back(static_cast<uint32_t>(listPosition_.size()));
}

uint64_t SearchedLetters(const CHotspotRecord& record)
{
    const ByteTables& tables = Tables();
    uint64_t letters = 0;
    for (const HotspotField field : kHotspotSearchedFields)
        for (const char c : record.Bytes(field))
            letters |= tables.letter[static_cast<unsigned char>(c)];
    return letters;
}

void AppendFoldedSearchedTexts(const CHotspotRecord& record, std::string& out)
{
    for (const HotspotField field : kHotspotSearchedFields) {
        const std::string_view text = record.Bytes(field);
        const size_t at = out.size();
        out.resize(at + text.size() + 1);
        char* to = out.data() + at;
        // Without a branch, so that the compiler folds many bytes a step.
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            to[i] = static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
        }
        to[text.size()] = '\0';
    }
}

bool FindAllFolded(const CSearchPattern& pattern, std::string_view folded, std::span<const uint32_t> ends,
                   std::span<const uint64_t> letters, std::vector<uint8_t>& hits)
{
    hits.assign(ends.size(), 0);
    if (pattern.HoldsZero())
        return false;
    std::string bytes;
    if (pattern.Empty() || !PatternBytes(pattern.Folded(), bytes) || ends.empty())
        return true;
    const int bit = bytes.size() == 1 ? LetterBit(bytes[0]) : -1;
    if (bit >= 0) {
        for (size_t p = 0; p < letters.size(); ++p)
            hits[p] = static_cast<uint8_t>((letters[p] >> bit) & 1);
        return true;
    }
    const char* const data = folded.data();
    const char* const end = data + ends.back();
    const char* at = data;
    size_t p = 0;
    while (at < end) {
        const char* found = bytes.size() == 1
                                ? static_cast<const char*>(std::memchr(at, bytes[0], static_cast<size_t>(end - at)))
                                : FindPattern<false>(at, end, bytes);
        if (!found || found == end)
            break;
        const auto offset = static_cast<uint32_t>(found - data);
        while (ends[p] <= offset)
            ++p;
        hits[p] = 1;
        at = data + ends[p];
    }
    return true;
}

void CSearchedTexts::NoteLetters(const CHotspotRecord& record)
{
    letters_.push_back(SearchedLetters(record));
}

std::vector<uint64_t> CSearchedTexts::LettersInListOrder() const
{
    if (letters_.size() != listPosition_.size())
        return {};
    std::vector<uint64_t> inOrder(letters_.size());
    for (size_t number = 0; number < letters_.size(); ++number)
        inOrder[listPosition_[number]] = letters_[number];
    return inOrder;
}

void CSearchedTexts::ReleaseReservedRoom()
{
    ReleaseUnusedRoom(ends_);
    ReleaseUnusedRoom(letters_);
    ReleaseUnusedRoom(listPosition_);
}

void CSearchedTexts::Clear()
{
    blockFirst_.clear();
    ends_ = {};
    letters_ = {};
    listPosition_ = {};
}

bool CSearchedTexts::FindAll(const CSearchPattern& pattern, std::span<const CTextArena> blocks,
                             const std::vector<CHotspotRecord>& records, std::vector<uint8_t>& hits) const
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
    for (size_t b = 0; b < blocks.size() && b < blockFirst_.size(); ++b) {
        const char* const data = blocks[b].Data();
        size_t number = blockFirst_[b];
        const size_t last = b + 1 < blockFirst_.size() ? blockFirst_[b + 1] : Count();
        if (number == last)
            continue;
        // The block's kept records end where the last of them ends.
        const char* const end = data + ends_[last - 1];
        const char* at = data;
        while (at < end) {
            // A byte other than a letter reads the same folded or not.
            const char* found = bytes.size() == 1
                                    ? static_cast<const char*>(std::memchr(at, bytes[0], static_cast<size_t>(end - at)))
                                    : FindPattern<true>(at, end, bytes);
            if (!found || found == end)
                break;
            const auto offset = static_cast<uint32_t>(found - data);
            while (ends_[number] <= offset)
                ++number;
            const uint32_t position = listPosition_[number];
            if (!WithinSearchedField(records[position], found, bytes.size())) {
                at = found + 1;
                continue;
            }
            // Found: go on after this record.
            hits[position] = 1;
            at = data + ends_[number];
            ++number;
        }
    }
    return true;
}
