#pragma once
// The hotspot list: the records of the list file, read through ReadCsvFile,
// and the caches that the finder's view builds over them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/client_config.h"
#include "finder/background_numbering.h"
#include "finder/category_index.h"
#include "finder/category_texts.h"
#include "finder/csv_reader.h"
#include "finder/hotspot_record.h"
#include "finder/record_order.h"
#include "finder/searched_texts.h"
#include "finder/text_arena.h"
#include "http/clock.h"

struct CMappedList;

class CHotspotList {
public:
    CHotspotList();
    ~CHotspotList();
    CHotspotList(const CHotspotList&) = delete;
    CHotspotList& operator=(const CHotspotList&) = delete;

    // Reads "/data/hotspots1.csv", and "/data/hotspots.csv" when that fails.
    // When neither reads the list is empty.
    void Load();
    // Adds the file's complete records and sorts the list; clears nothing
    // first. Returns the ReadCsvFile result.
    int ReadFile(const std::u16string& path);
    void Clear();
    // Takes over the records and caches of a list read elsewhere (another
    // thread, say); that list is left empty. Counts as a Clear.
    void ReplaceWith(CHotspotList&& loaded);
    // Takes the records and caches from a checked cache file, whose memory
    // it holds from then on. Counts as a Clear.
    void Adopt(CMappedList&& mapped);

    const std::vector<CHotspotRecord>& Records() const { return records_; }
    // The records lie in a mapped cache file.
    bool FromCache() const { return fromCache_; }
    // Changes with every Clear, so that holders of record indices can tell.
    uint64_t Generation() const { return generation_; }

    // Made on first request, dropped by Clear.
    std::shared_ptr<const CCategoryIndex> CategoryIndex();
    CValueTexts CategoryValues(HotspotCategory category);
    // Record indices ordered by a list column's text (0 to 6) by UTF-16
    // code unit; made on first request, dropped by Clear.
    const std::vector<uint32_t>& ColumnOrder(int column);
    // Sets hits[p] to 1 when the record at list position p matches the
    // search pattern, to 0 otherwise. False when the pattern must be tried
    // on each record instead (it holds a zero character).
    bool FindSearchMatches(const CSearchPattern& pattern, std::vector<uint8_t>& hits) const;
    // The searched letters of each record (SearchedLetters), in list order.
    std::vector<uint64_t> SearchedLettersInListOrder() const;

    // UpdateHotspotListFile (finder/list_download.h), then, when the list
    // was replaced, the list read again from its files.
    int64_t Update(const std::u16string& url, DateStamp stamp, IClock& clock = SystemClock());

private:
    static int OnCsvEvent(int event, const CsvField* field, void* context);
    void OnField(const CsvField& field);
    void StartRecord();
    void FinishRecord();
    char* TextRoom(size_t bytes);
    size_t RecordLength() const;
    void SortRecords();
    // Puts the record at order[p] at p, for every position p.
    void MoveRecords(const std::vector<uint32_t>& order);
    void DropCaches();

    std::vector<CHotspotRecord> records_;
    // The records' texts, block after block in the order of reading: one
    // per read, and another when a file grew while it was read.
    std::vector<CTextArena> texts_;
    CSearchedTexts searched_;
    // The sort keys and the other categories' texts of the records read so
    // far: the order and the filter boxes' index are made from them.
    CRecordOrder order_;
    CCategoryTexts categoryTexts_;
    // Numbers them, and notes the records' searched letters, while the read
    // goes on, when the read began with all records numbered.
    std::unique_ptr<CBackgroundNumbering> numbering_;
    // A list taken from a cache file: the file's memory, and the folded copy
    // of the searched texts it holds, one record after the other in list order.
    std::shared_ptr<const void> mapping_;
    bool fromCache_ = false;
    std::string_view folded_;
    std::span<const uint32_t> foldedEnds_;
    std::span<const uint64_t> foldedLetters_;
    uint64_t generation_ = 0;
    std::shared_ptr<const CCategoryIndex> index_;
    std::array<std::vector<uint32_t>, 7> columnOrders_;

    // Parsing state: the record being built writes its texts at the end of
    // the last block, from recordStart_ on.
    size_t readCapacity_ = 0;
    bool building_ = false;
    bool headerPassed_ = false;
    size_t nextColumn_ = 0;
    size_t recordStart_ = 0;
    size_t nextField_ = 0;
    HotspotTextEnds ends_{};
    int32_t id_ = 0;
    bool eqaEnabled_ = false;
};
