/*
 * Forks and executes a tool with its output on a pipe, reads the pipe to its end and only then
 * reaps the child. A child that filled the pipe would block for ever if the parent waited first.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

std::optional<std::string> RunTool(const std::vector<std::string>& argv)
{
    ToolRun run = RunToolFully(argv, false);
    if (run.exitCode != 0)
        return std::nullopt;
    return std::move(run.output);
}

ToolRun RunToolFully(const std::vector<std::string>& argv, bool withErrors)
{
    ToolRun run;
    if (argv.empty())
        return run;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int fds[2];
    // Both ends close at exec, but the copies dup2 makes do not carry the flag, so the tool keeps
    // its output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        if (withErrors)
            ::dup2(fds[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so read returns 0 once the last writer is gone.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal keeps -1; one that could not be executed gives 127.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}
