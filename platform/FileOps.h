#pragma once
// Paths for the encoder's command line: the rule for what it can carry is CommandLinePaths.h.
#include <string>

namespace platform {

// The 8.3 name of Windows has no counterpart here: a path that the command line can carry is
// its own short form; any other existing path gets an alias the command line can carry, a
// symbolic link in the private temporary folder, made once per path and reused. Nothing at
// the path gives "".
std::string ShortPath(const std::string& path);

} // namespace platform
