#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "base/text.h"

extern char** environ;

namespace {

std::string& OpenerOverride()
{
    static std::string program;
    return program;
}

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void SetBrowserOpenerForTesting(std::string program)
{
    OpenerOverride() = std::move(program);
}

bool IsBrowserAddress(std::u16string_view address)
{
    for (const char16_t c : address)
        if (IsControl(c))
            return false;
    for (const std::u16string_view scheme : {u"http://", u"https://"})
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size())
            return true;
    return false;
}

bool OpenInDefaultBrowser(std::u16string_view address, std::function<void()> failed)
{
    if (!IsBrowserAddress(address))
        return false;
    std::string program = OpenerOverride().empty() ? std::string("xdg-open") : OpenerOverride();
    std::string argument = ToUtf8(address);
    char* argv[] = {program.data(), argument.data(), nullptr};

    // The opener starts with no signal blocked, whatever this thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, program.c_str(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    // Reaped by a thread of its own: waiting for exactly this child leaves
    // every other child of the program alone, and the caller never waits.
    std::thread([child, failed = std::move(failed)] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!opened && failed)
            failed();
    }).detach();
    return true;
}
