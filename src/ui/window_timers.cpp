#include "ui/window_timers.h"

CWindowTimers::CWindowTimers(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
}

void CWindowTimers::SetTimer(int id, int milliseconds)
{
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        connect(timer.get(), &QTimer::timeout, this, [this, id] {
            if (handler_)
                handler_(id);
        });
    }
    timer->start(milliseconds);
}

void CWindowTimers::KillTimer(int id)
{
    const auto it = timers_.find(id);
    if (it != timers_.end())
        it->second->stop();
}

bool CWindowTimers::IsPending(int id) const
{
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

int CWindowTimers::Interval(int id) const
{
    return IsPending(id) ? timers_.at(id)->interval() : -1;
}
