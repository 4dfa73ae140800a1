#include "http/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

class CSystemClock : public IClock {
public:
    CalendarRecord LocalTime() override
    {
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        // Taken from the same instant as the seconds; a second reading of the clock could fall
        // into the next second and not match.
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&seconds, &local);
        CalendarRecord record;
        // The library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
        record.year = uint16_t(local.tm_year + 1900);
        record.month = uint16_t(local.tm_mon + 1);
        record.dayOfWeek = uint16_t(local.tm_wday);
        record.day = uint16_t(local.tm_mday);
        record.hour = uint16_t(local.tm_hour);
        record.minute = uint16_t(local.tm_min);
        // A leap second reads as the last ordinary second.
        record.second = uint16_t(local.tm_sec > 59 ? 59 : local.tm_sec);
        record.millisecond = uint16_t(millis);
        return record;
    }

    void Sleep(unsigned milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace

IClock& SystemClock()
{
    // Built on the first call, which the language makes safe across threads.
    static CSystemClock clock;
    return clock;
}
