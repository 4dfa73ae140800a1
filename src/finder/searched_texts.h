#pragma once
// The searched fields of every record of the list as the list file's bytes
// with the ASCII letters folded to lower case, each field followed by a zero
// byte, record after record in the order they were read. A search is then a
// pass over one block of memory instead of a visit to every record.
#include <cstdint>
#include <string_view>
#include <vector>

#include "finder/search_pattern.h"
#include "finder/text_arena.h"

class CSearchedTexts {
public:
    // The records of one read follow; capacity: an upper bound of their
    // bytes; about expectedRecords of them.
    void BeginRead(size_t capacity, size_t expectedRecords);
    void BeginRecord();
    // One searched field of the record begun last, as read from the file.
    void AddField(std::string_view bytes);
    // The record begun last is kept, or dropped with its fields.
    void EndRecord(bool keep);
    void EndRead();
    void Clear();

    // How many records were kept, over all reads.
    size_t Count() const { return listPosition_.size(); }
    // The list position of each record, by the number it was read as.
    std::vector<uint32_t>& ListPositions() { return listPosition_; }
    const std::vector<uint32_t>& ListPositions() const { return listPosition_; }

    // Sets hits[p] to 1 for the list positions p of the records whose
    // searched fields hold the pattern, and to 0 for the others. False when
    // the pattern cannot be searched here (it holds a zero character).
    bool FindAll(const CSearchPattern& pattern, std::vector<uint8_t>& hits) const;

private:
    struct Read {
        CTextArena bytes;
        // Where each record's bytes end.
        std::vector<uint32_t> ends;
    };

    std::vector<Read> reads_;
    size_t recordStart_ = 0;
    // Which letters and digits each record holds, by the number it was read
    // as: a search for one of them needs no look at the texts.
    std::vector<uint64_t> letters_;
    uint64_t recordLetters_ = 0;
    std::vector<uint32_t> listPosition_;
};
