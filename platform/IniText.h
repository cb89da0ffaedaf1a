#pragma once
// The text of an ini file taken apart once, by the rules of the Windows private-profile
// functions: CR, LF and CR LF each end a line; section and key names match without regard to
// letter case and the first matching section and key win; blanks around names and values are
// trimmed; one pair of surrounding double or single quotes is removed from a value; a value
// is read up to kIniMaxValueBytes. A file read once can then answer any number of keys.
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Longest text value a read returns, in bytes (the rest of a longer value is cut off).
constexpr std::size_t kIniMaxValueBytes = 2047;

class IniText
{
public:
    // One line of the file and the line end that followed it ("" for a last line without one).
    struct Line
    {
        std::string text;
        std::string end;
    };

    IniText() = default;
    explicit IniText(const std::string& bytes);

    // The value of `key` in section `section`; false when either is missing.
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    std::string Read(const std::string& section, const std::string& key, const std::string& def) const;
    // Number of keys found, over all sections.
    std::size_t KeyCount() const { return keyCount_; }

    static std::vector<Line> SplitLines(const std::string& bytes);
    // "[name]" gives name; false when the line is no section header.
    static bool SectionName(const std::string& line, std::string& name);
    // "key = value" gives its trimmed key and value as they stand (quotes kept).
    static bool KeyLine(const std::string& line, std::string& key, std::string& value);
    static bool EqualNoCase(const std::string& a, const std::string& b);
    // A value as a read returns it: one pair of surrounding quotes removed, cut to the limit.
    static std::string ValueOf(std::string raw);

private:
    // Lower-case section name -> lower-case key name -> value as read.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections_;
    std::size_t keyCount_ = 0;
};

} // namespace platform
