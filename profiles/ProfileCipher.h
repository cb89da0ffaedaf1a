#pragma once
// The enciphered form of a profile line: Base64 over DES-ECB blocks whose last block carries
// the plaintext's tail and, in its final byte, how many tail bytes it holds (0 to 7).
//
// The key is a config.ini setting ([profiles] cipherKey); its default is the key the profile
// format has always used, so existing enciphered profiles open, and a distributor can ship
// profiles under a key of their own (see profiles/README.md).
#include <array>
#include <cstdint>
#include <string>

namespace profiles {

using DesKey = std::array<std::uint8_t, 8>;

// The default key: the DES key generated from the pass phrase "tusk" by the pass-phrase key
// generator the format was defined with; every enciphered profile so far was made with it.
inline constexpr DesKey kDefaultProfileKey = {0x4C, 0x77, 0x7B, 0x4E, 0xD6, 0x13, 0x5F, 0x22};

// Where the key setting lives in config.ini.
inline constexpr const char* kProfileKeySection = "profiles";
inline constexpr const char* kProfileKeyName = "cipherKey";

// Base64 text to plaintext. Throws ProfileError with "Invalid Base64 Character" when the text
// is not Base64 (any character outside the alphabet, a blank or a line break included, or a
// group left incomplete) and "Invalid file format" when it holds no whole block or the count
// byte is greater than 7. Bytes after the last whole block are ignored.
std::string DecipherProfileText(const std::string& base64, const DesKey& key);

// Plaintext to Base64 text in the same form (n bytes take n / 8 + 1 blocks).
std::string EncipherProfileText(const std::string& plain, const DesKey& key);

// 16 hexadecimal digits (either case, blanks around them allowed) to a key; false otherwise.
bool ParseDesKey(const std::string& hex, DesKey& key);
std::string FormatDesKey(const DesKey& key);

// The config.ini the key is read from: the one in the settings folder of the program.
std::string ProfileKeySettingsFile();

// Reads the key setting from `configFile`; the default key when the file or key is missing.
// Throws ProfileError naming the file and the key when the value is not 16 hexadecimal digits,
// since a wrong key would otherwise turn every enciphered profile into garbage.
DesKey ReadProfileKey(const std::string& configFile);

// The version of Nettle, the cipher library in use ("3.8"), as the About dialog names it.
std::string CipherLibraryVersion();

} // namespace profiles
