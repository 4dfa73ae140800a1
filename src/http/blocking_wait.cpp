/*
 * Turns a polled request into a blocking call at one-second steps and leaves the manager closed.
 */
#include "http/blocking_wait.h"

bool BlockingWait(CREZOraHttpMgr& manager, IClock& clock, const BlockingWaitPlan& plan)
{
    int counter = plan.budget;
    if (plan.sleepFirst)
        clock.Sleep(1000);
    int state = manager.GetState();
    bool outOfBudget = false;
    while (state != CREZOraHttpMgr::kSucceeded && state != CREZOraHttpMgr::kFailed) {
        // A budget of 0 passes here once, so the state is read twice, one second apart.
        if (counter < 0) {
            outOfBudget = true;
            break;
        }
        --counter;
        clock.Sleep(1000);
        state = manager.GetState();
    }
    if (outOfBudget && !manager.Wait(plan.graceMilliseconds))
        manager.Kill();
    manager.Close();
    return state == CREZOraHttpMgr::kSucceeded;
}
