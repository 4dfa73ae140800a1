#pragma once
// The poll-then-stop wait for a request on a manager, shared by every caller
// that needs the result before going on.
#include "http/clock.h"
#include "http/http_manager.h"

struct BlockingWaitPlan {
    // N: the state is read at most N + 2 times, one second apart.
    int budget = 30;
    // G: how long a worker still running after the last read is given to stop.
    unsigned graceMilliseconds = 3000;
    // Sleep one second before the first read as well.
    bool sleepFirst = false;
};

// Reads the state until it is 3 or 4 or the budget runs out; when it ran
// out, asks the worker to stop (Wait with G) and gives it up if it still
// runs (Kill); then Close. True exactly when the last state read was 3: a
// request that ends during the grace time still counts as failed.
//
// Downloads use the defaults (N = 30, G = 3000 ms). Four reads with a sleep
// before each: {2, G, true}. Ten reads, one second apart: {8, G}.
bool BlockingWait(CREZOraHttpMgr& manager, IClock& clock, const BlockingWaitPlan& plan = {});
