#pragma once
// The program's start-up, shared by the program and its test drivers.
#include <memory>
#include <string>
#include <vector>

#include "session/desktop_notice_policy.h"
#include "ui/desktop_notifications.h"
#include "ui/quit_request.h"
#include "ui/quit_signals.h"
#include "ui/single_instance.h"

class CNVXClientWinDlg;
class QWidget;

// The arguments Qt is started with. The program takes nothing from its own
// command line: Qt gets the program name only. It runs as the desktop user,
// with Qt WebEngine's sandbox on and compiled shaders cached in the user's
// cache folder. Only a program started as root by hand gets the switch that
// lets the engine start without its sandbox (which it refuses to use as
// root), and then keeps no shader cache below root's home. The engine's
// switches and developer-tools port are never taken from the environment.
class CQtStartArguments {
public:
    CQtStartArguments();
    int& Count() { return count_; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> values_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

// Runs the main window as the program: its start-up checks, then the window
// until it is closed. Returns the process exit code: 1 when the start-up
// checks failed (message 108 has been shown), else 0. A quit requested
// before the window runs ends it after its start-up, as closing would.
int RunMainWindow(CNVXClientWinDlg& window, const CQuitRequest* quit = nullptr);

// Brings the program to the front: the main window unminimised and raised,
// and a modal window over it above it.
void RaiseProgram(QWidget& window, const std::string& activationToken);

// What makes the program a citizen of the user's desktop session once its
// instance has claimed the name: the window raised on Activate, the quit
// signals, and the session's notices on the desktop while the program is
// not in front. Made before the main window and ended after it, so that a
// signal during the window's shutdown is taken too.
class CDesktopProgram {
public:
    // sessionBus: null without a session bus.
    CDesktopProgram(GDBusConnection* sessionBus, CSingleInstance& instance);
    CDesktopProgram(const CDesktopProgram&) = delete;
    CDesktopProgram& operator=(const CDesktopProgram&) = delete;

    // RunMainWindow with the window raised on Activate, ended by the quit
    // signals, and its session's notices on the desktop.
    int Run(CNVXClientWinDlg& window);

private:
    CSingleInstance& instance_;
    CDesktopNotifications notifications_;
    CQuitRequest quit_;
    CQuitSignals signals_;
};
