#include "FileOps.h"

#include "AppPaths.h"
#include "TempFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace platform {

std::string ShortPath(const std::string& path)
{
    if (!FileExists(path)) {
        // A dangling alias target or nothing at all: Windows gives the empty text too.
        return {};
    }
    if (path.find(' ') == std::string::npos && path.find('"') == std::string::npos) return path;

    static std::map<std::string, std::string> aliases;
    if (auto it = aliases.find(path); it != aliases.end()) return it->second;

    // Keep the extension: the encoder picks its reader by it, and the run forms the output
    // name from the short source name.
    std::string ext = ExtensionOf(path);
    if (ext.find(' ') != std::string::npos || ext.find('"') != std::string::npos) ext.clear();
    const std::string alias = TempFolder() + "s" + std::to_string(aliases.size() + 1) + ext;
    unlink(alias.c_str());
    if (symlink(path.c_str(), alias.c_str()) != 0) return {};
    aliases.emplace(path, alias);
    return alias;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

} // namespace platform
