#pragma once
// The list's record order (CompareRecords) computed without comparing
// records with each other: the distinct texts of each key field are ranked
// once, texts equal without regard to ASCII case sharing a rank, and the
// records are then ordered by their three ranks with counting passes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "finder/hotspot_record.h"
#include "finder/large_pages.h"

// Numbers distinct texts in the order they are first met, keeping a copy of
// each, so that looking one up never touches the texts met before.
class CTextNumbers {
public:
    // A text as the list keeps it: bytes of the code page.
    uint32_t Number(std::string_view text);
    // Starts fetching where Number will look for the text: its table is
    // larger than the processor's caches when the texts are many.
    void Prefetch(std::string_view text) const;
    size_t Count() const { return starts_.size(); }
    std::string_view Text(uint32_t number) const
    {
        const size_t end = number + 1 < starts_.size() ? starts_[number + 1] : pool_.size();
        return std::string_view(pool_).substr(starts_[number], end - starts_[number]);
    }
    // The rank of every number in CompareNoCase order of the texts the
    // bytes stand for; equal texts share one. Kept until a text is added:
    // the list's order and the filter boxes both ask.
    const std::vector<uint32_t>& FoldedRanks() const;
    // Every number, ordered by the code units of the texts the bytes stand for.
    std::vector<uint32_t> CodeUnitOrder() const;
    // Frees the table that finds a text's number; the next Number builds it again.
    void ReleaseLookup()
    {
        slots_ = {};
        hashes_ = {};
    }

private:
    // A table more than twice as large as the texts numbered.
    void Grow();

    // The hash's high half over number + 1; 0 for a free slot.
    FilledArray<uint64_t> slots_;
    // Each text's hash, by number, while the table is there.
    std::vector<uint64_t> hashes_;
    std::vector<uint32_t> starts_;
    std::string pool_;
    mutable std::vector<uint32_t> foldedRanks_;
};

class CRecordOrder {
public:
    // Room for about this many more records.
    void Reserve(size_t records);
    // Takes the next record's keys; best called while its texts are at hand.
    void Add(const CHotspotRecord& record);
    // A record that will be added soon.
    void Prefetch(const CHotspotRecord& record) const;
    size_t Count() const { return keys_[0].size(); }
    // The records added, in list order: element p is the number (order of
    // adding) of the record at position p.
    std::vector<uint32_t> Order() const;
    // The same, and empties this.
    std::vector<uint32_t> TakeOrder();

    // Hands over a key field's distinct texts (LocationName, Description or
    // StreetAddress), and the number of each record's text by the order of
    // adding: the filter boxes' index starts from them.
    CTextNumbers TakeTexts(HotspotField field) { return std::move(numbers_[KeyOf(field)]); }
    const CTextNumbers& Texts(HotspotField field) const { return numbers_[KeyOf(field)]; }
    std::vector<uint32_t> TakeNumbers(HotspotField field) { return std::move(keys_[KeyOf(field)]); }
    // No more records for a while: frees what only adding needs, and the
    // room reserved for them.
    void ReleaseLookups();

private:
    static size_t KeyOf(HotspotField field);

    std::array<CTextNumbers, 3> numbers_;
    std::array<std::vector<uint32_t>, 3> keys_;
};
