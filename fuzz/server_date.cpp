// Server dates: any header text parses to a stamp or -1 without undefined
// behaviour; a date whose fields are in range survives the calendar record
// and only moves forward when seconds are added.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "http/server_date.h"

namespace {

bool InRange(const CalendarRecord& c)
{
    return c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.hour < 24 &&
           c.minute < 60 && c.second < 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DateStamp stamp = ParseHttpDate(InputText(data, size));
    // The parser does not validate: only a four-digit year's stamp fits
    // the calendar record.
    if (stamp < 0 || stamp > 99991231235959)
        return 0;
    CalendarRecord calendar;
    StampToCalendar(stamp, calendar);
    if (!InRange(calendar))
        return 0;
    Require(CalendarToStamp(calendar) == stamp, "a date that does not survive the calendar record");
    for (const int32_t seconds : {0, 1, 59, 3600, 86399, 31 * 86400, INT32_MAX}) {
        CalendarRecord later = calendar;
        AddSeconds(later, seconds);
        Require(CompareCalendar(later, calendar) >= 0, "adding seconds moved a date back");
        Require(later.hour < 24 && later.minute < 60 && later.second < 60, "adding seconds left a field over its range");
    }
    return 0;
}
