/*
 * Profile text becomes Base64 over DES-ECB blocks and back again, the last block's final byte
 * holding how many tail bytes it carries, and the DES key is read from config.ini as 16 hex
 * digits. Deciphering checks the Base64 strictly before Nettle decodes it, and both directions
 * schedule the key the same unchecked way.
 */
#include "ProfileCipher.h"

#include "ProfileError.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/version.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace profiles {
namespace {

constexpr std::size_t kBlock = DES_BLOCK_SIZE;

bool IsBase64Letter(unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; }

// Nettle's decoder skips blanks and line breaks; the profile format allows none, so the text is
// checked first: letters of the alphabet, then as many "=" as fill the last group of four.
bool IsStrictBase64(const std::string& text)
{
    std::size_t body = text.size();
    while (body > 0 && text[body - 1] == '=' && text.size() - body < 2) --body;
    for (std::size_t i = 0; i < body; ++i)
        if (!IsBase64Letter(static_cast<unsigned char>(text[i]))) return false;
    const std::size_t pads = text.size() - body;
    const std::size_t rest = body % 4;
    // One letter left in a group cannot hold a whole byte; otherwise the pads must fill the group:
    // QQ== has body 2 and two pads, QUI= has body 3 and one.
    if (rest == 1) return false;
    return pads == (rest == 0 ? 0 : 4 - rest);
}

void SetKey(des_ctx& ctx, const DesKey& key)
{
    // Profile keys have always been used unchecked: parity is ignored and a weak key is still
    // scheduled, so the result of the weak-key test is deliberately not looked at.
    (void)des_set_key(&ctx, key.data());
}

} // namespace

std::string DecipherProfileText(const std::string& base64, const DesKey& key)
{
    if (!IsStrictBase64(base64)) throw ProfileError("Invalid Base64 Character");

    // One byte of room beyond Nettle's bound; decoded goes in as the room and comes back as the
    // number of bytes written.
    std::vector<std::uint8_t> bytes(BASE64_DECODE_LENGTH(base64.size()) + 1);
    base64_decode_ctx b64;
    base64_decode_init(&b64);
    std::size_t decoded = bytes.size();
    if (!base64_decode_update(&b64, &decoded, bytes.data(), base64.size(), base64.data()) || !base64_decode_final(&b64))
        throw ProfileError("Invalid Base64 Character");

    // A tail shorter than eight bytes after the last whole block is dropped.
    const std::size_t blocks = decoded / kBlock;
    if (blocks == 0) throw ProfileError("Invalid file format");

    des_ctx ctx;
    SetKey(ctx, key);
    std::vector<std::uint8_t> plain(blocks * kBlock);
    des_decrypt(&ctx, plain.size(), plain.data(), bytes.data());

    // Ten plaintext bytes were sent as two blocks with count 2, so length is (2 - 1) * 8 + 2 = 10.
    const std::size_t count = plain.back();
    if (count > kBlock - 1) throw ProfileError("Invalid file format");
    const std::size_t length = (blocks - 1) * kBlock + count;
    return std::string(reinterpret_cast<const char*>(plain.data()), length);
}

std::string EncipherProfileText(const std::string& plain, const DesKey& key)
{
    // There is always one block beyond the whole ones: eight bytes become two blocks, the second
    // holding no tail and count 0, so the count byte never overwrites text.
    const std::size_t blocks = plain.size() / kBlock + 1;
    std::vector<std::uint8_t> data(blocks * kBlock, 0);
    std::memcpy(data.data(), plain.data(), plain.size());
    data.back() = static_cast<std::uint8_t>(plain.size() % kBlock);

    des_ctx ctx;
    SetKey(ctx, key);
    des_encrypt(&ctx, data.size(), data.data(), data.data());

    // base64_encode_raw writes padded groups with no terminator, 24 characters for 16 bytes.
    std::string text(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
    base64_encode_raw(text.data(), data.size(), data.data());
    return text;
}

bool ParseDesKey(const std::string& hex, DesKey& key)
{
    std::size_t begin = hex.find_first_not_of(" \t");
    std::size_t end = hex.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string digits = hex.substr(begin, end - begin + 1);
    if (digits.size() != 2 * key.size()) return false;
    DesKey parsed{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(digits[i]);
        if (!std::isxdigit(c)) return false;
        // Each digit shifts its byte left by four, high digit first, so a1 gives 0xA1.
        const int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        parsed[i / 2] = static_cast<std::uint8_t>(parsed[i / 2] << 4 | v);
    }
    // The caller's key changes only when every digit has parsed.
    key = parsed;
    return true;
}

std::string FormatDesKey(const DesKey& key)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : key) {
        // Upper-case digits, high half first, which ParseDesKey reads back to the same key.
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string ProfileKeySettingsFile() { return platform::SettingsDirFor(platform::ProgramDir()) + "config.ini"; }

DesKey ReadProfileKey(const std::string& configFile)
{
    const std::string value = platform::ReadIniString(configFile, kProfileKeySection, kProfileKeyName, "");
    // An empty or missing setting selects the default key rather than an error.
    if (value.empty()) return kDefaultProfileKey;
    DesKey key;
    if (!ParseDesKey(value, key))
        throw ProfileError("The setting " + std::string(kProfileKeyName) + " in section [" + kProfileKeySection
                           + "] of " + configFile + " must be 16 hexadecimal digits (a DES key), but it is \"" + value
                           + "\". Correct it or remove it to use the default key.");
    return key;
}

std::string CipherLibraryVersion()
{
    return std::to_string(nettle_version_major()) + "." + std::to_string(nettle_version_minor());
}

} // namespace profiles
