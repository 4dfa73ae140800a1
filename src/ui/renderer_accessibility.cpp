#include "ui/renderer_accessibility.h"

#include <gio/gio.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// The session bus answers at once or not at all; the window must not wait on it.
constexpr int kAskTimeoutMs = 1000;

bool ReadStatusFlag(GDBusConnection* bus, const char* name)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", "org.a11y.Status", name), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeoutMs, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool on = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return on;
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
    signs.busEnabled = ReadStatusFlag(bus, "IsEnabled");
    signs.screenReaderOn = ReadStatusFlag(bus, "ScreenReaderEnabled");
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
