#include "TemplateExpander.h"

#include "AnsiText.h"
#include "platform/RegularFile.h"
#include "platform/WorkingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pendrel {
namespace {

constexpr char kCtrlZ = 0x1A; // the old end-of-file mark of text files; nothing after it counts

[[noreturn]] void Fail(const char* what, const std::string& path, int err)
{
    throw FileError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

// Reads a text file line by line with the rules of the installer's text files: a line ends at
// LF or CR LF (a lone CR stays in the line), a Ctrl+Z byte ends the file, and a line may be of
// any length.
class LineReader
{
public:
    LineReader(std::FILE* file, const std::string& path) : file_(file), path_(path), buffer_(64 * 1024) {}

    bool AtEnd()
    {
        if (!Fill()) return true;
        return buffer_[pos_] == kCtrlZ;
    }

    std::string ReadLine()
    {
        std::string line;
        while (Fill()) {
            const char* start = buffer_.data() + pos_;
            const std::size_t avail = end_ - pos_;
            std::size_t i = 0;
            while (i < avail && start[i] != '\n' && start[i] != kCtrlZ) ++i;
            line.append(start, i);
            pos_ += i;
            if (i == avail) continue;
            if (start[i] == '\n') {
                ++pos_;
                if (!line.empty() && line.back() == '\r') line.pop_back();
            }
            // A Ctrl+Z stays unread, so AtEnd() keeps reporting the end from here on.
            break;
        }
        return line;
    }

private:
    bool Fill()
    {
        if (pos_ < end_) return true;
        if (atEof_) return false;
        pos_ = 0;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (std::ferror(file_)) Fail("Cannot read the template", path_, errno);
        if (end_ == 0) atEof_ = true;
        // The size was checked before reading; a file that keeps growing meanwhile must not
        // take the memory and disk that check was there to protect.
        total_ += end_;
        if (total_ > kMaxTemplateBytes)
            throw FileError("Cannot read the template \"" + path_ + "\": it grew beyond "
                            + platform::SizeText(kMaxTemplateBytes)
                            + " while being read; run pendrel again once nothing writes to it");
        return end_ > 0;
    }

    std::FILE* file_;
    const std::string& path_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t total_ = 0;
    bool atEof_ = false;
};

// Owns the two open files while the copy runs. Unless the copy is committed, it closes them and
// removes the work file it created, so a failed run leaves the template as the only file.
class CopyGuard
{
public:
    CopyGuard() = default;
    ~CopyGuard()
    {
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        if (!workPath.empty()) ::unlink(workPath.c_str());
    }
    void Commit() { workPath.clear(); }

    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::string workPath; // set once the work file exists
};

// The file the expanded text is to replace: the template itself, or, when the template is a
// symbolic link, the file it points at, so the link keeps leading to the expanded file.
std::string ReplacedFile(const std::string& templatePath)
{
    struct stat st
    {
    };
    if (::lstat(templatePath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return templatePath;
    char* resolved = ::realpath(templatePath.c_str(), nullptr);
    if (!resolved) {
        const int err = errno;
        char link[PATH_MAX] = {};
        const ssize_t n = ::readlink(templatePath.c_str(), link, sizeof link - 1);
        throw FileError("Cannot open the template \"" + templatePath + "\", a symbolic link to \""
                        + std::string(link, n > 0 ? static_cast<std::size_t>(n) : 0) + "\": " + std::strerror(err));
    }
    std::string path = resolved;
    std::free(resolved);
    return path;
}

// Refuses what can't be a template: anything but a regular file (a FIFO would block the read
// until someone writes to it, a device such as /dev/zero never ends), and a file beyond the
// bound.
void RefuseUnlessTemplate(const struct stat& st, const std::string& templatePath)
{
    if (!S_ISREG(st.st_mode))
        throw FileError("Cannot read the template \"" + templatePath + "\": " + platform::NotRegularReason(st.st_mode)
                        + "; name the registry-script template file itself");
    if (static_cast<unsigned long long>(st.st_size) > kMaxTemplateBytes)
        throw FileError("Cannot read the template \"" + templatePath + "\": it is larger than "
                        + platform::SizeText(kMaxTemplateBytes)
                        + ", far more than a registry-script template; check that it is the right file");
}

// Opens `file` (the template, links resolved) for reading, or throws. Looked at before the open,
// so that a device is never opened at all (opening some has effects), and again through the
// descriptor, since the name may have changed in between; O_NONBLOCK keeps the open of a FIFO
// that took the name meanwhile from waiting for a writer. O_NOFOLLOW: the file resolved is
// what gets read and replaced, even should a link be put in its place.
int OpenTemplate(const std::string& file, const std::string& templatePath, struct stat& st)
{
    if (::lstat(file.c_str(), &st) != 0) Fail("Cannot open the template", templatePath, errno);
    RefuseUnlessTemplate(st, templatePath);
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) Fail("Cannot open the template", templatePath, errno);
    try {
        if (::fstat(fd, &st) != 0) Fail("Cannot open the template", templatePath, errno);
        RefuseUnlessTemplate(st, templatePath);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

// Creates the work file beside `file`. Its name carries our process id and host, so that a
// later run can tell the file of a run that was killed from a live run's and from anything of
// the user's; those of dead runs beside the same template are cleared first.
int CreateWorkFile(const std::string& file, std::string& workPath)
{
    platform::RemoveStaleWorkingFilesOf(file, kWorkFileTag);
    workPath = platform::WorkingFileName(file, static_cast<long>(::getpid()), kWorkFileTag);
    const int fd = platform::CreateWorkingFile(workPath, 0600);
    if (fd < 0 && errno == EEXIST)
        throw FileError("Cannot create the work file \"" + workPath
                        + "\": something that is not pendrel's has that name; move it away and run pendrel again");
    return fd;
}

} // namespace

std::string ExpandLine(const std::string& line, const Directories& dirs)
{
    // Order matters: a directory that itself contains a later placeholder gets it filled too.
    std::string s = ReplaceAllNoCase(line, "#setupdir#", dirs.setupDir);
    s = ReplaceAllNoCase(s, "#windir#", dirs.windowsDir);
    s = ReplaceAllNoCase(s, "#sysdir#", dirs.systemDir);
    return ReplaceAllNoCase(s, "#progdir#", dirs.programDir);
}

void ExpandTemplate(const std::string& templatePath, const Directories& dirs)
{
    CopyGuard files;
    const std::string file = ReplacedFile(templatePath);

    // The template is opened first so that a missing or refused template never creates a
    // work file.
    struct stat original
    {
    };
    const int inFd = OpenTemplate(file, templatePath, original);
    files.in = ::fdopen(inFd, "rb");
    if (!files.in) {
        const int err = errno;
        ::close(inFd);
        Fail("Cannot open the template", templatePath, err);
    }

    std::string workPath;
    const int outFd = CreateWorkFile(file, workPath);
    if (outFd < 0) Fail("Cannot create the work file", workPath, errno);
    files.workPath = workPath;
    files.out = ::fdopen(outFd, "wb");
    if (!files.out) {
        const int err = errno;
        ::close(outFd);
        Fail("Cannot create the work file", workPath, err);
    }

    LineReader reader(files.in, templatePath);
    while (!reader.AtEnd()) {
        std::string line = ExpandLine(reader.ReadLine(), dirs);
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), files.out) != line.size())
            Fail("Cannot write the work file", workPath, errno);
    }

    // The expanded file takes the template's place with the template's owner and mode: an
    // installer running with rights must not leave a file that its owner can no longer write,
    // nor one that others may now read. Owner first: a change of owner clears set-id bits.
    struct stat made
    {
    };
    if (::fstat(outFd, &made) != 0) Fail("Cannot write the work file", workPath, errno);
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid)
        && ::fchown(outFd, original.st_uid, original.st_gid) != 0)
        throw FileError("Cannot give the work file \"" + workPath + "\" the owner of the template \"" + templatePath
                        + "\": " + std::strerror(errno) + "; run pendrel as the template's owner or as root");
    if (::fchmod(outFd, original.st_mode & 07777) != 0)
        Fail("Cannot give the work file the template's mode", workPath, errno);

    std::FILE* in = files.in;
    files.in = nullptr;
    if (std::fclose(in) != 0) Fail("Cannot close the template", templatePath, errno);
    std::FILE* out = files.out;
    files.out = nullptr;
    // Buffered writes meet a full disk here at the latest.
    if (std::fclose(out) != 0) Fail("Cannot write the work file", workPath, errno);

    // One rename replaces the template atomically: there is no moment without a template, and
    // when the rename is refused the template keeps its old text and the work file holds the
    // expanded one. Neither case is an error for the installer.
    files.Commit();
    std::rename(workPath.c_str(), file.c_str());
}

} // namespace pendrel
