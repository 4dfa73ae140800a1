/*
 * Decides whether a bus caller may run a method. The sender's user id is asked of the bus daemon
 * first; a match with the helper's effective user id is enough, and otherwise polkit's answer for
 * the method's action decides. Both queries block, so this belongs on a worker thread, and a query
 * that fails counts as a refusal.
 */
#include "helper/caller_check.h"

#include <polkit/polkit.h>
#include <unistd.h>

namespace {

// The caller's user id as the bus daemon knows it; false when it cannot
// tell.
bool CallerUid(GDBusConnection* bus, const char* sender, guint32& uid)
{
    // A reply of another type than "(u)" fails the call, so the unpacking below matches what
    // arrived.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixUser",
                                                  g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply)
        return false;
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
    return true;
}

bool PolkitAllows(const char* sender, HelperMethod method)
{
    PolkitAuthority* authority = polkit_authority_get_sync(nullptr, nullptr);
    if (!authority)
        return false;
    PolkitSubject* subject = polkit_system_bus_name_new(sender);
    // With interaction allowed, the check can last as long as the user takes to answer the prompt.
    const auto flags = ActionAsksAdministrator(method) ? POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION
                                                        : POLKIT_CHECK_AUTHORIZATION_FLAGS_NONE;
    PolkitAuthorizationResult* result = polkit_authority_check_authorization_sync(
        authority, subject, ActionOf(method), nullptr, flags, nullptr, nullptr);
    const bool allowed = result && polkit_authorization_result_get_is_authorized(result);
    if (result)
        g_object_unref(result);
    g_object_unref(subject);
    g_object_unref(authority);
    return allowed;
}

}  // namespace

bool IsCallerAuthorized(GDBusConnection* bus, const char* sender, HelperMethod method, guint32& callerUid)
{
    if (!sender || !CallerUid(bus, sender, callerUid))
        return false;
    if (callerUid == ::geteuid())
        return true;
    return PolkitAllows(sender, method);
}
