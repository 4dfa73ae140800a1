#include "ui/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t g_writeEnd = -1;

void Note(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = savedErrno;
}

// Sets the handler of each quit signal that was not ignored when the
// program started (nohup ignores SIGHUP, a shell SIGINT for a job in the
// background): those stay ignored. Returns the signals handled.
std::vector<int> HandleNotIgnored(void (*handler)(int))
{
    std::vector<int> handled;
    for (const int signal : kQuitSignals) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0)
            handled.push_back(signal);
    }
    return handled;
}

}  // namespace

CQuitSignals::CQuitSignals(std::function<void(int signal)> onSignal) : onSignal_(std::move(onSignal))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the quit signals");
    readEnd_ = ends[0];
    g_writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CQuitSignals::Read);
    handled_ = HandleNotIgnored(&Note);
}

CQuitSignals::~CQuitSignals()
{
    for (const int signal : handled_)
        ::signal(signal, SIG_DFL);
    delete notifier_;
    ::close(g_writeEnd);
    g_writeEnd = -1;
    ::close(readEnd_);
}

void CQuitSignals::Read()
{
    unsigned char number = 0;
    while (::read(readEnd_, &number, 1) == 1)
        onSignal_(number);
}
