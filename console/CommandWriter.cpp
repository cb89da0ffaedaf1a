#include "CommandWriter.h"

#include "ChildProcess.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace console {
namespace {

// A pipe whose every reader has gone reports an error condition to its writer.
bool ReaderGone(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

} // namespace

CommandWriter::CommandWriter(int fd) : fd_(fd)
{
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) error_ = errno;
}

CommandWriter::~CommandWriter() { Close(); }

int CommandWriter::Write(std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_ == 0 && (writing_ || !pending_.empty())) {
        // The bytes go behind the queue; only a child that has closed its input is found out
        // now, whatever else would keep the queue from it shows when the thread writes.
        if (ReaderGone(fd_)) {
            error_ = EPIPE;
        } else {
            pending_.append(bytes);
            queued_.notify_one();
        }
    } else if (error_ == 0) {
        size_t written = 0;
        error_ = WriteNonBlocking(fd_, bytes.data(), bytes.size(), written);
        if (error_ == 0 && written < bytes.size()) {
            pending_.assign(bytes.substr(written));
            error_ = StartThreadLocked();
            queued_.notify_one();
        }
    }
    if (error_ != 0) pending_.clear();
    return error_;
}

int CommandWriter::StartThreadLocked()
{
    if (thread_.joinable()) return 0;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return errno;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        CloseFd(wakeFd_);
        return e.code().value();
    }
    return 0;
}

void CommandWriter::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        pending_.clear();
        queued_.notify_all();
    }
    if (wakeFd_ >= 0) {
        // Never read back: the thread's poll returns at once from now on.
        const uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {}
    }
    if (thread_.joinable()) thread_.join();
    CloseFd(wakeFd_);
}

void CommandWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return closing_ || (error_ == 0 && !pending_.empty()); });
        if (closing_) return;
        // Everything queued so far, in one go; what the main thread queues meanwhile waits
        // behind it, so the order of the commands holds.
        std::string batch;
        batch.swap(pending_);
        writing_ = true;
        lock.unlock();
        const int err = WriteBatch(batch);
        lock.lock();
        writing_ = false;
        if (closing_) return;
        if (err != 0) {
            error_ = err;
            pending_.clear();
        }
    }
}

int CommandWriter::WriteBatch(const std::string& batch)
{
    size_t done = 0;
    while (done < batch.size()) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (fds[1].revents != 0) return 0; // closing: the rest is dropped
        size_t written = 0;
        const int err = WriteNonBlocking(fd_, batch.data() + done, batch.size() - done, written);
        done += written;
        if (err != 0) return err;
    }
    return 0;
}

} // namespace console
