#include "session/online_session.h"

#include <chrono>
#include <optional>
#include <utility>

#include "app/message_box.h"
#include "base/secret_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "http/request_log.h"
#include "platform/protect_memory.h"
#include "session/dashboard_pages.h"
#include "session/login_hosts.h"
#include "session/login_template.h"
#include "session/usage_report.h"
#include "wlan/wlan_api.h"

namespace {

const std::u16string kServerMessagePrefix = u"\n\nMessage returned from the server (";

// A URL scheme starts with a letter; digits, "+", "-" and "." may only follow.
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
    // "HTTP:x" gives "http". "a b:c" fails at the blank with "a" already in the output, so the
    // output is to be used only after true.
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
    // Empty credentials are enough, because the request URL is the part before the bar and holds
    // no credential values.
    return ExpandLoginTemplate(loginTemplate, noCredentials, requestUrl, body) && target.ParseTarget(requestUrl);
}

// Applied to the redirect a portal sends before it is handed to the shell, so that other schemes
// are not opened from there.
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

COnlineSession::~COnlineSession()
{
    step_.Cancel();
    if (linkLogin_)
        EndLinkLogin();
    while (waits_ > 0)
        EndWait();
}

bool COnlineSession::RequestRunning() const
{
    return httpManager_.IsRunning() || stepWork_ > 0 || loginRunning_ || linkLogin_.has_value();
}

template <typename Work, typename Done>
void COnlineSession::RunStep(Work work, Done done)
{
    ++stepWork_;
    RunThen(parts_.work, step_, std::move(work), [this, done = std::move(done)](auto result) mutable {
        --stepWork_;
        done(std::move(result));
    });
}

void COnlineSession::ShowWait()
{
    ++waits_;
    parts_.window.BeginWait();
}

void COnlineSession::EndWait()
{
    if (waits_ == 0)
        return;
    --waits_;
    parts_.window.EndWait();
}

void COnlineSession::Start()
{
    if (parts_.browser)
        ShowPage(*parts_.browser, kOfflinePage);
    parts_.timers.SetTimer(TIMER_CHECK, kFirstCheckDelayMs);
}

void COnlineSession::OnTimer(int id)
{
    parts_.timers.KillTimer(id);
    // A link log-in is no step of the session: Work Offline leaves it be.
    if (workOffline && id != TIMER_LINK_LOGIN) {
        // A pending check ends the loop; a pending look ends what runs.
        if (id != TIMER_CHECK)
            SetSessionStatus(Offline);
        return;
    }
    switch (id) {
    case TIMER_CHECK: CheckConnection(); break;
    case TIMER_WATCH:
        watchReading_ = true;
        ReadConnection([this](const ConnectionRead& read) {
            watchReading_ = false;
            OnWatchRead(read);
        });
        break;
    case TIMER_LINK_LOGIN:
        // The answer comes too late: the log-in is given up.
        Tell(LogLevel::Warning, "log-in", "link log-in failed: no answer in time",
             {{"NVX_MODE", "link"}, {"NVX_RESULT", "timeout"}});
        OnLinkLogin(LoginAnswer{});
        break;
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
    if (httpManager_.HoldsRequest() || loginRunning_ || loginAnswer_ || stepWork_ > 0) {
        CheckAgainLater();
        return;
    }
    ReadConnection([this](const ConnectionRead& read) { OnConnectionRead(read); });
}

void COnlineSession::ReadConnection(std::function<void(const ConnectionRead&)> then)
{
    // The service may hang until the binding's bound: the read runs on a
    // worker, and one operation says both what is connected and whether
    // the service is there.
    RunStep(
        [wlan = parts_.wlan](const std::atomic<bool>&) {
            ConnectionRead read;
            read.connected = wlan->QueryCurrentConnection(read.found, &read.serviceReached);
            return read;
        },
        [then = std::move(then)](const ConnectionRead& read) { then(read); });
}

void COnlineSession::OnConnectionRead(const ConnectionRead& read)
{
    // Work Offline switched on meanwhile ends the loop here.
    if (workOffline)
        return;
    if (!read.connected) {
        if (read.serviceReached)
            Tell(LogLevel::Notice, "connection", "no wireless connection", {{"NVX_RESULT", "no-connection"}});
        else
            Tell(LogLevel::Warning, "connection", "no WLAN provider or WLAN service: no network can be found",
                 {{"NVX_RESULT", "no-wlan"}});
        CheckAgainLater();
        return;
    }
    currentConnection = read.found;
    Tell(LogLevel::Info, "connection", "network found: " + ConnectionText(currentConnection),
         {{"NVX_SSID", ToUtf8(currentConnection.ssid)}, {"NVX_BSSID", ToUtf8(currentConnection.apMac)}});
    const CClientConfig* config = parts_.content.GetConfig();
    const std::u16string testServer = config ? config->testServerUrl : std::u16string();
    checkRequest_.ParseTarget(testServer);
    if (!httpManager_.Connect(checkRequest_, INTERNET_FLAG_NO_AUTO_REDIRECT)) {
        Tell(LogLevel::Error, "probe", "the test server's address cannot be used",
             {{"NVX_URL_HOST", HostOf(testServer)}, {"NVX_RESULT", "bad-address"}});
        CheckAgainLater();
        return;
    }
    if (!httpManager_.Probe()) {
        httpManager_.Close();
        Tell(LogLevel::Error, "probe", "the test server's request cannot be started",
             {{"NVX_URL_HOST", HostOf(testServer)}, {"NVX_RESULT", "not-started"}});
        CheckAgainLater();
        return;
    }
    // A check of the Part's own, due while online, takes the watch's place.
    parts_.timers.KillTimer(TIMER_WATCH);
    SetSessionStatus(Checking);
    parts_.timers.SetTimer(TIMER_CHECK_RESULT, kLookDelayMs);
}

void COnlineSession::CheckAgainLater()
{
    parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
}

bool COnlineSession::StepUnderWay() const
{
    return httpManager_.HoldsRequest() || loginRunning_ || loginAnswer_ || stepWork_ > 0 ||
           parts_.timers.IsPending(TIMER_CHECK_RESULT) || parts_.timers.IsPending(TIMER_CHECK_RESULT_LAST) ||
           parts_.timers.IsPending(TIMER_LOGIN_RESULT);
}

void COnlineSession::FollowNetwork()
{
    watchesSinceProbe_ = 0;
    parts_.timers.SetTimer(TIMER_WATCH, kWatchDelayMs);
}

void COnlineSession::OnWatchRead(const ConnectionRead& read)
{
    const std::optional<std::string> due = std::exchange(quietCheckDue_, std::nullopt);
    if (!isOnline)
        return;
    if (!read.connected || read.found.ssid != currentConnection.ssid) {
        const bool gone = !read.connected;
        Tell(LogLevel::Notice, "connection",
             gone ? "the wireless connection is gone" : "connected to another network: " + ConnectionText(read.found),
             {{"NVX_RESULT", gone ? "connection-lost" : "other-network"}});
        SetSessionStatus(Offline);
        if (notices_)
            notices_->ConnectionLost();
        CheckAgainLater();
        return;
    }
    if (read.found.apMac != currentConnection.apMac) {
        Tell(
            LogLevel::Info, "connection", "roamed to another access point: " + ConnectionText(read.found),
            {{"NVX_SSID", ToUtf8(read.found.ssid)}, {"NVX_BSSID", ToUtf8(read.found.apMac)}, {"NVX_RESULT", "roamed"}});
        currentConnection = read.found;
        StartQuietCheck("roam");
        return;
    }
    if (due || ++watchesSinceProbe_ >= kWatchesPerQuietProbe) {
        StartQuietCheck(due ? *due : "interval");
        return;
    }
    parts_.timers.SetTimer(TIMER_WATCH, kWatchDelayMs);
}

void COnlineSession::StartQuietCheck(std::string_view why)
{
    if (!isOnline)
        return;
    // A look at the connection under way comes first.
    if (watchReading_) {
        quietCheckDue_ = std::string(why);
        return;
    }
    if (StepUnderWay())
        return;
    parts_.timers.KillTimer(TIMER_WATCH);
    const CClientConfig* config = parts_.content.GetConfig();
    checkRequest_.ParseTarget(config ? config->testServerUrl : std::u16string());
    if (!httpManager_.Connect(checkRequest_, INTERNET_FLAG_NO_AUTO_REDIRECT) || !httpManager_.Probe()) {
        // Nothing was asked: the session stays as it is and asks later.
        httpManager_.Close();
        FollowNetwork();
        return;
    }
    Tell(LogLevel::Info, "probe", "quiet check of the online session (" + std::string(why) + ")",
         {{"NVX_URL_HOST", HostOf(checkRequest_)}, {"NVX_REASON", std::string(why)}});
    quietCheck_ = true;
    parts_.timers.SetTimer(TIMER_CHECK_RESULT, kLookDelayMs);
}

void COnlineSession::OnResume()
{
    Tell(LogLevel::Info, "connection", "resumed from suspend");
    StartQuietCheck("resume");
}

void COnlineSession::OnConnectivity(NetworkConnectivity connectivity)
{
    const bool changed = connectivity != connectivity_;
    connectivity_ = connectivity;
    if (changed && (connectivity == NetworkConnectivity::Portal || connectivity == NetworkConnectivity::Limited))
        StartQuietCheck(connectivity == NetworkConnectivity::Portal ? "portal" : "limited");
}

void COnlineSession::OnConnectNow()
{
    Tell(LogLevel::Info, "status", "Connect Now");
    if (workOffline) {
        workOffline = false;
        parts_.window.SetWorkOfflineCheck(false);
    }
    if (isOnline) {
        StartQuietCheck("connect-now");
        return;
    }
    if (StepUnderWay())
        return;
    parts_.timers.KillTimer(TIMER_CHECK);
    CheckConnection();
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
        const bool quiet = std::exchange(quietCheck_, false);
        if (reachable && quiet) {
            // Still online: nothing on screen changes, nothing is reported.
            FollowNetwork();
        } else if (reachable) {
            BeginLogin();
        } else {
            GoOfflineAfterCheck();
        }
        return;
    }
    if (id == TIMER_CHECK_RESULT_LAST) {
        Tell(LogLevel::Notice, "probe", "test server not reachable: no answer in time",
             {{"NVX_URL_HOST", HostOf(checkRequest_)}, {"NVX_RESULT", "timeout"}});
        quietCheck_ = false;
        GoOfflineAfterCheck();
    } else {
        parts_.timers.SetTimer(TIMER_CHECK_RESULT_LAST, kLookDelayMs);
    }
}

void COnlineSession::GoOfflineAfterCheck()
{
    // A quiet check that fails ends an online session: the desktop hears of it.
    const bool wasOnline = isOnline;
    SetSessionStatus(Offline);
    CheckAgainLater();
    if (wasOnline && notices_)
        notices_->ConnectionLost();
}

void COnlineSession::StopRequest()
{
    // A worker that still runs is told to stop and left to end on its own.
    if (!httpManager_.Wait(0))
        httpManager_.Kill();
}

void COnlineSession::SetStatus(std::u16string_view text)
{
    Tell(LogLevel::Info, "status", "status: " + ToUtf8(text), {{"NVX_STATUS", ToUtf8(text)}});
    parts_.window.SetStatusText(text);
}

void COnlineSession::Tell(LogLevel level, std::string_view step, std::string message, std::vector<LogField> fields)
{
    // The gate's key is step, message and all fields on lines of their own, so events that differ
    // in a single field are judged separately. It is built before the fields are moved into
    // LogStep.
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
         std::string(mode) +
             " log-in failed: no answer in time, an answer that is not the expected document, or "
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
        // Whatever the step had under way is given up; its answers are dropped.
        step_.Cancel();
        step_ = CCancelToken();
        stepWork_ = 0;
        loginRunning_ = false;
        loginAnswer_.reset();
        watchReading_ = false;
        quietCheckDue_.reset();
        while (waits_ > 0)
            EndWait();
        quietCheck_ = false;
        parts_.timers.KillTimer(TIMER_WATCH);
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
    case Online: GoOnline(); break;
    default: break;
    }
}

void COnlineSession::GoOnline()
{
    StopRequest();
    // The report waits for its server, the dashboard and the page for the
    // helper: the window shows that it works meanwhile.
    ShowWait();
    const CClientConfig* config = parts_.content.GetConfig();
    RunStep(
        [privileged = parts_.privileged, clock = &parts_.clock,
         operatorId = config ? config->operatorId : std::u16string(), connection = currentConnection,
         address = localIp](const std::atomic<bool>&) mutable {
            std::u16string user;
            privileged->GetStoredUser(user);
            CREZOraHttpMgr manager;
            ReportSent sent;
            sent.localIp = address;
            sent.answer = SendUsageReport(manager, *clock, operatorId, user, connection, sent.localIp);
            WipeString(user);
            return sent;
        },
        [this](ReportSent sent) { OnReportSent(std::move(sent)); });
}

bool COnlineSession::OfflineSwitchedOn()
{
    if (!workOffline)
        return false;
    SetSessionStatus(Offline);
    return true;
}

void COnlineSession::OnReportSent(ReportSent sent)
{
    localIp = std::move(sent.localIp);
    if (OfflineSwitchedOn())
        return;
    if (!sent.answer.empty())
        ShowTextMessage(parts_.window.MessageOwner(), IDS_APP_TITLE, sent.answer, MB_OK);
    RunStep(
        [privileged = parts_.privileged](const std::atomic<bool>&) { return EnsureDashboardInstalled(*privileged); },
        [this](bool installed) { OnDashboardInstalled(installed); });
}

void COnlineSession::OnDashboardInstalled(bool installed)
{
    if (OfflineSwitchedOn())
        return;
    if (!installed) {
        EndWait();
        ShowMessage(IDS_FILES_MISSING);
        SetStatus(kStatusInternalError);
        return;
    }
    SetStatus(kStatusOnline);
    RunStep(
        [privileged = parts_.privileged, connection = currentConnection,
         address = localIp](const std::atomic<bool>&) mutable {
            privileged->WriteInfoPage(connection, address);
            return address;
        },
        [this](std::string address) { OnInfoPageWritten(std::move(address)); });
}

void COnlineSession::OnInfoPageWritten(std::string address)
{
    EndWait();
    if (!address.empty())
        localIp = std::move(address);
    if (OfflineSwitchedOn())
        return;
    if (parts_.browser)
        ShowPage(*parts_.browser, kOnlinePage);
    isOnline = true;
    parts_.window.RepaintStatus(isOnline);
    FollowNetwork();
    if (notices_)
        notices_->WentOnline();
}

void COnlineSession::OnWorkOffline()
{
    // This is the state before the click, so true means that the click switches Work Offline off.
    bool checked = false;
    if (!parts_.window.GetWorkOfflineCheck(checked))
        return;
    Tell(LogLevel::Info, "status", checked ? "Work Offline switched off" : "Work Offline switched on");
    if (checked) {
        workOffline = false;
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
    } else {
        workOffline = true;
        // When not online yet, setting the flag is enough: a pending timer finds it in OnTimer and
        // ends the probe or log-in.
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
    ShowWait();
    RunStep([privileged = parts_.privileged](const std::atomic<bool>&) { return privileged->UpdateDashboard(); },
            [this](bool) {
                EndWait();
                ContinueLogin();
            });
}

void COnlineSession::ContinueLogin()
{
    if (OfflineSwitchedOn())
        return;
    const CClientConfig* config = parts_.content.GetConfig();
    const CServiceProvider* provider = config ? parts_.content.FindProvider(config->operatorId) : nullptr;
    const std::string operatorId = config ? ToUtf8(config->operatorId) : std::string();
    if (provider && provider->dashboard.ssoUrl.empty()) {
        Tell(LogLevel::Info, "log-in", "provider " + operatorId + " needs no log-in", {{"NVX_PROVIDER", operatorId}});
        SetSessionStatus(Online);
        return;
    }
    if (provider && IsRequestTemplate(provider->dashboard.ssoUrl)) {
        ShowWait();
        RunStep(
            [privileged = parts_.privileged](const std::atomic<bool>&) {
                std::u16string user;
                const bool stored = privileged->GetStoredUser(user);
                WipeString(user);
                return stored;
            },
            [this](bool stored) {
                EndWait();
                if (OfflineSwitchedOn())
                    return;
                if (!stored) {
                    TellLoginAnswer("automatic", LoginAnswer{LoginOutcome::NoCredentials, {}, {}, {}, {}});
                    ShowMessage(IDS_CONFIGURE_EQA_FIRST);
                    SetStatus(kStatusRequireCredentials);
                    return;
                }
                StartLogin();
            });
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

void COnlineSession::StartLogin()
{
    // The helper posts the stored credentials; only its verdict comes back,
    // and waits for the next look.
    loginRunning_ = true;
    RunThen(
        parts_.work, step_,
        [privileged = parts_.privileged, apMac = currentConnection.apMac](const std::atomic<bool>& stop) {
            return privileged->LogIn(apMac, stop);
        },
        [this](LoginAnswer answer) {
            loginRunning_ = false;
            loginAnswer_ = std::move(answer);
        });
    SetSessionStatus(LoggingIn);
    parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
}

void COnlineSession::OnLoginResultTimer()
{
    if (!loginAnswer_) {
        parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
        return;
    }
    const LoginAnswer answer = std::move(*loginAnswer_);
    loginAnswer_.reset();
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

// Frames go on loading inside the control. A top-level link opens through the shell and is
// cancelled here, so the control keeps its current page.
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
    // one link at a time. The link goes as the engine gave it, so that the
    // helper finds it on its page.
    pendingLinkLogins_.push_back(url);
    if (!linkLogin_)
        StartNextLinkLogin();
}

void COnlineSession::StartNextLinkLogin()
{
    if (pendingLinkLogins_.empty())
        return;
    std::u16string link = std::move(pendingLinkLogins_.front());
    pendingLinkLogins_.pop_front();
    // The link's wait is its own: the Offline step leaves it be.
    parts_.window.BeginWait();
    linkLogin_.emplace();
    // The stored user is asked first: without one nothing is posted.
    RunThen(
        parts_.work, *linkLogin_,
        [privileged = parts_.privileged, link = std::move(link),
         apMac = currentConnection.apMac](const std::atomic<bool>& stop) {
            std::u16string user;
            const bool stored = privileged->GetStoredUser(user);
            WipeString(user);
            if (!stored)
                return LoginAnswer{LoginOutcome::NoCredentials, {}, {}, {}, {}};
            return privileged->LinkLogIn(link, apMac, stop);
        },
        [this](LoginAnswer answer) {
            TellLoginAnswer("link", answer);
            OnLinkLogin(answer);
        });
    parts_.timers.SetTimer(TIMER_LINK_LOGIN, kLinkLoginDelayMs);
}

void COnlineSession::OnLinkLogin(const LoginAnswer& answer)
{
    EndLinkLogin();
    if (answer.outcome == LoginOutcome::NoCredentials)
        ShowMessage(IDS_CONFIGURE_EQA_FIRST);
    else if (answer.outcome != LoginOutcome::Accepted || !IsWebAddress(answer.redirect))
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
    else
        parts_.shell.Open(answer.redirect);
    if (!linkLogin_)
        StartNextLinkLogin();
}

void COnlineSession::EndLinkLogin()
{
    parts_.timers.KillTimer(TIMER_LINK_LOGIN);
    // A log-in still running is given up: the helper stops waiting for it.
    if (!linkLogin_)
        return;
    linkLogin_->Cancel();
    linkLogin_.reset();
    parts_.window.EndWait();
}
