#pragma once
// How an argument list is shown as one line of text. The encoder is always started from an
// argument list of exact bytes; the text exists only to be read (the log, a dry run) and to be
// copied into a shell, so it must mean the same argument list to sh.
#include <string>
#include <vector>

namespace platform {

// `word` as sh reads it back as exactly that one word: unchanged when it holds only letters,
// digits, the punctuation that sh leaves alone (_ - . / : , + = @ %) and well-formed UTF-8
// beyond ASCII, so ordinary paths and options read as they always did; otherwise in single
// quotes, each ' written as '\''. The empty word is ''.
std::string ShellQuoted(const std::string& word);

// The words joined by single blanks, each as ShellQuoted gives it.
std::string ShellLine(const std::vector<std::string>& words);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

} // namespace platform
