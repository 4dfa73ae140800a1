#pragma once
// The program's start-up, shared by the program and its test drivers.
#include <string>
#include <vector>

class CNVXClientWinDlg;

// The arguments Qt is started with. The program takes nothing from its own
// command line: Qt gets the program name only, and, when the program runs as
// root, the switch that lets Qt WebEngine start without its sandbox (which
// it refuses to use as root); the sandbox is then switched off for this
// process alone. The engine's switches and developer-tools port are not
// taken from the environment either, and no shader cache is kept below the
// home folder.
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

// The program changes its own folder, the machine store and the system's
// wireless networks, so it runs with administrator rights only. Without the
// rights to change its folder and the machine store it says so (caption
// 109, no owner) and returns false: the program then ends with exit code 1
// before any window exists, instead of failing later as if files were
// missing.
bool CheckStartRights();

// Runs the main window as the program: its start-up checks, then the window
// until it is closed. Returns the process exit code: 1 when the start-up
// checks failed (message 108 has been shown), else 0.
int RunMainWindow(CNVXClientWinDlg& window);
