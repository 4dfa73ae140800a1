#include "support/private_session_bus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/wait_for.h"

namespace {

constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateSessionBus::PrivateSessionBus()
{
    const std::string config = (folder_.Path() / "session.conf").string();
    std::ofstream(config) << kConfig;
    const std::string addressFile = (folder_.Path() / "address").string();
    if (!daemon_.Start({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"},
                       addressFile))
        throw std::runtime_error("dbus-daemon did not start");
    const bool up = WaitFor([&] {
        std::ifstream in(addressFile);
        return std::getline(in, address_) && !address_.empty() && in.good();
    });
    if (!up)
        throw std::runtime_error("dbus-daemon gave no address");
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon_.Stop();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

GDBusConnection* PrivateSessionBus::Connect() const
{
    return g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

bool PrivateSessionBus::NameHasOwner(const char* name) const
{
    GDBusConnection* bus = Connect();
    if (!bus)
        return false;
    GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = FALSE;
    if (answer) {
        g_variant_get(answer, "(b)", &owned);
        g_variant_unref(answer);
    }
    g_object_unref(bus);
    return owned;
}
