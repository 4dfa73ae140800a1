#pragma once
// One hotspot of the list file. Its texts lie one after the other in one
// block, in the order of HotspotField, as the file's bytes in the code page;
// a record of the list points into the list's memory, a record made on its
// own owns its block.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "finder/search_pattern.h"

// In the order of the file's columns, so that a row's texts arrive in it.
enum class HotspotField : uint8_t {
    LocationType,
    LocationName,
    StreetAddress,
    AddressLine2,
    Description,
    LastUpdated,
    AddressLine3,
    Ssids,
    Column11,
    Operator,
    Region,
    Column14,
};
constexpr size_t kHotspotTextFields = 12;
// Longer texts given to SetText are cut; the list file's fields are far shorter.
constexpr size_t kHotspotMaxFieldChars = 4096;
// Where each text of a block ends, counted from the block's start.
using HotspotTextEnds = std::array<uint16_t, kHotspotTextFields>;

class CHotspotRecord {
public:
    CHotspotRecord() = default;
    ~CHotspotRecord();
    CHotspotRecord(CHotspotRecord&& other) noexcept;
    CHotspotRecord& operator=(CHotspotRecord&& other) noexcept;
    CHotspotRecord(const CHotspotRecord&) = delete;
    CHotspotRecord& operator=(const CHotspotRecord&) = delete;

    int32_t Id() const { return id_; }
    bool EqaEnabled() const { return eqaEnabled_; }
    // A text as kept: one byte of the code page a character.
    std::string_view Bytes(HotspotField field) const;
    std::u16string Text(HotspotField field) const;
    // All texts, one after the other, and where each ends.
    std::string_view AllBytes() const { return {text_, ends_[kHotspotTextFields - 1]}; }
    const HotspotTextEnds& TextEnds() const { return ends_; }

    std::u16string LocationType() const { return Text(HotspotField::LocationType); }
    std::u16string LocationName() const { return Text(HotspotField::LocationName); }
    std::u16string StreetAddress() const { return Text(HotspotField::StreetAddress); }
    std::u16string AddressLine2() const { return Text(HotspotField::AddressLine2); }
    std::u16string Description() const { return Text(HotspotField::Description); }
    std::u16string LastUpdated() const { return Text(HotspotField::LastUpdated); }
    std::u16string AddressLine3() const { return Text(HotspotField::AddressLine3); }
    std::u16string Ssids() const { return Text(HotspotField::Ssids); }
    std::u16string Column11() const { return Text(HotspotField::Column11); }
    std::u16string Operator() const { return Text(HotspotField::Operator); }
    std::u16string Region() const { return Text(HotspotField::Region); }
    std::u16string Column14() const { return Text(HotspotField::Column14); }

    void SetId(int32_t id) { id_ = id; }
    void SetEqaEnabled(bool enabled) { eqaEnabled_ = enabled; }
    // Characters outside the code page are kept as '?', as the file would.
    void SetText(HotspotField field, std::u16string_view text);
    // Points the record at texts that someone else keeps for as long as the
    // record lives.
    void SetSharedTexts(const char* block, const HotspotTextEnds& ends);

    // LocationName, LocationType, StreetAddress, Ssids, Region and Operator
    // are all non-empty.
    bool IsComplete() const;
    static bool IsComplete(const HotspotTextEnds& ends);

    // The text occurs, ASCII case folded, in LocationName, StreetAddress,
    // Ssids, Region, Operator or Description. An empty text occurs nowhere.
    bool MatchesSearch(std::u16string_view text) const;
    bool MatchesSearch(const CSearchPattern& pattern) const;

    // The list's order: LocationName, then Description, then StreetAddress,
    // each compared with ASCII case folded. Returns <0, 0 or >0.
    static int CompareRecords(const CHotspotRecord& a, const CHotspotRecord& b);

private:
    void ReleaseOwnText();
    // Replaces every text at once, in the order of HotspotField.
    void SetBytes(const std::array<std::string_view, kHotspotTextFields>& texts);

    const char* text_ = nullptr;
    HotspotTextEnds ends_{};
    int32_t id_ = 0;
    bool eqaEnabled_ = false;
    bool ownsText_ = false;
};

// The fields the search box looks at, in the order it tries them.
constexpr std::array<HotspotField, 6> kHotspotSearchedFields = {HotspotField::LocationName, HotspotField::StreetAddress,
                                                                HotspotField::Ssids,        HotspotField::Region,
                                                                HotspotField::Operator,     HotspotField::Description};
