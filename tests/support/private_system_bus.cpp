/*
 * Runs a D-Bus daemon out of a temporary folder and publishes its address in
 * DBUS_SYSTEM_BUS_ADDRESS, which the connection functions here read afresh on each call. The
 * polkit peer is a python-dbusmock child started with --system, so it finds the bus through the
 * same variable. The bus therefore has to exist before the peer starts.
 */
#include "support/private_system_bus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bus/helper_names.h"
#include "support/bus_daemon.h"
#include "support/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPolkitName[] = "org.freedesktop.PolicyKit1";
constexpr char kPolkitPath[] = "/org/freedesktop/PolicyKit1/Authority";

GDBusConnection* Connect()
{
    return ConnectToBus(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
}

bool NameHasOwner(const char* name)
{
    return BusNameHasOwner(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), name);
}

}  // namespace

PrivateSystemBus::PrivateSystemBus(const std::string& helperProgram)
{
    const fs::path config = folder_.Path() / "bus.conf";
    fs::copy_file(fs::path(NVX_SOURCE_DIR) / "tools/private-bus/private-system-bus.conf", config);
    fs::create_directory(folder_.Path() / "services");
    // The temporary stream closes at the end of its statement, so the service file is complete
    // before the daemon starts.
    if (!helperProgram.empty())
        std::ofstream(folder_.Path() / "services" / (std::string(kHelperBusName) + ".service"))
            << "[D-BUS Service]\nName=" << kHelperBusName << "\nExec=" << helperProgram << "\n";
    address_ = StartBusDaemon(daemon_, config, folder_.Path() / "address");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSystemBus::~PrivateSystemBus()
{
    // The members go after this body, so the daemon has stopped before its folder is removed.
    daemon_.Stop();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

PolkitPeer::PolkitPeer(const PrivateSystemBus&) {}

PolkitPeer::~PolkitPeer()
{
    peer_.Stop();
}

bool PolkitPeer::Start()
{
    if (!peer_.Start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "polkitd"}))
        return false;
    // A peer that dies also ends the wait; the last check turns that case into false.
    return WaitFor([&] { return NameHasOwner(kPolkitName) || !peer_.IsRunning(); }) && peer_.IsRunning();
}

void PolkitPeer::SetAllowed(const std::vector<std::string>& actions)
{
    GDBusConnection* bus = Connect();
    if (!bus)
        return;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const std::string& action : actions)
        g_variant_builder_add(&list, "s", action.c_str());
    // The call takes over the floating tuple, so only the reply is released here; a failed call
    // gives null.
    GVariant* answer = g_dbus_connection_call_sync(bus, kPolkitName, kPolkitPath, "org.freedesktop.DBus.Mock",
                                                   "SetAllowed", g_variant_new("(as)", &list), nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (answer)
        g_variant_unref(answer);
    g_object_unref(bus);
}
