/*
 * Gives each test a work folder of its own. mkdtemp makes a unique directory, a program folder
 * inside it gets symlinks into the build's folder, and config.ini is written last. By then both
 * the links and the out folder it names exist.
 */
#include "ProgramFolder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>

namespace testsupport {

namespace fs = std::filesystem;

void LinkProgramFolder(const std::string& folder, const std::string& binDir)
{
    fs::create_directories(folder);
    // create_symlink throws when a link of that name already exists, so linking the same folder
    // twice fails.
    for (const char* entry : {"roza9d.exe", "profile", "language", "skins"})
        fs::create_symlink(fs::path(binDir) / entry, fs::path(folder) / entry);
}

TestFolders MakeTestFolders(const std::string& name, const std::string& binDir)
{
    std::string pattern = "/tmp/corvane-" + name + "-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place in pattern's buffer, so pattern then names the
    // folder made.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    TestFolders folders;
    folders.work = pattern + "/";
    folders.program = folders.work + "program/";
    folders.out = folders.work + "out/";
    LinkProgramFolder(folders.program, binDir);
    fs::create_directories(folders.out);
    WriteTestConfig(folders);
    return folders;
}

void WriteTestConfig(const TestFolders& folders, const std::string& more)
{
    std::ofstream(folders.program + "config.ini", std::ios::trunc)
        << "[setting]\ndisplayHelpDialog=0\niComboxFormatIndex=0\noutputFolder=" << folders.out << "\n"
        << more;
}

} // namespace testsupport
