#include "helper/work_pool.h"

#include <system_error>

CWorkPool::CWorkPool(std::size_t threads, ThreadStarter start) : size_(threads), start_(std::move(start))
{
    if (!start_)
        start_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
    // A started thread is never lost to a vector that cannot grow.
    threads_.reserve(size_);
}

CWorkPool::~CWorkPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool CWorkPool::Submit(std::function<void()> job)
{
    std::unique_lock lock(mutex_);
    // Each queued job not yet taken needs an idle thread of its own.
    if (idle_ <= jobs_.size() && threads_.size() < size_) {
        try {
            threads_.push_back(start_([this] { Serve(); }));
        } catch (const std::system_error&) {
            if (threads_.empty())
                return false;
        }
    }
    jobs_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return true;
}

std::size_t CWorkPool::ThreadCount() const
{
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void CWorkPool::Serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty())
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        // The job answers its own caller; what escapes it ends here, not
        // the helper.
        try {
            job();
        } catch (...) {
        }
        job = nullptr;
        lock.lock();
    }
}
