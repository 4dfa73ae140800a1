#pragma once
// The distinct values of the six filter categories, and for every record the
// number of each of its values, so that filtering compares numbers and
// gathers the values of the rows shown without building string sets. Built
// once per loaded list; shared with the filter boxes that show its texts.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/large_pages.h"
#include "finder/record_order.h"
#include "finder/stored_array.h"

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

// A category's distinct values: texts lying one after the other in a pool,
// value v from starts[v] to starts[v + 1].
class CValueTexts {
public:
    CValueTexts(std::span<const char16_t> pool, std::span<const uint32_t> starts) : pool_(pool), starts_(starts) {}
    size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::u16string_view operator[](size_t value) const
    {
        return {pool_.data() + starts_[value], starts_[value + 1] - starts_[value]};
    }
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::u16string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string_view;
        Iterator() = default;
        Iterator(const CValueTexts* texts, size_t value) : texts_(texts), value_(value) {}
        std::u16string_view operator*() const { return (*texts_)[value_]; }
        Iterator& operator++()
        {
            ++value_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++value_;
            return before;
        }
        bool operator==(const Iterator& other) const { return value_ == other.value_; }

    private:
        const CValueTexts* texts_ = nullptr;
        size_t value_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    friend bool operator==(const CValueTexts& a, const std::vector<std::u16string_view>& b);
    friend bool operator==(const CValueTexts& a, const CValueTexts& b);

private:
    std::span<const char16_t> pool_;
    std::span<const uint32_t> starts_;
};

// The arrays of an index as they lie in a mapped cache file, which keep holds open.
struct CMappedCategoryIndex {
    std::span<const char16_t> pools[kHotspotCategories];
    std::span<const uint32_t> starts[kHotspotCategories];
    std::span<const uint32_t> foldedOrder[kHotspotCategories];
    std::span<const uint32_t> recordValues[kHotspotCategories - 1];
    std::span<const uint32_t> ssidPieces;
    std::span<const uint32_t> ssidStarts;
    bool hasEmptySsidPiece = false;
    std::shared_ptr<const void> keep;
};

// What an index is made from first: each category's distinct values in code-unit
// order. It only reads the texts that a read numbered, so that it can be
// made while the list's order is made from the same texts.
class CCategoryValues {
public:
    CCategoryValues(const CRecordOrder& keys, const CCategoryTexts& others);

private:
    friend class CCategoryIndex;
    void Make(HotspotCategory category, const CTextNumbers& texts);

    // Each category's values as UTF-16, one after the other, and where
    // each begins (one more start for the end).
    FilledArray<char16_t> pools_[kHotspotCategories];
    FilledArray<uint32_t> starts_[kHotspotCategories];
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
    // Over arrays checked to be whole and in bounds.
    explicit CCategoryIndex(CMappedCategoryIndex&& mapped);
    CCategoryIndex(const CCategoryIndex&) = delete;
    CCategoryIndex& operator=(const CCategoryIndex&) = delete;

    // Distinct non-empty values by UTF-16 code unit, a prefix first.
    CValueTexts Values(HotspotCategory category) const { return {pools_[category].Span(), starts_[category].Span()}; }
    // Value numbers in the order of a list that sorts without regard to
    // ASCII case; values equal that way keep their code-unit order.
    std::span<const uint32_t> FoldedOrder(HotspotCategory category) const { return foldedOrder_[category].Span(); }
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

    // The arrays as stored, for the cache file.
    std::span<const char16_t> Pool(HotspotCategory category) const { return pools_[category].Span(); }
    std::span<const uint32_t> Starts(HotspotCategory category) const { return starts_[category].Span(); }
    std::span<const uint32_t> RecordValues(HotspotCategory category) const { return recordValues_[category].Span(); }
    std::span<const uint32_t> SsidPieces() const { return ssidPieces_.Span(); }
    std::span<const uint32_t> SsidStarts() const { return ssidStarts_.Span(); }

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
    CStoredArray<char16_t> pools_[kHotspotCategories];
    CStoredArray<uint32_t> starts_[kHotspotCategories];
    CStoredArray<uint32_t> foldedOrder_[kHotspotCategories];
    CStoredArray<uint32_t> recordValues_[kHotspotCategories - 1];
    CStoredArray<uint32_t> ssidPieces_;
    CStoredArray<uint32_t> ssidStarts_;
    bool hasEmptySsidPiece_ = false;
    // The mapped file the arrays lie in, if they do.
    std::shared_ptr<const void> mapping_;
};
