#pragma once
// Window timers for tests: pending timers are recorded with their delays
// and fired by the test.
#include <map>
#include <vector>

#include "session/timer_port.h"

class FakeTimers : public IWindowTimers {
public:
    void SetTimer(int id, int milliseconds) override
    {
        pending[id] = milliseconds;
        started.push_back({id, milliseconds});
    }
    void KillTimer(int id) override { pending.erase(id); }

    bool IsPending(int id) const override { return pending.count(id) > 0; }
    // The delay of a pending timer, -1 when none is pending.
    int Delay(int id) const
    {
        const auto it = pending.find(id);
        return it == pending.end() ? -1 : it->second;
    }

    struct Start {
        int id;
        int milliseconds;
        bool operator==(const Start&) const = default;
    };
    std::map<int, int> pending;
    std::vector<Start> started;
};
