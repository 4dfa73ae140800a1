#pragma once
// The distinct values of the six filter categories, and for every record the
// number of each of its values, so that filtering compares numbers and
// gathers the values of the rows shown without building string sets. Built
// once per loaded list; shared with the filter boxes that show its texts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/large_pages.h"
#include "finder/record_order.h"

// The pieces of an SSID list (bytes of the code page) cut at its commas, as
// SplitAtChar cuts them, without copying: a piece before a comma only when
// non-empty, the piece after the last comma always.
void SplitSsids(std::string_view ssids, std::vector<std::string_view>& pieces);

enum HotspotCategory : int {
    CATEGORY_TYPES = 0,
    CATEGORY_LOCATIONS = 1,
    CATEGORY_ADDRESSES = 2,
    CATEGORY_REGIONS = 3,
    CATEGORY_OPERATORS = 4,
    CATEGORY_SSID = 5,
};
constexpr int kHotspotCategories = 6;
constexpr uint32_t kNoValue = UINT32_MAX;
// Stands for the empty piece after an SSID list's last comma.
constexpr uint32_t kEmptySsidPiece = UINT32_MAX - 1;

class CCategoryTexts;

// What an index is made from first: each category's distinct values in code-unit
// order. It only reads the texts that a read numbered, so that it can be
// made while the list's order is made from the same texts.
class CCategoryValues {
public:
    CCategoryValues(const CRecordOrder& keys, const CCategoryTexts& others);

private:
    friend class CCategoryIndex;
    void Make(HotspotCategory category, const CTextNumbers& texts);

    // Each category's values as UTF-16, one after the other; a vector keeps
    // its buffer when it moves, so the views into it stay valid.
    FilledArray<char16_t> pools_[kHotspotCategories];
    std::vector<std::u16string_view> values_[kHotspotCategories];
    // The text numbers in code-unit order of their texts, and the value
    // number of each text number, kNoValue for the empty text.
    std::vector<uint32_t> byText_[kHotspotCategories];
    FilledArray<uint32_t> valueOf_[kHotspotCategories];
};

class CCategoryIndex {
public:
    // From what the list's read numbered, which it takes over, and the
    // values made from it beforehand: records in the order of adding to
    // both, listOrder[p] the number of the record at list position p.
    CCategoryIndex(CCategoryValues&& values, CRecordOrder&& keys, CCategoryTexts&& others,
                   std::span<const uint32_t> listOrder);
    // From records in list order.
    explicit CCategoryIndex(const std::vector<CHotspotRecord>& records);
    CCategoryIndex(const CCategoryIndex&) = delete;
    CCategoryIndex& operator=(const CCategoryIndex&) = delete;

    // Distinct non-empty values by UTF-16 code unit, a prefix first.
    const std::vector<std::u16string_view>& Values(HotspotCategory category) const
    {
        return values_[category];
    }
    // Value numbers in the order of a list that sorts without regard to
    // ASCII case; values equal that way keep their code-unit order.
    const std::vector<uint32_t>& FoldedOrder(HotspotCategory category) const { return foldedOrder_[category]; }
    // The number of a value, or kNoValue.
    uint32_t Find(HotspotCategory category, std::u16string_view value) const;

    // The value number of a record in categories 0 to 4.
    uint32_t ValueOf(HotspotCategory category, size_t record) const { return recordValues_[category][record]; }
    // Whether some record's SSID list ends with a comma.
    bool HasEmptySsidPiece() const { return hasEmptySsidPiece_; }
    // The numbers of a record's SSID pieces, kEmptySsidPiece for an empty last one.
    std::span<const uint32_t> SsidPiecesOf(size_t record) const
    {
        return {ssidPieces_.data() + ssidStarts_[record], ssidPieces_.data() + ssidStarts_[record + 1]};
    }

private:
    struct Gathered;
    explicit CCategoryIndex(Gathered&& gathered);
    // Takes a category's values and makes its boxes' order; returns the
    // value number of each text number, kNoValue for the empty text.
    FilledArray<uint32_t> TakeValues(HotspotCategory category, CCategoryValues& made, const CTextNumbers& texts);
    // Frees texts and numbers when done.
    void TakeRecordValues(HotspotCategory category, CCategoryValues& made, CTextNumbers texts,
                          std::vector<uint32_t> numbers, std::span<const uint32_t> listOrder);

    // Each category's values as UTF-16, one after the other.
    FilledArray<char16_t> pools_[kHotspotCategories];
    std::vector<std::u16string_view> values_[kHotspotCategories];
    std::vector<uint32_t> foldedOrder_[kHotspotCategories];
    FilledArray<uint32_t> recordValues_[kHotspotCategories - 1];
    FilledArray<uint32_t> ssidPieces_;
    FilledArray<uint32_t> ssidStarts_;
    bool hasEmptySsidPiece_ = false;
};
