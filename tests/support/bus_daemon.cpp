/*
 * Launches a dbus-daemon whose printed address is captured in a file, and makes blocking GDBus
 * calls against such an address. StartBusDaemon waits until the file holds a whole address line,
 * and what it returns is what the other two functions take. BusNameHasOwner opens and releases a
 * connection for each question.
 */
#include "support/bus_daemon.h"

#include <gio/gio.h>

#include <fstream>
#include <stdexcept>

#include "support/wait_for.h"

std::string StartBusDaemon(ChildProcess& daemon, const std::filesystem::path& config,
                           const std::filesystem::path& addressFile)
{
    if (!daemon.Start({"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"},
                      addressFile.string()))
        throw std::runtime_error("dbus-daemon did not start");
    std::string address;
    const bool up = WaitFor([&] {
        std::ifstream in(addressFile);
        // getline sets eofbit when the text ends without a newline, so good() rejects an address
        // that is only partly written.
        return std::getline(in, address) && !address.empty() && in.good();
    });
    if (!up)
        throw std::runtime_error("dbus-daemon gave no address");
    return address;
}

GDBusConnection* ConnectToBus(const char* address)
{
    if (!address)
        return nullptr;
    // The message-bus flag makes GDBus send the Hello call that a bus daemon expects first. The
    // caller owns the returned reference.
    return g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

bool BusNameHasOwner(const char* address, const char* name)
{
    GDBusConnection* bus = ConnectToBus(address);
    if (!bus)
        return false;
    GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // Stays FALSE when the call fails, so false means either no owner or no answer.
    gboolean owned = FALSE;
    if (answer) {
        g_variant_get(answer, "(b)", &owned);
        g_variant_unref(answer);
    }
    g_object_unref(bus);
    return owned;
}
