#pragma once
// Where the runner cuts the child's output into pieces, and what it appends to every command.
// Kept apart from the process code so the cutting can be checked on its own.
#include <string>
#include <string_view>
#include <vector>

enum TSplitMode {
    smNone,
    sm0D0A,
    smSplitchar
};

namespace console {

// The separator of a mode: empty for smNone, CR LF for sm0D0A, `splitChar` for smSplitchar.
// The same bytes end every command that SendCommand writes.
std::string SeparatorFor(TSplitMode mode, char splitChar);

// Cuts `buffer` at every occurrence of `separator` (searched from the left, never overlapping).
// Each piece is the text in front of an occurrence, possibly empty, without the separator, and
// is appended to `pieces` as a view into `buffer`. Returns how many bytes of `buffer` the pieces
// and their separators used; what follows the last separator waits for more bytes. An empty
// separator cuts nothing.
// The search starts at `searchFrom`: the caller knows that no separator begins in front of it.
// That keeps a long line that arrives read by read from being searched again from its start.
size_t CutPieces(std::string_view buffer, std::string_view separator, std::vector<std::string_view>& pieces,
                 size_t searchFrom = 0);

// Where to resume the search in a buffer whose first `searched` bytes were searched and held no
// whole separator: a separator may have begun in the last bytes and been completed since.
size_t ResumeSearchAt(size_t searched, std::string_view separator);

} // namespace console
