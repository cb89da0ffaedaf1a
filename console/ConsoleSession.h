#pragma once
// One running console child and the three worker threads that serve it: the output reader,
// the error reader and the waiter, and the writer of its input, whose thread starts only when
// the child doesn't take a command at once. The workers only read and write pipes, wait for the
// child and hand what they find to the main thread through the mailbox; they change nothing of
// the runner.
#include "ChildProcess.h"
#include "CommandWriter.h"
#include "ConsoleMailbox.h"

#include <chrono>
#include <memory>
#include <thread>

namespace console {

class ConsoleSession : public std::enable_shared_from_this<ConsoleSession>
{
public:
    // Bytes per read: the default capacity of a pipe, so that one read takes whatever the pipe
    // holds. The error stream is delivered read by read and the encoder's progress markers must
    // arrive whole: a smaller read could cut a marker that the pipe holds complete, as soon as
    // the main thread falls behind and several writes queue up. It also keeps the hand-offs to
    // the main thread few.
    static constexpr size_t kReadSize = 65536;
    // A reader gives up after this many failed reads in a row instead of spinning on a pipe
    // that keeps failing; its stream then counts as ended.
    static constexpr int kMaxFailedReads = 5;
    // Once everything the child itself wrote has been delivered, the end waits for its pipes to
    // reach end of file; a grandchild may hold them open for ever. It gives up when they have
    // been open without a byte arriving for this long, counted from the last byte read.
    static constexpr std::chrono::milliseconds kDrainGrace{200};
    // ...and at the latest this long after the child's end, should a grandchild keep writing:
    // the end of the child must come, and what that grandchild writes is not the child's.
    static constexpr std::chrono::milliseconds kDrainLimit{3000};

    // Takes over the started child and starts the workers. If a worker can't be started the
    // child is killed and reaped, everything is closed and std::runtime_error is thrown.
    static std::shared_ptr<ConsoleSession> Start(std::shared_ptr<ConsoleMailbox> mailbox, ChildProcess child);
    ~ConsoleSession();

    // Main thread only, until Finish: writes to the child's input without waiting for it (see
    // CommandWriter::Write).
    int WriteInput(std::string_view bytes) { return input_.Write(bytes); }
    // Waits up to `timeout` for the child to end; true when it has.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // SIGKILL to the child's process group, grandchildren included. Safe until Finish: the child
    // is reaped only there, so its process group id can't have been reused.
    void KillGroup();
    bool KilledByStop() const { return killed_; }

    // Ends the workers and closes the pipes; a worker blocked in its hand-off is released. With
    // `orphan` false the child must have ended or be about to (it is waited for) and its wait
    // status is returned, -1 when it can't be had. With `orphan` true the child may go on
    // running: the waiter is left behind to reap it whenever it ends, and -1 is returned.
    int Finish(bool orphan);

private:
    struct Reader
    {
        int fd = -1;
        Handoff::Kind kind = Handoff::Output;
        Handoff message;
        bool busy = false;               // has read, or is reading, bytes not yet handled by the main thread
        bool reading = false;            // in the read itself: bytes may have left the pipe, uncounted yet
        bool finished = false;           // end of file, given up, or cancelled
        long long owed = 0;              // bytes that were in the pipe when the child ended and not read yet
        unsigned long long received = 0; // bytes read in all; tells the end that data still comes
        char buffer[kReadSize];
    };

    ConsoleSession(std::shared_ptr<ConsoleMailbox> mailbox, ChildProcess child);
    void ReaderMain(Reader& reader);
    void WaiterMain();
    void WaitForReadersLocked(std::unique_lock<std::mutex>& lock);
    void WakeReaders();

    std::shared_ptr<ConsoleMailbox> mailbox_;
    ChildProcess child_;
    CommandWriter input_;
    int wakeFd_ = -1; // readable once the session is cancelled; readers poll it beside their pipe

    // Guarded by mailbox_->mutex.
    bool cancelled_ = false;
    bool orphaned_ = false;
    bool exited_ = false;
    bool drainOnly_ = false; // the end no longer waits for end of file, only for the owed bytes
    Reader out_;
    Reader err_;
    Handoff exitMessage_;

    // Main thread only.
    bool killed_ = false;
    std::thread outThread_;
    std::thread errThread_;
    std::thread waitThread_;
};

} // namespace console
