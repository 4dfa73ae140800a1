// Runs the main window over an installation folder exactly as the program
// does, with test-only additions the program never offers:
//
//   nvx-window-driver FOLDER screenshot OUT.png [offline|online]
//       waits until that dashboard page (the offline page unless named) has
//       loaded, saves a picture of the window, prints the picture's path and
//       closes the window (exit 0).
//   nvx-window-driver FOLDER loaded [offline|online]
//       prints "loaded: PAGE" as soon as that page has loaded and closes
//       the window (exit 0); for timing start-up from outside.
//   nvx-window-driver FOLDER startup
//       exits with the program's exit code.
//   nvx-window-driver FOLDER wizard USER OUT_PREFIX   (password on stdin)
//       Configure EQA > "Create...": walks the setup wizard with that user
//       name and the password read from standard input (one line), saves
//       each page and message box as OUT_PREFIX-1.png, -2.png, ... and
//       prints "screenshot: PATH" for each; closes the window, exit 0 when
//       the wizard reported success.
//   nvx-window-driver FOLDER remove
//       Configure EQA > "Remove", confirmed with OK; closes the window, exit
//       0 when the removal reported success.
//
// Every message box is shown as the program does, printed as
// "message: caption|text" (line breaks as "\n") and answered with OK.
// FOLDER takes the place of the program's own folder (its nuvella-connect
// file is the program file the installation digest covers). Exit codes
// beyond the program's: 2 usage, 3 gave up waiting, 4 picture not saved,
// 5 the EQA command did not succeed.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "answering_presenter.h"
#include "base/paths.h"
#include "base/text.h"
#include "eqa_commands.h"
#include "platform/journal_sink.h"
#include "platform/protect_memory.h"
#include "ui/browser_control.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace {

constexpr int kGiveUpMs = 60000;
constexpr int kGaveUp = 3;
constexpr int kPictureNotSaved = 4;
constexpr int kCommandFailed = 5;

int Usage()
{
    std::fprintf(stderr,
                 "usage: nvx-window-driver FOLDER screenshot OUT.png [offline|online]\n"
                 "       nvx-window-driver FOLDER loaded [offline|online]\n"
                 "       nvx-window-driver FOLDER startup\n"
                 "       nvx-window-driver FOLDER wizard USER OUT_PREFIX   (password on stdin)\n"
                 "       nvx-window-driver FOLDER remove\n");
    return 2;
}

bool ValidArguments(int argc, char** argv)
{
    const std::string mode = argv[2];
    if (mode == "startup" || mode == "remove")
        return argc == 3;
    if (mode == "wizard")
        return argc == 5 && argv[3][0] != '\0' && argv[4][0] != '\0';
    if (mode == "screenshot") {
        const std::string page = argc == 5 ? argv[4] : "offline";
        return (argc == 4 || argc == 5) && (page == "offline" || page == "online");
    }
    if (mode == "loaded") {
        const std::string page = argc == 4 ? argv[3] : "offline";
        return (argc == 3 || argc == 4) && (page == "offline" || page == "online");
    }
    return false;
}

QString ReadPassword()
{
    std::string line;
    std::getline(std::cin, line);
    const QString password = QString::fromStdString(line);
    WipeString(line);
    return password;
}

// Runs then() once the named dashboard page has loaded.
void WhenPageLoaded(CNVXClientWinDlg& window, const QString& page, std::function<void()> then)
{
    const QString pagePath = QStringLiteral("/dashboard/html/%1.htm").arg(page);
    auto* control = qobject_cast<CExplorer1*>(window.BrowserWidget());
    QObject::connect(control, &QWebEngineView::loadFinished, &window, [control, pagePath, then](bool ok) {
        if (ok && control->url().path().endsWith(pagePath))
            then();
    });
}

// Once the named dashboard page has loaded: a picture of the window.
void TakePictureWhenLoaded(CNVXClientWinDlg& window, const QString& page, const QString& path)
{
    WhenPageLoaded(window, page, [&window, path] {
        // Let the page reach the screen before taking the picture.
        QTimer::singleShot(1000, &window, [&window, path] {
            const QPixmap picture = window.screen()->grabWindow(window.winId());
            if (picture.isNull() || !picture.save(path, "PNG")) {
                std::fprintf(stderr, "nvx-window-driver: cannot save %s\n", qPrintable(path));
                window.done(kPictureNotSaved);
                return;
            }
            std::printf("screenshot: %s\n", qPrintable(path));
            std::fflush(stdout);
            window.done(0);
        });
    });
}

// Once the named dashboard page has loaded: says so at once and closes.
void ReportWhenLoaded(CNVXClientWinDlg& window, const QString& page)
{
    WhenPageLoaded(window, page, [&window, page] {
        std::printf("loaded: %s\n", qPrintable(page));
        std::fflush(stdout);
        window.done(0);
    });
}

// Once the window is up with nothing else in front of it (the start-up's
// own message boxes come before): the command, then the window closes.
void RunCommandWhenUp(CNVXClientWinDlg& window, std::function<bool()> command)
{
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, command] {
        if (!window.isVisible() || QApplication::activeModalWidget() != &window)
            return;
        poll->stop();
        window.done(command() ? 0 : kCommandFailed);
    });
    poll->start(50);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !ValidArguments(argc, argv))
        return Usage();
    const std::string folder = argv[1];
    const std::string mode = argv[2];

    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    SetExePathForTesting(FromUtf8(folder + "/nuvella-connect"));
    // The window's lines, as the program itself writes them.
    CJournalSink journal("nuvella-connect");
    SetLogSink(&journal);
    AnsweringPresenter presenter;
    SetMessagePresenter(&presenter);

    WizardWalkInput wizard;
    if (mode == "wizard")
        wizard = {QString::fromLocal8Bit(argv[3]), ReadPassword(), QString::fromLocal8Bit(argv[4])};
    int exitCode = 1;
    {
        CNVXClientWinDlg window;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            std::fprintf(stderr, "nvx-window-driver: gave up waiting\n");
            // A command's dialog may hold its own loop; there is nothing to save.
            if (QApplication::activeModalWidget() != &window) {
                std::fflush(stdout);
                std::_Exit(kGaveUp);
            }
            window.done(kGaveUp);
        });
        if (mode == "screenshot")
            TakePictureWhenLoaded(window, QString::fromLocal8Bit(argc == 5 ? argv[4] : "offline"),
                                  QString::fromLocal8Bit(argv[3]));
        else if (mode == "loaded")
            ReportWhenLoaded(window, QString::fromLocal8Bit(argc == 4 ? argv[3] : "offline"));
        else if (mode == "wizard")
            RunCommandWhenUp(window, [&] { return WalkSetupWizard(window, presenter, wizard); });
        else if (mode == "remove")
            RunCommandWhenUp(window, [&] { return RemoveEqa(window, presenter); });
        giveUp.start(kGiveUpMs);
        exitCode = RunMainWindow(window);
        if (exitCode == 0 && window.result() > 2)
            exitCode = window.result();
    }
    SetMessagePresenter(nullptr);
    return exitCode;
}
