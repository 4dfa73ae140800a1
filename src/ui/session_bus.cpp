#include "ui/session_bus.h"

#include <gio/gio.h>

#include <string>

#include "base/step_log.h"

GDBusConnection* ConnectSessionBus()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        LogStep(LogLevel::Info, "start-up", std::string("no session bus: ") + error->message,
                {{"NVX_RESULT", "no-session-bus"}});
        g_error_free(error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}
