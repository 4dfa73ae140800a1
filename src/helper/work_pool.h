#pragma once
// A small fixed set of threads that runs the helper's allowed calls in the
// order they came. Threads start as work needs them, up to the set's size;
// a thread that cannot start never ends the helper: the work waits for a
// thread that runs, or is refused when none does.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkPool {
public:
    // Starts one thread running the body; throws std::system_error when it
    // cannot, as std::thread does. Tests put a failing one in its place.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    explicit CWorkPool(std::size_t threads, ThreadStarter start = {});
    // Lets the threads finish the work queued, then joins them.
    ~CWorkPool();
    CWorkPool(const CWorkPool&) = delete;
    CWorkPool& operator=(const CWorkPool&) = delete;

    // Queues the job; false when no thread runs and none could be started,
    // and then the job is not kept.
    bool Submit(std::function<void()> job);

    std::size_t ThreadCount() const;

private:
    void Serve();

    const std::size_t size_;
    ThreadStarter start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};
