/*
 * Reads and writes INI settings. Each call loads the whole file through ReadRegularFile with a
 * size limit and parses it with IniText; writes go out through QSaveFile. Reads never throw: a
 * missing or unreadable file gives the default. A write keeps the file's other lines, its line
 * ends and the key's spelling, and changes or inserts only the one entry. It throws when the file
 * exists but can't be read, so such a file is never overwritten.
 */
#include "IniFile.h"

#include "RegularFile.h"

#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

} // namespace

std::string IniFileUnreadableReason(const std::string& file)
{
    const RegularFileRead r = ReadRegularFile(file, kIniMaxFileBytes);
    // A missing file gives "", as a readable one does, so a reason comes back only for a file that
    // exists and can't be read.
    return r.ok() || r.status == RegularFileRead::Status::Missing ? std::string() : r.reason;
}

std::string UnreadableIniMessage(const std::string& file, const std::string& reason)
{
    return "The settings file \"" + file + "\" could not be read: " + reason
           + ". Corvane uses its default settings and leaves that file as it is, so the settings"
             " in it are not lost; settings you change now are not saved. Make it a readable"
             " file again (when it lacks read permission: chmod u+rw \""
           + file
           + "\") and start"
             " Corvane again.";
}

std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def)
{
    const RegularFileRead r = ReadRegularFile(file, kIniMaxFileBytes);
    if (!r.ok()) return def;
    return IniText(r.data).Read(section, key, def);
}

bool ParseIniInt(const std::string& text, int& value)
{
    std::string t = Trim(text);
    bool negative = false;
    std::size_t i = 0;
    // An optional sign is followed by decimal digits, or by hexadecimal after "$" or "0x": "-12",
    // "$FF" (255) and "0x10" (16).
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty string, or a sign or prefix with no digits after it, is not a number.
    if (i >= t.size()) return false;
    long long acc = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // The limit is checked after every digit, so `acc` stays far below the range of long long.
        acc = acc * base + d;
        // Hexadecimal may name the full 32-bit pattern ($FFFFFFFF is -1), decimal may not.
        if (acc > (base == 16 ? 0xFFFFFFFFLL : static_cast<long long>(INT_MAX) + 1)) return false;
    }
    // Hex values above INT_MAX wrap to their two's-complement value: $FFFFFFFF is 4294967295, and
    // subtracting 2^32 gives -1; $80000000 gives INT_MIN.
    if (base == 16 && acc > INT_MAX) acc -= 0x100000000LL;
    if (negative) acc = -acc;
    // The decimal limit of INT_MAX + 1 lets "-2147483648" through as INT_MIN, while a positive
    // 2147483648 is refused here.
    if (acc > INT_MAX || acc < INT_MIN) return false;
    value = static_cast<int>(acc);
    return true;
}

int ReadIniInt(const std::string& file, const std::string& section, const std::string& key, int def)
{
    int v = def;
    // An absent key reads as "", which does not parse, so missing and malformed values both give
    // `def`.
    if (!ParseIniInt(ReadIniString(file, section, key, ""), v)) return def;
    return v;
}

void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value)
{
    const RegularFileRead r = ReadRegularFile(file, kIniMaxFileBytes);
    // A file that exists but can't be read is not rewritten, because writing would replace all its
    // settings with this one entry.
    if (!r.ok() && r.status != RegularFileRead::Status::Missing)
        throw std::runtime_error(UnreadableIniMessage(file, r.reason));
    std::vector<IniText::Line> lines = IniText::SplitLines(r.data);

    // New lines end the way the file's first line does; a new file gets CR LF, as on Windows.
    std::string eol = "\r\n";
    for (const IniText::Line& l : lines)
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }

    // Find the first matching section, and in it the first matching key or the line after
    // the section's last key, where a new key goes.
    std::ptrdiff_t sectionLine = -1, keyLine = -1, insertAt = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (IniText::SectionName(lines[i].text, name)) {
            // A second section header after the match ends the search, so only the first matching
            // section is changed.
            if (sectionLine >= 0) break;
            if (IniText::EqualNoCase(name, section)) {
                sectionLine = static_cast<std::ptrdiff_t>(i);
                insertAt = sectionLine + 1;
            }
            continue;
        }
        if (sectionLine < 0) continue;
        std::string k, v;
        if (IniText::KeyLine(lines[i].text, k, v)) {
            if (IniText::EqualNoCase(k, key)) {
                keyLine = static_cast<std::ptrdiff_t>(i);
                break;
            }
            // `insertAt` follows the section's last non-blank line, so a new key goes before the
            // blank lines that part it from the next section: for [A], k=1, a blank line and [B],
            // the new key lands at index 2.
            insertAt = static_cast<std::ptrdiff_t>(i) + 1;
        } else if (!Trim(lines[i].text).empty()) {
            insertAt = static_cast<std::ptrdiff_t>(i) + 1;
        }
    }
    const std::string entry = key + "=" + value;
    auto insert = [&](std::size_t at, std::vector<IniText::Line> added) {
        // A line that was last without a line end gets one when lines follow it.
        if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    };
    if (keyLine >= 0) {
        // The key keeps the spelling it already has in the file.
        std::string existing, old;
        IniText::KeyLine(lines[keyLine].text, existing, old);
        lines[keyLine].text = existing + "=" + value;
    } else if (sectionLine >= 0) {
        insert(static_cast<std::size_t>(insertAt), {{entry, eol}});
    } else {
        while (!lines.empty() && Trim(lines.back().text).empty()) lines.pop_back();
        insert(lines.size(), {{"[" + section + "]", eol}, {entry, eol}});
    }

    std::string out;
    for (const IniText::Line& l : lines) {
        out += l.text;
        out += l.end;
    }
    // QSaveFile writes to a temporary file and renames it over the target on commit; the fallback
    // writes in place where the rename isn't possible.
    QSaveFile f(QString::fromLocal8Bit(file.c_str()));
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) || !f.commit()) {
        throw std::runtime_error("Unable to write to " + file);
    }
}

void WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int value)
{
    WriteIniString(file, section, key, std::to_string(value));
}

} // namespace platform
