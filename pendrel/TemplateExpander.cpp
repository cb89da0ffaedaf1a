#include "TemplateExpander.h"

#include "AnsiText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
class LineReader {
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
        return end_ > 0;
    }

    std::FILE* file_;
    const std::string& path_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEof_ = false;
};

// Owns the two open files while the copy runs. Unless the copy is committed, it closes them and
// removes the work file it created, so a failed run leaves the template as the only file.
class CopyGuard {
public:
    explicit CopyGuard(std::string workPath) : workPath_(std::move(workPath)) {}
    ~CopyGuard()
    {
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        if (createdWork_) std::remove(workPath_.c_str());
    }
    void WorkCreated() { createdWork_ = true; }
    void Commit() { createdWork_ = false; }

    std::FILE* in = nullptr;
    std::FILE* out = nullptr;

private:
    std::string workPath_;
    bool createdWork_ = false;
};

} // namespace

std::string ExpandLine(const std::string& line, const Directories& dirs)
{
    // Order matters: a directory that itself contains a later placeholder gets it filled too.
    std::string s = ReplaceAllNoCase(line, "#setupdir#", dirs.setupDir);
    s = ReplaceAllNoCase(s, "#windir#", dirs.windowsDir);
    s = ReplaceAllNoCase(s, "#sysdir#", dirs.systemDir);
    return ReplaceAllNoCase(s, "#progdir#", dirs.programDir);
}

std::string WorkFileName(const std::string& templatePath)
{
    return templatePath + ".bak";
}

void ExpandTemplate(const std::string& templatePath, const Directories& dirs)
{
    const std::string workPath = WorkFileName(templatePath);
    CopyGuard files(workPath);

    // The template is opened first so that a missing template never creates a work file.
    files.in = std::fopen(templatePath.c_str(), "rb");
    if (!files.in) Fail("Cannot open the template", templatePath, errno);
    files.out = std::fopen(workPath.c_str(), "wb");
    if (!files.out) Fail("Cannot create the work file", workPath, errno);
    files.WorkCreated();

    LineReader reader(files.in, templatePath);
    while (!reader.AtEnd()) {
        std::string line = ExpandLine(reader.ReadLine(), dirs);
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), files.out) != line.size())
            Fail("Cannot write the work file", workPath, errno);
    }

    std::FILE* in = files.in;
    files.in = nullptr;
    if (std::fclose(in) != 0) Fail("Cannot close the template", templatePath, errno);
    std::FILE* out = files.out;
    files.out = nullptr;
    // Buffered writes meet a full disk here at the latest.
    if (std::fclose(out) != 0) Fail("Cannot write the work file", workPath, errno);
    files.Commit();

    // One rename replaces the template atomically: there is no moment without a template, and
    // when the rename is refused the template keeps its old text and the work file holds the
    // expanded one. Neither case is an error for the installer.
    std::rename(workPath.c_str(), templatePath.c_str());
}

} // namespace pendrel
