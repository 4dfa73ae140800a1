// The hotspot list file: the event reader over any bytes, then the list
// read from the same bytes with every cache the finder builds over it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/csv_reader.h"
#include "finder/hotspot_list.h"
#include "fuzz_support.h"

namespace {

// What CheckEvent remembers from one event to the next; a fresh one is needed for each reading.
struct EventOrder {
    bool begun = false;
    bool ended = false;
    bool rowOpen = false;
    bool rowHasContent = false;
};

int CheckEvent(int event, const CsvField* field, void* context)
{
    auto& order = *static_cast<EventOrder*>(context);
    Require(!order.ended, "an event after End");
    switch (event) {
    case CSV_EVENT_BEGIN:
        Require(!order.begun, "Begin twice");
        order.begun = true;
        break;
    case CSV_EVENT_END:
        order.ended = true;
        break;
    case CSV_EVENT_ROW_BEGIN:
        // A lone carriage return at a row's start begins the row again.
        Require(!order.rowHasContent, "a row begun inside a row with fields");
        order.rowOpen = true;
        break;
    case CSV_EVENT_ROW_END:
        Require(order.rowOpen, "a row ended that was not begun");
        // Both flags are cleared so that the next row may begin and is judged by its own content.
        order.rowOpen = false;
        order.rowHasContent = false;
        break;
    case CSV_EVENT_SEPARATOR:
        Require(order.rowOpen, "a separator outside a row");
        // A separator counts as content even without a field event, so the row may not begin again
        // after it.
        order.rowHasContent = true;
        break;
    case CSV_EVENT_FIELD:
        Require(order.rowOpen, "a field outside a row");
        order.rowHasContent = true;
        // The null check comes first, as the length is read through the pointer.
        Require(field != nullptr && field->length <= kCsvMaxFieldBytes, "a field longer than its room");
        break;
    default:
        Require(false, "an unknown event");
    }
    // This stands after the switch because Begin sets the flag there. A reading that opens with a
    // row passes the switch but fails here.
    Require(event == CSV_EVENT_BEGIN || order.begun, "an event before Begin");
    return 0;
}

// Equal length, indices in range and no repeats together mean that each index occurs exactly once.
// For a count of 3, {2, 0, 1} passes and {0, 0, 1} fails at the second 0.
void CheckPermutation(const std::vector<uint32_t>& order, size_t count)
{
    Require(order.size() == count, "a column order of another length than the list");
    std::vector<bool> seen(count);
    for (const uint32_t index : order) {
        // The range test must come first, since it keeps seen[index] within the vector.
        Require(index < count && !seen[index], "a column order that is not a permutation");
        seen[index] = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Empty input skips the direct reading, but the list below is still read from it.
    if (size > 0) {
        EventOrder order;
        const int result = ParseCsvBytes(reinterpret_cast<const char*>(data), size, &CheckEvent, &order);
        Require(order.begun && order.ended, "a reading without Begin and End");
        // A field that is too long is an accepted result for arbitrary bytes, but even then Begin
        // and End must have come.
        Require(result == CSV_OK || result == CSV_FIELD_TOO_LONG, "an unexpected reader result");
    }

    CHotspotList list;
    list.ReadFile(WriteScratchFile("hotspots.csv", data, size));
    const auto& records = list.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        Require(records[i].IsComplete(), "an incomplete record kept");
        // Neighbours that compare equal are allowed; the first record has none before it.
        Require(i == 0 || CHotspotRecord::CompareRecords(records[i - 1], records[i]) <= 0, "the list out of order");
    }
    // The results of these calls are dropped; they run only so that the building itself is
    // exercised on this input.
    list.CategoryIndex();
    for (int category = 0; category < kHotspotCategories; ++category)
        list.CategoryValues(static_cast<HotspotCategory>(category));
    for (int column = 0; column < 7; ++column)
        CheckPermutation(list.ColumnOrder(column), records.size());
    std::vector<uint8_t> hits;
    list.FindSearchMatches(CSearchPattern(u"a"), hits);
    // The hits hold one entry per record, not just the matching ones.
    Require(hits.size() == records.size(), "search hits of another length than the list");
    return 0;
}
