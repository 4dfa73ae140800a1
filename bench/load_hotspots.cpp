// Loads the hotspot list of an installation folder once, as the finder
// window does when it opens, so that a whole process can be measured:
//
//   load_hotspots FOLDER          FOLDER/data/hotspots.csv; prints the records,
//                                 the time, and the resident set after the
//                                 Load and at its peak (kB)
//   load_hotspots FOLDER --empty  everything but the Load, the baseline of
//                                 the process's own memory
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "finder/hotspot_list.h"

namespace {

// A "Name:   N kB" line of /proc/self/status.
long StatusKilobytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_hotspots FOLDER [--empty]\n");
        return 2;
    }
    const bool empty = argc > 2 && std::strcmp(argv[2], "--empty") == 0;
    SetExePathForTesting(FromUtf8(std::string(argv[1]) + "/nuvella-connect"));
    CHotspotList list;
    const auto start = std::chrono::steady_clock::now();
    if (!empty)
        list.Load();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("records %zu load_ms %.1f rss_kb %ld peak_kb %ld\n", list.Records().size(), took.count(),
                StatusKilobytes("VmRSS"), StatusKilobytes("VmHWM"));
    return 0;
}
