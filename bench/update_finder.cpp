// Runs the Wi-Fi Finder's Update against the service simulator serving a
// large list, as a click on the button does, and reports how the window's
// thread fares meanwhile:
//
//   update_finder LIST   the simulator serves the file LIST; prints the
//                        records shown afterwards, the time the update took
//                        and the longest time the window's event loop did
//                        not turn (all in ms; it is looked at every 5 ms)
//
// The window opens over a small installed list first. The update is the
// real helper's, started on a private system bus as the program's is; its
// polling looks at the request once a second, so it takes at least that.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include <filesystem>

#include "bus/helper_client.h"
#include "event_loop_watch.h"
#include "support/installation.h"
#include "support/private_system_bus.h"
#include "support/message_recorder.h"
#include "support/service_simulator.h"
#include "ui/finder_window.h"
#include "ui/painting_clock.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: update_finder LIST\n");
        return 2;
    }
    QApplication application(argc, argv);
    ServiceSimulator service;
    if (!service.Start(NVX_SERVICE_SIMULATOR, {"--hotspots", argv[1]})) {
        std::fprintf(stderr, "the service simulator did not start\n");
        return 1;
    }
    TestConfigOptions options;
    options.finderUrl = service.HttpsUrl("/hotspots/list.csv");
    TestInstallation installation(options);
    installation.Write("settings.ini", "caBundle=" + service.CaFile() + "\n");
    const std::filesystem::path helper = installation.Path() / "nuvella-connect-helper";
    std::filesystem::copy_file(NVX_HELPER, helper);
    PrivateSystemBus bus(helper.string());
    CHelperClient client([] { PaintWithoutInput(kHelperWaitSliceMs); });
    MessageRecorder messages;

    CWiFiFinderDlg finder(&client);
    finder.show();
    while (finder.Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    CEventLoopWatch watch;
    bool updated = false;
    QTimer::singleShot(0, [&] {
        finder.OnUpdate();
        updated = true;
    });
    watch.Start();
    while (!updated)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double took = watch.ElapsedMs();
    const double longestStall = watch.LongestStallMs();

    std::printf("records %zu update_ms %.1f longest_stall_ms %.1f messages %zu\n", finder.List().Records().size(),
                took, longestStall, messages.messages.size());
    return 0;
}
