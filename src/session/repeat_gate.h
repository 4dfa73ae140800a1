#pragma once
// Lets each distinct log line through at most once a minute: the check
// loop runs every 5 seconds, and a journal that repeats "no connection"
// all day hides the line that tells what changed.
#include <map>
#include <string>

#include "http/clock.h"

class CRepeatGate {
public:
    explicit CRepeatGate(IClock& clock) : clock_(clock) {}

    // True when the line was not let through in the last minute.
    bool Admit(const std::string& line);

private:
    IClock& clock_;
    // Each line let through within the last minute, with its time.
    std::map<std::string, CalendarRecord> admitted_;
};
