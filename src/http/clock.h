#pragma once
// The local time and the sleeps of waiting loops, behind an interface so that
// tests run a 31-second wait in no time.
#include "http/server_date.h"

class IClock {
public:
    virtual ~IClock() = default;
    // The local time, day of week and millisecond included.
    virtual CalendarRecord LocalTime() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
};

// The real clock of the machine.
IClock& SystemClock();
