#include "finder/record_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/text.h"
#include "finder/code_page_text.h"
#include "finder/large_pages.h"

namespace {

// Most significant key first.
constexpr std::array<HotspotField, 3> kKeyFields = {HotspotField::LocationName, HotspotField::Description,
                                                    HotspotField::StreetAddress};

template <typename Word>
Word Load(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The last bytes (fewer than eight) in one word, read in at most two loads
// that may overlap, so that short texts take no loop.
uint64_t TailWord(const char* bytes, size_t count)
{
    if (count >= 4)
        return (uint64_t{Load<uint32_t>(bytes)} << 32) | Load<uint32_t>(bytes + count - 4);
    if (count > 0)
        return (uint64_t{static_cast<unsigned char>(bytes[0])} << 16) |
               (uint64_t{static_cast<unsigned char>(bytes[count / 2])} << 8) |
               static_cast<unsigned char>(bytes[count - 1]);
    return 0;
}

uint64_t HashText(std::string_view text)
{
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        hash = (hash ^ Load<uint64_t>(text.data() + i)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    hash = (hash ^ TailWord(text.data() + i, text.size() - i)) * 0xFF51AFD7ED558CCDull;
    // Every bit of the text reaches the low bits that pick the slot.
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// Each byte's place among the code page's characters by code unit, ASCII
// case folded or not: a key byte a character. The code page gives each byte
// a unit of its own, so there are no more than 256 places.
struct ByteRanks {
    std::array<uint8_t, 256> plain;
    std::array<uint8_t, 256> folded;
};

std::array<uint8_t, 256> RanksOf(bool fold)
{
    std::array<char16_t, 256> units{};
    for (size_t b = 0; b < units.size(); ++b) {
        const char16_t unit = CodePageUnit(static_cast<char>(b));
        units[b] = fold ? FoldAscii(unit) : unit;
    }
    std::array<char16_t, 256> sorted = units;
    std::sort(sorted.begin(), sorted.end());
    const auto distinctEnd = std::unique(sorted.begin(), sorted.end());
    std::array<uint8_t, 256> ranks{};
    for (size_t b = 0; b < units.size(); ++b)
        ranks[b] = static_cast<uint8_t>(std::lower_bound(sorted.begin(), distinctEnd, units[b]) - sorted.begin());
    return ranks;
}

const ByteRanks& Ranks()
{
    static const ByteRanks ranks{RanksOf(false), RanksOf(true)};
    return ranks;
}

// A text's first characters as their places, eight to a word, the first in
// the highest bits, missing ones as zero: of two texts, the one with the
// smaller key comes first.
constexpr size_t kKeyWords = 3;
constexpr size_t kKeyChars = kKeyWords * 8;

struct RankedText {
    std::array<uint64_t, kKeyWords> key;
    uint32_t number;

    bool SameKey(const RankedText& other) const { return key == other.key; }
    bool KeyBefore(const RankedText& other) const { return key < other.key; }
};

RankedText Ranked(std::string_view text, uint32_t number, const std::array<uint8_t, 256>& ranks)
{
    RankedText ranked{{}, number};
    for (size_t i = 0; i < kKeyChars; ++i) {
        uint64_t& word = ranked.key[i / 8];
        word = (word << 8) | (i < text.size() ? ranks[static_cast<unsigned char>(text[i])] : 0);
    }
    return ranked;
}

// The order of two texts with equal keys. When both fill the key, their
// first characters are the same ones (or, folded, the same letters), so
// that only the rest needs comparing.
int CompareTies(std::string_view a, std::string_view b, int (*compare)(std::string_view, std::string_view))
{
    if (a.size() >= kKeyChars && b.size() >= kKeyChars)
        return compare(a.substr(kKeyChars), b.substr(kKeyChars));
    return compare(a, b);
}

int CompareCodePage(std::string_view a, std::string_view b)
{
    return CodePageLess(a, b) ? -1 : CodePageLess(b, a) ? 1 : 0;
}

// The numbers of texts sorted by their code units, ASCII case folded when
// asked; compare tells equal texts apart from those that only share the key.
FilledArray<RankedText> SortTexts(const CTextNumbers& texts, bool fold,
                                  int (*compare)(std::string_view, std::string_view))
{
    const std::array<uint8_t, 256>& ranks = fold ? Ranks().folded : Ranks().plain;
    FilledArray<RankedText> entries(texts.Count());
    for (uint32_t n = 0; n < entries.size(); ++n)
        entries[n] = Ranked(texts.Text(n), n, ranks);
    // Equal keys say nothing (a zero character and a missing one look
    // alike): only then are the texts compared.
    std::sort(entries.begin(), entries.end(), [&texts, compare](const RankedText& a, const RankedText& b) {
        if (!a.SameKey(b))
            return a.KeyBefore(b);
        return CompareTies(texts.Text(a.number), texts.Text(b.number), compare) < 0;
    });
    return entries;
}

// Orders order stably by rankOf[keys[order[i]]]; sorted is room of order's
// size, which the passes hand each other so that each takes no fresh memory.
void CountingPass(std::vector<uint32_t>& order, const std::vector<uint32_t>& keys, const std::vector<uint32_t>& rankOf,
                  std::vector<uint32_t>& sorted)
{
    const size_t rankCount = rankOf.empty() ? 0 : *std::max_element(rankOf.begin(), rankOf.end()) + 1;
    std::vector<uint32_t> starts(rankCount + 1, 0);
    for (const uint32_t key : keys)
        ++starts[rankOf[key] + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (const uint32_t record : order)
        sorted[starts[rankOf[keys[record]]]++] = record;
    order.swap(sorted);
}

}  // namespace

uint32_t CTextNumbers::Number(std::string_view text)
{
    if (starts_.size() * 2 >= slots_.size())
        Grow();
    const uint64_t hash = HashText(text);
    const uint64_t tag = hash & ~uint64_t{0xFFFFFFFF};
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t held = slots_[slot];
        if (held == 0) {
            const auto number = static_cast<uint32_t>(starts_.size());
            starts_.push_back(static_cast<uint32_t>(pool_.size()));
            pool_.append(text);
            hashes_.push_back(hash);
            slots_[slot] = tag | (number + 1);
            return number;
        }
        const auto number = static_cast<uint32_t>(held) - 1;
        if ((held & ~uint64_t{0xFFFFFFFF}) == tag && Text(number) == text)
            return number;
    }
}

void CTextNumbers::Prefetch(std::string_view text) const
{
    if (!slots_.empty())
        __builtin_prefetch(&slots_[HashText(text) & (slots_.size() - 1)]);
}

void CTextNumbers::Grow()
{
    size_t size = 1024;
    while (size <= starts_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    if (hashes_.size() != starts_.size()) {
        hashes_.resize(starts_.size());
        for (uint32_t n = 0; n < hashes_.size(); ++n)
            hashes_[n] = HashText(Text(n));
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < hashes_.size(); ++i) {
        size_t slot = hashes_[i] & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = (hashes_[i] & ~uint64_t{0xFFFFFFFF}) | (i + 1);
    }
}

const std::vector<uint32_t>& CTextNumbers::FoldedRanks() const
{
    if (foldedRanks_.size() == Count())
        return foldedRanks_;
    const FilledArray<RankedText> entries = SortTexts(*this, true, CompareCodePageNoCase);
    std::vector<uint32_t>& ranks = foldedRanks_;
    ranks.resize(entries.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && (!entries[i - 1].SameKey(entries[i]) ||
                      CompareTies(Text(entries[i - 1].number), Text(entries[i].number), CompareCodePageNoCase) != 0))
            ++rank;
        ranks[entries[i].number] = rank;
    }
    return ranks;
}

std::vector<uint32_t> CTextNumbers::CodeUnitOrder() const
{
    const FilledArray<RankedText> entries = SortTexts(*this, false, CompareCodePage);
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].number;
    return order;
}

void CRecordOrder::Reserve(size_t records)
{
    for (auto& keys : keys_)
        ReserveInLargePages(keys, records);
}

void CRecordOrder::Add(const CHotspotRecord& record)
{
    for (size_t k = 0; k < kKeyFields.size(); ++k)
        keys_[k].push_back(numbers_[k].Number(record.Bytes(kKeyFields[k])));
}

void CRecordOrder::Prefetch(const CHotspotRecord& record) const
{
    for (size_t k = 0; k < kKeyFields.size(); ++k)
        numbers_[k].Prefetch(record.Bytes(kKeyFields[k]));
}

size_t CRecordOrder::KeyOf(HotspotField field)
{
    return static_cast<size_t>(std::find(kKeyFields.begin(), kKeyFields.end(), field) - kKeyFields.begin());
}

void CRecordOrder::ReleaseLookups()
{
    for (auto& numbers : numbers_)
        numbers.ReleaseLookup();
    for (auto& keys : keys_)
        ReleaseUnusedRoom(keys);
}

std::vector<uint32_t> CRecordOrder::Order() const
{
    std::vector<uint32_t> order(Count());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<uint32_t> sorted(Count());
    // Least significant key first; each pass keeps the order of equal ranks.
    for (size_t k = kKeyFields.size(); k-- > 0;)
        CountingPass(order, keys_[k], numbers_[k].FoldedRanks(), sorted);
    return order;
}

std::vector<uint32_t> CRecordOrder::TakeOrder()
{
    std::vector<uint32_t> order = Order();
    *this = {};
    return order;
}
