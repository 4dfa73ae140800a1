#pragma once
// The work runner for tests: each work runs at once on a thread of its
// own, and its completion waits until the test delivers it on its own
// thread. Threads still running are joined when the runner goes.
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "session/work_runner.h"

class FakeWorkRunner : public IWorkRunner {
public:
    ~FakeWorkRunner() override { Join(); }

    void Run(std::function<Completion()> work) override
    {
        std::lock_guard lock(mutex_);
        ++running_;
        threads_.emplace_back([this, work = std::move(work)] {
            Completion completion = work();
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(completion));
            --running_;
        });
    }

    // Runs the completions that have arrived, and those they lead to;
    // true when some ran.
    bool Deliver()
    {
        bool ran = false;
        for (;;) {
            Completion next;
            {
                std::lock_guard lock(mutex_);
                if (ready_.empty())
                    return ran;
                next = std::move(ready_.front());
                ready_.pop_front();
            }
            next();
            ran = true;
        }
    }

    // Work that has not returned yet.
    int Running() const
    {
        std::lock_guard lock(mutex_);
        return running_;
    }

    // Delivers until no work runs and nothing waits, or the time is up;
    // true when all is done.
    bool AwaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            Deliver();
            {
                std::lock_guard lock(mutex_);
                if (running_ == 0 && ready_.empty())
                    return true;
            }
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Waits for every thread and drops what it returned.
    void Join()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
            thread.join();
        std::lock_guard lock(mutex_);
        ready_.clear();
        running_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::deque<Completion> ready_;
    int running_ = 0;
};
