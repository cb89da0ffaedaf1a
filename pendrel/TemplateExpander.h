#pragma once
// Rewrites a registry-script template in place, filling in the installer's directories.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace pendrel {

// A failed open, read, write or close of the template or the work file. Its text says which
// file and why, for the person running the installer.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Directories
{
    std::string setupDir;   // fills "#setupdir#"
    std::string windowsDir; // fills "#windir#"
    std::string systemDir;  // fills "#sysdir#"
    std::string programDir; // fills "#progdir#"
};

// One template line with the four placeholders replaced, in their fixed order, by the
// directories as given (already in registry form).
std::string ExpandLine(const std::string& line, const Directories& dirs);

// The largest template taken. Registry-script templates are a few KiB; the bound keeps a wrong
// argument from filling the disk with a copy or the memory with one endless line.
inline constexpr std::size_t kMaxTemplateBytes = 64 * 1024 * 1024;

// The tag in the name of pendrel's work files (see platform::WorkingFileName).
inline constexpr const char* kWorkFileTag = "pendrel";

// Copies the template line by line into a work file, expanded and with CR LF line ends, and
// puts the work file in the template's place with the template's owner and mode. Only a
// regular file of at most kMaxTemplateBytes is a template: a FIFO, device, socket or folder,
// or a larger file, is refused before anything is read or made. The work file is always a new
// file, ".<template>.pendrel-<pid>@<host>" beside the template; work files that killed earlier
// runs left beside the same template are removed first. A template that is a symbolic link is
// expanded into the file it points at, and the link stays as it was.
// Throws FileError when a file operation fails (also when the owner can't be kept); the
// template is then untouched and no work file is left behind. A failed final rename is not an
// error: the expanded text then stays in the work file.
void ExpandTemplate(const std::string& templatePath, const Directories& dirs);

} // namespace pendrel
