#include "TerminationSignals.h"

#include "TfrmMain.h"

#include "platform/Desktop.h"

#include <QApplication>
#include <QDialog>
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
    if (g_writeFd >= 0 && ::write(g_writeFd, &number, 1) < 0) {
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        throw std::runtime_error(std::string("Cannot watch for the signals that end the program: ") +
                                 std::strerror(errno));
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadSignals);

    struct sigaction action {};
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

void CloseOnTerminationSignal(int)
{
    if (!frmMain || !frmMain->isVisible() || frmMain->Closing()) {
        // Starting up (no window shown yet, nothing to keep) or closing already: queued, so it
        // also ends an event loop that is still to start.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // The close handling stops the run first; a question the run has open then finds the run
    // aborted when it returns.
    frmMain->close();
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    }
}
