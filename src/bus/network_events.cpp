/*
 * Listens for two system bus signals and passes them to the handlers. The constructor only starts
 * an asynchronous connection; Connected then stores the bus and subscribes, and from there each
 * signal arrives in a static callback whose data pointer is the Listener. The destructor undoes
 * whichever of these steps have happened. It should run on the thread whose main context delivers
 * the callbacks, so that none is under way at that moment.
 */
#include "bus/network_events.h"

#include <gio/gio.h>

class CNetworkEvents::Listener {
public:
    explicit Listener(NetworkEventHandlers handlers) : handlers_(std::move(handlers)), cancellable_(g_cancellable_new())
    {
        g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, &Listener::Connected, this);
    }

    ~Listener()
    {
        // Cancelling comes first: if the connection is still pending, Connected will get an error
        // in place of a bus and return without touching the destroyed object.
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
        if (bus_) {
            for (const guint subscription : {sleepSubscription_, connectivitySubscription_}) {
                // An id of 0 means that no subscription was made.
                if (subscription)
                    g_dbus_connection_signal_unsubscribe(bus_, subscription);
            }
            g_object_unref(bus_);
        }
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    static void Connected(GObject*, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        // Cancelled: the listener is gone already.
        if (!bus) {
            g_error_free(error);
            return;
        }
        auto* self = static_cast<Listener*>(data);
        self->bus_ = bus;
        // The window outlives a bus that goes away.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        self->sleepSubscription_ = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Listener::Sleep, self, nullptr);
        // The interface name before the flags filters on the signal's first argument, so property
        // changes of other interfaces on this object are not delivered.
        self->connectivitySubscription_ = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.NetworkManager", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager", G_DBUS_SIGNAL_FLAGS_NONE,
            &Listener::PropertiesChanged, self, nullptr);
    }

    static void Sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data)
    {
        // Reading a variant with a format that does not match its type is a programming error in
        // GLib, so a signal of another shape is dropped first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
            return;
        gboolean sleeping = TRUE;
        g_variant_get(parameters, "(b)", &sleeping);
        auto* self = static_cast<Listener*>(data);
        // logind sends true before the suspend and false after the resume, so only false counts.
        // An empty handler is skipped, because calling an empty std::function throws.
        if (!sleeping && self->handlers_.resumed)
            self->handlers_.resumed();
    }

    static void PropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data)
    {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
            return;
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        guint32 state = 0;
        // The signal carries just the properties that changed, so Connectivity is often absent;
        // the lookup also fails if its type is not "u".
        const bool found = g_variant_lookup(changed, "Connectivity", "u", &state);
        g_variant_unref(changed);
        auto* self = static_cast<Listener*>(data);
        if (found && self->handlers_.connectivity)
            self->handlers_.connectivity(ConnectivityFromNetworkManager(state));
    }

    NetworkEventHandlers handlers_;
    GCancellable* cancellable_;
    GDBusConnection* bus_ = nullptr;
    guint sleepSubscription_ = 0;
    guint connectivitySubscription_ = 0;
};

CNetworkEvents::CNetworkEvents(NetworkEventHandlers handlers)
    : listener_(std::make_unique<Listener>(std::move(handlers)))
{}

CNetworkEvents::~CNetworkEvents() = default;
