#pragma once
// The clock of the windows' waits: a sleep runs the event loop, so that the
// window keeps painting while it waits.
#include "http/clock.h"

class CPaintingClock : public IClock {
public:
    CalendarRecord LocalTime() override;
    void Sleep(unsigned milliseconds) override;
};
