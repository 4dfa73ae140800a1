/*
 * Sends notices over D-Bus without blocking and keeps what the answers tell for the next notice.
 * The bus watch sets serviceRuns_, which Show checks before anything is sent. Send starts a call
 * and sets sending_; OnShown ends it, keeps the id the service gave and passes a waiting notice
 * back to Show. The callbacks need a running GLib main loop.
 */
#include "ui/desktop_notifications.h"

#include <gio/gio.h>

#include "base/step_log.h"
#include "ui/desktop_identity.h"

namespace {

constexpr char kNotificationsName[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
constexpr int kNotifyCallMs = 5000;
// The service's own choice of how long a notice stays.
constexpr int kServiceDefaultTimeout = -1;
constexpr guchar kNormalUrgency = 1;

}  // namespace

CDesktopNotifications::CDesktopNotifications(GDBusConnection* bus)
{
    // Without a bus there is no watch, so serviceRuns_ stays false and Show only logs.
    if (!bus)
        return;
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    cancellable_ = g_cancellable_new();
    // A service the bus can start counts as one that runs: it is started
    // now, as a notice may come at any time.
    watch_ = g_bus_watch_name_on_connection(bus_, kNotificationsName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                            &CDesktopNotifications::OnServiceAppeared,
                                            &CDesktopNotifications::OnServiceVanished, this, nullptr);
}

CDesktopNotifications::~CDesktopNotifications()
{
    if (!bus_)
        return;
    g_bus_unwatch_name(watch_);
    // A call still on its way now ends in OnShown with the cancelled error, which tells OnShown
    // not to touch this object.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_object_unref(bus_);
}

void CDesktopNotifications::OnServiceAppeared(GDBusConnection*, const char*, const char*, void* self)
{
    static_cast<CDesktopNotifications*>(self)->serviceRuns_ = true;
}

void CDesktopNotifications::OnServiceVanished(GDBusConnection*, const char*, void* self)
{
    auto* notifications = static_cast<CDesktopNotifications*>(self);
    notifications->serviceRuns_ = false;
    // A service started again knows nothing of our last notice.
    notifications->shownId_ = 0;
}

void CDesktopNotifications::Show(const DesktopNotice& notice)
{
    if (!serviceRuns_) {
        LogStep(LogLevel::Info, "notice", "no notification service: \"" + notice.summary + "\" not shown",
                {{"NVX_RESULT", "no-service"}});
        return;
    }
    // With notices A, B and C in quick succession, A is sent, B waits and C overwrites B; once A
    // is answered with id 7, C goes out to replace 7.
    if (sending_) {
        waiting_ = notice;
        return;
    }
    Send(notice);
}

void CDesktopNotifications::Send(const DesktopNotice& notice)
{
    sending_ = true;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopFileName));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(kNormalUrgency));
    // A shownId_ of 0 asks for a new notice. The null gives an empty list of actions.
    // g_variant_new uses up the hints builder and the call takes the floating parameters, so
    // nothing is freed here.
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", kApplicationName, shownId_, kDesktopFileName, notice.summary.c_str(),
                      notice.body.c_str(), nullptr, &hints, kServiceDefaultTimeout);
    g_dbus_connection_call(bus_, kNotificationsName, kNotificationsPath, kNotificationsName, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kNotifyCallMs, cancellable_,
                           &CDesktopNotifications::OnShown, this);
    LogStep(LogLevel::Info, "notice", "desktop notice: \"" + notice.summary + "\"", {{"NVX_RESULT", "sent"}});
}

void CDesktopNotifications::OnShown(GObject* source, GAsyncResult* result, void* self)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // This object is gone.
        g_error_free(error);
        return;
    }
    auto* notifications = static_cast<CDesktopNotifications*>(self);
    // Cleared after a failure or timeout too, and before Show below: with it still set, Show would
    // store the notice again and no answer would come to release it.
    notifications->sending_ = false;
    if (reply) {
        g_variant_get(reply, "(u)", &notifications->shownId_);
        g_variant_unref(reply);
    } else {
        LogStep(LogLevel::Warning, "notice", std::string("the notification service refused: ") + error->message,
                {{"NVX_RESULT", "refused"}});
        g_error_free(error);
    }
    if (notifications->waiting_) {
        // Copied out first, because Show takes a reference and reset destroys the stored notice.
        const DesktopNotice next = *notifications->waiting_;
        notifications->waiting_.reset();
        notifications->Show(next);
    }
}
