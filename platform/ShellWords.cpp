/*
 * Turns argument lists into one line of sh text: ShellLine joins the words with blanks, each
 * passed through ShellQuoted. A word stays bare only when every ASCII byte is in the set
 * ShellLeavesAlone accepts and any higher bytes pass IsValidUtf8; otherwise the whole word goes in
 * single quotes.
 */
#include "ShellWords.h"

namespace platform {
namespace {

bool ShellLeavesAlone(unsigned char b)
{
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
    switch (b) {
    case '_':
    case '-':
    case '.':
    case '/':
    case ':':
    case ',':
    case '+':
    case '=':
    case '@':
    case '%': return true;
    default: return false;
    }
}

} // namespace

bool IsValidUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        int more = 0;
        unsigned int min = 0, code = 0;
        if (b < 0x80) {
            ++p;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1, min = 0x80, code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, min = 0x800, code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, code = b & 0x07;
        } else {
            return false;
        }
        // p still points at the lead byte, so all `more` continuation bytes must lie after it: a
        // lone "\xC3" gives end - p == 1 == more and fails.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms such as C0 80 decode below min, surrogates and code points past U+10FFFF
        // are refused; lead bytes F8 and above already failed above.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

std::string ShellQuoted(const std::string& word)
{
    // The empty word starts as not plain, so it comes out as ''.
    bool plain = !word.empty();
    bool nonAscii = false;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            nonAscii = true;
        else if (!ShellLeavesAlone(b))
            plain = false;
    }
    // sh treats bytes beyond ASCII as letters; only a name that is not UTF-8 is quoted, so a
    // terminal that shows the line can't take a stray byte for the start of something else.
    if (plain && (!nonAscii || IsValidUtf8(word))) return word;
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ShellLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += ShellQuoted(w);
    }
    return line;
}

} // namespace platform
