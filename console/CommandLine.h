#pragma once
// The command line of a console program is one text, as the encoder's option model builds it.
// It is cut into arguments here, by the rules that Windows programs use for their own command
// line, and never handed to a shell: no expansion, no redirection, no variables.
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Splits `commandLine` into the program and its arguments.
//
// The program (the first word) runs to the next blank (space or tab), or, when it opens with a
// double quote, to the next double quote; backslashes in it are plain characters, so a program
// path with blanks is written in double quotes. In the arguments that follow:
// - blanks outside double quotes separate arguments; "" on its own is an empty argument;
// - a double quote opens or closes a quoted part and is removed;
// - 2n backslashes before a double quote give n backslashes, and the quote opens or closes;
//   2n+1 backslashes before a double quote give n backslashes and a literal double quote;
// - backslashes anywhere else are plain characters;
// - inside a quoted part, "" gives a literal double quote and closes the quoted part.
// An empty or all-blank text gives no word at all.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

} // namespace console
