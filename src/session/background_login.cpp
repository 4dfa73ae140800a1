/*
 * Runs one log-in at a time on a worker thread and passes its answer over under a mutex. After
 * Start the owner polls Done and then calls Take, or calls GiveUp; both join the thread.
 */
#include "session/background_login.h"

CBackgroundLogin::~CBackgroundLogin()
{
    GiveUp();
}

void CBackgroundLogin::Start(std::function<LoginAnswer(const StopFlag&)> work)
{
    GiveUp();
    // Reset only after GiveUp has joined the earlier worker, which would otherwise miss its stop.
    stop_ = false;
    done_ = false;
    worker_ = std::thread([this, work = std::move(work)] {
        LoginAnswer answer = work(stop_);
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
        done_ = true;
    });
}

bool CBackgroundLogin::Done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

LoginAnswer CBackgroundLogin::Take()
{
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(mutex_);
    done_ = false;
    return std::move(answer_);
}

void CBackgroundLogin::GiveUp()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(mutex_);
    done_ = false;
    answer_ = {};
}
