#pragma once
// Reading a file the program depends on (settings, language, profile, skin, splash picture)
// without letting what sits at its path stall or flood start-up: only a regular file is read
// (a named pipe would block in open or read, a device such as /dev/zero never ends, a folder
// is no file), and never more than a bound.
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace platform {

struct RegularFileRead
{
    enum class Status {
        Ok,
        Missing,
        NotRegular,
        TooLarge,
        Unreadable
    };
    Status status = Status::Missing;
    std::string data; // the bytes read (with Ok, and the first bytes with TooLarge + prefix)
    // Why it could not be read, to follow "could not be read: ": "it is a folder, not a file",
    // "Permission denied", "it is larger than 4 MiB".
    std::string reason;
    bool ok() const { return status == Status::Ok; }
};

// Reads the whole of `path` when it names a regular file (links followed) of at most
// `maxBytes` bytes. A larger file fails with TooLarge, unless `prefixOnly` is set: then its
// first `maxBytes` bytes are returned with status TooLarge and the caller decides whether they
// are enough. Neither open nor read can block on a pipe or device: those fail at once.
RegularFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, bool prefixOnly = false);

// What `mode` is when it is not a regular file, as a user would name it and as `reason` says
// it: "it is a folder, not a file", "it is a named pipe (FIFO), not a regular file".
std::string NotRegularReason(mode_t mode);

// "1 MiB", "256 KiB" or "100 bytes": a bound as the messages name it.
std::string SizeText(std::size_t bytes);

} // namespace platform
