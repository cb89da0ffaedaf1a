#pragma once
// Settings and language files in the Windows ini format, read and written the way the
// Windows private-profile functions do: one key per call, the file opened and closed each
// time, nothing cached, so an edit by another process is seen at the next read.
#include "IniText.h"

#include <string>

namespace platform {

// Largest ini file read or edited; settings files are a few hundred bytes.
constexpr std::size_t kIniMaxFileBytes = 4 * 1024 * 1024;

// Reads key `key` of section `section` by the rules of IniText. A missing file, section or
// key, and a file that can't be read (see IniFileUnreadableReason), gives `def`.
std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def);

// Integer keys: decimal, or hexadecimal with a "0x" or "$" prefix, optionally signed.
// Anything else, and a missing file or key, gives `def`.
int ReadIniInt(const std::string& file, const std::string& section, const std::string& key, int def);

// Parses an integer by the rule above; false when the text is not such a number.
bool ParseIniInt(const std::string& text, int& value);

// Why a file that exists can't be read as an ini file ("Permission denied", "it is a
// folder, not a file", "it is larger than 4 MiB"); "" when it can be read or does not exist.
std::string IniFileUnreadableReason(const std::string& file);
// What the user is told about such a file: which one, why, that it is kept, what to do.
std::string UnreadableIniMessage(const std::string& file, const std::string& reason);

// Writes one key, creating the file (with CR LF line ends) and the section when needed.
// Other lines stay as they were, each with its own line end; new lines take the file's.
// A file that exists but can't be read is never written over: that throws
// std::runtime_error(UnreadableIniMessage(...)). Throws std::runtime_error("Unable to write
// to <file>") when the file can't be written.
void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
void WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int value);

} // namespace platform
