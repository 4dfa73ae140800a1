#pragma once
// The online session: a state machine on one-shot window timers that finds
// the connected wireless network, probes the service's test server, logs
// the user in to the hotspot portal, reports usage and shows the dashboard
// pages; and the rules every navigation of the browser control passes.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/step_log.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "privileged/privileged_operations.h"
#include "session/repeat_gate.h"
#include "session/session_notices.h"
#include "session/session_window.h"
#include "session/timer_port.h"
#include "session/work_runner.h"
#include "wlan/network_connectivity.h"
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
// While online the connection is looked at this often (a read of the kept
// NetworkManager client, no traffic), and every this many looks the test
// server is probed quietly, to notice a portal session that ended.
inline constexpr int kWatchDelayMs = 3000;
inline constexpr int kWatchesPerQuietProbe = 100;
// A link log-in's answer is awaited this long (the Part's ten looks, one
// second apart).
inline constexpr int kLinkLoginDelayMs = 10000;

// What the session works with. The privileged operations and the WLAN
// binding are shared with the session's work, which may end after the
// session; the rest belongs to the window and is used on its thread only.
struct SessionParts {
    ISessionWindow& window;
    IWindowTimers& timers;
    IBrowser* browser;
    IShell& shell;
    IClock& clock;
    std::shared_ptr<const CWlanApi> wlan;
    // Read by the window: the configuration and the installed files.
    CContentManager& content;
    // Done by the root helper: writes, updates and the log-in posts.
    std::shared_ptr<IPrivilegedOperations> privileged;
    IWorkRunner& work;
};

class COnlineSession {
public:
    explicit COnlineSession(const SessionParts& parts);
    // Gives up whatever is under way; no completion of it runs.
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
    // File > "Connect Now": the check at once, Work Offline switched off.
    void OnConnectNow();

    // The network's own events, while the session follows it.
    void OnResume();
    void OnConnectivity(NetworkConnectivity connectivity);

    void BeginLogin();
    void OnLoginResultTimer();
    // Every navigation of the browser control, top-level and frames alike.
    void OnBeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel);

    // A request or other work of the session is under way.
    bool RequestRunning() const;
    // Work of the session's step is under way whose completion leads on at
    // once (all but the log-ins, whose answers wait for their looks).
    bool StepWorkPending() const { return stepWork_ > 0; }

    bool isOnline = false;
    bool workOffline = false;
    WlanConnectionInfo currentConnection;
    std::string localIp;
    std::u16string ssoToken;

private:
    struct ConnectionRead {
        bool connected = false;
        bool serviceReached = false;
        WlanConnectionInfo found;
    };
    struct ReportSent {
        std::u16string answer;
        std::string localIp;
    };

    void CheckConnection();
    void OnConnectionRead(const ConnectionRead& read);
    void OnCheckResult(int id);
    // Reads the connected network on a worker; then follows on the GUI thread.
    void ReadConnection(std::function<void(const ConnectionRead&)> then);
    // A check, log-in or the Online step is under way.
    bool StepUnderWay() const;
    // While online: the connection gone or changed, or a quiet check due.
    void OnWatchRead(const ConnectionRead& read);
    void FollowNetwork();
    // Probes the test server without a word on screen; only an answer other
    // than 200 takes the session offline.
    void StartQuietCheck(std::string_view why);
    void CheckAgainLater();
    // The test server is not reachable: the Offline step and the check loop.
    void GoOfflineAfterCheck();
    void StopRequest();
    // Runs work of the session's step on a worker, done on the GUI thread
    // unless the Offline step came first.
    template <typename Work, typename Done>
    void RunStep(Work work, Done done);
    // The steps of a log-in and of going online, each after the work before.
    void ContinueLogin();
    void StartLogin();
    void GoOnline();
    // Work Offline was switched on while the step's work ran: the Offline
    // step instead of the next one.
    bool OfflineSwitchedOn();
    void OnReportSent(ReportSent sent);
    void OnDashboardInstalled(bool installed);
    void OnInfoPageWritten(std::string address);
    // The window's wait, shown while the session's step needs it.
    void ShowWait();
    void EndWait();
    void SetStatus(std::u16string_view text);
    void ShowMessage(int textId);
    // A line for the journal, let through once a minute while it repeats.
    void Tell(LogLevel level, std::string_view step, std::string message, std::vector<LogField> fields = {});
    void TellLoginAnswer(std::string_view mode, const LoginAnswer& answer);
    void TellLoginFailed();
    // A plain link: opened in the default browser when top-level.
    void FollowPlainLink(bool isTopLevel, const std::u16string& address, bool& cancel);
    void StartNextLinkLogin();
    void OnLinkLogin(const LoginAnswer& answer);
    void EndLinkLogin();

    SessionParts parts_;
    HttpTarget checkRequest_;
    CREZOraHttpMgr httpManager_;
    CRepeatGate logGate_;
    // The step under way; the Offline step cancels it and takes a new one.
    CCancelToken step_;
    // Work of the step that has not come back.
    int stepWork_ = 0;
    // The waits the step shows now.
    int waits_ = 0;
    // The automatic log-in: posted by the helper, its answer kept for the look.
    bool loginRunning_ = false;
    std::optional<LoginAnswer> loginAnswer_;

    // Log-in links waiting for their turn, as the engine gave them; the
    // first one is under way while linkLogin_ is set.
    std::deque<std::u16string> pendingLinkLogins_;
    std::optional<CCancelToken> linkLogin_;
    // The probe under way is a quiet check of an online session.
    bool quietCheck_ = false;
    // A look at the connection is under way; a quiet check asked for
    // meanwhile follows it.
    bool watchReading_ = false;
    std::optional<std::string> quietCheckDue_;
    int watchesSinceProbe_ = 0;
    NetworkConnectivity connectivity_ = NetworkConnectivity::Unknown;
    ISessionNotices* notices_ = nullptr;
};
