#pragma once
// The clock of the windows' waits: a sleep runs the event loop, so that the
// window keeps painting while it waits.
#include "http/clock.h"

// How long one slice of a wait for the helper lasts.
inline constexpr unsigned kHelperWaitSliceMs = 10;

// Runs the event loop for a while with the user's input held back: the
// window paints, and nothing the user does runs inside the wait.
void PaintWithoutInput(unsigned milliseconds);

class CPaintingClock : public IClock {
public:
    CalendarRecord LocalTime() override;
    void Sleep(unsigned milliseconds) override;
};
