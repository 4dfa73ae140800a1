#pragma once
// The helper on the system bus: owns its name, decodes each call, asks
// polkit about its caller without blocking, runs allowed work on a small
// fixed pool of threads, and ends once no call has come for a while.
#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "helper/caller_quota.h"

class CCallerCheck;
class CLocalOperations;
class CWorkPool;
struct HelperCall;

// A log-in, a content call, a list update and the secure network at once:
// what one window asks at most, with no call waiting for another.
inline constexpr std::size_t kHelperWorkerThreads = 4;
// Calls one caller may have in the helper (asked about, queued or
// running); more get an error at once.
inline constexpr std::size_t kHelperCallsPerCaller = 8;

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

    // On the loop's thread, once polkit has answered.
    void Admit(const std::string& caller, std::shared_ptr<HelperCall> call, GDBusMethodInvocation* invocation,
               bool allowed, guint32 callerUid);
    // From any thread: the caller's call has been answered.
    void CallEnded(const std::string& caller);
    void StartIdleTimer();
    void StopIdleTimer();

    CLocalOperations& operations_;
    std::chrono::milliseconds idleTime_;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    guint ownerId_ = 0;
    guint idleSource_ = 0;
    // Touched on the loop's thread only.
    CCallerQuota quota_{kHelperCallsPerCaller};
    std::unique_ptr<CCallerCheck> check_;
    std::unique_ptr<CWorkPool> pool_;
    bool nameAcquired_ = false;
    bool draining_ = false;
};
