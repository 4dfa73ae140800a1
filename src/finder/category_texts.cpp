/*
 * Collects, record by record, the numbers of its type, region, operator and SSID pieces, giving
 * each distinct text one number. Add extends the arrays together, so position r belongs to the
 * same record in all three fields and in the piece starts.
 */
#include "finder/category_texts.h"

#include <algorithm>

#include "finder/category_index.h"
#include "finder/large_pages.h"

namespace {

constexpr std::array<HotspotField, 3> kFields = {HotspotField::LocationType, HotspotField::Region,
                                                 HotspotField::Operator};

}  // namespace

size_t CCategoryTexts::FieldOf(HotspotField field)
{
    // Another field would give 3, one past the arrays, so callers must pass one of the three.
    return static_cast<size_t>(std::find(kFields.begin(), kFields.end(), field) - kFields.begin());
}

void CCategoryTexts::Reserve(size_t records)
{
    for (auto& numbers : numbers_)
        ReserveInLargePages(numbers, records);
    ReserveInLargePages(pieceStarts_, records);
    ReserveInLargePages(pieces_, records * 2);
}

void CCategoryTexts::Add(const CHotspotRecord& record)
{
    for (size_t f = 0; f < kFields.size(); ++f) {
        const std::string_view text = record.Bytes(kFields[f]);
        auto& numbers = numbers_[f];
        // A few values shared by many records: the one before is often the same.
        const bool repeats = !numbers.empty() && texts_[f].Text(numbers.back()) == text;
        numbers.push_back(repeats ? numbers.back() : texts_[f].Number(text));
    }
    // split_ is a member so that its buffer is reused; its views are not read after this call.
    SplitSsids(record.Bytes(HotspotField::Ssids), split_);
    for (const std::string_view piece : split_)
        pieces_.push_back(pieceTexts_.Number(piece));
    // This record's end is the next one's start: records with 2 pieces and 1 piece give 0, 2, 3.
    pieceStarts_.push_back(static_cast<uint32_t>(pieces_.size()));
}

void CCategoryTexts::ReleaseLookups()
{
    for (auto& texts : texts_)
        texts.ReleaseLookup();
    pieceTexts_.ReleaseLookup();
    split_ = {};
    for (auto& numbers : numbers_)
        ReleaseUnusedRoom(numbers);
    ReleaseUnusedRoom(pieces_);
    ReleaseUnusedRoom(pieceStarts_);
}
