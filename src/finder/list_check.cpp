/*
 * Tells whether a file reads as CSV and holds at least one complete hotspot record, without
 * building a list. ReadCsvFile reports rows and fields to OnEvent, which skips the header row and
 * lets ListCheck note the field lengths of each later row and judge them when the row finishes.
 */
#include "finder/list_check.h"

#include "finder/hotspot_columns.h"

namespace {

struct ListCheck {
    bool headerPassed = false;
    bool inRecord = false;
    size_t column = 0;
    // The trimmed length of each text field of the row being read.
    std::array<size_t, kHotspotTextFields> lengths{};
    bool completeRecordSeen = false;

    void StartRecord()
    {
        inRecord = true;
        column = 0;
        lengths.fill(0);
    }

    // Does nothing when no record is open, so OnEvent may call it at a row's end, at the next
    // row's begin and at the end of the file without judging a row twice.
    void FinishRecord()
    {
        if (!inRecord)
            return;
        inRecord = false;
        HotspotTextEnds ends{};
        size_t end = 0;
        for (size_t i = 0; i < kHotspotTextFields; ++i) {
            // Lengths 5, 0, 3 give ends 1, 1, 2. Counting fields instead of bytes keeps long texts
            // from overflowing the 16 bits.
            end += lengths[i] > 0 ? 1 : 0;  // only which fields hold text matters
            ends[i] = static_cast<uint16_t>(end);
        }
        completeRecordSeen = completeRecordSeen || CHotspotRecord::IsComplete(ends);
    }

    void OnField(const CsvField& field)
    {
        // Counted even for a column that is then ignored, so that later fields keep their places.
        const size_t at = column++;
        if (at >= kColumns.size() || kColumns[at] < 0)
            return;
        lengths[static_cast<size_t>(kColumns[at])] = TrimBytes(field).size();
    }
};

// The same rows and records as the list's own reader makes of the file.
int OnEvent(int event, const CsvField* field, void* context)
{
    auto& check = *static_cast<ListCheck*>(context);
    switch (event) {
    case CSV_EVENT_ROW_BEGIN:
        if (check.headerPassed) {
            check.FinishRecord();
            check.StartRecord();
        }
        break;
    case CSV_EVENT_FIELD:
        if (check.headerPassed && check.inRecord && field)
            check.OnField(*field);
        break;
    case CSV_EVENT_ROW_END:
        if (!check.headerPassed)
            check.headerPassed = true;
        else
            check.FinishRecord();
        break;
    case CSV_EVENT_END: check.FinishRecord(); break;
    default: break;
    }
    return 0;
}

}  // namespace

bool IsHotspotListFile(const std::string& path)
{
    ListCheck check;
    return ReadCsvFile(path, &OnEvent, &check) == CSV_OK && check.completeRecordSeen;
}
