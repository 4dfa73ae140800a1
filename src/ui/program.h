#pragma once
// The program's start-up, shared by the program and its test drivers.
#include <string>
#include <vector>

class CNVXClientWinDlg;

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
// checks failed (message 108 has been shown), else 0.
int RunMainWindow(CNVXClientWinDlg& window);
