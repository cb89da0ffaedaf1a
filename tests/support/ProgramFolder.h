#pragma once
// A program folder of a test's own: the build's encoder, profiles, languages and skins linked
// into it, so that the settings and the list Corvane keeps beside them are the test's alone.
#include <string>

namespace testsupport {

// Creates `folder` (with its parents) and links what the program needs from `binDir` (the
// build's program folder, CORVANE_BIN_DIR) into it. Throws std::filesystem::filesystem_error.
void LinkProgramFolder(const std::string& folder, const std::string& binDir);

// A work folder of a test's own, /tmp/corvane-NAME-XXXXXX/, holding `program/` (linked as above)
// and `out/`, with a config.ini as WriteTestConfig writes it. The test removes `work` when it is
// done. Throws std::runtime_error or std::filesystem::filesystem_error.
struct TestFolders
{
    std::string work;    // ends in "/"
    std::string program; // work + "program/"
    std::string out;     // work + "out/"
};
TestFolders MakeTestFolders(const std::string& name, const std::string& binDir);

// config.ini in the program folder afresh: no welcome dialog, the first format, output to `out/`;
// then `more` (further sections) as it is.
void WriteTestConfig(const TestFolders& folders, const std::string& more = {});

} // namespace testsupport
