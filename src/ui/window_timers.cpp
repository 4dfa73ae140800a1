/*
 * Gives each id a reusable single-shot QTimer whose timeout goes through Fire, which calls the
 * handler or, during a hold, queues the id. The last Release restarts the queued ids with zero
 * delay.
 */
#include "ui/window_timers.h"

#include <algorithm>

CWindowTimers::CWindowTimers(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{}

void CWindowTimers::SetTimer(int id, int milliseconds)
{
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        connect(timer.get(), &QTimer::timeout, this, [this, id] { Fire(id); });
    }
    // A new setting replaces a due one still held back, so an id is queued at most once.
    std::erase(heldBack_, id);
    timer->start(milliseconds);
}

void CWindowTimers::KillTimer(int id)
{
    std::erase(heldBack_, id);
    const auto it = timers_.find(id);
    if (it != timers_.end())
        it->second->stop();
}

bool CWindowTimers::IsPending(int id) const
{
    const auto it = timers_.find(id);
    return (it != timers_.end() && it->second->isActive()) ||
           std::find(heldBack_.begin(), heldBack_.end(), id) != heldBack_.end();
}

int CWindowTimers::Interval(int id) const
{
    return IsPending(id) ? timers_.at(id)->interval() : -1;
}

void CWindowTimers::Hold()
{
    ++holds_;
}

void CWindowTimers::Release()
{
    // Holds nest: after two Hold calls the first Release only counts down to 1. A Release without
    // a hold does nothing.
    if (holds_ == 0 || --holds_ > 0)
        return;
    // Fired from the event loop, after whatever released the hold.
    for (const int id : heldBack_)
        timers_.at(id)->start(0);
    heldBack_.clear();
}

void CWindowTimers::Fire(int id)
{
    if (holds_ > 0) {
        heldBack_.push_back(id);
        return;
    }
    if (handler_)
        handler_(id);
}
