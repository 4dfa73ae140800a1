#pragma once
// One hotspot of the list file. Its texts live in one block per record, the
// six searched fields first, each field followed by a zero character, so
// that a search runs over one stretch of text and a record costs one
// allocation however many fields it has.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "finder/search_pattern.h"

enum class HotspotField : uint8_t {
    // Searched by the search box, in this order.
    LocationName,
    StreetAddress,
    Ssids,
    Region,
    Operator,
    Description,
    // Not searched.
    LocationType,
    AddressLine2,
    LastUpdated,
    AddressLine3,
    Column11,
    Column14,
};
constexpr size_t kHotspotTextFields = 12;
constexpr size_t kHotspotSearchedFields = 6;
// Longer texts given to SetText are cut; the list file's fields are far shorter.
constexpr size_t kHotspotMaxFieldChars = 4096;

class CHotspotRecord {
public:
    int32_t Id() const { return id_; }
    bool EqaEnabled() const { return eqaEnabled_; }
    std::u16string_view Text(HotspotField field) const;

    std::u16string_view LocationType() const { return Text(HotspotField::LocationType); }
    std::u16string_view LocationName() const { return Text(HotspotField::LocationName); }
    std::u16string_view StreetAddress() const { return Text(HotspotField::StreetAddress); }
    std::u16string_view AddressLine2() const { return Text(HotspotField::AddressLine2); }
    std::u16string_view Description() const { return Text(HotspotField::Description); }
    std::u16string_view LastUpdated() const { return Text(HotspotField::LastUpdated); }
    std::u16string_view AddressLine3() const { return Text(HotspotField::AddressLine3); }
    std::u16string_view Ssids() const { return Text(HotspotField::Ssids); }
    std::u16string_view Column11() const { return Text(HotspotField::Column11); }
    std::u16string_view Operator() const { return Text(HotspotField::Operator); }
    std::u16string_view Region() const { return Text(HotspotField::Region); }
    std::u16string_view Column14() const { return Text(HotspotField::Column14); }

    void SetId(int32_t id) { id_ = id; }
    void SetEqaEnabled(bool enabled) { eqaEnabled_ = enabled; }
    void SetText(HotspotField field, std::u16string_view text);
    // Replaces every text at once, in the order of HotspotField.
    void SetTexts(const std::array<std::u16string_view, kHotspotTextFields>& texts);

    // LocationName, LocationType, StreetAddress, Ssids, Region and Operator
    // are all non-empty.
    bool IsComplete() const;

    // The text occurs, ASCII case folded, in LocationName, StreetAddress,
    // Ssids, Region, Operator or Description. An empty text occurs nowhere.
    bool MatchesSearch(std::u16string_view text) const;
    bool MatchesSearch(const CSearchPattern& pattern) const;
    // The characters and pairs of the searched fields.
    SearchMasks SearchedMasks() const;
    // Asks the processor to fetch the searched text ahead of its use.
    void PrefetchSearched() const;

    // The list's order: LocationName, then Description, then StreetAddress,
    // each compared with ASCII case folded. Returns <0, 0 or >0.
    static int CompareRecords(const CHotspotRecord& a, const CHotspotRecord& b);

private:
    size_t Begin(size_t index) const { return index == 0 ? 0 : ends_[index - 1] + 1; }

    std::u16string text_;
    std::array<uint16_t, kHotspotTextFields> ends_{};
    int32_t id_ = 0;
    bool eqaEnabled_ = false;
};
