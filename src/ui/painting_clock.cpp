/*
 * Waits by running a local event loop until a single-shot timer quits it; PaintWithoutInput holds
 * user input back, while Sleep lets it through.
 */
#include "ui/painting_clock.h"

#include <QEventLoop>
#include <QTimer>

CalendarRecord CPaintingClock::LocalTime()
{
    return SystemClock().LocalTime();
}

void PaintWithoutInput(unsigned milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void CPaintingClock::Sleep(unsigned milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds), &loop, &QEventLoop::quit);
    // Input handlers and other slots can run before this returns, so callers must expect their
    // state to change.
    loop.exec();
}
