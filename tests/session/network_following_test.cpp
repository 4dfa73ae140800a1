// The online session once online: it follows the wireless connection, a
// resume from suspend and NetworkManager's connectivity, checks quietly,
// and File > "Connect Now" checks at once. Run by fake timers over the real
// parts, as the session's other tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "credentials/credential_store.h"
#include "session/dashboard_pages.h"
#include "session/online_session_fixture.h"
#include "session/session_notices.h"

using ::testing::HasSubstr;

namespace {

// Has the name of the network the session starts on and differs only in the last address byte (77
// instead of 5E), so a move to it counts as roaming and is answered with a probe.
const SimulatedNetwork kOtherAccessPoint{"Davidudi", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x77}};
// Differs in name as well as address, so a move to it ends the session at once, without a probe.
const SimulatedNetwork kOtherNetwork{"CoffeeShop", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}};

// Counts what the session tells the desktop.
class CountedNotices : public ISessionNotices {
public:
    void WentOnline() override { ++online; }
    void ConnectionLost() override { ++lost; }
    void LoginFailed() override { ++failed; }
    int online = 0;
    int lost = 0;
    int failed = 0;
};

// A quiet check runs on the same two look timers as an ordinary check, so what tells it apart in
// these tests is that it adds no status text while it runs.
class NetworkFollowingTest : public OnlineSessionTest {
protected:
    // Fires the looks of a quiet check that is under way, each once its
    // request has ended.
    void LookAtTheQuietCheck()
    {
        // The order matters: the last look becomes pending only when the first one found the
        // request still running.
        for (const int id : {TIMER_CHECK_RESULT, TIMER_CHECK_RESULT_LAST}) {
            // Fire() fails on a timer that is not pending. Returning here lets a table call this
            // helper after every event, also one that started no check or already ended it.
            if (!timers.IsPending(id))
                return;
            AwaitRequest();
            Fire(id);
        }
    }
    // The texts added from index start on. Going online with a log-in leaves three texts, so with
    // start = 3 a check that passes quietly gives an empty list and a lost session gives just
    // "Offline".
    std::vector<std::u16string> StatusesSince(size_t start) const
    {
        return {window.statusTexts.begin() + long(start), window.statusTexts.end()};
    }
};

// Each row goes online afresh, makes one event happen, lets any quiet check finish and compares
// only what was added since. The session either stays online with the watch pending or goes
// offline with the next check pending.
TEST_F(NetworkFollowingTest, WhatTheNetworkDoesWhileOnline)
{
    const std::map<int, int> following{{TIMER_WATCH, kWatchDelayMs}};
    const std::map<int, int> checkingAgain{{TIMER_CHECK, kCheckAgainDelayMs}};
    const std::vector<std::u16string> offline{u"Offline"};
    struct Case {
        const char* name;
        // The test server's behaviour from the event on.
        std::string test;
        // Runs after Build(). The lambdas capture the fixture and not the session, which does not
        // exist yet when the table is made.
        std::function<void()> event;
        std::vector<std::u16string> statuses;
        std::map<int, int> pending;
        bool online;
        // Probes of the test server the event made.
        size_t probes;
    };
    const Case cases[] = {
        {"the connection drops", "", [this] { parts.SetNetwork(std::nullopt), Fire(TIMER_WATCH); }, offline,
         checkingAgain, false, 0},
        {"another network", "", [this] { parts.SetNetwork(kOtherNetwork), Fire(TIMER_WATCH); }, offline, checkingAgain,
         false, 0},
        {"roaming to another access point, the portal still open",
         "",
         [this] { parts.SetNetwork(kOtherAccessPoint), Fire(TIMER_WATCH); },
         {},
         following,
         true,
         1},
        {"roaming to an access point whose portal wants a new log-in", "status=302",
         [this] { parts.SetNetwork(kOtherAccessPoint), Fire(TIMER_WATCH); }, offline, checkingAgain, false, 1},
        {"the same network and access point: nothing asked", "", [this] { Fire(TIMER_WATCH); }, {}, following, true, 0},
        {"a resume, the portal still open", "", [this] { session->OnResume(); }, {}, following, true, 1},
        {"a resume, the test server now redirected", "status=302", [this] { session->OnResume(); }, offline,
         checkingAgain, false, 1},
        {"NetworkManager sees a portal", "status=302", [this] { session->OnConnectivity(NetworkConnectivity::Portal); },
         offline, checkingAgain, false, 1},
        {"NetworkManager sees limited connectivity, the test server still "
         "answers",
         "",
         [this] { session->OnConnectivity(NetworkConnectivity::Limited); },
         {},
         following,
         true,
         1},
        {"NetworkManager sees full connectivity: nothing asked",
         "status=302",
         [this] { session->OnConnectivity(NetworkConnectivity::Full); },
         {},
         following,
         true,
         0},
        {"five minutes of looks end in a quiet probe that finds the portal's "
         "session ended",
         "status=302",
         [this] {
             // The network stays the same, so the number of looks alone brings on the probe. Each
             // look has to set the watch again, or the next Fire() would fail.
             for (int look = 0; look < kWatchesPerQuietProbe; ++look)
                 Fire(TIMER_WATCH);
         },
         offline, checkingAgain, false, 1},
        // Both looks fall due before the answer (the simulator notes a
        // request once it has answered it).
        {"a quiet check without an answer in time", "delay=60000",
         [this] {
             // Fires both looks itself without awaiting the request, so the second one gives the
             // probe up and LookAtTheQuietCheck() finds nothing left to do.
             session->OnResume();
             Fire(TIMER_CHECK_RESULT);
             Fire(TIMER_CHECK_RESULT_LAST);
         },
         offline, checkingAgain, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        CountedNotices notices;
        // Has to follow Build(), which makes a new session, and precede GoOnline(), whose notice
        // is counted below.
        session->SetNotices(&notices);
        GoOnline();
        EXPECT_EQ(notices.online, 1);
        // Going online has itself added texts, requests and pages, so the counts are taken here
        // and the event is judged by the difference.
        const size_t statuses = window.statusTexts.size();
        const size_t probes = Count(simulator.Requests(), "GET /test");
        const size_t reports = Count(simulator.Requests(), "POST /eqa/report");
        const size_t pages = browser.navigations.size();
        ASSERT_EQ(timers.pending, following);
        // Set only now, because with a redirecting or delayed test server GoOnline() would not get
        // the session online.
        ASSERT_TRUE(simulator.Set("test", c.test));

        c.event();
        LookAtTheQuietCheck();

        EXPECT_EQ(StatusesSince(statuses), c.statuses);
        EXPECT_EQ(timers.pending, c.pending);
        EXPECT_EQ(session->isOnline, c.online);
        EXPECT_EQ(Count(simulator.Requests(), "GET /test") - probes, c.probes);
        // A quiet check that passes reports nothing and shows nothing.
        EXPECT_EQ(Count(simulator.Requests(), "POST /eqa/report"), reports);
        EXPECT_TRUE(messages.messages.empty());
        // The desktop hears of a session that ended, once.
        EXPECT_EQ(notices.lost, c.online ? 0 : 1);
        // Still the one notice from GoOnline(): a session that passes a quiet check is not
        // announced again.
        EXPECT_EQ(notices.online, 1);
        // The session was given the address of a local of this pass, so it is taken back before
        // that local ends.
        session->SetNotices(nullptr);
        if (c.online) {
            EXPECT_EQ(browser.navigations.size(), pages);
        } else {
            EXPECT_EQ(browser.navigations.back(), Page(kOfflinePage));
            EXPECT_EQ(window.repaints.back(), false);
        }
        Clear();
    }
}

TEST_F(NetworkFollowingTest, ADropIsNoticedAndTheSessionIsOnlineAgainWhenTheNetworkReturns)
{
    Build();
    GoOnline();
    parts.SetNetwork(std::nullopt);
    Fire(TIMER_WATCH);
    EXPECT_EQ(window.Status(), u"Offline");
    // The check loop runs on while nothing is connected, without a word.
    const size_t statuses = window.statusTexts.size();
    // Fire() also proves that the drop left a check pending. With no network that check only sets
    // itself again.
    Fire(TIMER_CHECK);
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK, kCheckAgainDelayMs}}));
    EXPECT_EQ(window.statusTexts.size(), statuses);

    parts.SetNetwork(SimulatedNetwork{});
    GoOnline();
    EXPECT_EQ(window.Status(), u"Online");
    // One log-in from each GoOnline(): coming back after a drop takes a new one.
    EXPECT_EQ(Count(simulator.Requests(), "POST /sso/login"), 2u);
    EXPECT_EQ(browser.navigations.back(), Page(kOnlinePage));
}

TEST_F(NetworkFollowingTest, RoamingKeepsTheNewAccessPoint)
{
    Build();
    GoOnline();
    parts.SetNetwork(kOtherAccessPoint);
    Fire(TIMER_WATCH);
    LookAtTheQuietCheck();
    EXPECT_EQ(session->currentConnection.apMac, u"00:1A:2B:3C:4D:77");
    // The next look finds nothing new.
    const size_t probes = Count(simulator.Requests(), "GET /test");
    // Had the session kept the old address, this look would take the same access point for a new
    // one and probe again.
    Fire(TIMER_WATCH);
    EXPECT_EQ(Count(simulator.Requests(), "GET /test"), probes);
}

// One event while a quiet check is under way starts no second one.
TEST_F(NetworkFollowingTest, EventsDuringAQuietCheckWaitForIt)
{
    Build();
    GoOnline();
    // The 300 ms hold the first probe open while the next events arrive.
    ASSERT_TRUE(simulator.Set("test", "delay=300"));
    session->OnResume();
    session->OnResume();
    session->OnConnectivity(NetworkConnectivity::Portal);
    EXPECT_EQ(timers.pending, (std::map<int, int>{{TIMER_CHECK_RESULT, kLookDelayMs}}));
    LookAtTheQuietCheck();
    // One probe from GoOnline() and one from the first resume; the other two events added none.
    EXPECT_EQ(Count(simulator.Requests(), "GET /test"), 2u);
    // The probe's answer decides, so the portal reported meanwhile does not end the session by
    // itself.
    EXPECT_TRUE(session->isOnline);
}

TEST_F(NetworkFollowingTest, ConnectNow)
{
    struct Case {
        const char* name;
        SessionSetup setup;
        std::function<void()> before;
        // All texts since Build(), including those that the steps in before led to.
        std::vector<std::u16string> statuses;
        std::map<int, int> pending;
    };
    // Every row ends with this one timer, so Connect Now leaves no earlier check or watch pending
    // beside the look.
    const std::map<int, int> looking{{TIMER_CHECK_RESULT, kLookDelayMs}};
    const Case cases[] = {
        {"before the first check: at once", {}, [] {}, {u"Checking connection ..."}, looking},
        {"after \"Log-in failed\": a new check at once",
         {.password = "other"},
         [this] {
             ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), u"wrong"));
             CheckAndLook();
             AwaitRequest();
             Fire(TIMER_LOGIN_RESULT);
             // A failed log-in leaves no timer pending, so the check that follows can only come
             // from Connect Now.
             ASSERT_EQ(window.Status(), u"Log-in failed");
             ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), u"other"));
             // Drops the message of the failed log-in, so that the test for no messages below
             // covers Connect Now alone.
             messages.messages.clear();
         },
         {u"Checking connection ...", u"Contacting web server ...", u"Log-in failed", u"Checking connection ..."},
         looking},
        {"while working offline: switched off, and a check at once",
         {},
         [this] {
             session->OnWorkOffline();
             // Makes sure the mark was set, or finding it cleared at the end would prove nothing.
             ASSERT_TRUE(window.workOfflineChecked);
         },
         {u"Checking connection ..."},
         looking},
        {"while a check is under way: nothing more",
         {},
         [this] { Fire(TIMER_CHECK); },
         {u"Checking connection ..."},
         looking},
        {"while online: a quiet check",
         {},
         [this] { GoOnline(); },
         {u"Checking connection ...", u"Contacting web server ...", u"Online"},
         looking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.setup);
        c.before();
        session->OnConnectNow();
        // OnConnectNow() is called directly and not through Fire(), so the work it starts on a
        // worker has to be awaited here.
        AwaitStepWork();
        EXPECT_EQ(window.statusTexts, c.statuses);
        EXPECT_EQ(timers.pending, c.pending);
        EXPECT_FALSE(window.workOfflineChecked);
        EXPECT_FALSE(session->workOffline);
        EXPECT_TRUE(messages.messages.empty());
        Clear();
    }
}

}  // namespace
