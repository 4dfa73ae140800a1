#include "session/repeat_gate.h"

namespace {

constexpr int32_t kQuietSeconds = 60;

// Still within its quiet minute at now; a clock set back ends it.
bool StillQuiet(const CalendarRecord& admittedAt, const CalendarRecord& now)
{
    if (CompareCalendar(admittedAt, now) > 0)
        return false;
    CalendarRecord quietUntil = admittedAt;
    AddSeconds(quietUntil, kQuietSeconds);
    return CompareCalendar(quietUntil, now) > 0;
}

}  // namespace

bool CRepeatGate::Admit(const std::string& line)
{
    const CalendarRecord now = clock_.LocalTime();
    std::erase_if(admitted_, [&](const auto& entry) { return !StillQuiet(entry.second, now); });
    return admitted_.emplace(line, now).second;
}
