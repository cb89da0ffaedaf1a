#pragma once
// Settings and language files in the Windows ini format, read and written the way the
// Windows private-profile functions do: one key per call, the file opened and closed each
// time, nothing cached, so an edit by another process is seen at the next read.
#include <string>

namespace platform {

// Longest text value a read returns, in bytes (the rest of a longer value is cut off).
constexpr std::size_t kIniMaxValueBytes = 2047;

// Reads key `key` of section `section`. Section and key names match without regard to
// letter case, the first matching section and key win, blanks around names and values are
// trimmed and one pair of surrounding double quotes is removed from the value.
// A missing file, section or key gives `def`.
std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& def);

// Integer keys: decimal, or hexadecimal with a "0x" or "$" prefix, optionally signed.
// Anything else, and a missing file or key, gives `def`.
int ReadIniInt(const std::string& file, const std::string& section,
               const std::string& key, int def);

// Parses an integer by the rule above; false when the text is not such a number.
bool ParseIniInt(const std::string& text, int& value);

// Writes one key, creating the file and the section when needed. Other lines stay as they
// were. Throws std::runtime_error("Unable to write to <file>") when the file can't be written.
void WriteIniString(const std::string& file, const std::string& section,
                    const std::string& key, const std::string& value);
void WriteIniInt(const std::string& file, const std::string& section,
                 const std::string& key, int value);

} // namespace platform
