#pragma once
// The texts of the filter categories that the list's order does not number
// already (Types, Regions, Operators and the SSID pieces), numbered as they
// are met, record by record, while the list is read.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/record_order.h"

class CCategoryTexts {
public:
    // Room for about this many more records.
    void Reserve(size_t records);
    void Add(const CHotspotRecord& record);
    size_t Count() const { return numbers_[0].size(); }

    // LocationType, Region or Operator: its distinct texts, and the number
    // of each record's text by the order of adding.
    const CTextNumbers& Texts(HotspotField field) const { return texts_[FieldOf(field)]; }
    const std::vector<uint32_t>& Numbers(HotspotField field) const { return numbers_[FieldOf(field)]; }
    // The distinct SSID pieces; the numbers of record r's pieces lie from
    // PieceStarts()[r] to PieceStarts()[r + 1] in Pieces().
    const CTextNumbers& PieceTexts() const { return pieceTexts_; }
    const std::vector<uint32_t>& Pieces() const { return pieces_; }
    const std::vector<uint32_t>& PieceStarts() const { return pieceStarts_; }

private:
    static size_t FieldOf(HotspotField field);

    std::array<CTextNumbers, 3> texts_;
    std::array<std::vector<uint32_t>, 3> numbers_;
    CTextNumbers pieceTexts_;
    std::vector<uint32_t> pieces_;
    std::vector<uint32_t> pieceStarts_{0};
    std::vector<std::string_view> split_;
};
