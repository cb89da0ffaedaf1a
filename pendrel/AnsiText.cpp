#include "AnsiText.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace pendrel {
namespace {

// Upper case as the code page has it. ASCII letters by the plain rule so that a Turkish locale
// cannot turn "i" into a non-ASCII capital; other single bytes only under a single-byte code
// page, because under UTF-8 or GBK a byte above 0x7F is never a letter by itself.
unsigned char UpperByte(unsigned char b)
{
    if (b < 0x80) return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 'a' + 'A') : b;
    if (MB_CUR_MAX == 1) return static_cast<unsigned char>(std::toupper(b));
    return b;
}

bool MatchesAt(const std::string& text, std::size_t pos, const std::string& pattern)
{
    if (text.size() - pos < pattern.size()) return false;
    // `pos` is a character boundary and the pattern is ASCII, so every byte matched after it is
    // a character of its own: no match can begin or run inside a double-byte character.
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (UpperByte(static_cast<unsigned char>(text[pos + k])) != UpperByte(static_cast<unsigned char>(pattern[k])))
            return false;
    }
    return true;
}

} // namespace

std::size_t CharLength(const std::string& text, std::size_t pos)
{
    if (MB_CUR_MAX == 1 || static_cast<unsigned char>(text[pos]) < 0x80) return 1;
    std::mbstate_t state{};
    const std::size_t n = std::mbrlen(text.data() + pos, text.size() - pos, &state);
    // Invalid or cut-off sequences are single bytes, as the system's own string functions
    // treat them; nothing is ever dropped.
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 1;
    return n;
}

std::string DoubleBackslashes(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = CharLength(text, i);
        out.append(text, i, len);
        if (len == 1 && text[i] == '\\') out += '\\';
        i += len;
    }
    return out;
}

std::string ReplaceAllNoCase(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty()) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (MatchesAt(text, i, pattern)) {
            out += replacement;
            i += pattern.size();
            continue;
        }
        const std::size_t len = CharLength(text, i);
        out.append(text, i, len);
        i += len;
    }
    return out;
}

} // namespace pendrel
