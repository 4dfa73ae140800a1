#pragma once
// The helper on the system bus: owns its name, decodes and checks each
// call, runs it on a thread of its own so that a long download never holds
// another caller, and ends once no call has come for a while.
#include <gio/gio.h>

#include <chrono>

class CLocalOperations;

class CHelperService {
public:
    CHelperService(CLocalOperations& operations, std::chrono::milliseconds idleTime);
    ~CHelperService();
    CHelperService(const CHelperService&) = delete;
    CHelperService& operator=(const CHelperService&) = delete;

    // Serves calls until the helper has been idle for its idle time.
    // false when the bus or the name could not be had.
    bool Run();

private:
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* objectPath,
                             const gchar* interfaceName, const gchar* methodName, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static void OnNameAcquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnNameLost(GDBusConnection* bus, const gchar* name, gpointer self);
    static gboolean OnIdle(gpointer self);
    static gboolean OnCallEnded(gpointer self);

    void StartIdleTimer();
    void StopIdleTimer();

    CLocalOperations& operations_;
    std::chrono::milliseconds idleTime_;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint ownerId_ = 0;
    guint idleSource_ = 0;
    // Calls whose threads still run; touched on the loop's thread only.
    int running_ = 0;
    bool nameAcquired_ = false;
    bool draining_ = false;
};
