#include "session/online_session.h"

#include <vector>

#include "app/message_box.h"
#include "app/string_table.h"
#include "app/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "credentials/credential_store.h"
#include "platform/protect_memory.h"
#include "session/answer_file.h"
#include "session/dashboard_pages.h"
#include "session/info_page.h"
#include "session/login_template.h"
#include "session/sso_response.h"
#include "session/usage_report.h"
#include "session/worker_wait.h"
#include "wlan/wlan_api.h"

namespace {

constexpr unsigned kStopWaitMs = 3000;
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

bool IsWebAddress(const std::u16string& address)
{
    std::u16string scheme;
    return AddressScheme(address, scheme) && (scheme == u"http" || scheme == u"https");
}

// The request URL of a log-in template: the text before its last "|".
std::u16string TemplateRequestUrl(const std::u16string& loginTemplate)
{
    const auto bar = loginTemplate.rfind(u'|');
    return bar == std::u16string::npos ? std::u16string() : loginTemplate.substr(0, bar);
}

bool IsHttpsHost(const std::u16string& url, std::u16string& host)
{
    std::u16string scheme, path;
    int32_t port = 0;
    return SplitUrl(url, scheme, host, port, path) && EqualsNoCase(scheme, u"https") && !host.empty();
}

}  // namespace

COnlineSession::COnlineSession(const SessionParts& parts) : parts_(parts) {}

COnlineSession::~COnlineSession()
{
    RemoveAnswerFile(loginAnswerFile_);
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
    if (!parts_.wlan.QueryCurrentConnection(currentConnection)) {
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    const CClientConfig* config = parts_.content.GetConfig();
    checkRequest_.ParseTarget(config ? config->testServerUrl : std::u16string());
    if (!httpManager_.Connect(checkRequest_, INTERNET_FLAG_NO_AUTO_REDIRECT)) {
        parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        return;
    }
    if (!httpManager_.Probe()) {
        httpManager_.Close();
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
        if (state == CREZOraHttpMgr::kSucceeded) {
            BeginLogin();
        } else {
            SetSessionStatus(Offline);
            parts_.timers.SetTimer(TIMER_CHECK, kCheckAgainDelayMs);
        }
        return;
    }
    if (id == TIMER_CHECK_RESULT_LAST) {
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
    parts_.window.SetStatusText(text);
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
        RemoveAnswerFile(loginAnswerFile_);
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
            SendUsageReport(httpManager_, parts_.clock, parts_.window.MessageOwner(),
                            config ? config->operatorId : std::u16string(), currentConnection, localIp,
                            [this] { parts_.window.KeepAlive(); });
        }
        if (!parts_.content.InstallDashboard()) {
            ShowMessage(IDS_FILES_MISSING);
            SetStatus(kStatusInternalError);
            return;
        }
        SetStatus(kStatusOnline);
        WriteInfoPage(currentConnection, localIp);
        if (parts_.browser)
            ShowPage(*parts_.browser, kOnlinePage);
        isOnline = true;
        parts_.window.RepaintStatus(isOnline);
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
        parts_.content.UpdateDashboard();
    }
    const CClientConfig* config = parts_.content.GetConfig();
    const CServiceProvider* provider = config ? parts_.content.FindProvider(config->operatorId) : nullptr;
    if (provider && provider->dashboard.ssoUrl.empty()) {
        SetSessionStatus(Online);
        return;
    }
    if (provider) {
        LoginCredentials credentials;
        if (!LoadCredentials(credentials.user, credentials.password)) {
            ShowMessage(IDS_CONFIGURE_EQA_FIRST);
            SetStatus(kStatusRequireCredentials);
            return;
        }
        credentials.apMac = currentConnection.apMac;
        std::u16string requestUrl, body;
        if (ExpandLoginTemplate(provider->dashboard.ssoUrl, credentials, requestUrl, body)) {
            loginAnswerFile_ = CreateAnswerFile();
            checkRequest_.maxBodyBytes = kMaxLoginAnswerBytes;
            const bool started = !loginAnswerFile_.empty() && checkRequest_.ParseTarget(requestUrl) &&
                                 httpManager_.Connect(checkRequest_, INTERNET_FLAG_NO_AUTO_REDIRECT) &&
                                 httpManager_.Post(loginAnswerFile_, body);
            WipeString(body);
            if (started) {
                SetSessionStatus(LoggingIn);
                parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
                return;
            }
            httpManager_.Close();
            RemoveAnswerFile(loginAnswerFile_);
        }
    }
    // No provider for the operator counts as a log-in that could not start.
    ShowMessage(IDS_PORTAL_LOGIN_FAILED);
    SetSessionStatus(Online);
}

void COnlineSession::OnLoginResultTimer()
{
    const int state = httpManager_.GetState();
    if (state != CREZOraHttpMgr::kSucceeded && state != CREZOraHttpMgr::kFailed) {
        parts_.timers.SetTimer(TIMER_LOGIN_RESULT, kLookDelayMs);
        return;
    }
    httpManager_.Close();
    if (state == CREZOraHttpMgr::kSucceeded) {
        const auto response = ParsePredefinedModeResponse(loginAnswerFile_);
        RemoveAnswerFile(loginAnswerFile_);
        if (response && !response->HasError()) {
            ssoToken = response->GetToken();
            SetSessionStatus(Online);
            return;
        }
        if (response) {
            ShowResourceMessageWithDetail(parts_.window.MessageOwner(), IDS_APP_TITLE, IDS_PORTAL_LOGIN_FAILED,
                                          kServerMessagePrefix + response->GetCode() + u"): " +
                                              response->GetMessage(),
                                          MB_OK);
        } else {
            ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        }
    } else {
        RemoveAnswerFile(loginAnswerFile_);
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
    }
    SetStatus(kStatusLoginFailed);
}

void COnlineSession::FollowPlainLink(bool isTopLevel, const std::u16string& address, bool& cancel)
{
    if (!isTopLevel)
        return;
    parts_.shell.Open(address);
    cancel = true;
}

bool COnlineSession::IsLogInHost(const std::u16string& requestUrl) const
{
    std::u16string host;
    if (!IsHttpsHost(requestUrl, host))
        return false;
    std::vector<CServiceProvider*> providers;
    parts_.content.ListProviders(providers);
    for (const CServiceProvider* provider : providers) {
        std::u16string configured;
        if (IsHttpsHost(TemplateRequestUrl(provider->dashboard.ssoUrl), configured) &&
            EqualsNoCase(configured, host))
            return true;
    }
    return false;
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
    std::u16string address = url;
    if (scheme != u"http" && scheme != u"https")
        return;
    if (!ssoToken.empty())
        InsertToken(address, ssoToken);
    if (scheme == u"http") {
        FollowPlainLink(isTopLevel, address, cancel);
        return;
    }

    LoginCredentials credentials;
    LoadCredentials(credentials.user, credentials.password);
    credentials.apMac = currentConnection.apMac;
    std::u16string requestUrl, body;
    // Only the service's own log-in hosts ever see the user's credentials.
    if (!ExpandLoginTemplate(address, credentials, requestUrl, body) || !IsLogInHost(requestUrl)) {
        WipeString(body);
        FollowPlainLink(isTopLevel, address, cancel);
        return;
    }
    cancel = true;
    if (credentials.user.empty() || credentials.password.empty()) {
        WipeString(body);
        ShowMessage(IDS_CONFIGURE_EQA_FIRST);
        return;
    }
    // The log-in waits for its answer after the navigation has been refused,
    // from the event loop, with the window painting.
    pendingLinkLogins_.push_back(LinkLogin{requestUrl, std::move(body)});
    parts_.window.Defer([this] { RunLinkLogins(); });
}

void COnlineSession::RunLinkLogins()
{
    if (linkLoginRunning_)
        return;
    linkLoginRunning_ = true;
    while (!pendingLinkLogins_.empty()) {
        LinkLogin login = std::move(pendingLinkLogins_.front());
        pendingLinkLogins_.pop_front();
        RunLinkLogin(login.requestUrl, login.body);
        WipeString(login.body);
    }
    linkLoginRunning_ = false;
}

void COnlineSession::RunLinkLogin(const std::u16string& requestUrl, std::u16string& body)
{
    WaitScope wait(parts_.window);
    HttpTarget target;
    CREZOraHttpMgr manager;
    std::u16string answerFile = CreateAnswerFile();
    target.ParseTarget(requestUrl);
    target.maxBodyBytes = kMaxLoginAnswerBytes;
    if (answerFile.empty() || !manager.Connect(target, INTERNET_FLAG_NO_AUTO_REDIRECT) ||
        !manager.Post(answerFile, body)) {
        RemoveAnswerFile(answerFile);
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        return;
    }
    WipeString(body);
    int state = CREZOraHttpMgr::kStarted;
    for (int look = 0; look < kLinkLoginLooks; ++look) {
        state = manager.GetState();
        if (state == CREZOraHttpMgr::kSucceeded || state == CREZOraHttpMgr::kFailed)
            break;
        parts_.clock.Sleep(1000);
    }
    // A request still running is given up with its manager.
    const auto response =
        state == CREZOraHttpMgr::kSucceeded ? ParseAdHocModeResponse(answerFile) : nullptr;
    RemoveAnswerFile(answerFile);
    if (!response || response->HasError() || !IsWebAddress(response->GetRedirectUrl())) {
        ShowMessage(IDS_PORTAL_LOGIN_FAILED);
        return;
    }
    parts_.shell.Open(response->GetRedirectUrl());
}
