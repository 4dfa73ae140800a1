/*
 * Carries out each operation as one D-Bus method call to the helper. A public method packs its
 * arguments into a GVariant and hands it to Connection::Call, which waits for the answer; the
 * method then unpacks the reply into its own result type. All calls of one client share a bus
 * connection, which is opened at the first call and replaced once it is found closed. An absent
 * reply is a null Reply, which each method turns into its own failure value.
 */
#include "bus/helper_client.h"

#include <gio/gio.h>

#include <mutex>

#include "app/paused_call.h"
#include "base/text.h"
#include "bus/helper_names.h"
#include "platform/codepage.h"
#include "platform/protect_memory.h"

namespace {

// Each call waits longer than the longest operation it covers, helper
// start included: a dashboard update takes up to about 34 s, a list update
// up to about 35 s plus the read, and the secure network waits for an
// administrator to answer polkit's question.
constexpr int kShortCallMs = 25000;
constexpr int kContentCallMs = 90000;
constexpr int kLoginCallMs = 90000;
constexpr int kSecureNetworkCallMs = 600000;

// Drops the one reference that a finished call hands over, so a Reply must own its value and not
// merely borrow it.
struct VariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Reply = std::unique_ptr<GVariant, VariantDeleter>;

// The child at index must be a string. The text is copied before the child is released, because
// g_variant_get_string points into the child's memory.
std::u16string TakeText(GVariant* reply, std::size_t index)
{
    GVariant* child = g_variant_get_child_value(reply, index);
    std::u16string text = FromUtf8(g_variant_get_string(child, nullptr));
    g_variant_unref(child);
    return text;
}

// No reply counts as false. The "b" format writes a gboolean, which is as wide as an int, so a C++
// bool must not be passed in its place.
bool ReplyFlag(const Reply& reply)
{
    gboolean value = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &value);
    return value;
}

// Copies the data into a new array of one-byte elements, so the caller's buffer may go away
// afterwards. The result has a floating reference, which the enclosing g_variant_new takes over.
GVariant* Bytes(const void* data, std::size_t size)
{
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data, size, 1);
}

// The helper's error names, and what else ends a call without an answer.
HelperReply FailureOf(const GError* error)
{
    // Errors raised on this side, such as a cancelled call, carry no D-Bus error name and end
    // here.
    if (!g_dbus_error_is_remote_error(error))
        return HelperReply::NotReached;
    gchar* name = g_dbus_error_get_remote_error(error);
    const std::string text = name ? name : "";
    g_free(name);
    const std::pair<const char*, HelperReply> known[] = {
        {kHelperNotAuthorized, HelperReply::NotAuthorized},
        {kHelperAuthorizationCancelled, HelperReply::AuthorizationCancelled},
        {kHelperNetworkManagerRefused, HelperReply::NetworkManagerRefused},
        {kHelperNetworkFailure, HelperReply::NetworkFailure},
        {kHelperInvalidArguments, HelperReply::InvalidArguments},
        {kHelperBusy, HelperReply::Busy},
        {kHelperFailed, HelperReply::Failed},
    };
    for (const auto& [errorName, reply] : known) {
        if (text == errorName)
            return reply;
    }
    // The bus's own errors: no helper, no such method, no answer in time.
    return HelperReply::NotReached;
}

}  // namespace

class CHelperClient::Connection {
public:
    ~Connection()
    {
        if (bus_)
            g_object_unref(bus_);
    }

    // Runs one call to the end on a worker thread while the caller's thread
    // waits, looking at stop, which once set abandons the call. Null when the helper could
    // not be reached, refused, answered with an error or not in time;
    // failure then says which.
    Reply Call(const char* method, GVariant* parameters, const char* replyType, int timeoutMs,
               const StopFlag* stop = nullptr, HelperReply* failure = nullptr)
    {
        // Set before anything can fail, because a missing bus returns early without a GError to
        // translate.
        if (failure)
            *failure = HelperReply::NotReached;
        // A new GVariant has a floating reference that the D-Bus call would consume. Sinking it
        // makes this method the owner, so each way out below has to release it exactly once.
        if (parameters)
            g_variant_ref_sink(parameters);
        GDBusConnection* bus = Bus();
        if (!bus) {
            if (parameters)
                g_variant_unref(parameters);
            return nullptr;
        }
        GCancellable* cancellable = g_cancellable_new();
        GError* error = nullptr;
        // Both lambdas use this method's locals by reference, among them error and cancellable, so
        // the call must have ended before they are released below.
        GVariant* reply = RunWhilePausing(
            [&] {
                return g_dbus_connection_call_sync(bus, kHelperBusName, kHelperObjectPath, kHelperInterface, method,
                                                   parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                                   timeoutMs, cancellable, &error);
            },
            [&] {
                // Cancelling makes the blocking call return with an error, which comes out as
                // NotReached. It ends the waiting here; a request that was already sent is not
                // taken back.
                if (stop && *stop)
                    g_cancellable_cancel(cancellable);
            });
        g_object_unref(cancellable);
        if (parameters)
            g_variant_unref(parameters);
        if (error) {
            if (failure)
                *failure = FailureOf(error);
            g_error_free(error);
        }
        return Reply(reply);
    }

private:
    // The returned pointer is borrowed: bus_ keeps the reference, and callers must not release it.
    GDBusConnection* Bus()
    {
        std::lock_guard lock(mutex_);
        // A bus that restarted is connected to anew.
        if (bus_ && g_dbus_connection_is_closed(bus_)) {
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        if (!bus_) {
            // The connection error is not kept. bus_ stays null after a failure, so the next call
            // tries again.
            bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
            // The window outlives a bus that goes away.
            if (bus_)
                g_dbus_connection_set_exit_on_close(bus_, FALSE);
        }
        return bus_;
    }

    // Guards bus_ while it is checked and replaced. It is not held during a call, so a long call
    // does not hold up one from another thread.
    std::mutex mutex_;
    GDBusConnection* bus_ = nullptr;
};

CHelperClient::CHelperClient() : connection_(std::make_unique<Connection>()) {}

// Defined here, where Connection is a complete type, as the unique_ptr needs for deleting it.
CHelperClient::~CHelperClient() = default;

// Call gets no failure pointer here, so a refusal or a timeout also gives NotReached. Failed means
// that the helper did answer, with false.
HelperReply CHelperClient::InstallDashboard()
{
    const Reply reply = connection_->Call("InstallDashboard", nullptr, "(b)", kContentCallMs);
    if (!reply)
        return HelperReply::NotReached;
    return ReplyFlag(reply) ? HelperReply::Done : HelperReply::Failed;
}

bool CHelperClient::UpdateDashboard()
{
    return ReplyFlag(connection_->Call("UpdateDashboard", nullptr, "(b)", kContentCallMs));
}

bool CHelperClient::SaveConfig()
{
    return ReplyFlag(connection_->Call("SaveConfig", nullptr, "(b)", kShortCallMs));
}

int64_t CHelperClient::UpdateHotspotList()
{
    const Reply reply = connection_->Call("UpdateHotspotList", nullptr, "(x)", kContentCallMs);
    // Stays -1 when there is no reply. The variable has to be 64 bits wide to match the "x"
    // format.
    gint64 result = -1;
    if (reply)
        g_variant_get(reply.get(), "(x)", &result);
    return result;
}

bool CHelperClient::WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp)
{
    // The network name travels as a byte array, because a D-Bus string must be valid UTF-8 and
    // these bytes need not be.
    const std::string ssid = ToAnsi(connection.ssid);
    const Reply reply = connection_->Call("WriteInfoPage", g_variant_new("(@ay)", Bytes(ssid.data(), ssid.size())),
                                          "(s)", kShortCallMs);
    if (!reply)
        return false;
    const gchar* address = nullptr;
    // "&s" lends a pointer into the reply, so the address is copied while reply is still alive.
    // Without a reply, localIp is left as it was.
    g_variant_get(reply.get(), "(&s)", &address);
    localIp = address;
    return true;
}

bool CHelperClient::GetStoredUser(std::u16string& user)
{
    const Reply reply = connection_->Call("GetStoredUser", nullptr, "(bs)", kShortCallMs);
    gboolean stored = FALSE;
    // The null pointer skips the string at this point. It is read afterwards, and user is
    // overwritten only when the helper says that one is stored.
    if (reply)
        g_variant_get(reply.get(), "(b&s)", &stored, nullptr);
    if (stored)
        user = TakeText(reply.get(), 1);
    return stored;
}

namespace {

// Reads the leading number of a login reply. It comes from another process, so it is checked
// before the cast: anything above NotStarted becomes Failed.
LoginOutcome ReplyOutcome(GVariant* reply)
{
    guint32 outcome = static_cast<guint32>(LoginOutcome::Failed);
    GVariant* child = g_variant_get_child_value(reply, 0);
    outcome = g_variant_get_uint32(child);
    g_variant_unref(child);
    return outcome <= static_cast<guint32>(LoginOutcome::NotStarted) ? static_cast<LoginOutcome>(outcome)
                                                                     : LoginOutcome::Failed;
}

}  // namespace

LoginAnswer CHelperClient::LogIn(const std::u16string& apMac, const StopFlag& stop)
{
    LoginAnswer answer;
    // g_variant_new copies the text, so the temporary UTF-8 string need only last for this
    // statement. Without a reply, the caller gets a default LoginAnswer.
    const Reply reply =
        connection_->Call("LogIn", g_variant_new("(s)", ToUtf8(apMac).c_str()), "(usss)", kLoginCallMs, &stop);
    if (!reply)
        return answer;
    answer.outcome = ReplyOutcome(reply.get());
    answer.token = TakeText(reply.get(), 1);
    answer.code = TakeText(reply.get(), 2);
    answer.message = TakeText(reply.get(), 3);
    return answer;
}

LoginAnswer CHelperClient::LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop)
{
    LoginAnswer answer;
    // This reply has two fields, the outcome and the redirect, so token, code and message keep
    // their defaults.
    const Reply reply = connection_->Call(
        "LinkLogIn", g_variant_new("(ss)", ToUtf8(link).c_str(), ToUtf8(apMac).c_str()), "(us)", kLoginCallMs, &stop);
    if (!reply)
        return answer;
    answer.outcome = ReplyOutcome(reply.get());
    answer.redirect = TakeText(reply.get(), 1);
    return answer;
}

HelperReply CHelperClient::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                                  const std::u16string& password)
{
    SecretUtf8 userText, passwordText;
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units. Reserving three times the length, 24 bytes for 8 units, keeps the appends from
    // reallocating and leaving an unwiped copy behind.
    userText.reserve(user.size() * 3);
    passwordText.reserve(password.size() * 3);
    AppendUtf8(user, userText);
    AppendUtf8(password, passwordText);
    GVariant* parameters =
        g_variant_new("(@ayss)", Bytes(guid.data(), guid.size()), userText.c_str(), passwordText.c_str());
    // The variant now holds its own copies, so these buffers are wiped before the call, which may
    // wait up to ten minutes.
    WipeString(userText);
    WipeString(passwordText);
    return SecureNetworkReply("ProvisionSecureNetwork", parameters);
}

HelperReply CHelperClient::RemoveSecureNetwork()
{
    return SecureNetworkReply("RemoveSecureNetwork", nullptr);
}

// Passes on why a call failed, so that a refusal, a cancelled authorization and an unreachable
// helper can be told apart. Call takes over parameters, which may be null.
HelperReply CHelperClient::SecureNetworkReply(const char* method, GVariant* parameters)
{
    HelperReply failure = HelperReply::NotReached;
    const Reply reply = connection_->Call(method, parameters, "(b)", kSecureNetworkCallMs, nullptr, &failure);
    if (!reply)
        return failure;
    return ReplyFlag(reply) ? HelperReply::Done : HelperReply::Failed;
}
