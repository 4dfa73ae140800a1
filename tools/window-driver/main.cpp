// Runs the main window over an installation folder exactly as the program
// does, with two test-only additions the program never offers:
//
//   nvx-window-driver FOLDER screenshot OUT.png [offline|online]
//       waits until that dashboard page (the offline page unless named) has
//       loaded, saves a picture of the window, prints the picture's path and
//       closes the window (exit 0).
//   nvx-window-driver FOLDER startup
//       shows every message box as the program does, prints its caption and
//       text ("caption|text", line breaks as "\n") and presses OK; exits with
//       the program's exit code.
//
// FOLDER takes the place of the program's own folder (its nuvella-connect
// file is the program file the installation digest covers).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>

#include "app/paths.h"
#include "app/text.h"
#include "ui/browser_control.h"
#include "ui/main_window.h"
#include "ui/message_presenter.h"
#include "ui/program.h"

namespace {

constexpr int kGiveUpMs = 60000;

// Shows the program's message box, reports it and presses OK once it is up.
class AnsweringPresenter : public IMessagePresenter {
public:
    int Present(void* owner, const std::u16string& caption, const std::u16string& text, unsigned style) override
    {
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            answer.stop();
            QString shown = box->windowTitle() + u'|' + box->text();
            shown.replace(u'\n', QStringLiteral("\\n"));
            std::printf("message: %s\n", shown.toUtf8().constData());
            std::fflush(stdout);
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        return real_.Present(owner, caption, text, style);
    }

private:
    CQtMessagePresenter real_;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: nvx-window-driver FOLDER screenshot OUT.png [offline|online] | "
                 "nvx-window-driver FOLDER startup\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string folder = argv[1];
    const std::string mode = argv[2];
    const std::string page = argc == 5 ? argv[4] : "offline";
    if (mode != "startup" && !(mode == "screenshot" && (argc == 4 || argc == 5) &&
                               (page == "offline" || page == "online")))
        return Usage();
    const QString pagePath = QStringLiteral("/dashboard/html/%1.htm").arg(QString::fromStdString(page));

    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    SetExePathForTesting(FromUtf8(folder + "/nuvella-connect"));
    AnsweringPresenter presenter;
    SetMessagePresenter(&presenter);

    const QString screenshotPath = mode == "screenshot" ? QString::fromLocal8Bit(argv[3]) : QString();
    int exitCode = 0;
    {
        CNVXClientWinDlg window;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            std::fprintf(stderr, "nvx-window-driver: gave up waiting\n");
            window.done(3);
        });
        if (mode == "screenshot") {
            auto* control = qobject_cast<CExplorer1*>(window.BrowserWidget());
            QObject::connect(control, &QWebEngineView::loadFinished, &window, [&, control](bool ok) {
                if (!ok || !control->url().path().endsWith(pagePath))
                    return;
                // Let the page reach the screen before taking the picture.
                QTimer::singleShot(1000, &window, [&] {
                    const QPixmap picture = window.screen()->grabWindow(window.winId());
                    if (picture.isNull() || !picture.save(screenshotPath, "PNG")) {
                        std::fprintf(stderr, "nvx-window-driver: cannot save %s\n", qPrintable(screenshotPath));
                        window.done(4);
                        return;
                    }
                    std::printf("screenshot: %s\n", qPrintable(screenshotPath));
                    std::fflush(stdout);
                    window.done(0);
                });
            });
        }
        giveUp.start(kGiveUpMs);
        exitCode = RunMainWindow(window);
        if (exitCode == 0 && window.result() > 2)
            exitCode = window.result();
    }
    SetMessagePresenter(nullptr);
    return exitCode;
}
