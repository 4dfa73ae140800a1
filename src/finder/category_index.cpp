#include "finder/category_index.h"

#include <algorithm>
#include <numeric>

#include "finder/category_texts.h"
#include "finder/code_page_text.h"

// "a,,b," gives "a", "b" and an empty piece; an empty list gives one empty piece, so there is at
// least one. The pieces are views into ssids.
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

// What a read gathers, gathered over records already read.
struct CCategoryIndex::Gathered {
    explicit Gathered(const std::vector<CHotspotRecord>& records) : listOrder(records.size())
    {
        for (const auto& record : records) {
            keys.Add(record);
            others.Add(record);
        }
        std::iota(listOrder.begin(), listOrder.end(), 0u);
    }

    CRecordOrder keys;
    CCategoryTexts others;
    std::vector<uint32_t> listOrder;
};

CCategoryIndex::CCategoryIndex(const std::vector<CHotspotRecord>& records) : CCategoryIndex(Gathered(records)) {}

CCategoryIndex::CCategoryIndex(Gathered&& gathered)
    : CCategoryIndex(CCategoryValues(gathered.keys, gathered.others), std::move(gathered.keys),
                     std::move(gathered.others), gathered.listOrder)
{}

CCategoryValues::CCategoryValues(const CRecordOrder& keys, const CCategoryTexts& others)
{
    Make(CATEGORY_TYPES, others.Texts(HotspotField::LocationType));
    Make(CATEGORY_LOCATIONS, keys.Texts(HotspotField::LocationName));
    Make(CATEGORY_ADDRESSES, keys.Texts(HotspotField::StreetAddress));
    Make(CATEGORY_REGIONS, others.Texts(HotspotField::Region));
    Make(CATEGORY_OPERATORS, others.Texts(HotspotField::Operator));
    Make(CATEGORY_SSID, others.PieceTexts());
}

void CCategoryValues::Make(HotspotCategory category, const CTextNumbers& texts)
{
    const std::vector<uint32_t>& byText = byText_[category] = texts.CodeUnitOrder();
    auto& valueOf = valueOf_[category];
    valueOf.assign(byText.size(), kNoValue);
    auto& pool = pools_[category];
    auto& starts = starts_[category];
    size_t total = 0;
    size_t count = 0;
    for (uint32_t n = 0; n < texts.Count(); ++n) {
        total += texts.Text(n).size();
        count += texts.Text(n).empty() ? 0 : 1;
    }
    pool.resize(total);
    starts.resize(count + 1);
    starts[0] = 0;
    uint32_t value = 0;
    char16_t* const first = pool.data();
    char16_t* next = first;
    for (const uint32_t number : byText) {
        const std::string_view text = texts.Text(number);
        if (text.empty())
            continue;
        valueOf[number] = value;
        CopyCodePageText(text, next);
        next += text.size();
        starts[++value] = static_cast<uint32_t>(next - first);
    }
}

bool operator==(const CValueTexts& a, const std::vector<std::u16string_view>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const CValueTexts& a, const CValueTexts& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

CCategoryIndex::CCategoryIndex(CMappedCategoryIndex&& mapped)
    : hasEmptySsidPiece_(mapped.hasEmptySsidPiece), mapping_(std::move(mapped.keep))
{
    for (int c = 0; c < kHotspotCategories; ++c) {
        pools_[c].View(mapped.pools[c]);
        starts_[c].View(mapped.starts[c]);
        foldedOrder_[c].View(mapped.foldedOrder[c]);
    }
    for (int c = 0; c < kHotspotCategories - 1; ++c)
        recordValues_[c].View(mapped.recordValues[c]);
    ssidPieces_.View(mapped.ssidPieces);
    ssidStarts_.View(mapped.ssidStarts);
}

CCategoryIndex::CCategoryIndex(CCategoryValues&& values, CRecordOrder&& keys, CCategoryTexts&& others,
                               std::span<const uint32_t> listOrder)
{
    // The list's memory peaks here: each category's numbers go as soon as
    // its values are taken.
    TakeRecordValues(CATEGORY_TYPES, values, others.TakeTexts(HotspotField::LocationType),
                     others.TakeNumbers(HotspotField::LocationType), listOrder);
    TakeRecordValues(CATEGORY_LOCATIONS, values, keys.TakeTexts(HotspotField::LocationName),
                     keys.TakeNumbers(HotspotField::LocationName), listOrder);
    TakeRecordValues(CATEGORY_ADDRESSES, values, keys.TakeTexts(HotspotField::StreetAddress),
                     keys.TakeNumbers(HotspotField::StreetAddress), listOrder);
    TakeRecordValues(CATEGORY_REGIONS, values, others.TakeTexts(HotspotField::Region),
                     others.TakeNumbers(HotspotField::Region), listOrder);
    TakeRecordValues(CATEGORY_OPERATORS, values, others.TakeTexts(HotspotField::Operator),
                     others.TakeNumbers(HotspotField::Operator), listOrder);

    // Each record's pieces, picked in list order.
    const FilledArray<uint32_t> valueOf = TakeValues(CATEGORY_SSID, values, others.TakePieceTexts());
    const std::vector<uint32_t> pieces = others.TakePieces();
    const std::vector<uint32_t> starts = others.TakePieceStarts();
    FilledArray<uint32_t> ssidPieces;
    FilledArray<uint32_t> ssidStarts;
    ssidPieces.reserve(pieces.size());
    ssidStarts.reserve(listOrder.size() + 1);
    ssidStarts.push_back(0);
    for (const uint32_t record : listOrder) {
        for (uint32_t i = starts[record]; i < starts[record + 1]; ++i) {
            const uint32_t value = valueOf[pieces[i]];
            hasEmptySsidPiece_ = hasEmptySsidPiece_ || value == kNoValue;
            ssidPieces.push_back(value == kNoValue ? kEmptySsidPiece : value);
        }
        ssidStarts.push_back(static_cast<uint32_t>(ssidPieces.size()));
    }
    ssidPieces_.Own(std::move(ssidPieces));
    ssidStarts_.Own(std::move(ssidStarts));
}

void CCategoryIndex::TakeRecordValues(HotspotCategory category, CCategoryValues& made, CTextNumbers texts,
                                      std::vector<uint32_t> numbers, std::span<const uint32_t> listOrder)
{
    const FilledArray<uint32_t> valueOf = TakeValues(category, made, texts);
    FilledArray<uint32_t> values(listOrder.size());
    for (size_t p = 0; p < listOrder.size(); ++p)
        values[p] = valueOf[numbers[listOrder[p]]];
    recordValues_[category].Own(std::move(values));
}

FilledArray<uint32_t> CCategoryIndex::TakeValues(HotspotCategory category, CCategoryValues& made,
                                                 const CTextNumbers& texts)
{
    pools_[category].Own(std::move(made.pools_[category]));
    starts_[category].Own(std::move(made.starts_[category]));
    const std::vector<uint32_t> byText = std::move(made.byText_[category]);
    FilledArray<uint32_t> valueOf = std::move(made.valueOf_[category]);

    // The boxes' order: by folded rank, equal ranks in code-unit order.
    const std::vector<uint32_t>& foldedRank = texts.FoldedRanks();
    FilledArray<uint32_t> order(Values(category).size());
    std::vector<uint32_t> starts(texts.Count() + 1, 0);
    for (const uint32_t number : byText)
        if (valueOf[number] != kNoValue)
            ++starts[foldedRank[number] + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (const uint32_t number : byText)
        if (valueOf[number] != kNoValue)
            order[starts[foldedRank[number]]++] = valueOf[number];
    foldedOrder_[category].Own(std::move(order));
    return valueOf;
}

uint32_t CCategoryIndex::Find(HotspotCategory category, std::u16string_view value) const
{
    const CValueTexts values = Values(category);
    size_t low = 0;
    size_t high = values.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (values[middle] < value)
            low = middle + 1;
        else
            high = middle;
    }
    return low < values.size() && values[low] == value ? static_cast<uint32_t>(low) : kNoValue;
}
