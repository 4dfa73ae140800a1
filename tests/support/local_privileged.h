#pragma once
// The helper's operations run in the test's own process, over the
// installation beside the program (SetExePathForTesting first): for tests
// of the window and the session that are not about the bus.
#include <memory>

#include "content/content_manager.h"
#include "helper/local_operations.h"
#include "http/clock.h"
#include "wlan/wlan_api.h"

struct LocalPrivileged {
    explicit LocalPrivileged(IClock& clock = SystemClock()) : operations(content, wlan, clock)
    {
        content.SetClock(&clock);
        content.LoadConfig();
    }

    // The operations for a window that shares them with its work; the test
    // owns them and outlives both.
    std::shared_ptr<IPrivilegedOperations> Shared() { return {std::shared_ptr<void>(), &operations}; }

    CContentManager content;
    CWlanApi wlan;
    CLocalOperations operations;
};
