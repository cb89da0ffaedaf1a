#pragma once
// Turns each piece of encoder text into what the progress bar and the status line show. The
// main window owns one parser, resets it before each file and hands it every piece with the
// row being converted; the parser keeps the file's duration and the furthest time reached.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The row being converted, as the list shows it.
struct ProgressRow
{
    std::string Path;
    std::string StartText;    // HH:MM:SS
    std::string DurationText; // HH:MM:SS, or "" for up to the end of the file
    int Index = 0;            // 0-based
    int Count = 0;            // rows in the list now
};

// What the window shows after a piece.
struct ProgressDisplay
{
    int Percent = 0;    // 0..99: the bar never shows 100 while a file is converted
    std::string Status; // caption and hint of the status line
};

class ProgressParser
{
public:
    static constexpr const char* kDurationOpening = "ffmpeg_release_duration=";
    static constexpr const char* kDurationClosing = "=ffmpeg_release_duration";
    static constexpr const char* kTimeOpening = "ffmpeg_release_time=";
    static constexpr const char* kTimeClosing = "=ffmpeg_release_time";

    // Forgets the previous file.
    void Reset();

    // Reads the markers of `piece` and returns the bar and the status line for `row`;
    // nothing when no row is selected. `statusPattern` is the language's run text with one
    // "%s" for the counter "n/total". Every piece rewrites the display, also one without a
    // marker. Throws ConversionError for a marker, start or duration that is no valid time;
    // what was read from the piece before it stays.
    std::optional<ProgressDisplay> Update(const std::string& piece, const std::optional<ProgressRow>& row,
                                          const std::string& statusPattern);

    std::int64_t TotalSeconds() const { return m_totalSeconds; }
    // The length of the row's range: its duration, else the file's length after its start
    // (0 until the encoder has said how long the file is).
    std::int64_t SpanSeconds(const ProgressRow& row) const;
    std::int64_t CurrentSeconds() const { return m_currentSeconds; }

private:
    std::int64_t m_totalSeconds = 0;   // from the last duration marker
    std::int64_t m_currentSeconds = 0; // the highest time position seen
};

// `pattern` with its first "%s" replaced by `argument` and "%%" by "%". Nothing else in the
// pattern is interpreted, so a language file can't make the formatting read past its one
// argument.
std::string FormatOneText(const std::string& pattern, const std::string& argument);
// The same for several "%s", filled in order; a "%s" past the last argument stays as it is.
std::string FormatTexts(const std::string& pattern, const std::vector<std::string>& arguments);

} // namespace engine
