#pragma once
// Where the program's files are: the program directory (read-only files come from there)
// and the settings folder (config.ini and logFile.txt).
#include <cstddef>
#include <string>

namespace platform {

// Directory of the running executable, with a trailing "/".
std::string ProgramDir();
// Lets tests pretend the program runs from another folder; empty restores the real one, as
// the test seams' reset does after each test.
void SetProgramDirOverride(const std::string& dir);

// True for a program directory installed into a prefix (`<prefix>/libexec/corvane/`, its data
// in `<prefix>/share/corvane/`), as opposed to a portable program folder such as build/bin.
bool IsInstalledProgramDir(const std::string& programDir);

// The folder for config.ini and logFile.txt, with a trailing "/": the program directory when
// it is writable and not an installed one (the portable layout), otherwise
// $XDG_CONFIG_HOME/corvane/ (created on use).
std::string SettingsDirFor(const std::string& programDir);

// The longest file name (one path component) the file systems we write to take, in bytes.
inline constexpr std::size_t kFileNameMax = 255;

// The directory part of a path up to and including its last "/"; "" when it has none.
std::string DirectoryOf(const std::string& path);
// The extension: the text from the last "." after the last "/", or "" when there is none.
std::string ExtensionOf(const std::string& path);
// The name after the last "/".
std::string FileNameOf(const std::string& path);
// The user's home folder, with a trailing "/".
std::string HomeDir();
// `path` ending in one "/" more when it does not end in one. "" stays "": an empty folder
// setting means the current folder, which "/" would turn into the root.
std::string WithTrailingSlash(std::string path);

bool FileExists(const std::string& path); // anything at the path, following links
bool DirectoryExists(const std::string& path);
// True when anything has this name, a dangling link too: a new file can't take it, and writing
// through the link would land somewhere else.
bool NameTaken(const std::string& path);

} // namespace platform
