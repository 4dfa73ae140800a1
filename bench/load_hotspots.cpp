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
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "finder/hotspot_list.h"
#include "process_status.h"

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
