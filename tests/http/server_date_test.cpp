/*
 * Checks the date functions of the HTTP layer: parsing the Date format of HTTP, converting between
 * stamps and calendar records, adding seconds and comparing. A DateStamp is a number whose decimal
 * digits are year, month, day, hour, minute and second, so 19941106084937 is 6 November 1994,
 * 08:49:37. Most tests build records with Calendar and turn results back into stamps, which makes
 * the expected values readable.
 */
#include "http/server_date.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace {

CalendarRecord Calendar(int year, int month, int day, int hour, int minute, int second)
{
    return MakeCalendar(year, month, day, hour, minute, second);
}

}  // namespace

// The rows describe a text of six pieces between spaces, the fifth being a time of three numbers.
// Five or seven pieces, two or four numbers in the time, or an unknown month name give -1.
TEST(ParseHttpDate, AcceptsThePreferredFormOnly)
{
    struct Case {
        const char16_t* text;
        DateStamp expected;
    };
    // Numbers are not checked against the calendar: the day "xx" reads as 0 and yields
    // 19941100084937, with 00 where the day belongs.
    const Case cases[] = {
        {u"Sun, 06 Nov 1994 08:49:37 GMT", 19941106084937},
        {u"Sun, 06 NOV 1994 08:49:37 GMT", 19941106084937},
        {u"Sun, 06 nov 1994 08:49:37 GMT", 19941106084937},
        {u"Mon, 01 Jan 2024 00:00:00 GMT", 20240101000000},
        {u"Sat, 31 Dec 2022 23:59:59 GMT", 20221231235959},
        // Adjacent spaces make no empty pieces; the zone is not looked at.
        {u"Sun,  06 Nov  1994 08:49:37 UTC", 19941106084937},
        // Weekday is not looked at; non-numeric numbers read as 0.
        {u"xxx 6 Dec 2008 1:2:3 GMT", 20081206010203},
        {u"Sun, xx Nov 1994 08:49:37 GMT", 19941100084937},
        {u"Sun, 06 Nov 1994 aa:49:37 GMT", 19941106004937},
        // The other two forms and broken texts.
        {u"Sunday, 06-Nov-94 08:49:37 GMT", -1},
        {u"Sun Nov  6 08:49:37 1994", -1},
        {u"", -1},
        {u"Sun, 06 Nov 1994 08:49 GMT", -1},
        {u"Sun, 06 Nov 1994 08:49:37:00 GMT", -1},
        {u"Sun, 06 Nvember 1994 08:49:37 GMT", -1},
        {u"Sun, 06 Nov 1994 08:49:37", -1},
        {u"Sun, 06 Nov 1994 08:49:37 GMT extra", -1},
        // The piece after the last space is kept even when empty.
        {u"Sun, 06 Nov 1994 08:49:37 ", 19941106084937},
    };
    // The text is narrowed character by character for the failure message, which loses nothing
    // because the rows are ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(ParseHttpDate(c.text), c.expected)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str();
}

TEST(StampAndCalendar, RoundTripForValidDates)
{
    for (DateStamp stamp :
         {DateStamp(19941106084937), DateStamp(20240229235959), DateStamp(20000101000000), DateStamp(99991231235959)}) {
        CalendarRecord record;
        // A stamp has no digits for the weekday or the milliseconds. Both are set beforehand to
        // show that StampToCalendar leaves them alone.
        record.dayOfWeek = 5;
        record.millisecond = 123;
        StampToCalendar(stamp, record);
        EXPECT_EQ(CalendarToStamp(record), stamp);
        EXPECT_EQ(record.dayOfWeek, 5);
        EXPECT_EQ(record.millisecond, 123);
    }
    CalendarRecord record;
    StampToCalendar(20081231235930, record);
    EXPECT_EQ(record.year, 2008);
    EXPECT_EQ(record.month, 12);
    EXPECT_EQ(record.day, 31);
    EXPECT_EQ(record.hour, 23);
    EXPECT_EQ(record.minute, 59);
    EXPECT_EQ(record.second, 30);
    // The record still holds the date from 2008, so the zeros checked below must have been written
    // by this call.
    StampToCalendar(0, record);
    EXPECT_EQ(CalendarToStamp(record), 0);
    EXPECT_EQ(record.year + record.month + record.day, 0);
}

TEST(AddSeconds, CarriesThroughMinutesHoursDaysMonthsAndYears)
{
    struct Case {
        CalendarRecord start;
        int32_t seconds;
        DateStamp expected;
    };
    // In the first row 30 + 45 gives 75 seconds, that is 15 and a carry that runs through minute,
    // hour, day and month into 2009. From 31 January 2024, 31 days pass the 29 of February and end
    // on 2 March. INT32_MAX is 24855 days and 11647 seconds, hence the time 03:14:07 in the last
    // row.
    const Case cases[] = {
        {Calendar(2008, 12, 31, 23, 59, 30), 45, 20090101000015},
        {Calendar(2008, 2, 28, 12, 0, 0), 86400, 20080229120000},
        {Calendar(2009, 2, 28, 12, 0, 0), 86400, 20090301120000},
        {Calendar(2024, 1, 1, 10, 0, 0), 86400, 20240102100000},
        {Calendar(2024, 1, 1, 10, 0, 0), 0, 20240101100000},
        {Calendar(2024, 1, 31, 0, 0, 0), 31 * 86400, 20240302000000},
        {Calendar(2023, 1, 1, 0, 0, 0), 365 * 86400, 20240101000000},
        {Calendar(2024, 1, 1, 0, 0, 0), 366 * 86400, 20250101000000},
        {Calendar(2024, 1, 1, 0, 0, 59), 1, 20240101000100},
        {Calendar(2024, 1, 1, 23, 59, 59), 1, 20240102000000},
        // A negative interval is taken as none.
        {Calendar(2024, 1, 1, 10, 0, 0), -5, 20240101100000},
        // The largest interval still ends in a valid date.
        {Calendar(2024, 1, 1, 0, 0, 0), INT32_MAX, 20920119031407},
    };
    for (const auto& c : cases) {
        // A copy, because AddSeconds changes the record in place and the table is const.
        CalendarRecord record = c.start;
        AddSeconds(record, c.seconds);
        EXPECT_EQ(CalendarToStamp(record), c.expected) << c.seconds;
    }
}

TEST(CompareCalendar, FirstDifferingFieldDecides)
{
    EXPECT_EQ(CompareCalendar(Calendar(2024, 1, 2, 0, 0, 0), Calendar(2024, 1, 1, 0, 0, 0)), 1);
    EXPECT_EQ(CompareCalendar(Calendar(2024, 1, 1, 0, 0, 0), Calendar(2024, 1, 2, 0, 0, 0)), -1);
    // The year decides although every later field of the first record is larger.
    EXPECT_EQ(CompareCalendar(Calendar(2023, 12, 31, 23, 59, 59), Calendar(2024, 1, 1, 0, 0, 0)), -1);
    EXPECT_EQ(CompareCalendar(Calendar(2024, 1, 1, 0, 0, 1), Calendar(2024, 1, 1, 0, 0, 0)), 1);
    CalendarRecord a = Calendar(2024, 5, 6, 7, 8, 9), b = a;
    // Milliseconds and weekday take no part: records that differ only there compare equal.
    a.millisecond = 999;
    a.dayOfWeek = 3;
    EXPECT_EQ(CompareCalendar(a, b), 0);
}

TEST(Calendar, LeapYearsAndMonthLengths)
{
    // A century year is a leap year only when 400 divides it, so 1900 is none and 2000 is one.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Months count from 1 and the array from 0.
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(DaysInMonth(2023, month), lengths[month - 1]) << month;
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
}
