#include "finder/record_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "app/text.h"
#include "finder/code_page_text.h"
#include "finder/large_pages.h"

namespace {

// Most significant key first.
constexpr std::array<HotspotField, 3> kKeyFields = {HotspotField::LocationName, HotspotField::Description,
                                                    HotspotField::StreetAddress};

uint64_t HashText(std::string_view text)
{
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    for (; i < text.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
    // Every bit of the text reaches the low bits that pick the slot.
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// Four characters from first on, ASCII case folded, the first in the
// highest bits, missing ones as zero: of two texts, the one with the
// smaller key comes first.
uint64_t FoldedPrefix(std::string_view text, size_t first)
{
    uint64_t key = 0;
    for (size_t i = first; i < first + 4; ++i)
        key = (key << 16) | (i < text.size() ? FoldAscii(CodePageUnit(text[i])) : 0);
    return key;
}

// Orders order stably by ranks[order[i]].
void CountingPass(std::vector<uint32_t>& order, const std::vector<uint32_t>& ranks, size_t rankCount)
{
    std::vector<uint32_t> starts(rankCount + 1, 0);
    for (const uint32_t rank : ranks)
        ++starts[rank + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<uint32_t> sorted(order.size());
    for (const uint32_t record : order)
        sorted[starts[ranks[record]]++] = record;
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

void CTextNumbers::Grow()
{
    slots_.assign(std::max<size_t>(1024, slots_.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < hashes_.size(); ++i) {
        size_t slot = hashes_[i] & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = (hashes_[i] & ~uint64_t{0xFFFFFFFF}) | (i + 1);
    }
}

std::vector<uint32_t> CTextNumbers::FoldedRanks() const
{
    struct Entry {
        std::array<uint64_t, 3> prefix;
        uint32_t number;
    };
    std::vector<Entry> entries(Count());
    for (uint32_t n = 0; n < entries.size(); ++n)
        entries[n] = {{FoldedPrefix(Text(n), 0), FoldedPrefix(Text(n), 4), FoldedPrefix(Text(n), 8)}, n};
    // Equal keys say nothing (a zero character and a missing one look
    // alike): only then are the texts compared.
    const auto compare = [this](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return CompareCodePageNoCase(Text(a.number), Text(b.number));
    };
    std::sort(entries.begin(), entries.end(), [&compare](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    std::vector<uint32_t> ranks(entries.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && compare(entries[i - 1], entries[i]) != 0)
            ++rank;
        ranks[entries[i].number] = rank;
    }
    return ranks;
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

std::vector<uint32_t> CRecordOrder::TakeOrder()
{
    std::vector<uint32_t> order(Count());
    std::iota(order.begin(), order.end(), 0u);
    // Least significant key first; each pass keeps the order of equal ranks.
    for (size_t k = kKeyFields.size(); k-- > 0;) {
        const std::vector<uint32_t> rankOf = numbers_[k].FoldedRanks();
        for (auto& key : keys_[k])
            key = rankOf[key];
        CountingPass(order, keys_[k], rankOf.empty() ? 0 : *std::max_element(rankOf.begin(), rankOf.end()) + 1);
        keys_[k] = {};
        numbers_[k] = {};
    }
    return order;
}
