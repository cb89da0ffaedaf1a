/*
 * Turns each piece of encoder text into a percentage and a status line. A duration marker sets the
 * file's total, and a time marker sets the position and raises the furthest one seen. The
 * percentage is measured against the row's span, which is its own duration or, failing that, the
 * total after its start. Reset must come before each file so that no total or position carries
 * over from the last one. FormatTexts fills "%s" and "%%" and nothing else.
 */
#include "ProgressParser.h"

#include "TimeText.h"

#include <cmath>

namespace engine {

void ProgressParser::Reset()
{
    m_totalSeconds = 0;
    m_currentSeconds = 0;
}

std::optional<ProgressDisplay> ProgressParser::Update(const std::string& piece, const std::optional<ProgressRow>& row,
                                                      const std::string& statusPattern)
{
    if (!row) return std::nullopt;

    const std::string duration = TrimText(ExtractMarkerValue(piece, kDurationOpening, kDurationClosing));
    // A piece without a duration marker keeps the last total.
    if (!duration.empty()) m_totalSeconds = TimeTextToSeconds(duration);

    // The bar follows the encoder's latest position, even a lower one; a piece without a
    // position shows the furthest one seen.
    std::int64_t elapsed = m_currentSeconds;
    const std::string time = TrimText(ExtractMarkerValue(piece, kTimeOpening, kTimeClosing));
    if (!time.empty()) {
        elapsed = TimeValueToSeconds(time);
        if (elapsed > m_currentSeconds) m_currentSeconds = elapsed;
    }

    const std::int64_t start = TimeTextToSeconds(row->StartText + ".0");
    std::int64_t span = SpanSeconds(*row);
    // A zero span (no duration, and the start at the total) becomes 1 to keep the division
    // defined; any later position then shows 99.
    if (span == 0) span = 1;
    // The range's end is start plus span. For example, start 00:01:00 with a 120-second duration
    // ends at 180 seconds.
    const std::string endText = SecondsToTimeText(start + span);

    // Elapsed 30 over span 120 gives 25. Before any duration marker, a start of 60 gives a span of
    // 0 - 60 = -60, so 30 gives -50 and the bar shows 0.
    double percent = std::nearbyint(static_cast<double>(elapsed) / static_cast<double>(span) * 100.0);
    if (percent > 99) percent = 99;
    if (percent < 0) percent = 0; // a position before the range shows an empty bar

    ProgressDisplay display;
    display.Percent = static_cast<int>(percent);
    // Index is 0-based, so the first of 5 rows shows "1/5".
    const std::string counter = std::to_string(row->Index + 1) + "/" + std::to_string(row->Count);
    display.Status = FormatOneText(statusPattern, counter) + " [" + row->StartText + "-" + endText + "] " + row->Path;
    return display;
}

std::int64_t ProgressParser::SpanSeconds(const ProgressRow& row) const
{
    if (!row.DurationText.empty()) return TimeTextToSeconds(row.DurationText + ".0");
    return m_totalSeconds - TimeTextToSeconds(row.StartText + ".0");
}

std::string FormatTexts(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A trailing '%', or one before any other character, is copied as it is. So is a "%s" with
        // no argument left: its '%' and 's' are both copied.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 's' && used < arguments.size()) {
                out += arguments[used++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string FormatOneText(const std::string& pattern, const std::string& argument)
{
    // Only one argument is given, so any further "%s" stays literal.
    return FormatTexts(pattern, {argument});
}

} // namespace engine
