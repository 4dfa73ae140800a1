#pragma once
// Watches the event loop of the thread it lives on: a timer looks every
// 5 ms (a short period rather than 0, so that the looking does not take the
// processor from the work measured), and the longest time between two
// looks is the longest the loop did not turn.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class CEventLoopWatch {
public:
    CEventLoopWatch()
    {
        looks_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&looks_, &QTimer::timeout, [this] { Look(); });
    }

    void Start()
    {
        clock_.start();
        lastLook_ = 0;
        longest_ = 0;
        looks_.start(5);
    }
    double ElapsedMs() const { return clock_.nsecsElapsed() / 1e6; }
    // Up to now.
    double LongestStallMs()
    {
        Look();
        return longest_ / 1e6;
    }

private:
    void Look()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - lastLook_);
        lastLook_ = now;
    }

    QTimer looks_;
    QElapsedTimer clock_;
    qint64 lastLook_ = 0;
    qint64 longest_ = 0;
};
