#pragma once
// A program a test starts beside itself (the service simulator, a private
// D-Bus daemon, the NetworkManager peer): stopped and reaped with the
// object.
#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (arguments[0], a path) with the test's environment;
    // its standard output goes to the file.
    bool Start(const std::vector<std::string>& arguments, const std::string& output = "/dev/null");
    // False once the program has ended (it is then reaped).
    bool IsRunning();
    // The exit code of a program that ended by itself, else -1.
    int ExitCode() const { return exitCode_; }
    // Ends the program (SIGTERM, then SIGKILL after 3 s) and reaps it.
    void Stop();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};
