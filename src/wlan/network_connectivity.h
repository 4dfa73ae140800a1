#pragma once
// NetworkManager's view of the internet behind the connection, as its
// Connectivity property states it.
#include <cstdint>

enum class NetworkConnectivity {
    Unknown,
    None,
    // A captive portal holds the traffic.
    Portal,
    // Connected, but the internet is not reached.
    Limited,
    Full,
};

// NetworkManager's NMConnectivityState numbers.
inline NetworkConnectivity ConnectivityFromNetworkManager(uint32_t state)
{
    switch (state) {
    case 1: return NetworkConnectivity::None;
    case 2: return NetworkConnectivity::Portal;
    case 3: return NetworkConnectivity::Limited;
    case 4: return NetworkConnectivity::Full;
    default: return NetworkConnectivity::Unknown;
    }
}
