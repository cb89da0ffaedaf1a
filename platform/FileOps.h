#pragma once
#include <string>

namespace platform {

// True when the encoder's command line can carry `path` as one word, unchanged: the runner
// splits the line at blanks and tabs and groups at double quotes, the wrapper script names the
// source between double quotes, the encoder reads a word that starts with "-" as an option,
// and the log and the encoder's messages are UTF-8. So a path qualifies only when it is valid
// UTF-8, holds no blank, double quote or control character, and its file name does not start
// with "-". This is the one rule; everything that hands paths to the encoder asks it.
bool CommandLineCanCarry(const std::string& path);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// The 8.3 name of Windows has no counterpart here: a path that the command line can carry is
// its own short form; any other existing path gets an alias the command line can carry, a
// symbolic link in the private temporary folder, made once per path and reused. Nothing at
// the path gives "".
std::string ShortPath(const std::string& path);

} // namespace platform
