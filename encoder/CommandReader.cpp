/*
 * Runs a background thread that turns stop signals and typed commands into RunControl requests. It
 * polls a wake eventfd, a signalfd for the StopSignals set, and standard input. A first signal
 * calls RequestStop(true) and a second calls Hurry, while a "q" or "quit" line calls
 * RequestStop(false). While a stop is pending, poll wakes every 25 ms so EndStartIfOverdue is
 * checked. The constructor blocks the signals before starting the thread so it inherits the mask,
 * and the destructor wakes the thread through the eventfd and joins it.
 */
#include "CommandReader.h"

#include "RunControl.h"
#include "StderrWriter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace encoder {
namespace {
// How often the reader looks at that deadline while a stop is pending.
constexpr int kDeadlineTickMs = 25;
} // namespace

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

CommandReader::CommandReader(RunControl& control) : m_control(control)
{
    const sigset_t set = StopSignals();
    // The signals must be blocked for signalfd to receive them; otherwise their default action
    // would end the process. The thread created below inherits this mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread(&CommandReader::Run, this);
}

CommandReader::~CommandReader()
{
    // Writing to the eventfd makes poll return with fds[0] ready, which ends Run, so the join
    // cannot hang.
    uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0) {
        // the thread also ends when the process does
    }
    if (m_thread.joinable()) m_thread.join();
    // Closed only after the join, so the thread never polls a closed descriptor.
    if (m_signalFd >= 0) ::close(m_signalFd);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

bool CommandReader::IsStopCommand(const char* line, size_t length)
{
    // Surrounding blanks and a '\r' are dropped, and the match is case-sensitive: " q \r" stops,
    // but "Q" does not.
    std::string s(line, length);
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t begin = s.find_first_not_of(" \t");
    s = begin == std::string::npos ? std::string() : s.substr(begin);
    return s == "q" || s == "quit";
}

void CommandReader::Run()
{
    bool stdinOpen = true;
    int signals = 0;
    std::string pending;
    for (;;) {
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {m_signalFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // With no stop pending, poll blocks until something happens. After a stop it wakes every
        // tick even when idle.
        int n = ::poll(fds, 3, m_control.StopRequested() ? kDeadlineTickMs : -1);
        m_control.EndStartIfOverdue(RunControl::kStartGrace);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info;
            // Drains every queued signal on one wake; only the first and second ever act, and
            // later ones are counted and ignored.
            while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (++signals == 1) {
                    WriteStderrLine("stopping on signal " + std::to_string(info.ssi_signo) + "; finishing the output");
                    m_control.RequestStop(true);
                } else if (signals == 2) {
                    // Whoever sends another one will not wait long; what was converted stays.
                    WriteStderrLine("stopping at once on a second signal; keeping what was converted");
                    m_control.Hurry();
                }
            }
        }
        if (stdinOpen && fds[2].revents) {
            char buf[512];
            ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // At end of input, an unterminated last line such as "quit" still counts as a command.
            if (got <= 0) {
                if (IsStopCommand(pending.data(), pending.size())) m_control.RequestStop(false);
                stdinOpen = false; // end of input: commands can no longer come, the work goes on
                continue;
            }
            pending.append(buf, static_cast<size_t>(got));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                if (IsStopCommand(pending.data(), nl)) {
                    if (!m_control.StopRequested()) WriteStderrLine("stop requested; finishing the output");
                    m_control.RequestStop(false);
                }
                pending.erase(0, nl + 1);
            }
            // Stops the buffer growing without bound on input that never has a newline.
            if (pending.size() > 4096) pending.clear(); // not a command anyone typed
        }
    }
}

} // namespace encoder
