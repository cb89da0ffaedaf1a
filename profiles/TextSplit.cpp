/*
 * Cuts text at each occurrence of the separator, keeping empty pieces.
 */
#include "TextSplit.h"

namespace profiles {

std::vector<std::string> SplitFields(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // An empty separator is found at every position without advancing, so the whole text becomes
    // one piece instead.
    if (!separator.empty()) {
        for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
            pieces.push_back(text.substr(start, at - start));
            start = at + separator.size();
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace profiles
