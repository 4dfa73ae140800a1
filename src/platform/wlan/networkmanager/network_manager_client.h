#pragma once
// One connection to NetworkManager through libnm, on a GLib main context and
// a system bus connection of its own. Every call runs that context until its
// answer arrives or its bound passes (then it is cancelled), so each WLAN
// call is synchronous to its caller and never hangs on a slow or silent
// peer. Between calls nothing runs: what NetworkManager announces waits in
// the context until the next call takes it in.
#include <glib-object.h>
// This header of libnm lacks the C++ guard the others have.
extern "C" {
#include <nm-errors.h>
}
#include <NetworkManager.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/wlan/networkmanager/glib_pointers.h"

class NetworkManagerClient {
public:
    using Clock = std::chrono::steady_clock;

    // While a call lives, the client's context is its thread's default
    // context and every wait of the call ends by the call's deadline.
    class Call {
    public:
        Call(NetworkManagerClient& client, std::chrono::milliseconds bound);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        NetworkManagerClient& client_;
    };

    // Connects within the bound. Null, with a WLAN error number, when no
    // NetworkManager answers on the system bus.
    static std::unique_ptr<NetworkManagerClient> Connect(std::chrono::milliseconds bound, uint32_t& error);

    enum class Currency {
        // Speaks for the NetworkManager it was made with, and has taken in
        // everything that one announced before now.
        Current,
        // That NetworkManager or the bus is gone: make a new client.
        Outdated,
        // NetworkManager did not answer within the call's bound.
        Silent,
    };
    // Inside a call: brings a client kept from earlier calls up to date.
    Currency CatchUp();
    ~NetworkManagerClient();
    NetworkManagerClient(const NetworkManagerClient&) = delete;
    NetworkManagerClient& operator=(const NetworkManagerClient&) = delete;

    // Inside a call: handles what has arrived, so the objects are current.
    NMClient* Objects();

    // Inside a call; each returns 0 or a WLAN error number.
    uint32_t AddConnection(GVariant* settings, NMSettingsAddConnection2Flags flags);
    uint32_t UpdateConnection(NMRemoteConnection* connection, GVariant* settings);
    uint32_t DeleteConnection(NMRemoteConnection* connection);

private:
    NetworkManagerClient();

    template <typename Start>
    GObjectPointer<GAsyncResult> Await(Start start);
    template <typename Done>
    bool RunUntil(Done done, Clock::time_point deadline);
    // A round trip to NetworkManager: its answers come after everything it
    // sent before, so once this returns Current all of that has arrived.
    Currency RoundTrip();
    Currency PingNetworkManager();

    GMainContext* context_;
    // Private: the process's shared system bus connection, once closed,
    // is handed out again for as long as anything holds it, and a cancelled
    // client may.
    GObjectPointer<GDBusConnection> bus_;
    GObjectPointer<NMClient> client_;
    // NetworkManager's unique bus name when the client was made.
    std::string owner_;
    Clock::time_point deadline_{};
};

// The WLAN error number for a failed libnm call: 5 for a refused right,
// 1206 for settings NetworkManager does not take, 1062 for the rest (the
// service is gone, silent or failed).
uint32_t WlanErrorFromNetworkManager(const GError* error);
