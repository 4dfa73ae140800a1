#pragma once
// One-shot window timers keyed by id, as the session's state machine uses
// them: setting an id that is pending restarts it with the new delay.
class IWindowTimers {
public:
    virtual ~IWindowTimers() = default;
    virtual void SetTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
    virtual bool IsPending(int id) const = 0;
};

// The session's timer ids.
enum SessionTimer : int {
    TIMER_CHECK = 100,
    TIMER_CHECK_RESULT = 101,
    TIMER_CHECK_RESULT_LAST = 102,
    TIMER_LOGIN_RESULT = 103,
    // While online: the wireless connection looked at again.
    TIMER_WATCH = 104,
    // A link log-in's answer is late: it is given up.
    TIMER_LINK_LOGIN = 105,
};
