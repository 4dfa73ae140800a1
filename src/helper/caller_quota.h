#pragma once
// How many calls each caller (its unique bus name) has in the helper:
// waiting for polkit, queued or running. One caller cannot hold more than
// its share, so a flood from one never starves the others.
#include <cstddef>
#include <map>
#include <string>

class CCallerQuota {
public:
    explicit CCallerQuota(std::size_t perCaller) : perCaller_(perCaller) {}

    // Counts one more call of the caller; false, counting nothing, when it
    // already has its share.
    bool Take(const std::string& caller);
    // One call of the caller has been answered.
    void Give(const std::string& caller);
    // No call is in the helper at all.
    bool Empty() const { return calls_.empty(); }

private:
    std::size_t perCaller_;
    std::map<std::string, std::size_t> calls_;
};
