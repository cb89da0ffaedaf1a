/*
 * Cuts a text at a separator while dropping empty pieces, and lowers ASCII letters byte by byte
 * whatever the locale.
 */
#include "TextSplit.h"

namespace platform {

std::vector<std::string> SplitNonEmpty(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    // An empty separator cannot cut anything, so the whole text is the only piece.
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        const std::size_t end = at == std::string::npos ? text.size() : at;
        // For a;;b; with ; the pieces are a and b.
        if (end > from) pieces.push_back(text.substr(from, end - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return pieces;
}

std::string AsciiLower(std::string text)
{
    for (char& c : text) c = AsciiLower(c);
    return text;
}

} // namespace platform
