// Nuvella Connect: the desktop client of the Nuvella Wi-Fi hotspot service.
#include <QApplication>

#include <cstdio>

#include "app/command_line.h"
#include "app/message_box.h"
#include "platform/journal_sink.h"
#include "ui/desktop_identity.h"
#include "ui/main_window.h"
#include "ui/message_presenter.h"
#include "ui/program.h"
#include "ui/session_bus.h"

namespace {

int RunProgram()
{
    // A second start needs no display: it only asks the first over the bus.
    CSessionBus bus;
    CSingleInstance instance(bus.Get());
    switch (instance.ClaimName()) {
    case CSingleInstance::Claim::OtherRaised: return 0;
    case CSingleInstance::Claim::OtherSilent:
        std::fputs("nuvella-connect: Nuvella Connect is already running, but its window does not answer.\n", stderr);
        return 1;
    case CSingleInstance::Claim::First:
    case CSingleInstance::Claim::NoBus: break;
    }
    CQtStartArguments arguments;
    QApplication application(arguments.Count(), arguments.Values());
    // The Wayland app id: the desktop entry's name, so the shell shows its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    CQtMessagePresenter presenter;
    SetMessagePresenter(&presenter);
    int exitCode = 1;
    {
        CDesktopProgram desktop(bus.Get(), instance);
        CNVXClientWinDlg window;
        exitCode = desktop.Run(window);
    }
    SetMessagePresenter(nullptr);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before anything is started or checked.
    switch (ReadCommandLine(argc, argv)) {
    case CommandLineRequest::Help: std::fputs(HelpText("nuvella-connect").c_str(), stdout); return 0;
    case CommandLineRequest::Version: std::fputs(VersionText(NVX_VERSION).c_str(), stdout); return 0;
    case CommandLineRequest::Run: break;
    }
    CJournalSink journal("nuvella-connect");
    SetLogSink(&journal);
    const int exitCode = RunProgram();
    SetLogSink(nullptr);
    return exitCode;
}
