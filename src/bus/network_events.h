#pragma once
// What the window program hears of the machine on the system bus: logind's
// resume from suspend and NetworkManager's connectivity state. The handlers
// run in the main context that was the thread's default when the object was
// made (the GUI thread's). Without a system bus nothing is heard.
#include <functional>
#include <memory>

#include "wlan/network_connectivity.h"

struct NetworkEventHandlers {
    std::function<void()> resumed;
    std::function<void(NetworkConnectivity)> connectivity;
};

class CNetworkEvents {
public:
    explicit CNetworkEvents(NetworkEventHandlers handlers);
    // No handler runs once this has returned.
    ~CNetworkEvents();
    CNetworkEvents(const CNetworkEvents&) = delete;
    CNetworkEvents& operator=(const CNetworkEvents&) = delete;

    class Listener;

private:
    std::unique_ptr<Listener> listener_;
};
