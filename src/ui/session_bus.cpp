/*
 * Takes a reference to GLib's shared session bus connection and drops it on destruction.
 */
#include "ui/session_bus.h"

#include <gio/gio.h>

#include <string>

#include "base/step_log.h"

CSessionBus::CSessionBus()
{
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
        LogStep(LogLevel::Info, "start-up", std::string("no session bus: ") + error->message,
                {{"NVX_RESULT", "no-session-bus"}});
        g_error_free(error);
        return;
    }
    // GLib's default for this shared connection is to end the process when it closes.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
}

CSessionBus::~CSessionBus()
{
    if (bus_)
        g_object_unref(bus_);
}
