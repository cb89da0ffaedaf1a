#pragma once
// Byte-string helpers that follow the system code page (the locale's LC_CTYPE), the way the
// registry template and the installer's directories are encoded.
#include <cstddef>
#include <string>

namespace pendrel {

// Length in bytes of the character that starts at `pos`: 2 for a double-byte GBK character,
// 1 for anything the code page does not read as a longer character (including broken bytes).
std::size_t CharLength(const std::string& text, std::size_t pos);

// Every backslash written twice, as a registry script writes it inside a string value. A 0x5C
// byte that is the second half of a double-byte character is not a backslash and stays single.
std::string DoubleBackslashes(const std::string& text);

// Every occurrence of the ASCII `pattern` replaced by `replacement`, ignoring letter case.
// Matches start only at character boundaries; the replacement text is not searched again.
std::string ReplaceAllNoCase(const std::string& text, const std::string& pattern, const std::string& replacement);

} // namespace pendrel
