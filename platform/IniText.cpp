/*
 * Takes ini text apart once into nested maps keyed by lower-cased section and key names, so later
 * lookups need no re-scan. The constructor walks the lines from SplitLines, using SectionName to
 * switch the current section and KeyLine plus ValueOf to store each key. Find and Read trim and
 * lower-case the names asked for the same way, so any spelling of a name reaches the stored entry.
 */
#include "IniText.h"

#include "TextSplit.h"

#include <unordered_set>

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

} // namespace

IniText::IniText(const std::string& bytes)
{
    // Only the first section of a name counts; a later one of the same name is passed over.
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, std::string>* current = nullptr;
    for (const Line& line : SplitLines(bytes)) {
        std::string name;
        if (SectionName(line.text, name)) {
            name = AsciiLower(name);
            // A repeated section name fails the insert, so current becomes null and that section's
            // keys are skipped up to the next header; keys before the first header are skipped
            // too, since current starts null.
            current = seen.insert(name).second ? &sections_[name] : nullptr;
            continue;
        }
        std::string key, value;
        if (!current || !KeyLine(line.text, key, value)) continue;
        // emplace keeps the first value of a repeated key, and only new keys are counted, so
        // keyCount_ counts distinct keys.
        if (current->emplace(AsciiLower(key), ValueOf(value)).second) ++keyCount_;
    }
}

bool IniText::Find(const std::string& section, const std::string& key, std::string& value) const
{
    const auto s = sections_.find(AsciiLower(Trim(section)));
    if (s == sections_.end()) return false;
    const auto k = s->second.find(AsciiLower(Trim(key)));
    if (k == s->second.end()) return false;
    value = k->second;
    return true;
}

std::string IniText::Read(const std::string& section, const std::string& key, const std::string& def) const
{
    std::string value;
    return Find(section, key, value) ? value : def;
}

std::vector<IniText::Line> IniText::SplitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back({bytes.substr(start), ""});
            break;
        }
        // "a\r\nb" ends its first line at index 1 with a two-byte end, so the next line starts at
        // 3; "\n\r" counts as two line ends, giving an empty second line.
        const std::size_t endLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({bytes.substr(start, end - start), bytes.substr(end, endLength)});
        start = end + endLength;
    }
    return lines;
}

bool IniText::SectionName(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    // Text after the first ']' is ignored, "[]" gives the empty name, and "[ab" is no header.
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool IniText::KeyLine(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

bool IniText::EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::string IniText::ValueOf(std::string v)
{
    // "\"x\"" gives x, but "'x\"" and a lone quote stay as they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > kIniMaxValueBytes) v.resize(kIniMaxValueBytes);
    return v;
}

} // namespace platform
