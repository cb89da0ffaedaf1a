/*
 * Reads and writes size limits in decimal megabytes of a million bytes, using the classic locale
 * both ways so '.' is the decimal mark whatever the desktop uses.
 */
#include "SizeLimitText.h"

#include "TimeText.h"
#include "platform/TextSplit.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace engine {

std::optional<int64_t> ParseSizeLimit(const std::string& text, const std::string& noLimitText)
{
    std::string t = platform::AsciiLower(TrimText(text));
    // The no-limit text is matched against the trimmed original, in its own case, not the lowered
    // copy.
    if (t.empty() || t == "0" || (!noLimitText.empty() && TrimText(text) == TrimText(noLimitText))) return 0;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "mb") == 0) t = TrimText(t.substr(0, t.size() - 2));
    // Read with the C locale's point, whatever the desktop's decimal mark.
    std::istringstream in(t);
    in.imbue(std::locale::classic());
    double megabytes = 0;
    in >> megabytes;
    // The eof test rejects trailing text such as "8 x"; "7.5 mb" reads as 7.5 and gives 7500000
    // bytes.
    if (!in || !in.eof() || !std::isfinite(megabytes) || megabytes < 0.01 || megabytes > 1e6) return std::nullopt;
    return static_cast<int64_t>(std::llround(megabytes * 1e6));
}

std::string MegabytesText(int64_t bytes)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Printed with the stream's default six significant digits.
    out << bytes / 1e6;
    return out.str();
}

std::string SizeLimitText(int64_t bytes) { return MegabytesText(bytes) + " MB"; }

} // namespace engine
