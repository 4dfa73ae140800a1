#include "finder/category_index.h"

#include <algorithm>
#include <numeric>

#include "app/text.h"
#include "finder/code_page_text.h"
#include "finder/record_order.h"

void SplitSsids(std::string_view ssids, std::vector<std::string_view>& pieces)
{
    pieces.clear();
    size_t start = 0;
    for (size_t i = 0; i < ssids.size(); ++i) {
        if (ssids[i] == ',') {
            if (i > start)
                pieces.push_back(ssids.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(ssids.substr(start));
}

namespace {

std::string_view CategoryBytes(const CHotspotRecord& record, HotspotCategory category)
{
    switch (category) {
    case CATEGORY_TYPES:
        return record.Bytes(HotspotField::LocationType);
    case CATEGORY_LOCATIONS:
        return record.Bytes(HotspotField::LocationName);
    case CATEGORY_ADDRESSES:
        return record.Bytes(HotspotField::StreetAddress);
    case CATEGORY_REGIONS:
        return record.Bytes(HotspotField::Region);
    case CATEGORY_OPERATORS:
        return record.Bytes(HotspotField::Operator);
    case CATEGORY_SSID:
        break;
    }
    return {};
}

}  // namespace

CCategoryIndex::CCategoryIndex(const std::vector<CHotspotRecord>& records)
{
    std::vector<std::string_view> texts(records.size());
    for (int category = CATEGORY_TYPES; category < CATEGORY_SSID; ++category) {
        const auto which = static_cast<HotspotCategory>(category);
        for (size_t r = 0; r < records.size(); ++r)
            texts[r] = CategoryBytes(records[r], which);
        recordValues_[category] = Number(which, texts);
    }

    // Every piece of every record, then their numbers, then regrouped by record.
    texts.clear();
    ssidStarts_.reserve(records.size() + 1);
    ssidStarts_.push_back(0);
    std::vector<std::string_view> pieces;
    for (const auto& record : records) {
        SplitSsids(record.Bytes(HotspotField::Ssids), pieces);
        texts.insert(texts.end(), pieces.begin(), pieces.end());
        ssidStarts_.push_back(static_cast<uint32_t>(texts.size()));
    }
    ssidPieces_ = Number(CATEGORY_SSID, texts);
    for (auto& piece : ssidPieces_) {
        if (piece == kNoValue) {
            piece = kEmptySsidPiece;
            hasEmptySsidPiece_ = true;
        }
    }

    for (int category = 0; category < kHotspotCategories; ++category) {
        const auto& values = values_[category];
        auto& order = foldedOrder_[category];
        order.resize(values.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&values](uint32_t a, uint32_t b) { return CompareNoCase(values[a], values[b]) < 0; });
    }
}

std::vector<uint32_t> CCategoryIndex::Number(HotspotCategory category, const std::vector<std::string_view>& texts)
{
    CTextNumbers firstSeen;
    std::vector<uint32_t> numbers(texts.size(), kNoValue);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        // The list is in name order: a record often repeats the value of
        // the one before it, which is still at hand.
        numbers[i] = i > 0 && texts[i] == texts[i - 1] ? numbers[i - 1] : firstSeen.Number(texts[i]);
    }
    // Renumber by code-unit order.
    std::vector<uint32_t> byText(firstSeen.Count());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(),
              [&firstSeen](uint32_t a, uint32_t b) { return CodePageLess(firstSeen.Text(a), firstSeen.Text(b)); });
    std::vector<uint32_t> rank(byText.size());
    auto& pool = pools_[category];
    auto& values = values_[category];
    // The pool is never appended to after this: its views stay valid.
    size_t total = 0;
    for (uint32_t n = 0; n < firstSeen.Count(); ++n)
        total += firstSeen.Text(n).size();
    pool.reserve(total);
    values.resize(byText.size());
    for (size_t position = 0; position < byText.size(); ++position) {
        rank[byText[position]] = static_cast<uint32_t>(position);
        const size_t start = pool.size();
        AppendCodePageText(firstSeen.Text(byText[position]), pool);
        values[position] = std::u16string_view(pool).substr(start);
    }
    for (auto& number : numbers)
        if (number != kNoValue)
            number = rank[number];
    return numbers;
}

uint32_t CCategoryIndex::Find(HotspotCategory category, std::u16string_view value) const
{
    const auto& values = values_[category];
    const auto it = std::lower_bound(values.begin(), values.end(), value);
    if (it == values.end() || *it != value)
        return kNoValue;
    return static_cast<uint32_t>(it - values.begin());
}
