// nvx-install-check <installation folder>: checks an installed folder the
// way the program sees it at start-up. Exit code 0 when it would start.
#include <cstdio>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nvx-install-check <installation folder>\n");
        return 2;
    }
    const std::u16string folder = FromUtf8(argv[1]);
    int failures = 0;
    for (const char16_t* file : {u"/nuvella-connect", u"/settings.ini", u"/profile.xml", u"/main.ico", u"/default.dat",
                                 u"/data/config.xml", u"/data/hotspots.csv", u"/data/dashboard.zip"}) {
        if (!FileExists(folder + file)) {
            std::fprintf(stderr, "missing: %s\n", ToUtf8(file).c_str());
            ++failures;
        }
    }
    SetExePathForTesting(folder + u"/" + kProgramFileName);
    CContentManager manager;
    const std::pair<const char*, bool> checks[] = {
        {"installation digest", CheckInstallDigest()},
        {"configuration loads", manager.LoadConfig()},
        {"dashboard installs", manager.InstallDashboard()},
        {"offline page", FileExists(folder + u"/dashboard/html/offline.htm")},
        {"online page", FileExists(folder + u"/dashboard/html/online.htm")},
    };
    for (const auto& [name, passed] : checks) {
        if (!passed) {
            std::fprintf(stderr, "failed: %s\n", name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
