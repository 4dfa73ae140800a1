#pragma once
// The search over the searched fields of every record of the list. It reads
// the list's own text blocks, where the records' texts lie one after the
// other in the order they were read, so that a search is a pass over a few
// large blocks instead of a visit to every record; ASCII case is folded as
// the bytes are compared. What it keeps itself is small: per record, where
// its texts end and which letters and digits its searched fields hold.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/search_pattern.h"
#include "finder/text_arena.h"

// Which letters and digits, ASCII case folded, a record's searched fields hold.
uint64_t SearchedLetters(const CHotspotRecord& record);
// Appends the record's searched fields, ASCII case folded, each followed by
// a zero byte, so that no pattern found there runs from one into the next.
void AppendFoldedSearchedTexts(const CHotspotRecord& record, std::string& out);

// The search over the folded copy that AppendFoldedSearchedTexts makes of
// each record in list order: ends[p] is where record p's copy ends, letters[p]
// its SearchedLetters. Sets hits as CSearchedTexts::FindAll does; false when
// the pattern cannot be searched here.
bool FindAllFolded(const CSearchPattern& pattern, std::string_view folded, std::span<const uint32_t> ends,
                   std::span<const uint64_t> letters, std::vector<uint8_t>& hits);

class CSearchedTexts {
public:
    // About this many more records follow.
    void Reserve(size_t expectedRecords);
    // The list's texts go on in a block of their own.
    void BeginBlock();
    // The next record is kept; its texts end at this offset of the list's
    // last block.
    void KeepRecord(size_t end);
    // The letters and digits of the next record's searched fields, records
    // in the order of KeepRecord; another thread may note them meanwhile.
    void NoteLetters(const CHotspotRecord& record);
    // No more records for a while: gives back the room reserved for them.
    void ReleaseReservedRoom();
    void Clear();

    // How many records were kept, over all reads.
    size_t Count() const { return listPosition_.size(); }
    // The letters of the records kept, in list order; empty when they were
    // not all noted.
    std::vector<uint64_t> LettersInListOrder() const;
    // The list position of each record, by the number it was read as.
    std::vector<uint32_t>& ListPositions() { return listPosition_; }
    const std::vector<uint32_t>& ListPositions() const { return listPosition_; }

    // Sets hits[p] to 1 for the list positions p of the records whose
    // searched fields hold the pattern, and to 0 for the others; blocks and
    // records are the list's. False when the pattern cannot be searched
    // here (it holds a zero character).
    bool FindAll(const CSearchPattern& pattern, std::span<const CTextArena> blocks,
                 const std::vector<CHotspotRecord>& records, std::vector<uint8_t>& hits) const;

private:
    // The number of the first record of each block.
    std::vector<uint32_t> blockFirst_;
    // Where each record's texts end in its block, by the number it was read as.
    std::vector<uint32_t> ends_;
    // Which letters and digits each record holds, by the number it was read
    // as: a search for one of them needs no look at the texts.
    std::vector<uint64_t> letters_;
    std::vector<uint32_t> listPosition_;
};
