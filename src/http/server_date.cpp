#include "http/server_date.h"

#include <array>
#include <climits>

#include "base/text.h"

namespace {

// A decimal integer from the start of the text: an optional sign, then
// digits; 0 when there are none. Saturates at the 32-bit limits.
int32_t ReadLeadingInteger(std::u16string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamped after each digit to 2147483648, one past INT_MAX: a long run of digits cannot
        // overflow 64 bits, and INT_MIN stays reachable.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : -int32_t(value);
    return value > INT_MAX ? INT_MAX : int32_t(value);
}

// Six fields folded into YYYYMMDDhhmmss. Out-of-range fields are not
// validated; the arithmetic wraps instead of overflowing.
DateStamp Compose(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    // Unsigned, because signed overflow would be undefined. 1994, 11 and 6 grow to 199411, then
    // 19941106.
    uint64_t value = uint64_t(year);
    for (int64_t part : {month, day, hour, minute, second})
        value = value * 100 + uint64_t(part);
    return DateStamp(value);
}

// field + amount in a unit of `base` parts: the field keeps the remainder
// (one wrap at most, as the field starts below base), the result is the
// count carried into the next larger unit.
uint32_t AddWithCarry(uint16_t& field, uint32_t amount, uint32_t base)
{
    // Field 50, amount 75, base 60: 50 + 15 is 65, so the field becomes 5 and the carry 1 + 1 = 2.
    uint32_t value = field + amount % base;
    uint32_t carry = amount / base;
    if (value >= base) {
        value -= base;
        ++carry;
    }
    field = uint16_t(value);
    return carry;
}

constexpr std::array<std::u16string_view, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

}  // namespace

// Six pieces are required: weekday, day, month, year, time, zone. The first and last are counted
// but not read, and a number without digits counts as 0.
DateStamp ParseHttpDate(std::u16string_view text)
{
    const auto pieces = SplitAtChar(text, u' ');
    if (pieces.size() != 6)
        return -1;
    const int32_t day = ReadLeadingInteger(pieces[1]);
    int month = -1;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (EqualsNoCase(pieces[2], kMonths[i])) {
            month = int(i) + 1;
            break;
        }
    }
    if (month < 0)
        return -1;
    const int32_t year = ReadLeadingInteger(pieces[3]);
    const auto time = SplitAtChar(pieces[4], u':');
    if (time.size() != 3)
        return -1;
    return Compose(year, month, day, ReadLeadingInteger(time[0]), ReadLeadingInteger(time[1]),
                   ReadLeadingInteger(time[2]));
}

// Peels two decimal digits at a time off the right end: 19941106084937 gives 37, 49, 8, 6, 11 and
// leaves 1994. The weekday and milliseconds keep their old values.
void StampToCalendar(DateStamp stamp, CalendarRecord& calendar)
{
    calendar.second = uint16_t(stamp % 100);
    stamp /= 100;
    calendar.minute = uint16_t(stamp % 100);
    stamp /= 100;
    calendar.hour = uint16_t(stamp % 100);
    stamp /= 100;
    calendar.day = uint16_t(stamp % 100);
    stamp /= 100;
    calendar.month = uint16_t(stamp % 100);
    calendar.year = uint16_t(stamp / 100);
}

DateStamp CalendarToStamp(const CalendarRecord& calendar)
{
    return Compose(calendar.year, calendar.month, calendar.day, calendar.hour, calendar.minute, calendar.second);
}

void AddSeconds(CalendarRecord& calendar, int32_t seconds)
{
    // The interval comes from the configuration; a negative one means "no wait".
    const uint32_t carry = AddWithCarry(calendar.second, seconds < 0 ? 0 : uint32_t(seconds), 60);
    if (carry != 0)
        AddMinutes(calendar, carry);
}

void AddMinutes(CalendarRecord& calendar, uint32_t minutes)
{
    const uint32_t carry = AddWithCarry(calendar.minute, minutes, 60);
    if (carry != 0)
        AddHours(calendar, carry);
}

void AddHours(CalendarRecord& calendar, uint32_t hours)
{
    const uint32_t carry = AddWithCarry(calendar.hour, hours, 24);
    if (carry != 0)
        AddDays(calendar, carry);
}

void AddDays(CalendarRecord& calendar, uint32_t days)
{
    // 64 bits wide, so a day count near the 32-bit limit cannot wrap the sum.
    uint64_t t = uint64_t(calendar.day) + days;
    for (;;) {
        // Asked again on each pass, since month and year move on. 30 January 2024 plus 31 days: 61
        // - 31 leaves 30, 30 - 29 leaves 1 March.
        const int length = DaysInMonth(calendar.year, calendar.month);
        if (t <= uint64_t(length))
            break;
        t -= length;
        if (calendar.month >= 12) {
            calendar.month = 1;
            ++calendar.year;
        } else {
            ++calendar.month;
        }
    }
    calendar.day = uint16_t(t);
}

int CompareCalendar(const CalendarRecord& a, const CalendarRecord& b)
{
    const uint16_t CalendarRecord::*fields[] = {&CalendarRecord::year,   &CalendarRecord::month,
                                                &CalendarRecord::day,    &CalendarRecord::hour,
                                                &CalendarRecord::minute, &CalendarRecord::second};
    for (auto field : fields) {
        if (a.*field != b.*field)
            return a.*field > b.*field ? 1 : -1;
    }
    return 0;
}

bool IsLeapYear(int year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}
