#pragma once
// Window timers on the GUI thread: one QTimer per id, each fired once.
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "session/timer_port.h"

class CWindowTimers : public QObject, public IWindowTimers {
    Q_OBJECT
public:
    // The handler runs on the GUI thread with the id of the timer that fired;
    // that timer is no longer pending by then.
    explicit CWindowTimers(std::function<void(int)> handler, QObject* parent = nullptr);

    void SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;

    bool IsPending(int id) const override;
    // The delay a pending timer was set with, -1 when none is pending.
    int Interval(int id) const;

    // While held, a timer that falls due does not fire: it fires, in the
    // order they fell due, once the last hold has been released.
    void Hold();
    void Release();

private:
    void Fire(int id);

    std::function<void(int)> handler_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    int holds_ = 0;
    std::vector<int> heldBack_;
};
