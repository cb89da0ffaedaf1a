#pragma once
#include <string>

namespace platform {

// The 8.3 name of Windows has no counterpart here: a path without blanks and double quotes
// is its own short form; any other existing path gets a blank-free alias, a symbolic link in
// the private temporary folder, made once per path and reused. Nothing at the path gives "".
std::string ShortPath(const std::string& path);

// Renames `from` to `to` but never replaces an existing `to`. Returns 0 or the errno value.
int RenameNoReplace(const std::string& from, const std::string& to);

} // namespace platform
