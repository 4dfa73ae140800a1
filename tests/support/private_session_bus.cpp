/*
 * Runs a daemon on a copied configuration and publishes its address in the environment, which
 * ChildProcess hands on to programs started afterwards.
 */
#include "support/private_session_bus.h"

#include <cstdlib>
#include <filesystem>

#include "support/bus_daemon.h"

namespace fs = std::filesystem;

PrivateSessionBus::PrivateSessionBus()
{
    const fs::path config = folder_.Path() / "bus.conf";
    fs::copy_file(fs::path(NVX_SOURCE_DIR) / "tools/private-bus/private-session-bus.conf", config);
    address_ = StartBusDaemon(daemon_, config, folder_.Path() / "address");
    // The 1 replaces an inherited value. If StartBusDaemon throws, the environment is still
    // untouched.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon_.Stop();
    // Removes the variable; an earlier value does not return.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

GDBusConnection* PrivateSessionBus::Connect() const
{
    return ConnectToBus(address_.c_str());
}

bool PrivateSessionBus::NameHasOwner(const char* name) const
{
    return BusNameHasOwner(address_.c_str(), name);
}
