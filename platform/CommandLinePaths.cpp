/*
 * Decides whether a path can go onto the encoder's command line unchanged. It scans the bytes for
 * blanks, control bytes and double quotes, refuses a leading '-', and then checks by hand that the
 * path is well-formed UTF-8.
 */
#include "CommandLinePaths.h"

#include "AppPaths.h"

namespace platform {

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
        // The continuation bytes must all lie before `end`: a lone 0xC3 at the end gives end - p
        // == 1 == more and is rejected.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms fall below `min` (C0 80 decodes to 0, under 0x80); surrogates and values
        // past U+10FFFF are also refused.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

bool CommandLineCanCarry(const std::string& path)
{
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '"') return false;
    }
    // Both the whole path and its last name are checked, so "-x" and "dir/-x" are both refused.
    if (FileNameOf(path).starts_with('-') || path.starts_with('-')) return false;
    return IsValidUtf8(path);
}

} // namespace platform
