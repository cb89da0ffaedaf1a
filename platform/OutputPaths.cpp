#include "OutputPaths.h"

#include "AppPaths.h"

#include <sys/stat.h>

namespace platform {

bool IsExistingFile(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return !S_ISDIR(st.st_mode);
    return !(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string WithSuffixBeforeExtension(const std::string& path, const std::string& suffix, std::size_t longestName)
{
    const std::string ext = ExtensionOf(path);
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string stem = path.substr(nameStart, path.size() - ext.size() - nameStart);
    const std::size_t fixed = suffix.size() + ext.size();
    if (stem.size() + fixed > longestName) {
        std::size_t keep = longestName > fixed ? longestName - fixed : 0;
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
        stem.resize(keep);
    }
    return path.substr(0, nameStart) + stem + suffix + ext;
}

std::string MakeUniqueFileName(const std::string& path)
{
    // Each candidate is made from the name asked for, never from the one before: once the stem
    // has to be shortened, cutting the last candidate again would give the same name back.
    std::string name = path;
    std::string numbers;
    while (NameTaken(name)) {
        numbers += "(1)";
        name = WithSuffixBeforeExtension(path, numbers);
    }
    return name;
}

} // namespace platform
