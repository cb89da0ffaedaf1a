/*
 * Writes whole lines to standard error and builds the progress markers. FormatClock and
 * FormatSeconds round microseconds to hundredths the same way, and each marker wraps one of them.
 */
#include "StderrWriter.h"

#include <cerrno>
#include <unistd.h>

namespace encoder {

void WriteStderrLine(const std::string& text)
{
    std::string line = text;
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    // A write may take only part of the line, so the loop resumes after what went out. A write cut
    // short by a signal is retried.
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // nobody is listening any more; the conversion goes on regardless
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string FormatClock(int64_t us)
{
    if (us < 0) us = 0;
    // Rounds to the nearest hundredth, half up: 1,234,567 µs gives 123 hundredths, printed as
    // 00:00:01.23.
    int64_t centis = (us + 5000) / 10000;
    int64_t hours = centis / 360000;
    int minutes = static_cast<int>(centis / 6000 % 60);
    int seconds = static_cast<int>(centis / 100 % 60);
    int fraction = static_cast<int>(centis % 100);
    auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
    std::string h = std::to_string(hours);
    // Hours pad to two digits but are never cut: 100 hours prints as 100.
    if (h.size() < 2) h = "0" + h;
    return h + ":" + two(minutes) + ":" + two(seconds) + "." + two(fraction);
}

std::string FormatSeconds(int64_t us)
{
    if (us < 0) us = 0;
    int64_t centis = (us + 5000) / 10000;
    int fraction = static_cast<int>(centis % 100);
    return std::to_string(centis / 100) + "." + static_cast<char>('0' + fraction / 10)
           + static_cast<char>('0' + fraction % 10);
}

std::string DurationMarker(int64_t us)
{
    return "ffmpeg_release_duration=" + FormatClock(us) + "=ffmpeg_release_duration";
}

std::string TimeMarker(int64_t us) { return "ffmpeg_release_time=" + FormatSeconds(us) + "=ffmpeg_release_time"; }

} // namespace encoder
