#include "ProgramFolder.h"

#include <filesystem>

namespace testsupport {

void LinkProgramFolder(const std::string& folder, const std::string& binDir)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const char* entry : {"roza9d.exe", "profile", "language", "skins"})
        fs::create_symlink(fs::path(binDir) / entry, fs::path(folder) / entry);
}

} // namespace testsupport
