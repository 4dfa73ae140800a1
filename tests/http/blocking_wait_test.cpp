/*
 * Drives BlockingWait against local servers with a fake clock, so the seconds it sleeps are
 * counted but not spent. Each test starts a request on a manager and lets BlockingWait look at the
 * state until it is 3 (succeeded) or 4 (failed), or until the plan runs out and the request is
 * given up. The clock's sleep hook is where a test steers the other threads: it frees a held
 * answer or a held worker at a chosen sleep.
 */
#include "http/blocking_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "base/text.h"
#include "local_server.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// A sleep that lets the held answer go, then lasts until the request has
// ended (at most 5 s of real time).
void SleepUntilEnded(FakeClock& clock, const CREZOraHttpMgr& manager, std::atomic<bool>& answer)
{
    clock.onSleep = [&manager, &answer](int) {
        answer = true;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Real time has to pass here: once the request has ended, the next look sees a final
        // state, so one counted sleep is enough.
        while (manager.GetState() != 3 && manager.GetState() != 4 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    };
}

HttpTarget Target(const std::string& url)
{
    HttpTarget target;
    EXPECT_TRUE(target.ParseTarget(FromUtf8(url)));
    return target;
}

class BlockingWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Routes().Get(
            "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("BODY", "text/plain"); });
        // Answered only once the wait has slept, so that the request is
        // still running at the wait's first look however slow the machine.
        server.Routes().Get("/late", [this](const httplib::Request&, httplib::Response& res) {
            HoldUntilAnswered();
            res.set_content("LATE", "text/plain");
        });
        server.Routes().Get("/late-missing", [this](const httplib::Request&, httplib::Response& res) {
            HoldUntilAnswered();
            res.status = 404;
        });
        ASSERT_TRUE(server.Start());
    }

    void HoldUntilAnswered()
    {
        // This runs in a server handler, so the limit keeps the handler from waiting forever when
        // a test fails before the clock ever sleeps.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!answer && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    TrustingInstallation installation;
    LocalServer server;
    std::atomic<bool> answer{false};
};

}  // namespace

TEST_F(BlockingWaitTest, SucceedsExactlyWhenTheRequestEndsInState3)
{
    struct Case {
        const char* path;
        bool succeeded;
        uint32_t status;
    };
    for (const Case& c : {Case{"/late", true, 200}, Case{"/late-missing", false, 404}}) {
        SCOPED_TRACE(c.path);
        // The case before left the flag raised. Without the reset the second answer could arrive
        // before the first look, and the count of sleeps would be 0 instead of 1.
        answer = false;
        FakeClock clock;
        CREZOraHttpMgr manager;
        SleepUntilEnded(clock, manager, answer);
        ASSERT_TRUE(manager.Connect(Target(server.Url(c.path)), 0));
        ASSERT_TRUE(manager.Get(u""));
        EXPECT_EQ(BlockingWait(manager, clock), c.succeeded);
        EXPECT_EQ(clock.sleeps, 1);
        EXPECT_EQ(manager.GetStatusCode(), c.status);
        EXPECT_TRUE(manager.Wait(0)) << "closed: no worker left";
        if (c.succeeded) {
            EXPECT_EQ(std::string(manager.GetResponseData(), manager.GetResponseLength()), "LATE");
        }
    }
}

TEST_F(BlockingWaitTest, AServerThatNeverAnswersIsCancelledWithinTheGraceTime)
{
    RawServer silent("", true);
    FakeClock clock;
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(silent.Url("/x")), 0));
    ASSERT_TRUE(manager.Get(installation.File("data/out.tmp")));
    // Measured in real time: the fake sleeps return at once, so what is left is mostly the
    // cancelling of the worker.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BlockingWait(manager, clock, {30, 3000}));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 32 looks with 31 sleeps of one second between them, then the grace.
    EXPECT_EQ(clock.sleeps, 31);
    EXPECT_EQ(clock.sleptMilliseconds, 31000u);
    EXPECT_LT(elapsed, 1s) << "the worker stops at once when asked";
    std::cout << "[ measure  ] give-up of a silent server after the budget: "
              << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() << " us\n";
    EXPECT_EQ(manager.GetState(), 4);
    EXPECT_TRUE(manager.Wait(0));
}

TEST_F(BlockingWaitTest, OtherCallersSleepFirstAndUseTheirOwnBudget)
{
    struct Case {
        BlockingWaitPlan plan;
        int sleeps;
    };
    // A budget of n gives n + 2 looks: 2 gives 4, 8 gives 10 and -1 gives 1. Sleeping first costs
    // one sleep per look, so 4; looking first costs one fewer, so 9 and 0.
    const Case cases[] = {
        {{2, 2000, true}, 4},  // four looks, each after a sleep
        {{8, 0, false}, 9},    // ten looks, one second apart
        {{-1, 0, false}, 0},   // one look only
    };
    RawServer silent("", true);
    for (const auto& c : cases) {
        FakeClock clock;
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(silent.Url("/x")), 0));
        ASSERT_TRUE(manager.Probe());
        EXPECT_FALSE(BlockingWait(manager, clock, c.plan));
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.plan.budget;
    }
}

TEST_F(BlockingWaitTest, ARequestThatFinishesDuringTheGraceTimeStillCountsAsFailed)
{
    // The worker has read the whole body but is held before it reports the
    // end; it reports success only while the grace time runs.
    auto finish = std::make_shared<std::promise<void>>();
    // A promise cannot be copied, so the hook's lambda shares it by pointer and keeps it alive for
    // the worker.
    auto arrive = std::make_shared<std::promise<void>>();
    std::shared_future<void> finished = finish->get_future().share();
    std::future<void> arrived = arrive->get_future();
    HttpWorkerHooks hooks;
    hooks.beforeFinish = [finished, arrive] {
        arrive->set_value();
        finished.wait();
    };
    SetHttpWorkerHooksForTesting(hooks);
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(server.Url("/ok")), 0));
    ASSERT_TRUE(manager.Get(u""));
    // The request just started keeps its hooks; clearing them here only spares later requests.
    SetHttpWorkerHooksForTesting({});

    std::thread releaser;
    FakeClock clock;
    clock.onSleep = [&](int sleep) {
        if (sleep == 1) {
            ASSERT_EQ(arrived.wait_for(5s), std::future_status::ready);
        }
        // With a budget of 30 the 31st sleep is the last, and one look follows it. The 50 ms of
        // real time let that look still find the request running, while the release falls well
        // inside the 3000 ms of grace.
        if (sleep == 31)
            releaser = std::thread([finish] {
                std::this_thread::sleep_for(50ms);
                finish->set_value();
            });
    };
    EXPECT_FALSE(BlockingWait(manager, clock, {30, 3000}));
    // Joined before the thread object goes away, since destroying a joinable thread ends the
    // program.
    releaser.join();
    EXPECT_EQ(manager.GetState(), 3) << "the request did succeed, after the last look";
}
