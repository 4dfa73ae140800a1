/*
 * Checks how CWorkPool takes, runs and finishes work, and how CCallerQuota counts the places of
 * each caller. The pool tests hold their jobs back with a shared future, so thread counts are read
 * while work is pending, and then let the pool's destructor wait for the jobs. Whatever the jobs
 * refer to is declared before the pool and so outlives it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "helper/caller_quota.h"
#include "helper/work_pool.h"

namespace {

// Starts real threads until `working` have started, then fails as a
// process out of threads does.
CWorkPool::ThreadStarter StarterFailingAfter(int working, std::atomic<int>& started)
{
    // The counter is held by reference and must outlive the pool. With working at 1 the first call
    // starts a thread and the second throws the error std::thread itself gives when none can be
    // had.
    return [working, &started](std::function<void()> body) {
        if (started >= working)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(body));
    };
}

TEST(WorkPool, ThreadsThatCannotStartRefuseWorkOnlyWhenNoneRuns)
{
    struct Case {
        const char* what;
        int threadsThatStart;
        bool accepted;
    };
    const Case cases[] = {
        {"no thread starts", 0, false},
        {"one of four starts", 1, true},
        {"all four start", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> started = 0;
        std::atomic<int> ran = 0;
        // The work waits until every job is in, so that how many threads
        // start does not hang on how fast the first ones finish.
        std::promise<void> release;
        // A shared future can be copied into each job, so that one set_value releases all of them.
        const std::shared_future<void> released = release.get_future().share();
        const auto job = [&ran, released] {
            released.wait();
            ++ran;
        };
        {
            CWorkPool pool(4, StarterFailingAfter(c.threadsThatStart, started));
            // With one thread of four, later jobs are still accepted although no further thread
            // starts: they queue for the one that runs. With none, nobody would ever run them, so
            // they are refused.
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(pool.Submit(job), c.accepted);
            EXPECT_EQ(pool.ThreadCount(), std::size_t(c.threadsThatStart));
            // Must come before the pool's scope ends, as its destructor waits for jobs that are
            // themselves waiting for this.
            release.set_value();
        }
        // The pool's end waits for the work it took.
        EXPECT_EQ(ran, c.accepted ? 20 : 0);
    }
}

TEST(WorkPool, NeverMoreThreadsThanItsSizeHoweverMuchWaits)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran = 0;
    {
        CWorkPool pool(3);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(pool.Submit([&ran, released] {
                released.wait();
                ++ran;
            }));
        // All 50 jobs are blocked or queued at this point, so the pool has had every reason to
        // grow and still stops at 3.
        EXPECT_EQ(pool.ThreadCount(), 3u);
        release.set_value();
    }
    EXPECT_EQ(ran, 50);
}

TEST(WorkPool, WorkThatThrowsLeavesThePoolServing)
{
    std::atomic<int> ran = 0;
    {
        // A single thread makes the second job depend on what the first one left behind. An
        // exception that escaped the thread would end the whole process.
        CWorkPool pool(1);
        ASSERT_TRUE(pool.Submit([] { throw std::runtime_error("broken"); }));
        ASSERT_TRUE(pool.Submit([&] { ++ran; }));
    }
    EXPECT_EQ(ran, 1);
}

TEST(CallerQuota, EachCallerHasItsOwnShare)
{
    CCallerQuota quota(2);
    EXPECT_TRUE(quota.Empty());
    EXPECT_TRUE(quota.Take(":1.1"));
    EXPECT_TRUE(quota.Take(":1.1"));
    EXPECT_FALSE(quota.Take(":1.1")) << "past its share";
    EXPECT_TRUE(quota.Take(":1.2")) << "another caller is not held by the first";
    quota.Give(":1.1");
    EXPECT_TRUE(quota.Take(":1.1")) << "an answered call frees its place";
    // The first caller holds two places again after its refill, and the second holds one. Three
    // returns in all bring the quota back to empty.
    for (int i = 0; i < 2; ++i)
        quota.Give(":1.1");
    quota.Give(":1.2");
    EXPECT_TRUE(quota.Empty());
    quota.Give(":1.3");
    EXPECT_TRUE(quota.Empty()) << "a caller never counted stays uncounted";
}

}  // namespace
