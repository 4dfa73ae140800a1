#pragma once
// A D-Bus daemon of the test program's own in the session bus's place, with
// no services it could start: DBUS_SESSION_BUS_ADDRESS points at it while it
// lives, for the programs the test starts.
#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"

typedef struct _GDBusConnection GDBusConnection;

class PrivateSessionBus {
public:
    // Starts the daemon; throws std::runtime_error when it does not come up.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& Address() const { return address_; }
    // A connection of its own to the bus, with the caller's reference.
    GDBusConnection* Connect() const;
    bool NameHasOwner(const char* name) const;

private:
    TempFolder folder_;
    ChildProcess daemon_;
    std::string address_;
};
