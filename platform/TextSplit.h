#pragma once
// Small text rules without Qt, shared by the programs and the encoder: cutting a text at a
// separator (profile choice lists, time texts) and ASCII letter case (file name extensions,
// codec and script names, which are ASCII whatever the locale says).
#include <string>
#include <vector>

namespace platform {

// Cuts `text` at every occurrence of `separator` and drops the empty pieces, so leading,
// trailing and doubled separators make no piece. "" gives none; a text without the separator
// gives itself.
std::vector<std::string> SplitNonEmpty(const std::string& text, const std::string& separator);

// `text` with the ASCII letters A-Z made lower case; every other byte as it is.
std::string AsciiLower(std::string text);
// One byte by the same rule.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace platform
