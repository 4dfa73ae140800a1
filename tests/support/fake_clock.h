#pragma once
// A clock for tests: a settable local time, and sleeps that are counted
// instead of waited (each takes a moment of real time only when asked to, so
// that a real worker thread can make progress).
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "http/clock.h"

inline CalendarRecord MakeCalendar(int year, int month, int day, int hour, int minute, int second)
{
    CalendarRecord record;
    record.year = uint16_t(year);
    record.month = uint16_t(month);
    record.day = uint16_t(day);
    record.hour = uint16_t(hour);
    record.minute = uint16_t(minute);
    record.second = uint16_t(second);
    return record;
}

class FakeClock : public IClock {
public:
    explicit FakeClock(CalendarRecord now = {}) : now(now) {}
    FakeClock(int year, int month, int day, int hour, int minute, int second)
        : now(MakeCalendar(year, month, day, hour, minute, second))
    {}

    CalendarRecord LocalTime() override { return now; }
    void Sleep(unsigned milliseconds) override
    {
        ++sleeps;
        sleptMilliseconds += milliseconds;
        if (onSleep)
            onSleep(sleeps);
        if (realSleep.count() > 0)
            std::this_thread::sleep_for(realSleep);
    }

    CalendarRecord now;
    // Counted on whichever thread sleeps.
    std::atomic<int> sleeps = 0;
    std::atomic<unsigned long long> sleptMilliseconds = 0;
    // Real time that each sleep takes.
    std::chrono::milliseconds realSleep{0};
    // Called with the number of the sleep, before its real time.
    std::function<void(int)> onSleep;
};
