#include "FileOps.h"

#include "AppPaths.h"
#include "CommandLinePaths.h"
#include "TempFolder.h"
#include "TestSeams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace platform {
namespace {
// Source path -> its alias, for the life of the program: a file keeps one alias however often
// it is converted.
std::map<std::string, std::string>& Aliases()
{
    static std::map<std::string, std::string> aliases;
    // Tests start each with none, so an alias's number does not depend on the tests before.
    static const TestSeamRegistration seam("platform::ShortPath aliases", {}, [] { aliases.clear(); });
    return aliases;
}
} // namespace

std::string ShortPath(const std::string& path)
{
    if (!FileExists(path)) {
        // A dangling alias target or nothing at all: Windows gives the empty text too.
        return {};
    }
    if (CommandLineCanCarry(path)) return path;

    auto& aliases = Aliases();
    if (auto it = aliases.find(path); it != aliases.end()) return it->second;

    // Keep the extension: the encoder picks its reader by it, and the run forms the output
    // name from the short source name.
    std::string ext = ExtensionOf(path);
    if (!CommandLineCanCarry("x" + ext)) ext.clear();
    const std::string alias = TempFolder() + "s" + std::to_string(aliases.size() + 1) + ext;
    unlink(alias.c_str());
    if (symlink(path.c_str(), alias.c_str()) != 0) return {};
    aliases.emplace(path, alias);
    return alias;
}

} // namespace platform
