#include "ui/renderer_accessibility.h"

#include <gio/gio.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// The session bus answers at once or not at all; the window must not wait on it.
constexpr int kAskTimeoutMs = 1000;

bool StatusFlag(GVariant* properties, const char* name)
{
    gboolean on = FALSE;
    return g_variant_lookup(properties, name, "b", &on) && on;
}

// One call for both flags: the window waits for it.
void ReadStatusFlags(GDBusConnection* bus, AssistiveTechnologySigns& signs)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
                                    g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeoutMs, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return;
    }
    GVariant* properties = g_variant_get_child_value(reply, 0);
    signs.busEnabled = StatusFlag(properties, "IsEnabled");
    signs.screenReaderOn = StatusFlag(properties, "ScreenReaderEnabled");
    g_variant_unref(properties);
    g_variant_unref(reply);
}

}  // namespace

bool AssistiveTechnologyActive(const AssistiveTechnologySigns& signs)
{
    return signs.forcedOn || signs.busEnabled || signs.screenReaderOn;
}

AssistiveTechnologySigns ReadAssistiveTechnologySigns()
{
    AssistiveTechnologySigns signs;
    const QByteArray forced = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    signs.forcedOn = !forced.isEmpty() && forced != "0";
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return signs;
    }
    ReadStatusFlags(bus, signs);
    g_object_unref(bus);
    return signs;
}

void SetEngineSwitches()
{
    if (AssistiveTechnologyActive(ReadAssistiveTechnologySigns()))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kRendererAccessibilitySwitch);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
