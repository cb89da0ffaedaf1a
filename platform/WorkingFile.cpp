/*
 * Each write gets a private working file beside its target, and that file is renamed into place
 * once every byte is in. CheckWriteTarget decides whether the target may be written and with which
 * mode. WorkingFileName builds the working name from the file name, tag, process id and host, and
 * CreateWorkingFile opens it exclusively. WorkingFilePid reads such a name back into a process id,
 * which lets RemoveStale delete only those regular files of this user whose writer has ended.
 * WriteRegularFile chains these steps for data held in memory.
 */
#include "WorkingFile.h"
#include "AppPaths.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The host name as it goes into a working name: a "/" would make it a path.
std::string HostName()
{
    // A name cut short by gethostname may lack its terminator, so one byte is held back in a
    // zeroed buffer; a failure or an empty name gives localhost.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return "localhost";
    std::string host = buffer;
    for (char& c : host)
        if (c == '/') c = '_';
    return host;
}

std::string Suffix(const std::string& tag, long pid)
{
    // For tag t and process 4242 on host box this is .t-4242@box; WorkingFilePid reads the same
    // pieces back.
    return "." + tag + "-" + std::to_string(pid) + "@" + HostName();
}

// The process id in a working file name of `tag` on this host, or -1 when `name` is not one.
long WorkingFilePid(const std::string& name, const std::string& tag, const std::string& host)
{
    const std::string hostPart = "@" + host;
    if (name.size() <= hostPart.size() + 1 || name[0] != '.' || !name.ends_with(hostPart)) return -1;
    const std::string rest = name.substr(0, name.size() - hostPart.size());
    std::size_t digits = rest.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(rest[digits - 1]))) --digits;
    const std::size_t count = rest.size() - digits;
    // More than ten digits cannot fit an int and keeps std::stoll from overflowing; a leading zero
    // is refused because Suffix never writes one, so each process id has one spelling.
    if (count == 0 || count > 10 || rest[digits] == '0') return -1;
    const std::string marker = "." + tag + "-";
    if (digits < marker.size() || rest.compare(digits - marker.size(), marker.size(), marker) != 0) return -1;
    const long long pid = std::stoll(rest.substr(digits));
    return pid > 0 && pid <= INT_MAX ? static_cast<long>(pid) : -1;
}

// The process's umask. Linux shows it in /proc/self/status; setting it to read it back would
// change it for a moment for every thread, and a file another thread creates then would get
// the wrong mode.
mode_t CurrentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // The umask is set and restored only when the status file gives no answer.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Signal 0 sends nothing and only reports whether the process exists; any error but ESRCH counts
// as alive, so doubt keeps a file.
bool ProcessIsGone(long pid)
{
    // EPERM means the process is there, only not ours to signal.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

std::string FileErrorText(int err)
{
    switch (err) {
    case ENOSPC: return "no space left on device";
    case EDQUOT: return "disk quota exceeded";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such folder";
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a folder";
    case EFBIG: return "the file is larger than this system lets a program write";
    default: {
        std::string s = std::strerror(err);
        // The first letter is lowered so the text reads on after the colon in a message such as
        // cannot write out.pf: ...
        if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
        return s;
    }
    }
}

std::string WorkingFileErrorText(const std::string& workingName, int err)
{
    if (err != EEXIST) return FileErrorText(err);
    return "its working name " + workingName
           + " is taken by something that is not ours; remove that or choose another name";
}

WriteTarget CheckWriteTarget(const std::string& path)
{
    WriteTarget target;
    // Start from the mode a new file would get: with a umask of 022 that is 0666 & ~022 = 0644.
    target.mode = 0666 & ~CurrentUmask();

    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        // Nothing there is the usual case; a missing folder shows up when the file is created.
        if (errno != ENOENT && errno != ENOTDIR) target.refusal = FileErrorText(errno);
        return target;
    }
    if (S_ISREG(st.st_mode)) {
        target.exists = true;
        // The 0777 mask keeps the permission bits and drops setuid, setgid and sticky.
        target.mode = st.st_mode & 0777;
    } else if (S_ISDIR(st.st_mode)) {
        target.refusal = "it is a folder";
    } else if (S_ISLNK(st.st_mode)) {
        char link[PATH_MAX] = {};
        // readlink does not terminate its text, so it is taken by length n; a failed or empty read
        // leaves the link's target out of the message.
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        target.refusal = "it is a symbolic link"
                         + (n > 0 ? " to " + std::string(link, static_cast<std::size_t>(n)) : std::string())
                         + "; name the file itself, or choose another name";
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        target.refusal = "it is a device, not a file; choose another name";
    } else if (S_ISFIFO(st.st_mode)) {
        target.refusal = "it is a FIFO (named pipe), not a file; choose another name";
    } else {
        target.refusal = "it is a socket or another special file, not a file; choose another name";
    }
    return target;
}

std::string WorkingFileName(const std::string& target, long pid, const std::string& tag)
{
    const std::string suffix = Suffix(tag, pid);
    std::string name = FileNameOf(target);
    // One byte is kept for the leading dot; when the suffix alone fills the limit, nothing of the
    // file name remains.
    const std::size_t room = kFileNameMax > suffix.size() + 1 ? kFileNameMax - suffix.size() - 1 : 0;
    if (name.size() > room) name.resize(room);
    return DirectoryOf(target) + "." + name + suffix;
}

std::string EncoderWorkingFileName(const std::string& target, long pid)
{
    return WorkingFileName(target, pid, kEncoderWorkingTag);
}

int CreateWorkingFile(const std::string& workingName, mode_t mode)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read and write: some muxers read back what they wrote.
        const int fd = ::open(workingName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::fchmod(fd, mode) != 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(workingName.c_str());
                errno = err;
                return -1;
            }
            return fd;
        }
        // Only one retry: a second EEXIST means the name came back after removal, and it is
        // reported.
        if (errno != EEXIST || attempt > 0) return -1;
        struct stat st
        {
        };
        // Only a regular file owned by this effective user counts as our own leftover; anything
        // else stays, and EEXIST tells the caller the name is taken.
        if (::lstat(workingName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            errno = EEXIST;
            return -1;
        }
        ::unlink(workingName.c_str());
    }
    return -1;
}

bool RemoveWorkingFile(const std::string& workingName)
{
    struct stat st
    {
    };
    if (::lstat(workingName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return ::unlink(workingName.c_str()) == 0;
}

namespace {

// RemoveStaleWorkingFiles, and with `target` set only the working files of that target.
int RemoveStale(const std::string& folder, const std::string& tag, const std::string* target)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const std::string host = HostName();
    const long self = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = WorkingFilePid(name, tag, host);
        // Our own process id marks live work of ours, never a leftover.
        if (pid < 0 || pid == self) continue;
        // Compared with the name the writer would have made, shortening included.
        if (target && name != FileNameOf(WorkingFileName(*target, pid, tag))) continue;
        struct stat st
        {
        };
        // The entry is looked at relative to the folder being read, without following a link.
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A process id now used by another live process keeps the file until that one ends as
        // well.
        if (!ProcessIsGone(pid)) continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int RemoveStaleWorkingFiles(const std::string& folder, const std::string& tag)
{
    return RemoveStale(folder, tag, nullptr);
}

int RemoveStaleWorkingFilesOf(const std::string& target, const std::string& tag)
{
    return RemoveStale(DirectoryOf(target), tag, &target);
}

std::string WriteRegularFile(const std::string& path, const std::string& data, const std::string& tag)
{
    const WriteTarget target = CheckWriteTarget(path);
    if (!target.refusal.empty()) return "cannot write " + path + ": " + target.refusal;
    const std::string working = WorkingFileName(path, static_cast<long>(::getpid()), tag);
    const int fd = CreateWorkingFile(working, target.mode);
    if (fd < 0) return "cannot write " + path + ": " + WorkingFileErrorText(working, errno);

    std::size_t done = 0;
    int err = 0;
    // write may store fewer bytes than asked or be interrupted; the loop resumes from done and
    // stops at the first real error.
    while (done < data.size() && err == 0) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            err = errno;
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    // rename() replaces the name itself, never what a link there points at.
    if (err == 0 && ::rename(working.c_str(), path.c_str()) != 0) err = errno;
    if (err == 0) return {};
    ::unlink(working.c_str());
    return "cannot write " + path + ": " + FileErrorText(err);
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the kernel fail with EEXIST when to exists, in one step.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

} // namespace platform
