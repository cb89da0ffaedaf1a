#pragma once
// The hand-off from the runner's worker threads to the main thread. A worker puts a message in
// the mailbox and stays blocked until the main thread has handled it, so that the bytes it
// points at stay valid and a busy main thread slows the child down instead of piling up
// memory. A hand-off can be cancelled: the runner does so before it tears a child down or is
// released, so no worker is ever left waiting for a main thread that won't come.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace console {

class ConsoleSession;

// One message from a worker. It belongs to the worker and stays put while the worker waits.
struct Handoff
{
    enum Kind {
        Output,
        Error,
        Failure,
        Exit
    };
    Kind kind = Output;
    const char* data = nullptr; // Output and Error: the bytes read
    size_t size = 0;
    std::string text; // Failure: what went wrong
    bool done = false;
};

class ConsoleMailbox
{
public:
    struct Entry
    {
        std::shared_ptr<ConsoleSession> session;
        Handoff* message = nullptr;
    };

    // Throws std::runtime_error when the system gives no event descriptor.
    ConsoleMailbox();
    ~ConsoleMailbox();
    ConsoleMailbox(const ConsoleMailbox&) = delete;
    ConsoleMailbox& operator=(const ConsoleMailbox&) = delete;

    // Guards the mailbox and the shared state of every session that uses it; workers wait on
    // `changed` for their hand-off and for each other.
    std::mutex mutex;
    std::condition_variable changed;

    // Worker side, with `lock` held on `mutex`: queues the message and waits until the main
    // thread has handled it (true) or `cancelled` became true (false, the message is gone).
    bool Send(std::unique_lock<std::mutex>& lock, Entry entry, const bool& cancelled);

    // Main thread: the descriptor that becomes readable when messages wait; Drain resets it.
    int NotifyFd() const { return notifyFd_; }
    void Drain();
    // Main thread: takes the oldest message, if any.
    bool Take(Entry& entry);
    // Main thread: the message has been handled; its worker goes on.
    void Done(Handoff* message);
    // With `mutex` held: drops the waiting messages of `session`, when it is cancelled.
    void PurgeLocked(const ConsoleSession* session);

private:
    std::deque<Entry> queue_;
    int notifyFd_ = -1;
};

} // namespace console
