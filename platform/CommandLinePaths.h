#pragma once
// Which paths the encoder's command line can carry: one Qt-free rule for every place that
// hands a path to the encoder (the short paths, the output folders, the command itself).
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

} // namespace platform
