// Shows the program's windows as a user meets them and keeps them up until
// it is ended, for the accessibility walk:
//   main    the main window with the real browser control on the online page,
//           its status line turning from "Offline" to "Online" after a while
//   finder  the Wi-Fi Finder over a small list, with a row's details open
//   wizard  the four pages of the setup wizard, the credentials page filled
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/installation.h"
#include "ui/finder_window.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/wizard_page_dialogs.h"

namespace {

int ShowMain()
{
    CNVXClientWinDlg window;
    window.show();
    // The shipped online page, as the session shows it once online.
    window.Browser()->Navigate2(
        QUrl::fromLocalFile(QStringLiteral(NVX_SOURCE_DIR "/resources/dashboard/html/online.htm"))
            .toString()
            .toStdU16String());
    // Late enough that the walker listens by then.
    QTimer::singleShot(8000, &window, [&window] {
        window.SetStatusText(QStringLiteral("Online"));
        window.RepaintStatus(true);
    });
    return window.exec();
}

int ShowFinder()
{
    TestInstallation installation;
    CWiFiFinderDlg finder(nullptr);
    finder.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &finder, [&] {
        if (finder.Loading())
            return;
        poll.stop();
        // The details are modal, as when a row is opened.
        finder.OnDoubleClickRow(0);
    });
    poll.start(50);
    return finder.exec();
}

int ShowWizard()
{
    CSettingsWelDlg welcome;
    CSettingsNetworksDlg networks;
    CSettingsCredDlg credentials;
    CSettingsFinishDlg finish;
    networks.List()->addItems({QStringLiteral("Intel Wi-Fi 6 AX201"), QStringLiteral("USB Wireless Adapter")});
    credentials.Operators()->addItem(QStringLiteral("Nuvella"));
    credentials.Domains()->addItem(QStringLiteral("nuvella.net"));
    credentials.UserName()->setText(QStringLiteral("@nuvella.net"));
    for (QDialog* page : std::initializer_list<QDialog*>{&welcome, &networks, &credentials, &finish})
        page->show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s main|finder|wizard\n", argv[0]);
        return 2;
    }
    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    if (std::strcmp(argv[1], "main") == 0)
        return ShowMain();
    if (std::strcmp(argv[1], "finder") == 0)
        return ShowFinder();
    if (std::strcmp(argv[1], "wizard") == 0)
        return ShowWizard();
    return 2;
}
