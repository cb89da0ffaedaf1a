#pragma once
#include <cstdint>
#include <string>

namespace encoder {

// Writes text plus a line feed to standard error with a single write(2), so that a reader
// that takes the pipe read by read never sees a line cut by another thread's output.
void WriteStderrLine(const std::string& text);

// The progress markers that the converter parses. Numbers are formatted by hand: the
// separator is "." whatever the locale says.
std::string DurationMarker(int64_t microseconds); // ffmpeg_release_duration=HH:MM:SS.cc=...
std::string TimeMarker(int64_t microseconds);     // ffmpeg_release_time=S.cc=...

// HH:MM:SS.cc, hours with as many digits as needed.
std::string FormatClock(int64_t microseconds);
// Seconds with two decimals, "12.48".
std::string FormatSeconds(int64_t microseconds);

} // namespace encoder
