#pragma once
// A blocking call run to its end on a worker thread while the caller's
// thread looks in short slices at whether the call is to be given up.
// The call must end on its own (every blocking call here has a bound).
#include <chrono>
#include <functional>
#include <future>

inline constexpr std::chrono::milliseconds kPausedCallSlice{10};

// Returns what work returns; pause runs between the slices until it has.
template <typename Work>
auto RunWhilePausing(Work work, const std::function<void()>& pause)
{
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(kPausedCallSlice) != std::future_status::ready)
        pause();
    return result.get();
}
