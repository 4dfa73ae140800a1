// Nuvella Connect: the desktop client of the Nuvella Wi-Fi hotspot service.
#include <QApplication>

#include "app/message_box.h"
#include "ui/main_window.h"
#include "ui/message_presenter.h"
#include "ui/program.h"

int main(int, char**)
{
    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    CQtMessagePresenter presenter;
    SetMessagePresenter(&presenter);
    int exitCode = 1;
    {
        CNVXClientWinDlg window;
        exitCode = RunMainWindow(window);
    }
    SetMessagePresenter(nullptr);
    return exitCode;
}
