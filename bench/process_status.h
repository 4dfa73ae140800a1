#pragma once
// The benchmarks' look at their own process in /proc.
#include <cstdlib>
#include <fstream>
#include <string>

// A "Name:   N kB" line of /proc/self/status.
inline long StatusKilobytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return 0;
}
