#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

RegularFileRead Failure(RegularFileRead::Status status, std::string reason)
{
    RegularFileRead r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

RegularFileRead SystemFailure(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return Failure(RegularFileRead::Status::Missing,
                       std::string("it does not exist (") + std::strerror(error) + ")");
    return Failure(RegularFileRead::Status::Unreadable, std::strerror(error));
}

} // namespace

std::string NotRegularReason(mode_t mode)
{
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

std::string SizeText(std::size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

RegularFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, bool prefixOnly)
{
    // Looked at before the open, so a device is never opened (opening some has effects), and
    // again through the descriptor, since the path may have changed in between. O_NONBLOCK
    // keeps the open of a pipe from waiting for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return SystemFailure(errno);
    if (!S_ISREG(st.st_mode)) return Failure(RegularFileRead::Status::NotRegular, NotRegularReason(st.st_mode));

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return SystemFailure(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return SystemFailure(errno);
    if (!S_ISREG(st.st_mode)) return Failure(RegularFileRead::Status::NotRegular, NotRegularReason(st.st_mode));

    const std::string tooLarge = "it is larger than " + SizeText(maxBytes);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes && !prefixOnly)
        return Failure(RegularFileRead::Status::TooLarge, tooLarge);

    // The size can change while we read (a file being written): read at most one byte past
    // the bound to tell a file that grew beyond it.
    RegularFileRead r;
    const std::size_t want = maxBytes + 1;
    r.data.resize(std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size) + 1));
    std::size_t got = 0;
    for (;;) {
        if (got == r.data.size()) {
            if (got >= want) break;
            r.data.resize(std::min(want, r.data.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, &r.data[got], r.data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemFailure(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    r.data.resize(got);
    if (got > maxBytes) {
        if (!prefixOnly) return Failure(RegularFileRead::Status::TooLarge, tooLarge);
        r.data.resize(maxBytes);
        r.status = RegularFileRead::Status::TooLarge;
        r.reason = tooLarge;
        return r;
    }
    r.status = RegularFileRead::Status::Ok;
    return r;
}

} // namespace platform
