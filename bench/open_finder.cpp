// Opens the Wi-Fi Finder over an installation folder, as the menu command
// does, and reports how the window's thread fares while the list is read:
//
//   open_finder FOLDER   FOLDER/data/hotspots.csv; prints the records, the
//                        time until the window is up, the time until the
//                        list is shown, and the longest time the window's
//                        event loop did not turn (all in ms; it is
//                        looked at every 5 ms), whether the list came from
//                        its cache file ($XDG_CACHE_HOME), and the resident
//                        set at its peak, and at the end its anonymous and
//                        file pages (kB)
//
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "event_loop_watch.h"
#include "process_status.h"
#include "ui/finder_window.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_finder FOLDER\n");
        return 2;
    }
    SetExePathForTesting(FromUtf8(std::string(argv[1]) + "/nuvella-connect"));
    QApplication application(argc, argv);

    QElapsedTimer clock;
    clock.start();
    CWiFiFinderDlg finder(nullptr);
    finder.show();
    QApplication::processEvents();
    const qint64 shown = clock.nsecsElapsed();
    CEventLoopWatch watch;
    watch.Start();
    while (finder.Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const qint64 filled = clock.nsecsElapsed();
    const double longestStall = watch.LongestStallMs();

    std::printf("records %zu shown_ms %.1f filled_ms %.1f longest_stall_ms %.1f from_cache %d peak_kb %ld anon_kb %ld "
                "file_kb %ld\n",
                finder.List().Records().size(), shown / 1e6, filled / 1e6, longestStall,
                finder.List().FromCache() ? 1 : 0, StatusKilobytes("VmHWM"), StatusKilobytes("RssAnon"),
                StatusKilobytes("RssFile"));
    return 0;
}
