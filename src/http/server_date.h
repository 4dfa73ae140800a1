#pragma once
// Server dates and time stamps. A DateStamp is a number whose decimal digits
// read YYYYMMDDhhmmss, so stamps of valid dates compare as plain integers.
#include <cstdint>
#include <string_view>

#include "config/client_config.h"  // DateStamp

// The layout of the platform's local-time record. Only year, month, day,
// hour, minute and second are read or written here.
struct CalendarRecord {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
};

// "Sun, 06 Nov 1994 08:49:37 GMT" -> 19941106084937. Only this form is
// accepted; anything else is -1. The time is taken as written (the zone is
// not looked at).
DateStamp ParseHttpDate(std::u16string_view text);

void StampToCalendar(DateStamp stamp, CalendarRecord& calendar);
DateStamp CalendarToStamp(const CalendarRecord& calendar);

// Adds seconds in place with carries into minutes, hours, days, months and
// years. A negative count is taken as 0.
void AddSeconds(CalendarRecord& calendar, int32_t seconds);
void AddMinutes(CalendarRecord& calendar, uint32_t minutes);
void AddHours(CalendarRecord& calendar, uint32_t hours);
void AddDays(CalendarRecord& calendar, uint32_t days);

// 1 when a is later, -1 when earlier, 0 when equal to the second.
int CompareCalendar(const CalendarRecord& a, const CalendarRecord& b);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
