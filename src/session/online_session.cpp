#include "session/online_session.h"

#include <chrono>
#include <optional>

#include "app/message_box.h"
#include "app/paused_call.h"
#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "base/secret_text.h"
#include "http/request_log.h"
#include "platform/protect_memory.h"
#include "session/dashboard_pages.h"
#include "session/login_hosts.h"
#include "session/login_template.h"
#include "session/usage_report.h"
#include "session/worker_wait.h"
#include "wlan/wlan_api.h"

namespace {

constexpr unsigned kStopWaitMs = 3000;
// A connection check that takes longer shows the window's wait.
constexpr std::chrono::milliseconds kSlowCheckAfter{200};
// The link log-in looks at its request this many times, one second apart.
constexpr int kLinkLoginLooks = 10;

const std::u16string kServerMessagePrefix = u"\n\nMessage returned from the server (";

bool IsSchemeChar(char16_t c, bool first)
{
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The scheme of an address, lower case; false when it has none.
bool AddressScheme(const std::u16string& address, std::u16string& scheme)
{
    const auto colon = address.find(u':');
    if (colon == std::u16string::npos || colon == 0)
        return false;
    scheme.clear();
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(address[i], i == 0))
            return false;
        scheme.push_back(FoldAscii(address[i]));
    }
    return true;
}

// A log-in template the helper can make a request of: a "|", and an
// address before it that parses. Judged without the credentials.
bool IsRequestTemplate(const std::u16string& loginTemplate)
{
    const LoginCredentials noCredentials;
    std::u16string requestUrl, body;
    HttpTarget target;
    return ExpandLoginTemplate(loginTemplate, noCredentials, requestUrl, body) && target.ParseTarget(requestUrl);
}

bool IsWebAddress(const std::u16string& address)
{
    std::u16string scheme;
    return AddressScheme(address, scheme) && (scheme == u"http" || scheme == u"https");
}

std::string ConnectionText(const WlanConnectionInfo& connection)
{
    return "\"" + ToUtf8(connection.ssid) + "\" through " + ToUtf8(connection.apMac);
}

}  // namespace

COnlineSession::COnlineSession(const SessionParts& parts) : parts_(parts), logGate_(parts.clock) {}

COnlineSession::~COnlineSession() = default;

void COnlineSession::Start()
{
    if (parts_.browser)
        ShowPage(*parts_.browser, kOfflinePage);
    parts_.timers.SetTimer(TIMER_CHECK, kFirstCheckDelayMs);
}

void COnlineSession::OnTimer(int id)
{
    parts_.timers.KillTimer(id);
    if (workOffline) {
        // A pending check ends the loop; a pending look ends what runs.
        if (id != TIMER_CHECK)
            SetSessionStatus(Offline);
        return;
    }
    switch (id) {
    case TIMER_CHECK: CheckConnection(); break;
    case TIMER_LOGIN_RESULT: OnLoginResultTimer(); break;
    case TIMER_CHECK_RESULT:
    case TIMER_CHECK_RESULT_LAST: OnCheckResult(id); break;
    default: break;
    }
}

void COnlineSession::CheckConnection()
{
    // A probe or log-in whose look is still pending (Work Offline switched
    // on and off meanwhile) is left to that look: a new check would drop
    // the probe, or overlap the log-in with a second pass.
    if (httpManager_.HoldsRequest() || loginCall_.Pending()) {
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    // The service may hang until the binding's bound. A quick answer holds
    // the window as a plain call would, so the check every 5 s shows
    // nothing; a slow one becomes the window's wait and paints. One
    // operation says both what is connected and whether the service is there.
    WlanConnectionInfo found;
    bool serviceReached = false;
    bool connected = false;
    {
        std::optional<WaitScope> wait;
        std::chrono::milliseconds waited{0};
        connected = RunWhilePausing([&] { return parts_.wlan.QueryCurrentConnection(found, &serviceReached); },
                                    [&] {
                                        waited += kPausedCallSlice;
                                        if (waited < kSlowCheckAfter)
                                            return;
                                        if (!wait)
                                            wait.emplace(parts_.window);
                                        parts_.window.KeepAlive();
                                    });
    }
    if (!connected) {
        if (serviceReached)
            Tell(LogLevel::Notice, "connection", "no wireless connection", {{"NVX_RESULT", "no-connection"}});
        else
            Tell(LogLevel::Warning, "connection", "no WLAN provider or WLAN service: no network can be found",
                 {{"NVX_RESULT", "no-wlan"}});
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    currentConnection = std::move(found);
    Tell(LogLevel::Info, "connection", "network found: " + ConnectionText(currentConnection),
         {{"NVX_SSID", ToUtf8(currentConnection.ssid)}, {"NVX_BSSID", ToUtf8(currentConnection.apMac)}});
    const CClientConfig* config = parts_.content.GetConfig();
    const std::u16string testServer = config ? config->testServerUrl : std::u16string();
    checkRequest_.ParseTarget(testServer);
    if (!httpManager_.Connect(checkRequest_, INTERNET_FLAG_NO_AUTO_REDIRECT)) {
        Tell(LogLevel::Error, "probe", "the test server's address cannot be used",
             {{"NVX_URL_HOST", HostOf(testServer)}, {"NVX_RESULT", "bad-address"}});
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    if (!httpManager_.Probe()) {
        httpManager_.Close();
        Tell(LogLevel::Error, "probe", "the test server's request cannot be started",
             {{"NVX_URL_HOST", HostOf(testServer)}, {"NVX_RESULT", "not-started"}});
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    SetSessionStatus(Checking);
    parts_.timers.SetTimer(TIMER_CHECK_RESULT, kLookDelayMs);
}

void COnlineSession::OnCheckResult(int id)
{
    const int state = httpManager_.GetState();
    if (state == CREZOraHttpMgr::kSucceeded || state == CREZOraHttpMgr::kFailed) {
        httpManager_.Close();
        const bool reachable = state == CREZOraHttpMgr::kSucceeded;
        std::vector<LogField> fields = RequestFields(httpManager_, checkRequest_);
        fields.push_back({"NVX_RESULT", reachable ? "reachable" : "not-reachable"});
        Tell(reachable ? LogLevel::Info : LogLevel::Notice, "probe",
             std::string(reachable ? "test server reachable: " : "test server not reachable: ") +
                 RequestOutcome(httpManager_, reachable),
             std::move(fields));
        if (reachable) {
            BeginLogin();
        } else {
            SetSessionStatus(Offline);
            parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        }
        return;
    }
    if (id == TIMER_CHECK_RESULT_LAST) {
        Tell(LogLevel::Notice, "probe", "test server not reachable: no answer in time",
             {{"NVX_URL_HOST", HostOf(checkRequest_)}, {"NVX_RESULT", "timeout"}});
        SetSessionStatus(Offline);
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
    } else {
        parts_.timers.SetTimer(TIMER_CHECK_RESULT_LAST, kLookDelayMs);
    }
}

void COnlineSession::StopRequest()
{
    // Only a worker that still runs makes the window wait.
    if (!httpManager_.Wait(0)) {
        WaitScope wait(parts_.window);
        StopWorker(httpManager_, kStopWaitMs, [this] { parts_.window.KeepAlive(); });
    }
}

void COnlineSession::SetStatus(std::u16string_view text)
{
    Tell(LogLevel::Info, "status", "status: " + ToUtf8(text), {{"NVX_STATUS", ToUtf8(text)}});
    parts_.window.SetStatusText(text);
}

void COnlineSession::Tell(LogLevel level, std::string_view step, std::string message, std::vector<LogField> fields)
{
    std::string line = std::string(step) + '\n' + message;
    for (const LogField& field : fields)
        line += '\n' + field.name + '=' + field.value;
    if (logGate_.Admit(line))
        LogStep(level, step, message, std::move(fields));
}

void COnlineSession::TellLoginAnswer(std::string_view mode, const LoginAnswer& answer)
{
    const std::string step = "log-in";
    std::vector<LogField> fields{{"NVX_MODE", std::string(mode)}};
    switch (answer.outcome) {
    case LoginOutcome::Accepted:
        fields.push_back({"NVX_RESULT", "accepted"});
        Tell(LogLevel::Info, step,
             std::string(mode) + " log-in accepted" +
                 (answer.token.empty() ? std::string() : ": " + LogTextOf(SecretKind::Token, answer.token)),
             std::move(fields));
        return;
    case LoginOutcome::ServerRefused:
        fields.push_back({"NVX_RESULT", "refused"});
        fields.push_back({"NVX_SERVER_CODE", ToUtf8(answer.code)});
        Tell(LogLevel::Warning, step,
             std::string(mode) + " log-in refused by the portal: (" + ToUtf8(answer.code) + ") " +
                 ToUtf8(answer.message),
             std::move(fields));
        return;
    case LoginOutcome::NoCredentials:
        fields.push_back({"NVX_RESULT", "no-credentials"});
        Tell(LogLevel::Warning, step, std::string(mode) + " log-in: no credentials stored (run Configure EQA)",
             std::move(fields));
        return;
    case LoginOutcome::NotStarted:
    case LoginOutcome::NotLoginLink:
        fields.push_back({"NVX_RESULT", "not-started"});
        Tell(LogLevel::Warning, step, std::string(mode) + " log-in could not be made: nothing was sent",
             std::move(fields));
        return;
    case LoginOutcome::Failed: break;
    }
    fields.push_back({"NVX_RESULT", "failed"});
    Tell(LogLevel::Warning, step,
         std::string(mode) + " log-in failed: no answer in time, an answer that is not the expected document, or "
                             "the helper could not be asked (its journal lines say which)",
         std::move(fields));
}

void COnlineSession::ShowMessage(int textId)
{
    ShowResourceMessage(parts_.window.MessageOwner(), IDS_APP_TITLE, textId, MB_OK);
}

void COnlineSession::SetSessionStatus(int state)
{
    switch (state) {
    case Offline:
        StopRequest();
        httpManager_.Close();
        loginCall_.GiveUp();
        SetStatus(kStatusOffline);
        if (isOnline) {
            if (parts_.browser)
                ShowPage(*parts_.browser, kOfflinePage);
            isOnline = false;
            parts_.window.RepaintStatus(isOnline);
        }
        break;
    case Checking: SetStatus(kStatusChecking); break;
    case LoggingIn: SetStatus(kStatusLoggingIn); break;
    case Online: {
        StopRequest();
        const CClientConfig* config = parts_.content.GetConfig();
        {
            WaitScope wait(parts_.window);
            std::u16string user;
            parts_.privileged.GetStoredUser(user);
            SendUsageReport(httpManager_, parts_.clock, parts_.window.MessageOwner(),
                            config ? config->operatorId : std::u16string(), user, currentConnection, localIp,
                            [this] { parts_.window.KeepAlive(); });
            WipeString(user);
        }
        bool installed = false;
        {
            WaitScope wait(parts_.window);
            installed = EnsureDashboardInstalled(parts_.privileged);
        }
        if (!installed) {
            ShowMessage(IDS_FILES_MISSING);
            SetStatus(kStatusInternalError);
            return;
        }
        SetStatus(kStatusOnline);
        {
            WaitScope wait(parts_.window);
            parts_.privileged.WriteInfoPage(currentConnection, localIp);
        }
        if (parts_.browser)
            ShowPage(*parts_.browser, kOnlinePage);
        isOnline = true;
        parts_.window.RepaintStatus(isOnline);
        if (notices_)
            notices_->WentOnline();
        break;
    }
    default: break;
    }
}

void COnlineSession::OnWorkOffline()
{
    bool checked = false;
    if (!parts_.window.GetWorkOfflineCheck(checked))
        return;
    Tell(LogLevel::Info, "status", checked ? "Work Offline switched off" : "Work Offline switched on");
    if (checked) {
        workOffline = false;
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
    } else {
        workOffline = true;
        if (isOnline)
            SetSessionStatus(Offline);
    }
    parts_.window.SetWorkOfflineCheck(!checked);
}

void COnlineSession::OnHome()
{
    if (parts_.browser)
        ::OnHome(*parts_.browser, isOnline);
}

void COnlineSession::BeginLogin()
{
    {
        WaitScope wait(parts_.window);
        parts_.privileged.UpdateDashboard();
    }
    const CClientConfig* config = parts_.content.GetConfig();
    const CServiceProvider* provider = config ? parts_.content.FindProvider(config->operatorId) : nullptr;
    const std::string operatorId = config ? ToUtf8(config->operatorId) : std::string();
    if (provider && provider->dashboard.ssoUrl.empty()) {
        Tell(LogLevel::Info, "log-in", "provider " + operatorId + " needs no log-in", {{"NVX_PROVIDER", operatorId}});
        SetSessionStatus(Online);
        return;
    }
    if (provider && IsRequestTemplate(provider->dashboard.ssoUrl)) {
        std::u16string user;
        bool stored = false;
        {
            WaitScope wait(parts_.window);
            stored = parts_.privileged.GetStoredUser(user);
        }
        WipeString(user);
        if (!stored) {
            TellLoginAnswer("automatic", LoginAnswer{LoginOutcome::NoCredentials, {}, {}, {}, {}});
            ShowMessage(IDS_CONFIGURE_EQA_FIRST);
            SetStatus(kStatusRequireCredentials);
            return;
        }
        // The helper posts the stored credentials; only its verdict comes back.
        loginCall_.Start([this, apMac = currentConnection.apMac](const StopFlag& stop) {
            return parts_.privileged.LogIn(apMac, stop);
        });
        SetSessionStatus(LoggingIn);
        parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
        return;
    }
    // No provider for the operator, or a template no request can be made
    // of, counts as a log-in that could not start.
    Tell(LogLevel::Error, "log-in",
         provider ? "the log-in template of provider " + operatorId + " holds no usable address before its \"|\""
                  : "no provider in the configuration for operator " + operatorId,
         {{"NVX_PROVIDER", operatorId}, {"NVX_RESULT", "not-started"}});
    ShowMessage(IDS_PORTAL_LOGIN_FAILED);
    SetSessionStatus(Online);
}

void COnlineSession::OnLoginResultTimer()
{
    if (!loginCall_.Done()) {
        parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
        return;
    }
    const LoginAnswer answer = loginCall_.Take();
    TellLoginAnswer("automatic", answer);
    switch (answer.outcome) {
    case LoginOutcome::Accepted:
        ssoToken = answer.token;
        SetSessionStatus(Online);
        return;
    case LoginOutcome::NotStarted:
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        SetSessionStatus(Online);
        return;
    case LoginOutcome::NoCredentials:
        ShowMessage(IDS_CONFIGURE_EQA_FIRST);
        SetStatus(kStatusRequireCredentials);
        return;
    case LoginOutcome::ServerRefused:
        TellLoginFailed();
        ShowResourceMessageWithDetail(parts_.window.MessageOwner(), IDS_APP_TITLE, IDS_PORTAL_LOGIN_FAILED,
                                      kServerMessagePrefix + answer.code + u"): " + answer.message, MB_OK);
        break;
    default:
        TellLoginFailed();
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        break;
    }
    SetStatus(kStatusLoginFailed);
}

void COnlineSession::TellLoginFailed()
{
    // Told before the message box, which waits for the user.
    if (notices_)
        notices_->LoginFailed();
}

void COnlineSession::FollowPlainLink(bool isTopLevel, const std::u16string& address, bool& cancel)
{
    if (!isTopLevel)
        return;
    parts_.shell.Open(address);
    cancel = true;
}

void COnlineSession::OnBeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel)
{
    if (url.empty())
        return;
    if (isOnline && !CheckDashboardDigest()) {
        ShowMessage(IDS_FILES_MISSING);
        cancel = true;
        return;
    }
    std::u16string scheme;
    if (!AddressScheme(url, scheme))
        return;
    // The token travels only inside TLS: a plain link keeps its placeholder.
    if (scheme == u"http") {
        FollowPlainLink(isTopLevel, url, cancel);
        return;
    }
    if (scheme != u"https")
        return;

    // Judged without the credentials, which stay in the helper: it judges
    // the link again, as the page holds it, before anything is sent.
    const LoginCredentials noCredentials;
    std::u16string requestUrl, body;
    if (!ExpandLoginTemplate(url, noCredentials, requestUrl, body) || !IsLogInAddress(parts_.content, requestUrl)) {
        std::u16string address = url;
        if (!ssoToken.empty())
            InsertToken(address, ssoToken);
        FollowPlainLink(isTopLevel, address, cancel);
        return;
    }
    cancel = true;
    // The log-in waits for its answer after the navigation has been refused,
    // from the event loop, with the window painting. The link goes as the
    // engine gave it, so that the helper finds it on its page.
    pendingLinkLogins_.push_back(url);
    parts_.window.Defer([this] { RunLinkLogins(); });
}

void COnlineSession::RunLinkLogins()
{
    if (linkLoginRunning_)
        return;
    linkLoginRunning_ = true;
    while (!pendingLinkLogins_.empty()) {
        const std::u16string link = std::move(pendingLinkLogins_.front());
        pendingLinkLogins_.pop_front();
        RunLinkLogin(link);
    }
    linkLoginRunning_ = false;
}

void COnlineSession::RunLinkLogin(const std::u16string& link)
{
    WaitScope wait(parts_.window);
    std::u16string user;
    const bool stored = parts_.privileged.GetStoredUser(user);
    WipeString(user);
    if (!stored) {
        ShowMessage(IDS_CONFIGURE_EQA_FIRST);
        return;
    }
    CBackgroundLogin call;
    call.Start([this, link, apMac = currentConnection.apMac](const StopFlag& stop) {
        return parts_.privileged.LinkLogIn(link, apMac, stop);
    });
    for (int look = 0; look < kLinkLoginLooks && !call.Done(); ++look)
        parts_.clock.Sleep(1000);
    // A log-in still running is given up: the helper stops waiting for it.
    if (!call.Done()) {
        call.GiveUp();
        Tell(LogLevel::Warning, "log-in", "link log-in failed: no answer in time",
             {{"NVX_MODE", "link"}, {"NVX_RESULT", "timeout"}});
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        return;
    }
    const LoginAnswer answer = call.Take();
    TellLoginAnswer("link", answer);
    if (answer.outcome == LoginOutcome::NoCredentials) {
        ShowMessage(IDS_CONFIGURE_EQA_FIRST);
        return;
    }
    if (answer.outcome != LoginOutcome::Accepted || !IsWebAddress(answer.redirect)) {
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        return;
    }
    parts_.shell.Open(answer.redirect);
}
