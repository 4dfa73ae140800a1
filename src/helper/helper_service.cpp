#include "helper/helper_service.h"

#include <thread>

#include "base/text.h"
#include "bus/helper_interface.h"
#include "bus/helper_names.h"
#include "helper/account_name.h"
#include "helper/call_arguments.h"
#include "helper/caller_check.h"
#include "helper/local_operations.h"
#include "helper/login_requests.h"
#include "platform/codepage.h"

namespace {

// Calls already on their way when the name is given up are still served
// for this long before the helper ends.
constexpr guint kDrainMs = 500;

GVariant* RunCall(CLocalOperations& operations, const HelperCall& call)
{
    const StopFlag never{false};
    switch (call.method) {
    case HelperMethod::InstallDashboard:
        return g_variant_new("(b)", operations.InstallDashboard() == HelperReply::Done);
    case HelperMethod::UpdateDashboard: return g_variant_new("(b)", operations.UpdateDashboard());
    case HelperMethod::SaveConfig: return g_variant_new("(b)", operations.SaveConfig());
    case HelperMethod::UpdateHotspotList:
        return g_variant_new("(x)", static_cast<gint64>(operations.UpdateHotspotList()));
    case HelperMethod::WriteInfoPage: {
        WlanConnectionInfo connection;
        connection.ssid = FromAnsi(call.ssid);
        std::string localIp;
        operations.WriteInfoPage(connection, localIp);
        return g_variant_new("(s)", localIp.c_str());
    }
    case HelperMethod::GetStoredUser: {
        std::u16string user;
        const bool stored = operations.GetStoredUser(user);
        return g_variant_new("(bs)", stored, ToUtf8(user).c_str());
    }
    case HelperMethod::LogIn: {
        const LoginAnswer answer = operations.LogIn(call.apMac, never);
        return g_variant_new("(usss)", static_cast<guint32>(answer.outcome), ToUtf8(answer.token).c_str(),
                             ToUtf8(answer.code).c_str(), ToUtf8(answer.message).c_str());
    }
    case HelperMethod::LinkLogIn: {
        const LoginAnswer answer = operations.LinkLogIn(call.link, call.apMac, never);
        return g_variant_new("(us)", static_cast<guint32>(answer.outcome), ToUtf8(answer.redirect).c_str());
    }
    case HelperMethod::ProvisionSecureNetwork:
        return g_variant_new("(b)", operations.ProvisionSecureNetworkFor(call.callerAccount, call.interfaceGuid,
                                                                         call.user, call.password));
    case HelperMethod::RemoveSecureNetwork: return g_variant_new("(b)", operations.RemoveSecureNetwork());
    }
    return nullptr;
}

}  // namespace

CHelperService::CHelperService(CLocalOperations& operations, std::chrono::milliseconds idleTime)
    : operations_(operations), idleTime_(idleTime)
{
}

CHelperService::~CHelperService()
{
    if (ownerId_)
        g_bus_unown_name(ownerId_);
    if (bus_)
        g_object_unref(bus_);
    if (loop_)
        g_main_loop_unref(loop_);
}

bool CHelperService::Run()
{
    bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!bus_)
        return false;
    static const GDBusInterfaceVTable vtable{&CHelperService::OnMethodCall, nullptr, nullptr, {}};
    if (!g_dbus_connection_register_object(bus_, kHelperObjectPath,
                                           const_cast<GDBusInterfaceInfo*>(&example_nuvella_connect_helper1_interface),
                                           &vtable, this, nullptr, nullptr))
        return false;
    loop_ = g_main_loop_new(nullptr, FALSE);
    ownerId_ = g_bus_own_name_on_connection(bus_, kHelperBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                            &CHelperService::OnNameAcquired, &CHelperService::OnNameLost, this,
                                            nullptr);
    g_main_loop_run(loop_);
    return nameAcquired_;
}

void CHelperService::OnNameAcquired(GDBusConnection*, const gchar*, gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    service->nameAcquired_ = true;
    // No log-in of this helper runs yet: any answer file is a leftover.
    SweepAnswerFiles();
    service->StartIdleTimer();
}

void CHelperService::OnNameLost(GDBusConnection*, const gchar*, gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    // Lost before it was had: another helper runs, or the bus refused.
    if (!service->draining_)
        g_main_loop_quit(service->loop_);
}

void CHelperService::OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                                  const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                                  gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    std::string problem;
    std::shared_ptr<HelperCall> call = DecodeHelperCall(methodName, parameters, problem);
    if (!call) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                   problem.c_str());
        return;
    }
    service->StopIdleTimer();
    ++service->running_;
    std::string caller = sender ? sender : "";
    g_object_ref(bus);
    // polkit may wait for the user, and the work for the network.
    std::thread([service, bus, caller, call, invocation] {
        guint32 callerUid = 0;
        if (!IsCallerAuthorized(bus, caller.c_str(), call->method, callerUid)) {
            g_dbus_method_invocation_return_dbus_error(invocation, kHelperNotAuthorized,
                                                       "The caller is not allowed to do this.");
        } else {
            call->callerAccount = AccountName(callerUid);
            g_dbus_method_invocation_return_value(invocation, RunCall(service->operations_, *call));
        }
        g_object_unref(bus);
        g_idle_add(&CHelperService::OnCallEnded, service);
    }).detach();
}

gboolean CHelperService::OnCallEnded(gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    if (--service->running_ == 0)
        service->StartIdleTimer();
    return G_SOURCE_REMOVE;
}

void CHelperService::StartIdleTimer()
{
    StopIdleTimer();
    const auto milliseconds = draining_ ? kDrainMs : static_cast<guint>(idleTime_.count());
    idleSource_ = g_timeout_add(milliseconds, &CHelperService::OnIdle, this);
}

void CHelperService::StopIdleTimer()
{
    if (idleSource_)
        g_source_remove(idleSource_);
    idleSource_ = 0;
}

gboolean CHelperService::OnIdle(gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    service->idleSource_ = 0;
    if (service->running_ > 0)
        return G_SOURCE_REMOVE;
    if (!service->draining_) {
        // The next call starts a new helper; those already sent still come here.
        service->draining_ = true;
        g_bus_unown_name(service->ownerId_);
        service->ownerId_ = 0;
        service->StartIdleTimer();
    } else {
        g_main_loop_quit(service->loop_);
    }
    return G_SOURCE_REMOVE;
}
