// Nuvella Connect: the desktop client of the Nuvella Wi-Fi hotspot service.
#include <QApplication>

#include "app/message_box.h"
#include "platform/journal_sink.h"
#include "ui/main_window.h"
#include "ui/message_presenter.h"
#include "ui/program.h"

int main(int, char**)
{
    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    // The Wayland app id: the desktop entry's name, so the shell shows its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.nuvella.Connect"));
    CJournalSink journal("nuvella-connect");
    SetLogSink(&journal);
    CQtMessagePresenter presenter;
    SetMessagePresenter(&presenter);
    int exitCode = 1;
    {
        CNVXClientWinDlg window;
        exitCode = RunMainWindow(window);
    }
    SetMessagePresenter(nullptr);
    SetLogSink(nullptr);
    return exitCode;
}
