#include "TerminationSignals.h"

#include "platform/Errors.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's only state: written once before the handlers are installed.
volatile sig_atomic_t g_writeFd = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // Non-blocking: when the pipe is full, enough signals are already waiting to be handled.
    if (g_writeFd >= 0 && ::write(g_writeFd, &number, 1) < 0) {}
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        throw std::runtime_error(std::string("Cannot watch for the signals that end the program: ")
                                 + std::strerror(errno));
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadSignals);

    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A system call that the signal interrupts goes on: the work is done by the event loop.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int s : kSignals) std::signal(s, SIG_DFL);
    g_writeFd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::ReadSignals()
{
    char numbers[64];
    ssize_t got;
    while ((got = ::read(m_fds[1], numbers, sizeof numbers)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < got; ++i)
            if (m_onSignal) platform::Guarded([&] { m_onSignal(numbers[i]); });
    }
}
