/*
 * Trims, finds the last progress marker, and reads whole numbers, H:M:S.F times and the encoder's
 * decimal seconds, all byte by byte with no locale and no shared state. TimeTextToSeconds reads
 * each piece with TextToInt and rewraps its ConversionError so the message names the whole time
 * text. TimeValueToSeconds uses from_chars, so "." is the only decimal separator.
 */
#include "TimeText.h"

#include "platform/TextSplit.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {
namespace {
// The cast makes bytes above 0x7F large, so they are kept; only space, tab, CR, LF, NUL and the
// other controls are trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }
} // namespace

std::string TrimText(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first])) ++first;
    while (last > first && IsBlankOrControl(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string ExtractMarkerValue(const std::string& text, const std::string& opening, const std::string& closing)
{
    const std::size_t close = text.rfind(closing);
    // With the closing at a position smaller than the opening's length, no opening can end before
    // it, and the subtraction below would wrap around.
    if (close == std::string::npos || close < opening.size()) return {};
    // The last opening that ends no later than where the closing begins.
    const std::size_t open = text.rfind(opening, close - opening.size());
    if (open == std::string::npos) return {};
    const std::size_t valueStart = open + opening.size();
    return text.substr(valueStart, close - valueStart);
}

std::int32_t TextToInt(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    // Example: "-$1F" sets negative, then base 16, and reads 31, giving -31.
    if (p != end && *p == '$') {
        base = 16;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // from_chars takes no sign of its own here, so "--1" and "+-1" stay errors.
    std::int64_t magnitude = 0;
    const auto [stop, ec] = (p == end || *p == '+' || *p == '-')
                                ? std::from_chars_result{p, std::errc::invalid_argument}
                                : std::from_chars(p, end, magnitude, base);
    // The magnitude is never negative here, since a sign after the prefix is refused, so negating
    // it cannot overflow; the range check then admits -2147483648.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (ec != std::errc() || stop != end || value < std::numeric_limits<std::int32_t>::min()
        || value > std::numeric_limits<std::int32_t>::max())
        throw ConversionError("\"" + text + "\" is not a valid whole number.");
    return static_cast<std::int32_t>(value);
}

std::int64_t TimeTextToSeconds(const std::string& text)
{
    const std::vector<std::string> parts = platform::SplitNonEmpty(text, ".");
    // "1:2:3.4.5" splits into three pieces at ".", so it gives 0 rather than an error.
    if (parts.size() != 2) return 0;
    const std::vector<std::string> hms = platform::SplitNonEmpty(parts[0], ":");
    if (hms.size() != 3) return 0;
    try {
        const std::int64_t hours = TextToInt(hms[0]);
        const std::int64_t minutes = TextToInt(hms[1]);
        const std::int64_t seconds = TextToInt(hms[2]);
        TextToInt(parts[1]); // the fraction must be a number too, though its value is unused
        // Example: "01:02:03.50" gives 3600 + 120 + 3 = 3723. Minutes and seconds are not limited
        // to 59: "0:75:0.0" gives 4500.
        return hours * 3600 + minutes * 60 + seconds;
    } catch (const ConversionError& e) {
        throw ConversionError("The time \"" + text + "\" cannot be read: " + e.what());
    }
}

std::string SecondsToTimeText(std::int64_t n)
{
    const std::int64_t hours = n / 3600;
    // Example: 3723 gives 1 hour, (3723 - 3600) / 60 = 2 minutes, and 3 seconds, so "01:02:03".
    const std::int64_t minutes = (n - hours * 3600) / 60;
    const std::int64_t seconds = n - hours * 3600 - minutes * 60;
    auto part = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return part(hours) + ":" + part(minutes) + ":" + part(seconds);
}

std::int64_t TimeValueToSeconds(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    // from_chars takes no leading "+", so the "+" is skipped here. "+-5" keeps its "+" and stays
    // an error.
    if (p != end && *p == '+' && end - p > 1 && p[1] != '-') ++p;
    double value = 0;
    const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    // 2^63 is exactly representable; anything at or past it would not fit the result.
    constexpr double kLimit = 9223372036854775808.0;
    // from_chars also reads "inf" and "nan", which the finiteness test refuses. A trailing unit
    // such as "12.48s" leaves stop short of end.
    if (ec != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) >= kLimit)
        throw ConversionError("The encoder reported the time position \"" + text
                              + "\", which is not a number of seconds.");
    // The default rounding mode rounds halves to the even neighbour: 10.5 -> 10, 11.5 -> 12.
    const double rounded = std::nearbyint(value);
    if (std::fabs(rounded) >= kLimit)
        throw ConversionError("The encoder reported the time position \"" + text + "\", which is out of range.");
    return static_cast<std::int64_t>(rounded);
}

} // namespace engine
