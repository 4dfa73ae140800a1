#pragma once
// The online session: a state machine on one-shot window timers that finds
// the connected wireless network, probes the service's test server, logs
// the user in to the hotspot portal, reports usage and shows the dashboard
// pages; and the rules every navigation of the browser control passes.
#include <deque>
#include <string>

#include "privileged/privileged_operations.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "base/step_log.h"
#include "session/background_login.h"
#include "session/repeat_gate.h"
#include "session/session_notices.h"
#include "session/session_window.h"
#include "session/timer_port.h"
#include "wlan/wlan_connection_info.h"

class CContentManager;
class CWlanApi;
class IBrowser;

enum SessionState : int {
    Offline = 0,
    Checking = 1,
    LoggingIn = 2,
    Online = 3,
};

inline constexpr std::u16string_view kStatusOffline = u"Offline";
inline constexpr std::u16string_view kStatusChecking = u"Checking connection ...";
inline constexpr std::u16string_view kStatusLoggingIn = u"Contacting web server ...";
inline constexpr std::u16string_view kStatusOnline = u"Online";
inline constexpr std::u16string_view kStatusInternalError = u"Internal error occurs";
inline constexpr std::u16string_view kStatusRequireCredentials = u"Require Credentials";
inline constexpr std::u16string_view kStatusLoginFailed = u"Log-in failed";

// Delays of the session's timers.
inline constexpr int kFirstCheckDelayMs = 1000;
inline constexpr int kCheckAgainDelayMs = 5000;
inline constexpr int kLookDelayMs = 3000;

// What the session works with; none of it is owned.
struct SessionParts {
    ISessionWindow& window;
    IWindowTimers& timers;
    IBrowser* browser;
    IShell& shell;
    IClock& clock;
    CWlanApi& wlan;
    // Read by the window: the configuration and the installed files.
    CContentManager& content;
    // Done by the root helper: writes, updates and the log-in posts.
    IPrivilegedOperations& privileged;
};

class COnlineSession {
public:
    explicit COnlineSession(const SessionParts& parts);
    ~COnlineSession();
    COnlineSession(const COnlineSession&) = delete;
    COnlineSession& operator=(const COnlineSession&) = delete;

    // The window is up: the offline page, and the first check in a second.
    void Start();
    // Where going online and a failed log-in are told besides the status
    // line; none by default.
    void SetNotices(ISessionNotices* notices) { notices_ = notices; }

    void OnTimer(int id);
    void SetSessionStatus(int state);
    // Menu command "Work Offline": its check mark is the state.
    void OnWorkOffline();
    // History > "Home".
    void OnHome();

    void BeginLogin();
    void OnLoginResultTimer();
    // Every navigation of the browser control, top-level and frames alike.
    void OnBeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel);

    // The check, automatic log-in or report request is under way.
    bool RequestRunning() const { return httpManager_.IsRunning() || loginCall_.Running(); }

    bool isOnline = false;
    bool workOffline = false;
    WlanConnectionInfo currentConnection;
    std::string localIp;
    std::u16string ssoToken;

private:
    void CheckConnection();
    void OnCheckResult(int id);
    void StopRequest();
    void SetStatus(std::u16string_view text);
    void ShowMessage(int textId);
    // A line for the journal, let through once a minute while it repeats.
    void Tell(LogLevel level, std::string_view step, std::string message, std::vector<LogField> fields = {});
    void TellLoginAnswer(std::string_view mode, const LoginAnswer& answer);
    void TellLoginFailed();
    // A plain link: opened in the default browser when top-level.
    void FollowPlainLink(bool isTopLevel, const std::u16string& address, bool& cancel);
    void RunLinkLogins();
    void RunLinkLogin(const std::u16string& link);

    SessionParts parts_;
    HttpTarget checkRequest_;
    CREZOraHttpMgr httpManager_;
    // The automatic log-in, posted by the helper.
    CBackgroundLogin loginCall_;
    CRepeatGate logGate_;

    // Log-in links waiting for their turn, as the engine gave them.
    std::deque<std::u16string> pendingLinkLogins_;
    bool linkLoginRunning_ = false;
    ISessionNotices* notices_ = nullptr;
};
