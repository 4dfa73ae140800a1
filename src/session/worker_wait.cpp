/*
 * Splits one long wait on a request's worker into slices: 120 ms become waits of 50, 50 and 20
 * with keepAlive run twice, and 50 or less is a single wait.
 */
#include "session/worker_wait.h"

bool WaitForWorker(CREZOraHttpMgr& manager, unsigned milliseconds, const std::function<void()>& keepAlive)
{
    constexpr unsigned kSlice = 50;
    unsigned left = milliseconds;
    while (left > kSlice) {
        if (manager.Wait(kSlice))
            return true;
        left -= kSlice;
        if (keepAlive)
            keepAlive();
    }
    return manager.Wait(left);
}

void StopWorker(CREZOraHttpMgr& manager, unsigned milliseconds, const std::function<void()>& keepAlive)
{
    if (!WaitForWorker(manager, milliseconds, keepAlive))
        manager.Kill();
}
