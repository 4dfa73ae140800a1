/*
 * Claims a well-known name on the session bus so that one start runs and later ones hand over to
 * it. ClaimName exports the Activate object, then requests the name; if another connection holds
 * it, AskOwnerToRaise calls Activate there with this start's activation token. In the owning
 * process OnMethodCall receives that call, replies, and passes the token to the raise handler. The
 * destructor gives up the name, then the object, then the connection reference.
 */
#include "ui/single_instance.h"

#include <gio/gio.h>

#include <cstdlib>

#include "base/step_log.h"
#include "ui/desktop_identity.h"

namespace {

constexpr char kObjectPath[] = "/example/nuvella/Connect";
constexpr char kApplicationInterface[] = "org.freedesktop.Application";
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
// RequestName's flag and answers.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
// Sent when this same connection asks again, so a repeated ClaimName also counts as First.
constexpr guint32 kAlreadyOwner = 4;
constexpr int kRequestNameMs = 5000;
// The running program may be busy for a moment before its event loop turns.
constexpr int kActivateMs = 15000;

// What the caller's desktop gave it for bringing a window to the front.
GVariant* PlatformData()
{
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
    // An unset or empty token is left out; the receiver's lookup then fails and yields an empty
    // string.
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token && *token)
        g_variant_builder_add(&data, "{sv}", "activation-token", g_variant_new_string(token));
    // The result is a floating reference, consumed by the D-Bus call that takes it as parameters,
    // so nobody unrefs it here.
    return g_variant_new("(a{sv})", &data);
}

std::string ActivationToken(GVariant* parameters)
{
    GVariant* data = g_variant_get_child_value(parameters, 0);
    std::string token;
    const char* text = nullptr;
    // "&s" borrows the text from data, so it is copied into token before data is released.
    if (g_variant_lookup(data, "activation-token", "&s", &text))
        token = text;
    g_variant_unref(data);
    return token;
}

}  // namespace

CSingleInstance::CSingleInstance(GDBusConnection* bus)
{
    if (bus)
        bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
}

CSingleInstance::~CSingleInstance()
{
    if (!bus_)
        return;
    // The name goes before the object, so that no Activate finds the name with its object already
    // gone.
    if (owner_) {
        GVariant* released =
            g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "ReleaseName", g_variant_new("(s)", kDesktopFileName), G_VARIANT_TYPE("(u)"),
                                        G_DBUS_CALL_FLAGS_NONE, kRequestNameMs, nullptr, nullptr);
        if (released)
            g_variant_unref(released);
    }
    // The registration holds a raw this, so it must end before the instance does.
    if (registration_)
        g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
}

CSingleInstance::Claim CSingleInstance::ClaimName()
{
    if (!bus_)
        return Claim::NoBus;
    // The object answers before the name is ours, so that no Activate finds
    // the name without it.
    if (!registration_) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {&CSingleInstance::OnMethodCall, nullptr, nullptr, {}};
        registration_ =
            g_dbus_connection_register_object(bus_, kObjectPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
        // The registration keeps its own reference to the interface description.
        g_dbus_node_info_unref(node);
        if (!registration_)
            return Claim::NoBus;
    }
    // Once more when the owner left between our request and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        GError* error = nullptr;
        g_autoptr(GVariant) answer =
            g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "RequestName", g_variant_new("(su)", kDesktopFileName, kDoNotQueue),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kRequestNameMs, nullptr, &error);
        if (!answer) {
            LogStep(LogLevel::Warning, "start-up",
                    std::string("the session bus did not give out the program's name: ") + error->message,
                    {{"NVX_RESULT", "no-name"}});
            g_error_free(error);
            return Claim::NoBus;
        }
        guint32 result = 0;
        g_variant_get(answer, "(u)", &result);
        // With the no-queue flag a name held elsewhere is refused at once instead of passing to us
        // later, so falling through means another connection owns it.
        if (result == kPrimaryOwner || result == kAlreadyOwner) {
            owner_ = true;
            return Claim::First;
        }
        bool ownerGone = false;
        if (AskOwnerToRaise(ownerGone))
            return Claim::OtherRaised;
        // Only a vanished owner leaves the name free for a second request; a timeout or other
        // error ends the claim here.
        if (!ownerGone)
            return Claim::OtherSilent;
    }
    return Claim::OtherSilent;
}

bool CSingleInstance::AskOwnerToRaise(bool& ownerGone)
{
    GError* error = nullptr;
    // NO_AUTO_START keeps the bus from launching a program to serve the name, so a departed owner
    // shows up as an error.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        bus_, kDesktopFileName, kObjectPath, kApplicationInterface, "Activate", PlatformData(), G_VARIANT_TYPE("()"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kActivateMs, nullptr, &error);
    if (answer)
        return true;
    // Both errors mean that nobody holds the name; a timeout leaves ownerGone false.
    ownerGone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    LogStep(LogLevel::Warning, "start-up", std::string("the running program did not answer: ") + error->message,
            {{"NVX_RESULT", ownerGone ? "owner-gone" : "no-answer"}});
    g_error_free(error);
    return false;
}

void CSingleInstance::OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                   GVariant* parameters, GDBusMethodInvocation* invocation, void* self)
{
    // The bus has checked the call against the interface: only Activate comes.
    auto* instance = static_cast<CSingleInstance*>(self);
    // Read before the reply, because the invocation owns parameters and replying gives the
    // invocation up.
    const std::string token = ActivationToken(parameters);
    // Answered first: the caller ends at once, whatever raising takes.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    LogStep(LogLevel::Info, "start-up", std::string(method) + ": the window is raised for another start",
            {{"NVX_RESULT", "raised"}});
    if (instance->raise_)
        instance->raise_(token);
}
