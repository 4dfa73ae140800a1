#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the
// session bus), as the session's notices reach it. The service is watched:
// while none runs, nothing is sent. Calls never wait: an answer that comes
// late is taken from the event loop, or dropped with this object. One
// notice is on its way at a time, so that the next can name the one it
// replaces; a newer notice waiting takes the place of an older one.
#include <cstdint>
#include <optional>

#include "session/desktop_notice_policy.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

class CDesktopNotifications : public IDesktopNotifier {
public:
    // bus: the session bus, or null where there is none.
    explicit CDesktopNotifications(GDBusConnection* bus);
    ~CDesktopNotifications() override;
    CDesktopNotifications(const CDesktopNotifications&) = delete;
    CDesktopNotifications& operator=(const CDesktopNotifications&) = delete;

    void Show(const DesktopNotice& notice) override;

    bool ServiceRuns() const { return serviceRuns_; }

private:
    static void OnServiceAppeared(GDBusConnection*, const char*, const char*, void* self);
    static void OnServiceVanished(GDBusConnection*, const char*, void* self);
    static void OnShown(struct _GObject* source, struct _GAsyncResult* result, void* self);
    void Send(const DesktopNotice& notice);

    GDBusConnection* bus_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    unsigned watch_ = 0;
    bool serviceRuns_ = false;
    // The service's id of our last notice, which the next one replaces.
    uint32_t shownId_ = 0;
    bool sending_ = false;
    std::optional<DesktopNotice> waiting_;
};
