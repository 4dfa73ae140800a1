#include "platform/wlan/networkmanager/network_manager_client.h"

#include <string_view>

#include "platform/wlan/nvxwlan.h"

namespace {

// After a cancel, GIO completes the call at once; this is only a backstop.
constexpr std::chrono::milliseconds kCancelGrace{500};
// Releasing the client waits this long for libnm to let go of the context.
constexpr std::chrono::milliseconds kReleaseGrace{1000};

// Where an answer lands. Allocated apart from the waiter, so that an answer
// arriving after the waiter gave up writes into memory that still exists.
struct Answer {
    GAsyncResult* result = nullptr;
};

void OnAnswer(GObject*, GAsyncResult* result, gpointer data)
{
    static_cast<Answer*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean OnDeadline(gpointer passed)
{
    *static_cast<bool*>(passed) = true;
    return G_SOURCE_REMOVE;
}

bool IsPermissionError(const GError* error)
{
    if (g_error_matches(error, NM_SETTINGS_ERROR, NM_SETTINGS_ERROR_PERMISSION_DENIED) ||
        g_error_matches(error, NM_MANAGER_ERROR, NM_MANAGER_ERROR_PERMISSION_DENIED) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return true;
    char* remote = g_dbus_error_get_remote_error(error);
    const bool denied = remote && (std::string_view(remote).ends_with(".PermissionDenied") ||
                                   std::string_view(remote).ends_with(".AccessDenied"));
    g_free(remote);
    return denied;
}

}  // namespace

uint32_t WlanErrorFromNetworkManager(const GError* error)
{
    if (!error)
        return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    if (IsPermissionError(error))
        return NVXWLAN_ERROR_ACCESS_DENIED;
    if (error->domain == NM_CONNECTION_ERROR ||
        g_error_matches(error, NM_SETTINGS_ERROR, NM_SETTINGS_ERROR_INVALID_CONNECTION))
        return NVXWLAN_ERROR_BAD_PROFILE;
    return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
}

NetworkManagerClient::Call::Call(NetworkManagerClient& client, std::chrono::milliseconds bound) : client_(client)
{
    g_main_context_push_thread_default(client_.context_);
    client_.deadline_ = Clock::now() + bound;
}

NetworkManagerClient::Call::~Call()
{
    g_main_context_pop_thread_default(client_.context_);
}

NetworkManagerClient::NetworkManagerClient() : context_(g_main_context_new()) {}

NetworkManagerClient::~NetworkManagerClient()
{
    g_main_context_push_thread_default(context_);
    if (client_) {
        // libnm lets go of the context once this watcher is gone.
        GObject* watcher = nm_client_get_context_busy_watcher(client_.get());
        g_object_add_weak_pointer(watcher, reinterpret_cast<gpointer*>(&watcher));
        client_.reset();
        RunUntil([&] { return watcher == nullptr; }, Clock::now() + kReleaseGrace);
        if (watcher)
            g_object_remove_weak_pointer(watcher, reinterpret_cast<gpointer*>(&watcher));
    }
    if (bus_)
        g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
    bus_.reset();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

std::unique_ptr<NetworkManagerClient> NetworkManagerClient::Connect(std::chrono::milliseconds bound, uint32_t& error)
{
    std::unique_ptr<NetworkManagerClient> client(new NetworkManagerClient());
    error = NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    const Call call(*client, bound);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!address)
        return nullptr;
    const GObjectPointer<GAsyncResult> opened =
        client->Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            g_dbus_connection_new_for_address(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancel, done, answer);
        });
    g_free(address);
    if (!opened)
        return nullptr;
    client->bus_.reset(g_dbus_connection_new_for_address_finish(opened.get(), nullptr));
    if (!client->bus_)
        return nullptr;
    // The client asks for no permissions: no call needs them.
    client->client_.reset(
        NM_CLIENT(g_object_new(NM_TYPE_CLIENT, NM_CLIENT_DBUS_CONNECTION, client->bus_.get(), NM_CLIENT_INSTANCE_FLAGS,
                               static_cast<guint>(NM_CLIENT_INSTANCE_FLAGS_NO_AUTO_FETCH_PERMISSIONS), nullptr)));
    auto* initable = G_ASYNC_INITABLE(client->client_.get());
    const GObjectPointer<GAsyncResult> initialised =
        client->Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            g_async_initable_init_async(initable, G_PRIORITY_DEFAULT, cancel, done, answer);
        });
    if (!initialised || !g_async_initable_init_finish(initable, initialised.get(), nullptr) ||
        !nm_client_get_nm_running(client->client_.get()))
        return nullptr;
    const char* owner = nm_client_get_dbus_name_owner(client->client_.get());
    client->owner_ = owner ? owner : "";
    error = NVXWLAN_ERROR_SUCCESS;
    return client;
}

NetworkManagerClient::Currency NetworkManagerClient::CatchUp()
{
    if (g_dbus_connection_is_closed(bus_.get()))
        return Currency::Outdated;
    // Taking in what the first trip brought may start libnm's own reads
    // (a new connection's settings); the second trip waits them out.
    Currency currency = RoundTrip();
    if (currency == Currency::Current) {
        Objects();
        currency = RoundTrip();
    }
    if (currency == Currency::Current && !nm_client_get_nm_running(Objects()))
        currency = Currency::Outdated;
    return currency;
}

NetworkManagerClient::Currency NetworkManagerClient::RoundTrip()
{
    // On a context of its own: what waits in the client's is taken in only
    // once the answer shows the client still speaks for the NetworkManager
    // that runs. A client that no longer does would start reading the new
    // one's objects, only to be replaced.
    GMainContext* own = g_main_context_new();
    g_main_context_push_thread_default(own);
    const Currency currency = PingNetworkManager();
    g_main_context_pop_thread_default(own);
    g_main_context_unref(own);
    return currency;
}

NetworkManagerClient::Currency NetworkManagerClient::PingNetworkManager()
{
    const GObjectPointer<GDBusMessage> ping(
        g_dbus_message_new_method_call(NM_DBUS_SERVICE, NM_DBUS_PATH, "org.freedesktop.DBus.Peer", "Ping"));
    g_dbus_message_set_flags(ping.get(), G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
    const GObjectPointer<GAsyncResult> result =
        Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            g_dbus_connection_send_message_with_reply(bus_.get(), ping.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1,
                                                      nullptr, cancel, done, answer);
        });
    if (!result)
        return Currency::Silent;
    const GObjectPointer<GDBusMessage> reply(
        g_dbus_connection_send_message_with_reply_finish(bus_.get(), result.get(), nullptr));
    // An error answer, from the bus when nobody owns the name, or a closed
    // bus, leaves a new client to find out what is there now.
    if (!reply || g_dbus_message_get_message_type(reply.get()) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return Currency::Outdated;
    const char* sender = g_dbus_message_get_sender(reply.get());
    return sender && owner_ == sender ? Currency::Current : Currency::Outdated;
}

NMClient* NetworkManagerClient::Objects()
{
    while (g_main_context_iteration(context_, FALSE)) {
    }
    return client_.get();
}

uint32_t NetworkManagerClient::AddConnection(GVariant* settings, NMSettingsAddConnection2Flags flags)
{
    const GObjectPointer<GAsyncResult> result =
        Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            nm_client_add_connection2(client_.get(), settings, flags, nullptr, TRUE, cancel, done, answer);
        });
    if (!result)
        return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    GError* failure = nullptr;
    const GObjectPointer<NMRemoteConnection> added(
        nm_client_add_connection2_finish(client_.get(), result.get(), nullptr, &failure));
    const GErrorPointer owned(failure);
    return added ? NVXWLAN_ERROR_SUCCESS : WlanErrorFromNetworkManager(failure);
}

uint32_t NetworkManagerClient::UpdateConnection(NMRemoteConnection* connection, GVariant* settings)
{
    const GObjectPointer<GAsyncResult> result =
        Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            nm_remote_connection_update2(connection, settings, NM_SETTINGS_UPDATE2_FLAG_TO_DISK, nullptr, cancel, done,
                                         answer);
        });
    if (!result)
        return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    GError* failure = nullptr;
    GVariant* answer = nm_remote_connection_update2_finish(connection, result.get(), &failure);
    const GErrorPointer owned(failure);
    if (!answer)
        return WlanErrorFromNetworkManager(failure);
    g_variant_unref(answer);
    return NVXWLAN_ERROR_SUCCESS;
}

uint32_t NetworkManagerClient::DeleteConnection(NMRemoteConnection* connection)
{
    const GObjectPointer<GAsyncResult> result =
        Await([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer answer) {
            nm_remote_connection_delete_async(connection, cancel, done, answer);
        });
    if (!result)
        return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    GError* failure = nullptr;
    const bool deleted = nm_remote_connection_delete_finish(connection, result.get(), &failure);
    const GErrorPointer owned(failure);
    return deleted ? NVXWLAN_ERROR_SUCCESS : WlanErrorFromNetworkManager(failure);
}

// Starts an asynchronous libnm call and waits for its answer until the
// call's deadline; past it the call is cancelled. Null when no answer came.
template <typename Start>
GObjectPointer<GAsyncResult> NetworkManagerClient::Await(Start start)
{
    auto* answer = new Answer;
    const GObjectPointer<GCancellable> cancel(g_cancellable_new());
    start(cancel.get(), OnAnswer, answer);
    const bool answered = RunUntil([&] { return answer->result != nullptr; }, deadline_);
    if (!answered) {
        g_cancellable_cancel(cancel.get());
        RunUntil([&] { return answer->result != nullptr; }, Clock::now() + kCancelGrace);
    }
    if (!answer->result)
        return nullptr;  // the answer keeps its memory in case it still comes
    GObjectPointer<GAsyncResult> result(answer->result);
    delete answer;
    // A cancelled call's answer is only the cancellation.
    return answered ? std::move(result) : nullptr;
}

// Runs the thread's default context: the client's, or a round trip's own.
template <typename Done>
bool NetworkManagerClient::RunUntil(Done done, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (done() || left.count() <= 0)
        return done();
    GMainContext* context = g_main_context_get_thread_default();
    bool expired = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
    g_source_set_callback(timer, OnDeadline, &expired, nullptr);
    g_source_attach(timer, context);
    while (!done() && !expired)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return done();
}
