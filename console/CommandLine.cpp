#include "CommandLine.h"

namespace console {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
} // namespace

std::vector<std::string> SplitCommandLine(std::string_view s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) return words;

    // The program: no escapes, so that "C:\Tools\" style paths keep their backslashes.
    std::string program;
    if (s[i] == '"') {
        ++i;
        while (i < s.size() && s[i] != '"') program += s[i++];
        if (i < s.size()) ++i; // the closing quote
    } else {
        while (i < s.size() && !IsBlank(s[i])) program += s[i++];
    }
    words.push_back(std::move(program));

    // The arguments. `quotes` is 1 inside a quoted part and 0 outside; a run of double quotes
    // counts up and every third one is a literal quote, which is how "" inside quotes becomes
    // one quote and ends the quoted part.
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) return words;
    std::string arg;
    int quotes = 0;
    size_t backslashes = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (IsBlank(c) && quotes == 0) {
            arg.append(backslashes, '\\');
            backslashes = 0;
            words.push_back(std::move(arg));
            arg.clear();
            while (i < s.size() && IsBlank(s[i])) ++i;
            if (i == s.size()) return words;
            continue;
        }
        if (c == '\\') {
            ++backslashes;
            ++i;
            continue;
        }
        if (c == '"') {
            arg.append(backslashes / 2, '\\');
            if (backslashes % 2 == 0) {
                ++quotes;
            } else {
                arg += '"';
            }
            backslashes = 0;
            ++i;
            while (i < s.size() && s[i] == '"') {
                if (++quotes == 3) {
                    arg += '"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2) quotes = 0;
            continue;
        }
        arg.append(backslashes, '\\');
        backslashes = 0;
        arg += c;
        ++i;
    }
    arg.append(backslashes, '\\');
    words.push_back(std::move(arg));
    return words;
}

} // namespace console
