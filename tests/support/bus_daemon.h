#pragma once
// A D-Bus daemon of a test's own: started from a configuration file, and
// reached by its address.
#include <filesystem>
#include <string>

#include "support/child_process.h"

typedef struct _GDBusConnection GDBusConnection;

// Starts dbus-daemon with the configuration and returns its address; throws
// std::runtime_error when it does not come up. The address is also written
// to addressFile.
std::string StartBusDaemon(ChildProcess& daemon, const std::filesystem::path& config,
                           const std::filesystem::path& addressFile);

// A connection of the caller's own to the bus at the address; null when
// there is none.
GDBusConnection* ConnectToBus(const char* address);
bool BusNameHasOwner(const char* address, const char* name);
