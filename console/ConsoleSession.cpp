#include "ConsoleSession.h"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {
namespace {

// Bytes waiting in a pipe.
long long PendingBytes(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

int Reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? status : -1;
}

} // namespace

ConsoleSession::ConsoleSession(std::shared_ptr<ConsoleMailbox> mailbox, ChildProcess child)
    : mailbox_(std::move(mailbox)), child_(child), input_(child_.input)
{
    out_.fd = child_.output;
    out_.kind = Handoff::Output;
    err_.fd = child_.error;
    err_.kind = Handoff::Error;
    exitMessage_.kind = Handoff::Exit;
}

ConsoleSession::~ConsoleSession()
{
    // Finish has joined or detached the workers; this only guards against a std::terminate.
    for (std::thread* t : {&outThread_, &errThread_, &waitThread_})
        if (t->joinable()) t->detach();
    input_.Close(); // before its descriptor goes
    CloseFd(child_.input);
    CloseFd(child_.output);
    CloseFd(child_.error);
    CloseFd(wakeFd_);
}

std::shared_ptr<ConsoleSession> ConsoleSession::Start(std::shared_ptr<ConsoleMailbox> mailbox, ChildProcess child)
{
    std::shared_ptr<ConsoleSession> session(new ConsoleSession(std::move(mailbox), child));
    int err = 0;
    session->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->wakeFd_ < 0) err = errno;
    if (err == 0) {
        try {
            session->outThread_ = std::thread([session] { session->ReaderMain(session->out_); });
            session->errThread_ = std::thread([session] { session->ReaderMain(session->err_); });
            session->waitThread_ = std::thread([session] { session->WaiterMain(); });
            return session;
        } catch (const std::system_error& e) {
            err = e.code().value();
        }
    }
    // The child is already running: take it down again rather than leave it without readers.
    session->KillGroup();
    session->Finish(false);
    throw std::runtime_error("Cannot start the threads that serve the console program: " + SystemErrorText(err));
}

void ConsoleSession::WakeReaders()
{
    if (wakeFd_ < 0) return;
    // Never read back: the descriptor stays readable, so any later poll returns at once too.
    const uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {}
}

void ConsoleSession::ReaderMain(Reader& r)
{
    const std::shared_ptr<ConsoleSession> self = shared_from_this();
    std::unique_lock<std::mutex> lock(mailbox_->mutex, std::defer_lock);
    int failures = 0;
    for (;;) {
        // Blocks until there is something to read or the session is cancelled. The pipe's
        // descriptor stays open until this thread has been joined, so it can't be closed or
        // reused under the read.
        pollfd fds[2] = {{r.fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        const int pollErr = errno;
        lock.lock();
        if (cancelled_) break;
        // The end of the child has stopped waiting for end of file (a grandchild holds the
        // pipe) and this reader has read what was in the pipe at that moment: it is done.
        if (drainOnly_ && r.owed <= 0) break;
        int readErr = 0;
        if (ready < 0) {
            if (pollErr == EINTR) {
                lock.unlock();
                continue;
            }
            readErr = pollErr;
        } else {
            r.busy = true;
            r.reading = true;
            lock.unlock();
            const ssize_t n = ::read(r.fd, r.buffer, kReadSize);
            readErr = n < 0 ? errno : 0;
            lock.lock();
            r.reading = false;
            mailbox_->changed.notify_all();
            if (n > 0) {
                failures = 0;
                r.owed -= n;
                r.received += static_cast<unsigned long long>(n);
                r.message.kind = r.kind;
                r.message.data = r.buffer;
                r.message.size = static_cast<size_t>(n);
                const bool handed = mailbox_->Send(lock, {self, &r.message}, cancelled_);
                r.busy = false;
                mailbox_->changed.notify_all();
                if (!handed) break;
                lock.unlock();
                continue;
            }
            r.busy = false;
            if (n == 0) break; // end of file: every writer has closed the pipe
            if (readErr == EINTR || readErr == EAGAIN) {
                lock.unlock();
                continue;
            }
        }
        // A failed read is reported and tried again, a few times: a pipe that keeps failing
        // would otherwise keep this thread spinning and flood the main thread with reports.
        r.message.kind = Handoff::Failure;
        r.message.text = "Cannot read from the console program: " + SystemErrorText(readErr);
        r.busy = true;
        const bool handed = mailbox_->Send(lock, {self, &r.message}, cancelled_);
        r.busy = false;
        if (!handed || ++failures >= kMaxFailedReads) break;
        mailbox_->changed.notify_all();
        lock.unlock();
    }
    r.finished = true;
    r.busy = false;
    r.reading = false;
    mailbox_->changed.notify_all();
}

void ConsoleSession::WaitForReadersLocked(std::unique_lock<std::mutex>& lock)
{
    using Clock = std::chrono::steady_clock;
    auto& changed = mailbox_->changed;
    // Takes stock of the bytes that sit in the pipes and that no reader has taken out yet; they
    // are owed. It waits out a read in progress, whose bytes are then counted as read: a piece
    // in a reader's hand is owed through its `busy` flag until the main thread has handled it.
    auto takeStock = [&] {
        changed.wait(lock, [&] { return cancelled_ || !(out_.reading || err_.reading); });
        out_.owed = out_.finished ? 0 : PendingBytes(out_.fd);
        err_.owed = err_.finished ? 0 : PendingBytes(err_.fd);
    };
    auto owesBytes = [](const Reader& r) { return !r.finished && r.owed > 0; };
    auto owes = [&](const Reader& r) { return r.busy || owesBytes(r); };

    // Everything the child wrote is in the pipes or in the readers' hands by now, and all of it
    // is delivered, however slowly the readers run or the main thread handles it.
    takeStock();

    // Then end of file on both pipes. A grandchild may hold them open, silent or still writing.
    // While bytes keep arriving they are read; the wait for end of file gives up only once the
    // pipes have stayed quiet for the grace time, counted from the last byte read, or at the
    // overall limit. Giving up takes stock once more: the bytes in the pipes at that moment are
    // still delivered, only what comes after them is left unread.
    const Clock::time_point limit = Clock::now() + kDrainLimit;
    unsigned long long seen = out_.received + err_.received;
    Clock::time_point quietSince = Clock::now();
    while (!cancelled_ && !(out_.finished && err_.finished)) {
        const Clock::time_point now = Clock::now();
        const unsigned long long received = out_.received + err_.received;
        if (received != seen) {
            seen = received;
            quietSince = now;
        }
        if (drainOnly_) {
            if (!owesBytes(out_) && !owesBytes(err_)) break;
            changed.wait(lock);
            continue;
        }
        const bool owing = owes(out_) || owes(err_);
        const Clock::time_point giveUpAt = owing ? limit : std::min(quietSince + kDrainGrace, limit);
        if (now >= giveUpAt) {
            takeStock();
            // From now on a reader stops once it has read its share, even if more keeps coming.
            drainOnly_ = true;
            continue;
        }
        changed.wait_until(lock, giveUpAt);
    }
    // Never overtake a piece the main thread is still handling: the end comes after it.
    changed.wait(lock, [&] { return cancelled_ || !(out_.busy || err_.busy); });
}

void ConsoleSession::WaiterMain()
{
    const std::shared_ptr<ConsoleSession> self = shared_from_this();
    // WNOWAIT leaves the child a zombie until the main thread reaps it, so its process id and
    // process group id can't be reused while Stop might still signal them.
    siginfo_t info{};
    int rc;
    do {
        rc = waitid(P_PID, child_.pid, &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    // A failed wait (the child reaped elsewhere) still ends the child for the runner: otherwise
    // it would report a running child for ever.

    std::unique_lock<std::mutex> lock(mailbox_->mutex);
    exited_ = true;
    mailbox_->changed.notify_all();
    WaitForReadersLocked(lock);
    if (!cancelled_) mailbox_->Send(lock, {self, &exitMessage_}, cancelled_);
    if (orphaned_) {
        // The runner has let this child go; nobody else will reap it.
        lock.unlock();
        Reap(child_.pid);
    }
}

bool ConsoleSession::WaitForExit(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mailbox_->mutex);
    return mailbox_->changed.wait_for(lock, timeout, [&] { return exited_; });
}

void ConsoleSession::KillGroup()
{
    // The child leads its own session, so its process id is also its process group id.
    if (child_.pid > 0) ::kill(-child_.pid, SIGKILL);
    killed_ = true;
}

int ConsoleSession::Finish(bool orphan)
{
    {
        std::lock_guard<std::mutex> lock(mailbox_->mutex);
        cancelled_ = true;
        orphaned_ = orphan && waitThread_.joinable();
        mailbox_->PurgeLocked(this);
        mailbox_->changed.notify_all();
    }
    WakeReaders();
    input_.Close();
    if (outThread_.joinable()) outThread_.join();
    if (errThread_.joinable()) errThread_.join();
    int status = -1;
    if (orphan && waitThread_.joinable()) {
        waitThread_.detach();
    } else {
        if (waitThread_.joinable()) waitThread_.join();
        status = Reap(child_.pid);
    }
    CloseFd(child_.input);
    CloseFd(child_.output);
    CloseFd(child_.error);
    return status;
}

} // namespace console
