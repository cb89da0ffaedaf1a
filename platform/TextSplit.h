#pragma once
// Cutting a text at a separator, shared by the profile choice lists and the time texts.
#include <string>
#include <vector>

namespace platform {

// Cuts `text` at every occurrence of `separator` and drops the empty pieces, so leading,
// trailing and doubled separators make no piece. "" gives none; a text without the separator
// gives itself.
std::vector<std::string> SplitNonEmpty(const std::string& text, const std::string& separator);

} // namespace platform
