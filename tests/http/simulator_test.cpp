// The service simulator, as the demo and the integration tests run it,
// spoken to through the request manager.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <thread>

#include "base/text.h"
#include "http/http_manager.h"
#include "local_server.h"
#include "support/service_simulator.h"

using namespace std::chrono_literals;

namespace {

// Keeps its zeros when the request could not be connected or started, which matches neither 3, the
// state of a request that succeeded, nor 4, that of one that failed.
struct Outcome {
    int state = 0;
    uint32_t status = 0;
    DateStamp lastModified = 0;
    std::string body;
};

// Runs one request to its end on a manager of its own. A `kind` of 0 probes, 1 gets and any other
// value posts; postBody matters only for a post.
Outcome Exchange(const std::string& url, int kind, uint32_t flags = 0, const std::u16string& postBody = {},
                 DateStamp threshold = 0)
{
    HttpTarget target;
    // EXPECT and not ASSERT, which would need a function returning void.
    EXPECT_TRUE(target.ParseTarget(FromUtf8(url)));
    target.notModifiedThreshold = threshold;
    CREZOraHttpMgr manager;
    Outcome outcome;
    if (!manager.Connect(target, flags))
        return outcome;
    const bool started = kind == 0 ? manager.Probe() : kind == 1 ? manager.Get(u"") : manager.Post(u"", postBody);
    if (!started)
        return outcome;
    // The manager works in the background, so its state is polled. The limit makes a request that
    // hangs fail its test instead of blocking the run.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (manager.GetState() != 3 && manager.GetState() != 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    manager.Close();
    // Read after Close, so these tests also rely on the manager keeping state, status, date and
    // body once it is closed.
    outcome.state = manager.GetState();
    outcome.status = manager.GetStatusCode();
    outcome.lastModified = manager.GetLastModified();
    // Without response data the body stays empty. Copying by length keeps zero bytes, which a
    // package may contain.
    if (manager.GetResponseData())
        outcome.body.assign(manager.GetResponseData(), manager.GetResponseLength());
    return outcome;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto start = std::chrono::steady_clock::now();
        // ASSERT in SetUp keeps the test body from running when the simulator did not start.
        ASSERT_TRUE(simulator.Start(NVX_SERVICE_SIMULATOR));
        const auto startup = std::chrono::steady_clock::now() - start;
        EXPECT_LT(startup, 1s);
        std::cout << "[ measure  ] simulator start-up: "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(startup).count() << " ms\n";
        // The simulator brings its own authority, whose file can be named only once it has
        // started. HTTPS requests of the tests depend on this entry.
        installation.Folder().Write("settings.ini", "caBundle=" + simulator.CaFile() + "\n");
    }

    // False leaves out the authority of Certificates; SetUp writes the settings instead.
    TrustingInstallation installation{false};
    ServiceSimulator simulator;
};

}  // namespace

TEST_F(SimulatorTest, TestServerAnswers200OrRedirectsToThePortal)
{
    EXPECT_EQ(Exchange(simulator.HttpUrl("/test"), 0, INTERNET_FLAG_NO_AUTO_REDIRECT).state, 3);
    ASSERT_TRUE(simulator.Set("test", "status=302"));
    // With redirects switched off a 302 counts as a failed request, but its status can still be
    // read.
    const Outcome redirected = Exchange(simulator.HttpUrl("/test"), 0, INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_EQ(redirected.state, 4);
    EXPECT_EQ(redirected.status, 302u);
    // Followed, the redirect leads to the portal page.
    EXPECT_NE(Exchange(simulator.HttpUrl("/test"), 1).body.find("portal"), std::string::npos);
}

TEST_F(SimulatorTest, SingleSignOnAnswersTokenRedirectOrError)
{
    const auto login = simulator.HttpsUrl("/sso/login");
    EXPECT_EQ(Exchange(login, 2, INTERNET_FLAG_NO_AUTO_REDIRECT, u"user=demo@nuvella.example&pwd=demo").body,
              "<single-sign-on><token>SIM-TOKEN-0001</token></single-sign-on>\n");
    EXPECT_NE(Exchange(simulator.HttpsUrl("/sso/link"), 2, INTERNET_FLAG_NO_AUTO_REDIRECT,
                       u"user=demo@nuvella.example&pwd=demo")
                  .body.find("<redirect-url>https://localhost:"),
              std::string::npos);
    EXPECT_EQ(Exchange(login, 2, INTERNET_FLAG_NO_AUTO_REDIRECT, u"user=demo@nuvella.example&pwd=wrong").body,
              "<error><code>401</code><message>Wrong user name or password</message></error>\n");
    // The log names the user but never the password.
    const std::string log = simulator.Requests();
    EXPECT_NE(log.find("user=demo@nuvella.example"), std::string::npos);
    // Looking for the field name covers the right and the wrong password at once.
    EXPECT_EQ(log.find("pwd"), std::string::npos);
}

TEST_F(SimulatorTest, DashboardPackagesPerOperatorWithTheirDates)
{
    const auto url = simulator.HttpUrl("/dashboard/package?op=nuvella&platform=win");
    // A threshold of 1 lies before every real date, so the package is sent whatever its age.
    const Outcome older = Exchange(url, 1, 0, {}, 1);
    EXPECT_EQ(older.state, 3);
    EXPECT_EQ(older.lastModified, 20240101000000);
    // Zip archives begin with these two letters.
    EXPECT_EQ(older.body.substr(0, 2), "PK");
    ASSERT_TRUE(simulator.Set("dashboard", "version=new"));
    // The threshold is the date of the old package, as for a client that already holds it; the new
    // one is later and is sent in full.
    const Outcome newer = Exchange(url, 1, 0, {}, 20240101000000);
    EXPECT_EQ(newer.lastModified, 20240601120000);
    EXPECT_NE(newer.body, older.body);
    // Not newer than what we hold: no body.
    const Outcome same = Exchange(url, 1, 0, {}, 20240601120000);
    // An unchanged package is a success too, so only the empty body tells it from a download.
    EXPECT_EQ(same.state, 3);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(Exchange(simulator.HttpUrl("/dashboard/package?op=nuvella&platform=mac"), 1).status, 404u);
}

TEST_F(SimulatorTest, HotspotListAndUsageReport)
{
    const Outcome list = Exchange(simulator.HttpUrl("/hotspots/list.csv"), 1, 0, {}, 1);
    EXPECT_EQ(list.state, 3);
    EXPECT_EQ(list.lastModified, 20240101000000);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(list.body.rfind("Id,", 0), 0u);
    ASSERT_TRUE(simulator.Set("hotspots", "last-modified=no"));
    EXPECT_EQ(Exchange(simulator.HttpUrl("/hotspots/list.csv"), 1, 0, {}, 20240101000000).lastModified, -1);

    ASSERT_TRUE(simulator.Set("report", "text=Welcome"));
    const Outcome report =
        Exchange(simulator.HttpsUrl("/eqa/report/?ver=1.0&client=VUVURE-1.0.0-en"), 2, 0, u"platform=win&op=nuvella");
    EXPECT_EQ(report.state, 3);
    EXPECT_EQ(report.body, "Welcome");
    // A log entry holds method, path with query, a tab and the posted body.
    EXPECT_NE(simulator.Requests().find("POST /eqa/report/?ver=1.0&client=VUVURE-1.0.0-en\tplatform=win&op=nuvella"),
              std::string::npos);
}

TEST_F(SimulatorTest, FaultsOfEveryKindFailTheRequest)
{
    const auto url = simulator.HttpUrl("/dashboard/package?op=nuvella&platform=win");
    for (const char* fault : {"status=500", "status=404", "body=truncated", "body=drop"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(simulator.Set("dashboard", fault));
        EXPECT_EQ(Exchange(url, 1).state, 4);
    }
    // The success below also shows that Set replaced the body=drop of the last round and did not
    // add to it.
    ASSERT_TRUE(simulator.Set("dashboard", "delay=200"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(url, 1).state, 3);
    // Only a lower bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    // An unknown value and an unknown service are both refused.
    EXPECT_FALSE(simulator.Set("dashboard", "body=sideways"));
    EXPECT_FALSE(simulator.Set("nowhere", "delay=1"));
}

TEST_F(SimulatorTest, FaultsCanBeGivenOnTheCommandLine)
{
    // Starts the simulator again after the start in SetUp, now with arguments. The URLs below are
    // asked for anew, not kept from before.
    ASSERT_TRUE(
        simulator.Start(NVX_SERVICE_SIMULATOR, {"--fault", "test:status=503", "--fault", "hotspots:no-last-modified"}));
    EXPECT_EQ(Exchange(simulator.HttpUrl("/test"), 0).status, 503u);
    EXPECT_EQ(Exchange(simulator.HttpUrl("/hotspots/list.csv"), 1, 0, {}, 1).lastModified, -1);
    // Reset returns to the start-up behaviour.
    ASSERT_TRUE(simulator.Set("test", ""));
    EXPECT_EQ(Exchange(simulator.HttpUrl("/test"), 0).state, 3);
    ASSERT_TRUE(simulator.Reset());
    EXPECT_EQ(Exchange(simulator.HttpUrl("/test"), 0).status, 503u);
}

TEST_F(SimulatorTest, StopLeavesNoProcessBehind)
{
    // Taken before Stop, while the process is known to exist.
    const pid_t pid = simulator.Pid();
    ASSERT_GT(pid, 0);
    simulator.Stop();
    // Signal 0 is not delivered and only asks whether the process exists. A child that had ended
    // but was not waited for would still be found, so ESRCH shows that Stop reaped it as well.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
