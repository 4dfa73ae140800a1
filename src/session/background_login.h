#pragma once
// A log-in that runs on a worker thread while the window's timers look at
// it. Giving it up stops the wait for the portal at once; the worker is
// joined, never left behind.
#include <functional>
#include <mutex>
#include <thread>

#include "privileged/privileged_operations.h"

class CBackgroundLogin {
public:
    CBackgroundLogin() = default;
    ~CBackgroundLogin();
    CBackgroundLogin(const CBackgroundLogin&) = delete;
    CBackgroundLogin& operator=(const CBackgroundLogin&) = delete;

    // Starts the work, which is given the stop flag; any earlier one is
    // given up first.
    void Start(std::function<LoginAnswer(const StopFlag&)> work);
    // Started and not yet taken or given up.
    bool Pending() const { return worker_.joinable(); }
    // The work has ended and its answer waits.
    bool Done() const;
    // Pending and not done.
    bool Running() const { return Pending() && !Done(); }
    // The answer once Done; the log-in is then over.
    LoginAnswer Take();
    // Stops and forgets a log-in that still runs.
    void GiveUp();

private:
    std::thread worker_;
    StopFlag stop_{false};
    mutable std::mutex mutex_;
    bool done_ = false;
    LoginAnswer answer_;
};
