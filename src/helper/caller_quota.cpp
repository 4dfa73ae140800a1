#include "helper/caller_quota.h"

bool CCallerQuota::Take(const std::string& caller)
{
    const auto found = calls_.find(caller);
    const std::size_t count = found == calls_.end() ? 0 : found->second;
    if (count >= perCaller_)
        return false;
    calls_[caller] = count + 1;
    return true;
}

void CCallerQuota::Give(const std::string& caller)
{
    const auto found = calls_.find(caller);
    if (found == calls_.end())
        return;
    if (--found->second == 0)
        calls_.erase(found);
}
