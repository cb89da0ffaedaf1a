/*
 * Lists a folder's .pf files, skipping . and .., other extensions and anything stat sees as a
 * folder, then sorts the bare names and puts the folder in front of each.
 */
#include "ProfileFolder.h"

#include "platform/AppPaths.h"
#include "platform/TextSplit.h"

#include <QCoreApplication>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace profiles {
namespace {

bool HasProfileExtension(const std::string& name) { return platform::AsciiLower(platform::ExtensionOf(name)) == ".pf"; }

} // namespace

std::string DefaultProfileFolder() { return platform::ProgramDir() + "profile/"; }

std::vector<std::string> ProfilePaths(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || !HasProfileExtension(name)) continue;
            struct stat st;
            // stat follows links, so a link to a folder is skipped and a link to a file kept; a
            // failed stat keeps the name.
            if (::stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            names.push_back(name);
            // A folder on a slow disk must not freeze the window that lists it.
            if (QCoreApplication::instance()) QCoreApplication::processEvents();
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(folder + name);
    return paths;
}

std::string ProfileStem(const std::string& path)
{
    const std::string file = platform::FileNameOf(path);
    // The extension's length is cut from the file name: 01-mp4-mpeg4.pf gives 01-mp4-mpeg4.
    return file.substr(0, file.size() - platform::ExtensionOf(file).size());
}

} // namespace profiles
