#pragma once
// Asking a request's worker to stop and waiting for it, in short slices so
// that the window can keep painting in between.
#include <functional>

#include "http/http_manager.h"

// Wait(milliseconds) of the manager, taken in slices of at most 50 ms with
// keepAlive run between them. True when no worker runs any more.
bool WaitForWorker(CREZOraHttpMgr& manager, unsigned milliseconds, const std::function<void()>& keepAlive);

// The session's stop: WaitForWorker, and Kill when the worker still runs.
void StopWorker(CREZOraHttpMgr& manager, unsigned milliseconds, const std::function<void()>& keepAlive);
