#pragma once
// A program folder of a test's own: the build's encoder, profiles, languages and skins linked
// into it, so that the settings and the list Corvane keeps beside them are the test's alone.
#include <string>

namespace testsupport {

// Creates `folder` (with its parents) and links what the program needs from `binDir` (the
// build's program folder, CORVANE_BIN_DIR) into it. Throws std::filesystem::filesystem_error.
void LinkProgramFolder(const std::string& folder, const std::string& binDir);

} // namespace testsupport
