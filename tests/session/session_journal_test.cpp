// What the session tells the journal on each of its roads, captured through
// the log sink: the step lines and fields, no secret, and no line repeated
// within a minute while nothing changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "credentials/credential_store.h"
#include "platform/journal_sink.h"
#include "session/online_session_fixture.h"
#include "support/log_recorder.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class SessionJournalTest : public OnlineSessionTest {
protected:
    // Every pending timer fired in turn, each request awaited first unless
    // the row is about a request that does not answer in time.
    void Drive(bool awaitRequests)
    {
        for (int step = 0; step < 4 && timers.pending.size() == 1; ++step) {
            const int id = timers.pending.begin()->first;
            if (step > 0 && id == TIMER_CHECK)
                break;
            if (id != TIMER_CHECK && awaitRequests)
                AwaitRequest();
            Fire(id);
        }
    }

    LogRecorder log;
};

TEST_F(SessionJournalTest, EachRoadTellsItsSteps)
{
    struct Case {
        const char* name;
        SessionSetup setup;
        std::string endpoint, settings;  // one simulator endpoint's behaviour
        // The test server over HTTPS with its authority not trusted.
        bool unknownCa;
        bool awaitRequests;
        // Stored in place of the password the portal takes.
        std::u16string wrongPassword;
        std::vector<std::string> expected;  // parts of the captured lines
    };
    const Case cases[] = {
        {"no connection",
         {.connected = false},
         "",
         "",
         false,
         true,
         {},
         {"no wireless connection [NVX_STEP=connection NVX_RESULT=no-connection]"}},
        {"test server redirects",
         {},
         "test",
         "status=302",
         false,
         true,
         {},
         {"network found: \"Davidudi\" through 00:1A:2B:3C:4D:5E [NVX_STEP=connection NVX_SSID=Davidudi "
          "NVX_BSSID=00:1A:2B:3C:4D:5E]",
          "test server not reachable: ", "NVX_HTTP_STATUS=302", "NVX_RESULT=not-reachable",
          "status: Checking connection ...", "status: Offline [NVX_STEP=status NVX_STATUS=Offline]"}},
        {"certificate of an unknown authority",
         {},
         "",
         "",
         true,
         true,
         {},
         {"test server not reachable: failed: SSL certificate problem", "NVX_URL_HOST=localhost",
          "NVX_ERROR=SSL certificate problem", "NVX_RESULT=not-reachable"}},
        {"wrong password",
         {},
         "",
         "",
         false,
         true,
         u"wrong",
         {"automatic log-in for provider nuvella as \u2026@nuvella.example, posting to localhost",
          "automatic log-in to localhost: refused by the portal: (401) Wrong user name or password",
          "NVX_RESULT=refused", "status: Log-in failed"}},
        {"test server answers too late",
         {},
         "test",
         "delay=4000",
         false,
         false,
         {},
         {"test server not reachable: no answer in time [NVX_STEP=probe NVX_URL_HOST=127.0.0.1 NVX_RESULT=timeout]",
          "status: Offline"}},
        {"dashboard update refused",
         {},
         "dashboard",
         "body=garbage",
         false,
         true,
         {},
         {"dashboard update from localhost: package refused", "NVX_STEP=dashboard-update", "NVX_HTTP_STATUS=200",
          "NVX_RESULT=refused", "status: Online"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.setup);
        if (!c.wrongPassword.empty()) {
            ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), c.wrongPassword));
        }
        if (!c.endpoint.empty()) {
            ASSERT_TRUE(simulator.Set(c.endpoint, c.settings));
        }
        if (c.unknownCa) {
            content.GetConfig()->testServerUrl = FromUtf8(simulator.HttpsUrl("/test"));
            Installation().Write("settings.ini", "usageReportServer=localhost\n");
        }
        log.Clear();
        Drive(c.awaitRequests);
        const std::string text = log.Text();
        for (const std::string& part : c.expected)
            EXPECT_THAT(text, HasSubstr(part));
        Clear();
    }
}

// The demo's log-in and report with a known password, token and user name:
// none of them reaches a captured line or standard error.
TEST_F(SessionJournalTest, NoSecretInAnyLine)
{
    const std::string password = "Pa55-Secret-Word";
    class Both : public ILogSink {
    public:
        Both(ILogSink& a, ILogSink& b) : a_(a), b_(b) {}
        void Write(const LogRecord& record) override
        {
            a_.Write(record);
            b_.Write(record);
        }

    private:
        ILogSink& a_;
        ILogSink& b_;
    };
    CJournalSink journal("nuvella-connect");
    Both both(log, journal);
    SetLogSink(&both);
    testing::internal::CaptureStderr();
    Build({.password = password});
    GoOnline();
    const std::string standardError = testing::internal::GetCapturedStderr();
    SetLogSink(&log);

    EXPECT_EQ(session->ssoToken, FromUtf8(kSessionToken));
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("as \u2026@nuvella.example"));
    EXPECT_THAT(text, HasSubstr("token of 14 characters"));
    EXPECT_THAT(text, HasSubstr("usage report sent for \u2026@nuvella.example"));
    for (const std::string& secret : {password, std::string(kSessionToken), std::string(kSessionUser),
                                      std::string("demo@"), std::string("user=")}) {
        EXPECT_THAT(text, Not(HasSubstr(secret))) << secret;
        EXPECT_THAT(standardError, Not(HasSubstr(secret))) << secret;
    }
}

// The 5-second loop, with no network and then with a portal that redirects
// the probe: each distinct line at most once a minute.
TEST_F(SessionJournalTest, NothingRepeatsWithinAMinute)
{
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "probe redirected" : "no network");
        Build({.connected = connected});
        ASSERT_TRUE(simulator.Set("test", "status=302"));
        log.Clear();
        const int loops = 40;
        for (int loop = 0; loop < loops; ++loop) {
            CheckAndLook();
            // Timer 100 after 5 s, and the look's 3 s when there was one.
            AddSeconds(clock.now, connected ? 8 : 5);
        }
        const int minutes = (loops * (connected ? 8 : 5) + 59) / 60;
        std::map<std::string, int> counts;
        for (const std::string& line : log.Lines())
            ++counts[line];
        EXPECT_GE(counts.size(), connected ? 4u : 1u);
        for (const auto& [line, count] : counts)
            EXPECT_LE(count, minutes) << line;
        Clear();
    }
}

}  // namespace
