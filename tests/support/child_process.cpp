/*
 * Spawns a program and tracks it by pid_, which is positive only while there is a child still to
 * be reaped. IsRunning and Stop both reap with waitpid and then reset pid_, so a number the system
 * may reuse is not signalled later. Only IsRunning records an exit code, so poll it until it
 * returns false before reading ExitCode.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

bool ChildProcess::Start(const std::vector<std::string>& arguments, const std::string& output)
{
    Stop();
    // posix_spawn wants mutable char pointers; argv points into these copies, which must stay
    // unchanged until the spawn returns.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    pid_ = pid;
    exitCode_ = -1;
    return true;
}

bool ChildProcess::IsRunning()
{
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs. A child ended by a signal leaves
    // exitCode_ at -1.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status))
            exitCode_ = WEXITSTATUS(status);
    }
    return pid_ > 0;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL cannot be caught or ignored, so the wait that follows may block.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}
