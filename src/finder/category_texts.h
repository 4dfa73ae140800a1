#pragma once
// The texts of the filter categories that the list's order does not number
// already (Types, Regions, Operators and the SSID pieces), numbered as they
// are met, record by record, while the list is read.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/record_order.h"

class CCategoryTexts {
public:
    // Room for about this many more records.
    void Reserve(size_t records);
    void Add(const CHotspotRecord& record);
    size_t Count() const { return numbers_[0].size(); }
    // No more records for a while: frees what only adding needs, and the
    // room reserved for them.
    void ReleaseLookups();

    // Hand over, for LocationType, Region or Operator, its distinct texts
    // and the number of each record's text by the order of adding.
    CTextNumbers TakeTexts(HotspotField field) { return std::move(texts_[FieldOf(field)]); }
    const CTextNumbers& Texts(HotspotField field) const { return texts_[FieldOf(field)]; }
    std::vector<uint32_t> TakeNumbers(HotspotField field) { return std::move(numbers_[FieldOf(field)]); }
    // Hand over the distinct SSID pieces; the numbers of record r's pieces
    // lie from starts[r] to starts[r + 1] in the pieces.
    CTextNumbers TakePieceTexts() { return std::move(pieceTexts_); }
    const CTextNumbers& PieceTexts() const { return pieceTexts_; }
    std::vector<uint32_t> TakePieces() { return std::move(pieces_); }
    std::vector<uint32_t> TakePieceStarts() { return std::move(pieceStarts_); }

private:
    static size_t FieldOf(HotspotField field);

    std::array<CTextNumbers, 3> texts_;
    std::array<std::vector<uint32_t>, 3> numbers_;
    CTextNumbers pieceTexts_;
    std::vector<uint32_t> pieces_;
    std::vector<uint32_t> pieceStarts_{0};
    std::vector<std::string_view> split_;
};
