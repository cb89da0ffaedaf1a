#include "TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
std::string& Folder()
{
    static std::string dir;
    return dir;
}

std::string CreateFolder()
{
    std::string base;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/' && !std::strchr(x, ' '))
        base = x;
    else if (const char* t = std::getenv("TMPDIR"); t && *t == '/' && !std::strchr(t, ' '))
        base = t;
    else
        base = "/tmp";
    if (base.back() == '/') base.pop_back();
    std::string templ = base + "/corvane-XXXXXX";
    if (!mkdtemp(templ.data())) {
        // A runtime folder we may not write in: fall back to /tmp before giving up.
        templ = "/tmp/corvane-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("Cannot create a temporary folder in " + base + ": " + std::strerror(errno));
    }
    chmod(templ.c_str(), 0700);
    std::atexit(RemoveTempFolder);
    return templ + "/";
}
} // namespace

const std::string& TempFolder()
{
    if (Folder().empty()) Folder() = CreateFolder();
    return Folder();
}

void RemoveTempFolder()
{
    if (Folder().empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    Folder().clear();
}

void WriteFileReplacing(const std::string& path, const std::string& data)
{
    const std::string tmp = path + ".XXXXXX";
    std::string name = tmp;
    const int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close(fd);
            unlink(name.c_str());
            throw std::runtime_error("Cannot write " + path + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 || rename(name.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(name.c_str());
        throw std::runtime_error("Cannot write " + path + ": " + std::strerror(err));
    }
}

} // namespace platform
