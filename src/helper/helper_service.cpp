#include "helper/helper_service.h"

#include "base/text.h"
#include "bus/helper_interface.h"
#include "bus/helper_names.h"
#include "content/content_manager.h"
#include "finder/list_download.h"
#include "helper/account_name.h"
#include "helper/call_arguments.h"
#include "helper/caller_check.h"
#include "helper/caller_quota.h"
#include "helper/local_operations.h"
#include "helper/login_requests.h"
#include "helper/work_pool.h"
#include "platform/codepage.h"
#include "platform/private_file.h"
#include "session/answer_file.h"

namespace {

// Calls already on their way when the name is given up are still served
// for this long before the helper ends.
constexpr guint kDrainMs = 500;

// A call's answer: its value, or the error it ends with.
struct CallAnswer {
    // A value answers the call.
    CallAnswer(GVariant* answer = nullptr) : value(answer) {}
    static CallAnswer Error(const char* name, const char* text)
    {
        CallAnswer answer;
        answer.error = name;
        answer.message = text;
        return answer;
    }

    GVariant* value = nullptr;
    const char* error = nullptr;
    const char* message = nullptr;
};

CallAnswer SecureNetworkAnswer(HelperReply reply)
{
    switch (reply) {
    case HelperReply::Done: return g_variant_new("(b)", TRUE);
    case HelperReply::NetworkManagerRefused:
        return CallAnswer::Error(kHelperNetworkManagerRefused,
                                 "NetworkManager did not take the change to the secure network.");
    default: return CallAnswer::Error(kHelperFailed, "The secure network could not be changed.");
    }
}

CallAnswer RunCall(CLocalOperations& operations, const HelperCall& call)
{
    const StopFlag never{false};
    switch (call.method) {
    case HelperMethod::InstallDashboard:
        return g_variant_new("(b)", operations.InstallDashboard() == HelperReply::Done);
    case HelperMethod::UpdateDashboard: return g_variant_new("(b)", operations.UpdateDashboard());
    case HelperMethod::SaveConfig: return g_variant_new("(b)", operations.SaveConfig());
    case HelperMethod::UpdateHotspotList: {
        const int64_t result = operations.UpdateHotspotList();
        if (result < 0)
            return CallAnswer::Error(kHelperNetworkFailure, "The hotspot list could not be fetched or read.");
        return g_variant_new("(x)", static_cast<gint64>(result));
    }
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
        return SecureNetworkAnswer(
            operations.ProvisionSecureNetworkFor(call.callerAccount, call.interfaceGuid, call.user, call.password));
    case HelperMethod::RemoveSecureNetwork: return SecureNetworkAnswer(operations.RemoveSecureNetwork());
    }
    return {};
}

}  // namespace

CHelperService::CHelperService(CLocalOperations& operations, std::chrono::milliseconds idleTime)
    : operations_(operations), idleTime_(idleTime)
{}

CHelperService::~CHelperService()
{
    // Work still queued answers over the bus, so the pool goes first.
    pool_.reset();
    check_.reset();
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
    check_ = std::make_unique<CCallerCheck>(bus_);
    pool_ = std::make_unique<CWorkPool>(kHelperWorkerThreads);
    loop_ = g_main_loop_new(nullptr, FALSE);
    ownerId_ =
        g_bus_own_name_on_connection(bus_, kHelperBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     &CHelperService::OnNameAcquired, &CHelperService::OnNameLost, this, nullptr);
    g_main_loop_run(loop_);
    return nameAcquired_;
}

void CHelperService::OnNameAcquired(GDBusConnection*, const gchar*, gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    service->nameAcquired_ = true;
    // No request of this helper runs yet: answer files and downloads are
    // leftovers.
    for (const char16_t* kind : {kAnswerFileKind, kDashboardDownloadKind, kListDownloadKind})
        SweepPrivateDataFiles(kind);
    service->StartIdleTimer();
}

void CHelperService::OnNameLost(GDBusConnection*, const gchar*, gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    // Lost before it was had: another helper runs, or the bus refused.
    if (!service->draining_)
        g_main_loop_quit(service->loop_);
}

void CHelperService::OnMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                  const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                                  gpointer self)
{
    auto* service = static_cast<CHelperService*>(self);
    std::string problem;
    std::shared_ptr<HelperCall> call = DecodeHelperCall(methodName, parameters, problem);
    if (!call) {
        g_dbus_method_invocation_return_dbus_error(invocation, kHelperInvalidArguments, problem.c_str());
        return;
    }
    const std::string caller = sender ? sender : "";
    if (!service->quota_.Take(caller)) {
        g_dbus_method_invocation_return_dbus_error(invocation, kHelperBusy,
                                                   "Too many calls of this caller are waiting.");
        return;
    }
    service->StopIdleTimer();
    service->check_->Check(caller, call->method,
                           [service, caller, call, invocation](CallerVerdict verdict, guint32 uid) {
                               service->Admit(caller, call, invocation, verdict, uid);
                           });
}

void CHelperService::Admit(const std::string& caller, std::shared_ptr<HelperCall> call,
                           GDBusMethodInvocation* invocation, CallerVerdict verdict, guint32 callerUid)
{
    if (verdict != CallerVerdict::Allowed) {
        if (verdict == CallerVerdict::Dismissed)
            g_dbus_method_invocation_return_dbus_error(invocation, kHelperAuthorizationCancelled,
                                                       "The administrator's permission was not given.");
        else
            g_dbus_method_invocation_return_dbus_error(invocation, kHelperNotAuthorized,
                                                       "The caller is not allowed to do this.");
        CallEnded(caller);
        return;
    }
    const bool queued = pool_->Submit([this, caller, call, invocation, callerUid] {
        try {
            call->callerAccount = AccountName(callerUid);
            const CallAnswer answer = RunCall(operations_, *call);
            if (answer.error)
                g_dbus_method_invocation_return_dbus_error(invocation, answer.error, answer.message);
            else
                g_dbus_method_invocation_return_value(invocation, answer.value);
        } catch (...) {
            g_dbus_method_invocation_return_dbus_error(invocation, kHelperFailed,
                                                       "The service could not complete the call.");
        }
        CallEnded(caller);
    });
    if (!queued) {
        g_dbus_method_invocation_return_dbus_error(invocation, kHelperFailed, "The service cannot take the call now.");
        CallEnded(caller);
    }
}

void CHelperService::CallEnded(const std::string& caller)
{
    struct Ended {
        CHelperService* service;
        std::string caller;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* ended = static_cast<Ended*>(data);
            CHelperService* service = ended->service;
            service->quota_.Give(ended->caller);
            if (service->quota_.Empty())
                service->StartIdleTimer();
            return G_SOURCE_REMOVE;
        },
        new Ended{this, caller}, [](gpointer data) { delete static_cast<Ended*>(data); });
}

void CHelperService::StartIdleTimer()
{
    StopIdleTimer();
    // A call served while draining earns only another 500 ms, not the full idle time.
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
    if (!service->quota_.Empty())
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
