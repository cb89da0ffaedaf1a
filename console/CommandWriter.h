#pragma once
// Writes the commands for one child's standard input without ever making the main thread wait
// for the child. What the pipe takes at once is written at once; the rest is queued in order
// and written by a thread of its own as the child reads it. A child that echoes what it reads
// may then fill its output pipe while the runner's readers wait for the main thread, and the
// main thread still doesn't wait on the child's input.
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace console {

class CommandWriter
{
public:
    // `fd` is the runner's end of the child's input pipe; it is made non-blocking here. The
    // caller owns it and closes it only after Close.
    explicit CommandWriter(int fd);
    ~CommandWriter();
    CommandWriter(const CommandWriter&) = delete;
    CommandWriter& operator=(const CommandWriter&) = delete;

    // Main thread. Writes `bytes` after everything still queued, without waiting for the child.
    // Returns 0, or the errno value that keeps the bytes from the child: EPIPE once the child has
    // closed its input (queued bytes are dropped then), or why the writing thread couldn't start.
    // Once a write has failed, every later one fails the same way.
    int Write(std::string_view bytes);

    // Ends the writing thread (it never waits for the child to read) and drops what is queued.
    void Close();

private:
    void Run();
    int WriteBatch(const std::string& batch);
    int StartThreadLocked();

    const int fd_;
    int wakeFd_ = -1; // made readable by Close; the thread polls it beside the pipe
    std::thread thread_;

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable queued_;
    std::string pending_;  // queued bytes that the thread hasn't taken yet
    bool writing_ = false; // the thread holds bytes that it hasn't written yet
    bool closing_ = false;
    int error_ = 0;
};

} // namespace console
