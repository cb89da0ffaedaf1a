#include "TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
std::string& Folder()
{
    static std::string dir;
    return dir;
}

// Beside each folder lies "<folder>.lock", locked for as long as the process that made the
// folder lives: the kernel drops the lock however the process ends, a kill included. A folder
// whose lock file someone else can lock belongs to a process that is gone. (The lock lies
// beside the folder so that the folder holds nothing but what the program puts there.)
int& LockFd()
{
    static int fd = -1;
    return fd;
}

std::string LockPathOf(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path + ".lock";
}

// Removes the folders that processes of this user left in `base` when they were killed (the
// exit handler that removes a folder never ran). Only a folder with a lock file is judged; one
// without (still being made, or not made by Corvane) stays.
void RemoveDeadFolders(const std::string& base)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("corvane-", 0) != 0 || !name.ends_with(".lock")) continue;
        struct stat st;
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
        const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::string folder = it->path().string().substr(0, it->path().string().size() - 5);
            struct stat dir;
            std::error_code ignored;
            if (lstat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) && dir.st_uid == getuid())
                std::filesystem::remove_all(folder, ignored);
            unlink(it->path().c_str());
        }
        close(fd);
    }
}

// Makes the lock file of `folder` and keeps it locked until this process ends. It is locked
// under another name and then renamed, so the lock file is never there unlocked.
void ClaimFolder(const std::string& folder)
{
    const std::string claiming = folder + ".claiming";
    const int fd = open(claiming.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return; // unclaimed, the folder is only removed at exit
    if (flock(fd, LOCK_EX) != 0 || rename(claiming.c_str(), LockPathOf(folder).c_str()) != 0) {
        close(fd);
        unlink(claiming.c_str());
        return;
    }
    LockFd() = fd; // open until the folder is removed: the lock lasts as long as the process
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
    RemoveDeadFolders(base);
    if (base != "/tmp") RemoveDeadFolders("/tmp");
    std::string templ = base + "/corvane-XXXXXX";
    if (!mkdtemp(templ.data())) {
        // A runtime folder we may not write in: fall back to /tmp before giving up.
        templ = "/tmp/corvane-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("Cannot create a temporary folder in " + base + ": " + std::strerror(errno));
    }
    chmod(templ.c_str(), 0700);
    ClaimFolder(templ);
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
    if (LockFd() >= 0) {
        unlink(LockPathOf(Folder()).c_str());
        close(LockFd());
        LockFd() = -1;
    }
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
