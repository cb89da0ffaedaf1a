#pragma once
// The small text routines under progress parsing and time entry: finding the encoder's
// progress markers, and time texts (HH:MM:SS) to seconds and back. Texts are bytes; nothing
// here depends on the user's locale.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A text that should hold a number and doesn't. The message names the text and can be shown
// to the user as it stands.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text without leading and trailing blanks and control characters (bytes up to 0x20).
std::string TrimText(const std::string& text);

// The value of the last complete marker `opening` value `closing` in `text`: the text between
// the last `closing` and the last `opening` that ends before it. "" when either is missing.
std::string ExtractMarkerValue(const std::string& text, const std::string& opening, const std::string& closing);

// A whole number: optional sign, then decimal digits or a hexadecimal number after "$" or
// "0x", in the 32-bit range. Throws ConversionError otherwise.
std::int32_t TextToInt(const std::string& text);

// "H:M:S.F" to H*3600 + M*60 + S. Anything but exactly two pieces at "." and three at ":"
// gives 0 (so "" and "01:02:03" without a fraction give 0); a piece that is no whole number
// throws ConversionError.
std::int64_t TimeTextToSeconds(const std::string& text);

// Seconds to "HH:MM:SS", each part at least two digits; hours may have more.
std::string SecondsToTimeText(std::int64_t seconds);

// The encoder's time value ("12.48") rounded to whole seconds, ties to the even one. Always
// read with "." as the decimal separator, whatever the user's number format. Throws
// ConversionError for a text that is no finite number in the 64-bit range.
std::int64_t TimeValueToSeconds(const std::string& text);

} // namespace engine
