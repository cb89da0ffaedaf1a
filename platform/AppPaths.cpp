/*
 * Works out where the program's files live: the executable's folder, read from /proc/self/exe
 * unless a test override is set, and the settings folder, which falls back to an XDG config folder
 * made on demand. Small string helpers split paths at the last '/', and the stat-based checks test
 * what exists at a path.
 */
#include "AppPaths.h"

#include "TestSeams.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
std::string& Override()
{
    static std::string dir;
    // The reset lambda empties `dir`, so the early return in ProgramDir falls through to the real
    // executable again.
    static const TestSeamRegistration seam("platform::SetProgramDirOverride", {}, [] { dir.clear(); });
    return dir;
}
} // namespace

std::string ProgramDir()
{
    if (!Override().empty()) return Override();
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length `n`; a
    // failure (-1) or an empty result falls back to the current folder.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    // For /usr/libexec/corvane/corvane this gives /usr/libexec/corvane/, which already ends in
    // '/'.
    return DirectoryOf(std::string(buf, static_cast<std::size_t>(n)));
}

void SetProgramDirOverride(const std::string& dir)
{
    Override() = dir.empty() ? std::string() : WithTrailingSlash(dir);
}

bool IsInstalledProgramDir(const std::string& programDir)
{
    // For /usr/libexec/corvane/ this tests /usr/libexec/corvane/../../share/corvane/, which the
    // file system resolves to /usr/share/corvane/.
    return DirectoryExists(WithTrailingSlash(programDir) + "../../share/corvane/");
}

std::string SettingsDirFor(const std::string& programDir)
{
    if (access(programDir.c_str(), W_OK) == 0 && !IsInstalledProgramDir(programDir))
        return WithTrailingSlash(programDir);
    std::string base;
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the settings go under
    // $HOME/.config.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else
        base = HomeDir() + ".config";
    const std::string dir = WithTrailingSlash(base) + "corvane/";
    // Both levels are made with mode 0700 and the results are ignored, so a folder that already
    // exists is not an error here.
    mkdir(WithTrailingSlash(base).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: /a.b/c gives "", /a/c.tar.gz gives
    // ".gz", and /x/.bashrc gives ".bashrc".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HomeDir()
{
    const char* h = std::getenv("HOME");
    return WithTrailingSlash(h && *h ? h : "/");
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a dangling link gives false here, while NameTaken, which uses lstat,
    // gives true.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool NameTaken(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string WithTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
