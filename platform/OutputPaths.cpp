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

std::string MakeUniqueFileName(const std::string& path)
{
    std::string name = path;
    while (NameTaken(name)) {
        const std::size_t slash = name.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot < nameStart) dot = name.size();
        name.insert(dot, "(1)");
    }
    return name;
}

} // namespace platform
