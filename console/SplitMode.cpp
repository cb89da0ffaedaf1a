/*
 * Maps a split mode to its separator and cuts received text at it, returning the bytes consumed
 * and a safe point to resume searching.
 */
#include "SplitMode.h"

#include <algorithm>

namespace console {

std::string SeparatorFor(TSplitMode mode, char splitChar)
{
    switch (mode) {
    case sm0D0A: return "\r\n";
    case smSplitchar: return std::string(1, splitChar);
    case smNone: break;
    }
    return {};
}

size_t CutPieces(std::string_view buffer, std::string_view separator, std::vector<std::string_view>& pieces,
                 size_t searchFrom)
{
    if (separator.empty()) return 0;
    size_t used = 0;
    for (;;) {
        const size_t at = buffer.find(separator, std::max(used, searchFrom));
        if (at == std::string_view::npos) return used;
        pieces.push_back(buffer.substr(used, at - used));
        used = at + separator.size();
    }
}

size_t ResumeSearchAt(size_t searched, std::string_view separator)
{
    // A separator straddling the searched end can start size-1 bytes back: CR LF after 10 searched
    // bytes resumes at 9.
    const size_t overlap = separator.empty() ? 0 : separator.size() - 1;
    return searched > overlap ? searched - overlap : 0;
}

} // namespace console
