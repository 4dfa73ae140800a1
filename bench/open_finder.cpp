// Opens the Wi-Fi Finder over an installation folder, as the menu command
// does, and reports how the window's thread fares while the list is read:
//
//   open_finder FOLDER   FOLDER/data/hotspots.csv; prints the records, the
//                        time until the window is up, the time until the
//                        list is shown, and the longest time the window's
//                        event loop did not turn (all in ms; it is
//                        looked at every 5 ms)
//
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/paths.h"
#include "app/text.h"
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
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    // A short period rather than 0, so that the measuring does not take
    // the processor from the read.
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTurn);
        lastTurn = now;
    });

    clock.start();
    CWiFiFinderDlg finder(nullptr);
    finder.show();
    QApplication::processEvents();
    const qint64 shown = clock.nsecsElapsed();
    lastTurn = shown;
    turns.start(5);
    while (finder.Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const qint64 filled = clock.nsecsElapsed();
    longestStall = std::max(longestStall, filled - lastTurn);

    std::printf("records %zu shown_ms %.1f filled_ms %.1f longest_stall_ms %.1f\n", finder.List().Records().size(),
                shown / 1e6, filled / 1e6, longestStall / 1e6);
    return 0;
}
