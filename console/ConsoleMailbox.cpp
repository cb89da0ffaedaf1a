/*
 * Passes worker messages to the main thread: a worker queues its entry under the shared mutex,
 * bumps the event descriptor and sleeps on `changed`. The main thread drains the descriptor, takes
 * entries oldest first and marks each done, which wakes its worker.
 */
#include "ConsoleMailbox.h"

#include "ChildProcess.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace console {

ConsoleMailbox::ConsoleMailbox()
{
    notifyFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (notifyFd_ < 0) throw std::runtime_error("Cannot set up the console runner: " + SystemErrorText(errno));
}

ConsoleMailbox::~ConsoleMailbox() { CloseFd(notifyFd_); }

bool ConsoleMailbox::Send(std::unique_lock<std::mutex>& lock, Entry entry, const bool& cancelled)
{
    if (cancelled) return false;
    Handoff* message = entry.message;
    // Reset because a reader reuses one Handoff for every send; Done sets it again under the same
    // mutex.
    message->done = false;
    queue_.push_back(std::move(entry));
    const uint64_t one = 1;
    // Written with the lock held, so the descriptor can't be closed meanwhile: the runner
    // cancels under the same lock before it lets the mailbox go.
    while (::write(notifyFd_, &one, sizeof one) < 0 && errno == EINTR) {}
    // Done or cancellation wakes this; a cancelled session's entry has been purged, so false means
    // the main thread never handled it.
    changed.wait(lock, [&] { return message->done || cancelled; });
    return message->done;
}

void ConsoleMailbox::Drain()
{
    uint64_t count = 0;
    // One read resets the counter however many sends raised it; on an empty counter it fails with
    // EAGAIN, which is ignored.
    while (::read(notifyFd_, &count, sizeof count) < 0 && errno == EINTR) {}
}

bool ConsoleMailbox::Take(Entry& entry)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (queue_.empty()) return false;
    entry = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void ConsoleMailbox::Done(Handoff* message)
{
    std::lock_guard<std::mutex> lock(mutex);
    message->done = true;
    changed.notify_all();
}

void ConsoleMailbox::PurgeLocked(const ConsoleSession* session)
{
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->session.get() == session)
            it = queue_.erase(it);
        else
            ++it;
    }
}

} // namespace console
