#pragma once
// The one way the window runs what takes time, and the one way it gives it
// up. The work runs off the GUI thread and returns what is to follow; that
// runs on the GUI thread, from the event loop, unless the work's token was
// cancelled by then. Nothing ever waits for work: a window that closes
// cancels its tokens and goes, and the late result is dropped.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// Shared by whoever starts work and the work itself. Cancelling it drops
// the work's result, and work that runs long reads the flag to end early
// (the helper client cancels its D-Bus call from it).
class CCancelToken {
public:
    CCancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void Cancel() const { *flag_ = true; }
    bool Cancelled() const { return *flag_; }
    const std::atomic<bool>& Flag() const { return *flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

using Completion = std::function<void()>;

class IWorkRunner {
public:
    virtual ~IWorkRunner() = default;
    // work runs on a worker thread and may take only what it owns or shares;
    // the completion it returns runs later on the GUI thread.
    virtual void Run(std::function<Completion()> work) = 0;
};

// work(flag) runs on a worker; done(result) follows on the GUI thread
// unless token was cancelled first.
template <typename Work, typename Done>
void RunThen(IWorkRunner& runner, const CCancelToken& token, Work work, Done done)
{
    runner.Run([token, work = std::move(work), done = std::move(done)]() mutable -> Completion {
        auto result = work(token.Flag());
        return [token, done = std::move(done), result = std::move(result)]() mutable {
            if (!token.Cancelled())
                done(std::move(result));
        };
    });
}
