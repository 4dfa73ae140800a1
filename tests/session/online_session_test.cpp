// The online session's state machine and link rules, run by fake timers and
// a fake clock over the real parts: the service simulator, the simulated
// wireless network, the credential store and a test installation.
#include "session/online_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "base/paths.h"
#include "base/string_table.h"
#include "base/text.h"
#include "content/digest_checks.h"
#include "credentials/credential_store.h"
#include "session/dashboard_pages.h"
#include "session/online_session_fixture.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Answer files in the installation's data/ that no log-in removed.
std::vector<std::string> AnswerFilesLeft(const fs::path& installation)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(installation / "data")) {
        const std::string name = entry.path().filename().string();
        // Answer files are recognised by this prefix; other files in data/, such as the shipped
        // dashboard package, are ignored.
        if (name.starts_with("sso-"))
            left.push_back(name);
    }
    return left;
}

TEST_F(OnlineSessionTest, StartShowsTheOfflinePageAndChecksAfterOneSecond)
{
    Build();
    EXPECT_EQ(browser.navigations, std::vector<std::u16string>{Page(kOfflinePage)});
    // The map goes from timer id to delay in milliseconds. Comparing the whole map also proves
    // that no other timer is pending.
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK, 1000}}));
    // No status text is set before the first check fires.
    EXPECT_TRUE(window.statusTexts.empty());
}

// The road from a check to its end, one row per way it can end. Each row
// is run from the first check; at most one timer is ever pending.
TEST_F(OnlineSessionTest, EveryWayACheckEnds)
{
    struct Case {
        const char* name;
        SessionSetup setup;
        std::string test, sso;  // simulator settings of the endpoints
        std::vector<std::u16string> statuses;
        std::vector<std::u16string> messages;
        std::map<int, int> pendingAtEnd;
        bool online;
    };
    const std::u16string loginFailed = LoadResourceString(IDS_PORTAL_LOGIN_FAILED);
    // Online, the session follows the network: only the watch is pending.
    const std::map<int, int> following{{TIMER_WATCH, kWatchDelayMs}};
    const Case cases[] = {
        {"no connection: nothing sent, check again",
         {.connected = false},
         "",
         "",
         {},
         {},
         {{TIMER_CHECK, 5000}},
         false},
        {"test server redirects",
         {},
         "status=302",
         "",
         {u"Checking connection ...", u"Offline"},
         {},
         {{TIMER_CHECK, 5000}},
         false},
        {"test server fails",
         {},
         "status=500",
         "",
         {u"Checking connection ...", u"Offline"},
         {},
         {{TIMER_CHECK, 5000}},
         false},
        {"log-in succeeds",
         {},
         "",
         "",
         {u"Checking connection ...", u"Contacting web server ...", u"Online"},
         {},
         following,
         true},
        {"no log-in needed", {.ssoTemplate = ""}, "", "", {u"Checking connection ...", u"Online"}, {}, following, true},
        {"no credentials stored",
         {.credentials = false},
         "",
         "",
         {u"Checking connection ...", u"Require Credentials"},
         {LoadResourceString(IDS_CONFIGURE_EQA_FIRST)},
         {},
         false},
        {"portal redirects the log-in",
         {},
         "",
         "status=302",
         {u"Checking connection ...", u"Contacting web server ...", u"Log-in failed"},
         {loginFailed},
         {},
         false},
        {"portal answers garbage",
         {},
         "",
         "body=garbage",
         {u"Checking connection ...", u"Contacting web server ...", u"Log-in failed"},
         {loginFailed},
         {},
         false},
        {"template without a bar",
         {.ssoTemplate = "https://localhost/sso/login"},
         "",
         "",
         {u"Checking connection ...", u"Online"},
         {loginFailed},
         following,
         true},
        {"no provider for the operator",
         {.operatorId = "elsewhere"},
         "",
         "",
         {u"Checking connection ...", u"Online"},
         {loginFailed},
         following,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.setup);
        ASSERT_TRUE(simulator.Set("test", c.test));
        ASSERT_TRUE(simulator.Set("sso", c.sso));
        for (int step = 0; step < 4 && (timers.pending.size() == 1); ++step) {
            const int id = timers.pending.begin()->first;
            if (step > 0 && (id == TIMER_CHECK || id == TIMER_WATCH))
                break;
            if (id != TIMER_CHECK)
                AwaitRequest();
            Fire(id);
            EXPECT_LE(timers.pending.size(), 1u);
        }
        EXPECT_EQ(window.statusTexts, c.statuses);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(timers.pending, c.pendingAtEnd);
        EXPECT_EQ(session->isOnline, c.online);
        if (c.online) {
            EXPECT_EQ(browser.navigations.back(), Page(kOnlinePage));
            EXPECT_EQ(window.repaints, std::vector<bool>{true});
        } else {
            EXPECT_EQ(browser.navigations.back(), Page(kOfflinePage));
        }
        if (!c.setup.connected) {
            EXPECT_EQ(simulator.Requests(), "");
        }
        // Every answer file is gone.
        for (const auto& entry : fs::directory_iterator(Installation().Path() / "data"))
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("sso")));

        Clear();
    }
}

TEST_F(OnlineSessionTest, OnlineStepReportsWritesTheInformationPageAndKeepsTheToken)
{
    Build();
    GoOnline();
    EXPECT_EQ(session->ssoToken, FromUtf8(kSessionToken));
    EXPECT_EQ(session->currentConnection.ssid, u"Davidudi");
    EXPECT_EQ(session->currentConnection.apMac, kBssid);
    const std::string info = Installation().Read("dashboard/html/info.htm");
    // The address in the page and the one kept in the session have to be the same value.
    EXPECT_THAT(info, HasSubstr("SSID Davidudi IP " + session->localIp));
    EXPECT_FALSE(session->localIp.empty());
    EXPECT_TRUE(CheckDashboardDigest());

    const std::string requests = simulator.Requests();
    EXPECT_THAT(requests, HasSubstr("GET /test"));
    EXPECT_THAT(requests, HasSubstr("POST /sso/login\tuser=" + std::string(kUser)));
    // The report follows the log-in and describes the connection by access point, network name and
    // address. The expected text stops after "ip=" because the address depends on the machine
    // running the test.
    EXPECT_THAT(requests, HasSubstr("POST /eqa/report/?ver=1.0&client=VUVURE-1.0.0-en\tplatform=win&op=nuvella&user=" +
                                    std::string(kUser) + "&ap=00:1A:2B:3C:4D:5E&ssid=Davidudi&ip="));
    // The report, the dashboard update and the stops waited with the window painting.
    EXPECT_EQ(window.waitDepth, 0);
    EXPECT_GE(window.waits, 2);
}

TEST_F(OnlineSessionTest, AWrongPasswordShowsTheServersCodeAndMessage)
{
    Build({.credentials = false});
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), u"wrong"));
    Fire(TIMER_CHECK);
    AwaitRequest();
    Fire(TIMER_CHECK_RESULT);
    AwaitRequest();
    Fire(TIMER_LOGIN_RESULT);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, u"Nuvella Connect");
    EXPECT_EQ(
        messages.messages[0].text,
        Text(IDS_PORTAL_LOGIN_FAILED) + u"\n\nMessage returned from the server (401): Wrong user name or password");
    EXPECT_EQ(window.Status(), u"Log-in failed");
    EXPECT_TRUE(timers.pending.empty());
    EXPECT_TRUE(session->ssoToken.empty());
}

TEST_F(OnlineSessionTest, ALogInStillRunningIsLookedAtAgainWithoutLimit)
{
    Build();
    // A minute's delay keeps the request running through the whole test. It is still running when
    // TearDown destroys the session, which has to stop it.
    ASSERT_TRUE(simulator.Set("sso", "delay=60000"));
    Fire(TIMER_CHECK);
    AwaitRequest();
    Fire(TIMER_CHECK_RESULT);
    // No request is awaited between the looks, so each finds the log-in unfinished and sets the
    // same 3000 ms timer again.
    for (int look = 0; look < 5; ++look) {
        Fire(TIMER_LOGIN_RESULT);
        EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_LOGIN_RESULT, 3000}}));
    }
    EXPECT_EQ(window.Status(), u"Contacting web server ...");
}

// A probe answered between the first and the last look is accepted; one
// still running at the last look is abandoned.
TEST_F(OnlineSessionTest, TheCheckGetsTwoLooks)
{
    Build();
    // With a delay of 400 ms the probe is still running at the first look, which fires at once,
    // and has answered by the last look because the request is awaited in between.
    ASSERT_TRUE(simulator.Set("test", "delay=400"));
    Fire(TIMER_CHECK);
    Fire(TIMER_CHECK_RESULT);
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK_RESULT_LAST, 3000}}));
    AwaitRequest();
    Fire(TIMER_CHECK_RESULT_LAST);
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_LOGIN_RESULT, 3000}}));

    // The second half needs a fresh session, since the first has already gone on to its log-in.
    Clear();
    Build();
    ASSERT_TRUE(simulator.Set("test", "delay=60000"));
    Fire(TIMER_CHECK);
    Fire(TIMER_CHECK_RESULT);
    // Real time is measured because the fake timers cannot show a blocked call: waiting for the
    // probe itself would take a minute.
    const auto before = std::chrono::steady_clock::now();
    Fire(TIMER_CHECK_RESULT_LAST);
    // The worker is asked to stop and does so at once.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(window.Status(), u"Offline");
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK, 5000}}));
}

// The timers as deadlines, each row one of their times: the probe's looks
// at 3 and 6 s (an answer at about 4 s is taken at the second, one at about
// 7 s is abandoned there), the log-in's look every 3 s without a limit and
// the link log-in's 10 s. Answers arrive between the looks the fake timers
// fire.
TEST_F(OnlineSessionTest, TheTimesAreDeadlines)
{
    struct Look {
        int id;
        // The request has ended when the look falls due.
        bool answered;
    };
    struct Case {
        const char* name;
        std::string test, sso;
        std::vector<Look> looks;
        std::map<int, int> pendingAtEnd;
        std::u16string status;
    };
    const std::map<int, int> loggingIn{{TIMER_LOGIN_RESULT, kLookDelayMs}};
    const Case cases[] = {
        {"an answer before the first look (3 s) is taken there",
         "",
         "",
         {{TIMER_CHECK_RESULT, true}},
         loggingIn,
         u"Contacting web server ..."},
        {"an answer at about 4 s is taken at the second look (6 s)",
         "delay=300",
         "",
         {{TIMER_CHECK_RESULT, false}, {TIMER_CHECK_RESULT_LAST, true}},
         loggingIn,
         u"Contacting web server ..."},
        {"an answer at about 7 s is abandoned at the second look",
         "delay=60000",
         "",
         {{TIMER_CHECK_RESULT, false}, {TIMER_CHECK_RESULT_LAST, false}},
         {{TIMER_CHECK, kCheckAgainDelayMs}},
         u"Offline"},
        {"the log-in's answer is looked at every 3 s",
         "",
         "delay=60000",
         {{TIMER_CHECK_RESULT, true},
          {TIMER_LOGIN_RESULT, false},
          {TIMER_LOGIN_RESULT, false},
          {TIMER_LOGIN_RESULT, false}},
         loggingIn,
         u"Contacting web server ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        ASSERT_TRUE(simulator.Set("test", c.test));
        ASSERT_TRUE(simulator.Set("sso", c.sso));
        EXPECT_EQ(timers.Delay(TIMER_CHECK), kFirstCheckDelayMs);
        Fire(TIMER_CHECK);
        for (const Look& look : c.looks) {
            EXPECT_EQ(timers.Delay(look.id), kLookDelayMs);
            if (look.answered)
                AwaitRequest();
            Fire(look.id);
        }
        EXPECT_EQ(timers.pending, c.pendingAtEnd);
        EXPECT_EQ(window.Status(), c.status);
        Clear();
    }
    // A link log-in is given 10 s.
    Build();
    ASSERT_TRUE(simulator.Set("sso", "delay=60000"));
    bool cancel = false;
    session->OnBeforeNavigate2(true, FromUtf8(LoginTemplate("/sso/link")), cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(timers.Delay(TIMER_LINK_LOGIN), 10000);
    Fire(TIMER_LINK_LOGIN);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{Text(IDS_PORTAL_LOGIN_FAILED)});
    EXPECT_FALSE(session->RequestRunning());
}

TEST_F(OnlineSessionTest, InternalErrorWhenTheDashboardCannotBeMadeIntact)
{
    // Without a log-in template the check leads straight to the online step, where the dashboard
    // is tested.
    Build({.ssoTemplate = ""});
    // A changed page and no shipped package to rebuild from.
    Installation().Write("dashboard/html/online.htm", "changed");
    // With the package still there the dashboard could be rebuilt and the session would go online
    // after all.
    fs::remove(Installation().Path() / "data/dashboard.zip");
    // GoOnline would not do here, as it asserts that the session ends online.
    CheckAndLook();
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{Text(IDS_FILES_MISSING)});
    EXPECT_EQ(window.Status(), u"Internal error occurs");
    EXPECT_FALSE(session->isOnline);
    EXPECT_TRUE(timers.pending.empty());
}

TEST_F(OnlineSessionTest, WorkOffline)
{
    Build();
    GoOnline();
    // Remembers the count so that exactly one navigation, the offline page, can be proved below.
    const size_t pagesBefore = browser.navigations.size();

    // On while online: offline at once, no further check.
    session->OnWorkOffline();
    EXPECT_TRUE(window.workOfflineChecked);
    EXPECT_TRUE(session->workOffline);
    EXPECT_FALSE(session->isOnline);
    EXPECT_EQ(window.Status(), u"Offline");
    // The repaint flag follows the state: true on going online, false on going offline.
    EXPECT_EQ(window.repaints.back(), false);
    ASSERT_EQ(browser.navigations.size(), pagesBefore + 1);
    EXPECT_EQ(browser.navigations.back(), Page(kOfflinePage));
    EXPECT_TRUE(timers.pending.empty());

    // Off: a check five seconds later, and online again with a new page.
    session->OnWorkOffline();
    EXPECT_FALSE(window.workOfflineChecked);
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK, 5000}}));
    Installation().Write("dashboard/html/info.htm", "old");
    // Saving the digest over the altered page makes the dashboard count as intact. The new text in
    // the page then comes from going online and not from a rebuild.
    ASSERT_TRUE(SaveDashboardDigest());
    GoOnline();
    EXPECT_THAT(Installation().Read("dashboard/html/info.htm"), HasSubstr("SSID Davidudi"));

    // On while a check is under way: the text stays until the look fires.
    session->OnWorkOffline();
    // On and off again: the first call takes the session offline, the second sets the check timer
    // that is fired next.
    session->OnWorkOffline();
    Fire(TIMER_CHECK);
    EXPECT_EQ(window.Status(), u"Checking connection ...");
    // Switching to offline work does not cancel the pending look. The session waits for that
    // timer, then drops the result and shows "Offline" without setting a new check.
    session->OnWorkOffline();
    EXPECT_EQ(window.Status(), u"Checking connection ...");
    Fire(TIMER_CHECK_RESULT);
    EXPECT_EQ(window.Status(), u"Offline");
    EXPECT_TRUE(timers.pending.empty());

    // A pending check is dropped while working offline.
    session->OnWorkOffline();
    // The call before switched offline work off and set a check; this one switches it on again and
    // leaves that timer pending. Fire asserts as much, so what is tested is that the check does
    // nothing when it comes.
    session->OnWorkOffline();
    const size_t statuses = window.statusTexts.size();
    Fire(TIMER_CHECK);
    EXPECT_EQ(window.statusTexts.size(), statuses);
    EXPECT_TRUE(timers.pending.empty());

    // Without the menu command nothing changes.
    window.hasMenu = false;
    session->OnWorkOffline();
    // Offline work was on before the call, so a mark still set means that the toggle had no
    // effect.
    EXPECT_TRUE(window.workOfflineChecked);
    EXPECT_TRUE(timers.pending.empty());
}

// Work Offline switched on and off while a look is pending leaves that look
// and a check pending together. The check leaves the look's request alone
// and comes again; the look ends its request as usual, and the check after
// it logs in again. One row per look and per state of its request.
TEST_F(OnlineSessionTest, ACheckDueBesideAPendingLookLeavesItsRequestToTheLook)
{
    struct Case {
        const char* name;
        int look;
        // The request answers after this delay (ms); 0: it has already
        // answered when the check falls due.
        int answerDelayMs;
    };
    const Case cases[] = {
        {"the log-in still running", TIMER_LOGIN_RESULT, 2000},
        {"the log-in answered, not yet looked at", TIMER_LOGIN_RESULT, 0},
        {"the probe still running", TIMER_CHECK_RESULT, 2000},
        {"the probe answered, not yet looked at", TIMER_CHECK_RESULT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        const std::string delay = c.answerDelayMs > 0 ? "delay=" + std::to_string(c.answerDelayMs) : "";
        ASSERT_TRUE(simulator.Set(c.look == TIMER_LOGIN_RESULT ? "sso" : "test", delay));
        Fire(TIMER_CHECK);
        if (c.look == TIMER_LOGIN_RESULT) {
            AwaitRequest();
            Fire(TIMER_CHECK_RESULT);
        }
        ASSERT_EQ(timers.pending, (std::map<int, int>{{c.look, 3000}}));
        if (c.answerDelayMs == 0)
            AwaitRequest();
        session->OnWorkOffline();
        session->OnWorkOffline();
        ASSERT_EQ(timers.pending, (std::map<int, int>{{c.look, 3000}, {TIMER_CHECK, 5000}}));
        const std::vector<std::u16string> statusesBefore = window.statusTexts;

        Fire(TIMER_CHECK);
        EXPECT_EQ(timers.pending, (std::map<int, int>{{c.look, 3000}, {TIMER_CHECK, 5000}}));
        EXPECT_EQ(window.statusTexts, statusesBefore);

        // The looks run to their end while the check waits its turn.
        for (int step = 0; step < 3 && !session->isOnline; ++step) {
            const auto look = std::find_if(timers.pending.begin(), timers.pending.end(),
                                           [](const auto& timer) { return timer.first != TIMER_CHECK; });
            if (look == timers.pending.end())
                break;
            AwaitRequest();
            Fire(look->first);
        }
        EXPECT_TRUE(session->isOnline);
        EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK, 5000}, {TIMER_WATCH, kWatchDelayMs}}));

        // The check after it reaches the log-in as ever.
        ASSERT_TRUE(simulator.Set("sso", ""));
        ASSERT_TRUE(simulator.Set("test", ""));
        GoOnline();
        EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{});
        EXPECT_THAT(window.statusTexts, Not(testing::Contains(std::u16string(kStatusLoginFailed))));
        EXPECT_EQ(Count(simulator.Requests(), "POST /sso/login"), 2u);
        EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_WATCH, kWatchDelayMs}}));
        Clear();
    }
}

TEST_F(OnlineSessionTest, HomeShowsThePageOfTheState)
{
    Build({.ssoTemplate = ""});
    session->OnHome();
    EXPECT_EQ(browser.navigations.back(), Page(kOfflinePage));
    GoOnline();
    // Drops the pages shown so far, among them the online page from going online, so that the one
    // left must come from OnHome.
    browser.navigations.clear();
    session->OnHome();
    EXPECT_EQ(browser.navigations, std::vector<std::u16string>{Page(kOnlinePage)});
}

// Links of the dashboard pages, as BeforeNavigate2 offers them.
class SessionLinkTest : public OnlineSessionTest {
protected:
    struct Outcome {
        bool cancel = false;
        std::vector<std::u16string> opened;
        std::vector<std::u16string> messages;
    };
    // late: the portal's answer is not awaited, and the log-in's time runs out.
    Outcome Navigate(bool isTopLevel, const std::string& url, bool late = false)
    {
        shell.opened.clear();
        messages.messages.clear();
        Outcome outcome;
        session->OnBeforeNavigate2(isTopLevel, FromUtf8(url), outcome.cancel);
        if (late) {
            EXPECT_EQ(timers.Delay(TIMER_LINK_LOGIN), kLinkLoginDelayMs);
            Fire(TIMER_LINK_LOGIN);
        }
        AwaitRequest();
        EXPECT_FALSE(timers.IsPending(TIMER_LINK_LOGIN));
        outcome.opened = shell.opened;
        outcome.messages = MessageTexts();
        return outcome;
    }
};

TEST_F(SessionLinkTest, LinksBeforeAndAfterTheLogIn)
{
    Build();
    const std::string portal = simulator.HttpsUrl("/portal/");
    const std::string linkLogin = LoginTemplate("/sso/link");
    struct Case {
        const char* name;
        bool isTopLevel;
        std::string url;
        bool cancel;
        std::vector<std::string> opened;
    };
    const std::vector<Case> before = {
        {"http link keeps the token placeholder",
         true,
         "http://news.example/?t=<%TOKEN%>",
         true,
         {"http://news.example/?t=<%TOKEN%>"}},
        {"http link in a frame loads there", false, "http://news.example/?t=<%TOKEN%>", false, {}},
        {"https link without a bar opens in the browser",
         true,
         "https://news.example/a",
         true,
         {"https://news.example/a"}},
        {"https link without a bar in a frame loads there", false, "https://news.example/a", false, {}},
        {"the dashboard's own pages load", true, "file:///x/dashboard/html/info.htm", false, {}},
        {"template link logs in and opens the portal's address", true, linkLogin, true, {portal}},
        {"template link in a frame logs in too", false, linkLogin, true, {portal}},
        {"template link to another host posts nothing",
         true,
         "https://collector.example/steal|user=<%USER%>&pwd=<%PWD%>",
         true,
         {"https://collector.example/steal|user=<%USER%>&pwd=<%PWD%>"}},
        {"template link to another host in a frame loads there",
         false,
         "https://collector.example/steal|user=<%USER%>&pwd=<%PWD%>",
         false,
         {}},
        {"plain http template to the log-in host is not posted",
         true,
         simulator.HttpUrl("/sso/link") + "|user=<%USER%>&pwd=<%PWD%>",
         true,
         {simulator.HttpUrl("/sso/link") + "|user=<%USER%>&pwd=<%PWD%>"}},
        {"no address", true, "", false, {}},
        {"no scheme", true, "dashboard/html/info.htm", false, {}},
    };
    const auto run = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome outcome = Navigate(c.isTopLevel, c.url);
            EXPECT_EQ(outcome.cancel, c.cancel);
            std::vector<std::u16string> opened;
            for (const auto& address : c.opened)
                opened.push_back(FromUtf8(address));
            EXPECT_EQ(outcome.opened, opened);
            EXPECT_TRUE(outcome.messages.empty());
        }
    };
    run(before);
    EXPECT_EQ(Count(simulator.Requests(), "POST /sso/link\tuser=" + std::string(kUser)), 2u);
    EXPECT_EQ(Count(simulator.Requests(), "steal"), 0u);

    GoOnline();
    const std::vector<Case> after = {
        // The token never travels in clear.
        {"http link keeps the placeholder after the log-in too",
         true,
         "http://news.example/?t=<%TOKEN%>",
         true,
         {"http://news.example/?t=<%TOKEN%>"}},
        {"http link in a frame loads unchanged", false, "http://news.example/?t=<%TOKEN%>", false, {}},
        {"https link gets the token",
         true,
         "https://news.example/?t=<%TOKEN%>&u=<%TOKEN%>",
         true,
         {"https://news.example/?t=SIM-TOKEN-0001&u=SIM-TOKEN-0001"}},
        {"template link still logs in", true, linkLogin, true, {portal}},
    };
    run(after);
}

// The token travels only inside TLS, and no line of the journal or of
// standard error ever holds it.
TEST_F(SessionLinkTest, NoTokenGoesIntoAPlainLinkOrAnyLine)
{
    LogRecorder log;
    Build();
    const auto output = Installation().Path() / "stderr.txt";
    const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    GoOnline();
    ASSERT_EQ(session->ssoToken, FromUtf8(kSessionToken));
    const struct {
        bool isTopLevel;
        std::string url;
        std::string opened;
    } cases[] = {
        {true, "http://news.example/?t=<%TOKEN%>", "http://news.example/?t=<%TOKEN%>"},
        {true, "HTTP://news.example/<%TOKEN%>/x", "HTTP://news.example/<%TOKEN%>/x"},
        {false, "http://news.example/?t=<%TOKEN%>", ""},
        {true, "https://news.example/?t=<%TOKEN%>", "https://news.example/?t=" + std::string(kSessionToken)},
        {true, LoginTemplate("/sso/link"), simulator.HttpsUrl("/portal/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Outcome outcome = Navigate(c.isTopLevel, c.url);
        EXPECT_EQ(outcome.opened,
                  c.opened.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{FromUtf8(c.opened)});
    }
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(file);
    EXPECT_THAT(log.Text(), HasSubstr("token of 14 characters"));
    EXPECT_THAT(log.Text(), Not(HasSubstr(kSessionToken)));
    EXPECT_THAT(ReadWholeFile(output), Not(HasSubstr(kSessionToken)));
}

TEST_F(SessionLinkTest, TemplateLinkFailures)
{
    Build({.credentials = false});
    const std::string link = LoginTemplate("/sso/link");
    // No stored credentials: 118 and nothing sent.
    Outcome outcome = Navigate(true, link);
    EXPECT_TRUE(outcome.cancel);
    EXPECT_EQ(outcome.messages, std::vector<std::u16string>{Text(IDS_CONFIGURE_EQA_FIRST)});
    EXPECT_TRUE(outcome.opened.empty());
    EXPECT_EQ(Count(simulator.Requests(), "/sso/"), 0u);

    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), FromUtf8(kSessionPassword)));
    struct Case {
        const char* name;
        std::string sso;
        bool late;
    };
    const Case cases[] = {
        {"refused", "status=403", false},
        {"not XML", "body=garbage", false},
        // The portal answers after the window gave up.
        {"no answer within ten seconds", "delay=1500", true},
        {"an address that is not a web address",
         "text=%3Csingle-sign-on%3E%3Credirect-url%3Efile:///etc/passwd%3C/redirect-url%3E%3C/single-sign-on%3E",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(simulator.Set("sso", c.sso));
        outcome = Navigate(true, link, c.late);
        EXPECT_TRUE(outcome.cancel);
        EXPECT_EQ(outcome.messages, std::vector<std::u16string>{Text(IDS_PORTAL_LOGIN_FAILED)});
        EXPECT_TRUE(outcome.opened.empty());
        EXPECT_EQ(window.waitDepth, 0);
        // An abandoned log-in's worker removes its answer file as it ends.
        if (c.late) {
            ASSERT_TRUE(work.AwaitIdle());
        }
        EXPECT_TRUE(AnswerFilesLeft(Installation().Path()).empty());
    }
    // Past the late portal's answer, which found its request stopped.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(AnswerFilesLeft(Installation().Path()).empty());
    // A wrong password: the server's text is not shown in this mode.
    ASSERT_TRUE(simulator.Set("sso", ""));
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), u"wrong"));
    outcome = Navigate(true, link);
    EXPECT_EQ(outcome.messages, std::vector<std::u16string>{Text(IDS_PORTAL_LOGIN_FAILED)});
}

TEST_F(SessionLinkTest, AChangedDashboardStopsEveryNavigationWhileOnline)
{
    Build({.ssoTemplate = ""});
    Installation().Write("dashboard/html/links.htm", "<a href='http://evil.example/'>x</a>");
    // Not online: no test.
    EXPECT_FALSE(Navigate(true, "file:///x/dashboard/html/links.htm").cancel);
    // Going online succeeds although the page was altered before, because the package is still
    // there to restore the dashboard from.
    GoOnline();
    // Altered again after going online, so now the test made on each navigation has to find it.
    Installation().Write("dashboard/html/links.htm", "<a href='http://evil.example/'>changed</a>");
    // Pages of the dashboard normally load without being cancelled, at top level and in frames, so
    // a cancel here comes from the changed file.
    for (const bool topLevel : {true, false}) {
        const Outcome outcome = Navigate(topLevel, "file:///x/dashboard/html/links.htm");
        EXPECT_TRUE(outcome.cancel);
        EXPECT_EQ(outcome.messages, std::vector<std::u16string>{Text(IDS_FILES_MISSING)});
    }
}

TEST_F(OnlineSessionTest, AWindowClosedDuringALogInLeavesNoAnswerFile)
{
    Build();
    Fire(TIMER_CHECK);
    AwaitRequest();
    ASSERT_TRUE(simulator.Set("sso", "delay=800"));
    Fire(TIMER_CHECK_RESULT);
    ASSERT_TRUE(timers.IsPending(TIMER_LOGIN_RESULT));
    session.reset();
    // The log-in's worker ends at once, its answer file gone with it.
    work.Join();
    EXPECT_TRUE(AnswerFilesLeft(Installation().Path()).empty());
    // Past the portal's answer, which found its request stopped.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(AnswerFilesLeft(Installation().Path()).empty());
}

// A link log-in while the automatic one is still waiting for its answer:
// each reads its own answer.
TEST_F(SessionLinkTest, OverlappingLogInsReadOnlyTheirOwnAnswers)
{
    Build();
    Fire(TIMER_CHECK);
    AwaitRequest();
    // The delay keeps the automatic log-in waiting while the link's begins. It is also short
    // enough for the link's ten looks of 100 ms each to see their answer.
    ASSERT_TRUE(simulator.Set("sso", "delay=100"));
    Fire(TIMER_CHECK_RESULT);
    ASSERT_TRUE(timers.IsPending(TIMER_LOGIN_RESULT));
    const Outcome outcome = Navigate(true, LoginTemplate("/sso/link"));
    EXPECT_EQ(outcome.opened, std::vector<std::u16string>{FromUtf8(simulator.HttpsUrl("/portal/"))});
    // Waits for the automatic request, which the link log-in must have neither stopped nor
    // replaced.
    AwaitRequest();
    Fire(TIMER_LOGIN_RESULT);
    // The token comes from the automatic log-in's own answer, still there to read after the link
    // log-in has finished with its own.
    EXPECT_EQ(session->ssoToken, FromUtf8(kSessionToken));
    EXPECT_TRUE(session->isOnline);
}

}  // namespace
