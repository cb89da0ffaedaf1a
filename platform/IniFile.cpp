#include "IniFile.h"

#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

// The file's lines without their line ends. `crlf` tells whether the file uses CR LF, so a
// write keeps the style the file already has.
bool ReadLines(const std::string& file, std::vector<std::string>& lines, bool& crlf)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    crlf = data.find("\r\n") != std::string::npos;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t nl = data.find('\n', start);
        std::string line = data.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return true;
}

// "[name]" -> name, or false when the line is no section header.
bool SectionName(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

} // namespace

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& def)
{
    std::vector<std::string> lines;
    bool crlf = false;
    if (!ReadLines(file, lines, crlf)) return def;

    bool inSection = false, sectionSeen = false;
    for (const std::string& line : lines) {
        std::string name;
        if (SectionName(line, name)) {
            if (sectionSeen && inSection) break; // only the first matching section counts
            inSection = EqualNoCase(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (!KeyLine(line, k, v) || !EqualNoCase(k, key)) continue;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.size() > kIniMaxValueBytes) v.resize(kIniMaxValueBytes);
        return v;
    }
    return def;
}

bool ParseIniInt(const std::string& text, int& value)
{
    std::string t = Trim(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) { negative = t[i] == '-'; ++i; }
    int base = 10;
    if (i < t.size() && t[i] == '$') { base = 16; ++i; }
    else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    if (i >= t.size()) return false;
    long long acc = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        acc = acc * base + d;
        // Hexadecimal may name the full 32-bit pattern ($FFFFFFFF is -1), decimal may not.
        if (acc > (base == 16 ? 0xFFFFFFFFLL : static_cast<long long>(INT_MAX) + 1)) return false;
    }
    if (base == 16 && acc > INT_MAX) acc -= 0x100000000LL;
    if (negative) acc = -acc;
    if (acc > INT_MAX || acc < INT_MIN) return false;
    value = static_cast<int>(acc);
    return true;
}

int ReadIniInt(const std::string& file, const std::string& section, const std::string& key, int def)
{
    int v = def;
    if (!ParseIniInt(ReadIniString(file, section, key, ""), v)) return def;
    return v;
}

void WriteIniString(const std::string& file, const std::string& section,
                    const std::string& key, const std::string& value)
{
    std::vector<std::string> lines;
    bool crlf = false;
    ReadLines(file, lines, crlf);

    // Find the first matching section, and in it the first matching key or the line after
    // the section's last key, where a new key goes.
    std::ptrdiff_t sectionLine = -1, keyLine = -1, insertAt = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i], name)) {
            if (sectionLine >= 0) break;
            if (EqualNoCase(name, section)) { sectionLine = static_cast<std::ptrdiff_t>(i); insertAt = sectionLine + 1; }
            continue;
        }
        if (sectionLine < 0) continue;
        std::string k, v;
        if (KeyLine(lines[i], k, v)) {
            if (EqualNoCase(k, key)) { keyLine = static_cast<std::ptrdiff_t>(i); break; }
            insertAt = static_cast<std::ptrdiff_t>(i) + 1;
        } else if (!Trim(lines[i]).empty()) {
            insertAt = static_cast<std::ptrdiff_t>(i) + 1;
        }
    }
    const std::string entry = key + "=" + value;
    if (keyLine >= 0) {
        // The key keeps the spelling it already has in the file.
        std::string existing, old;
        KeyLine(lines[keyLine], existing, old);
        lines[keyLine] = existing + "=" + value;
    } else if (sectionLine >= 0) {
        lines.insert(lines.begin() + insertAt, entry);
    } else {
        while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }

    const char* eol = crlf ? "\r\n" : "\n";
    std::string out;
    for (const std::string& l : lines) { out += l; out += eol; }

    QSaveFile f(QString::fromLocal8Bit(file.c_str()));
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) ||
        !f.commit()) {
        throw std::runtime_error("Unable to write to " + file);
    }
}

void WriteIniInt(const std::string& file, const std::string& section, const std::string& key, int value)
{
    WriteIniString(file, section, key, std::to_string(value));
}

} // namespace platform
