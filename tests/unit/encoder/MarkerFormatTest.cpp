/*
 * Checks the text of the duration and time markers and the clock and seconds forms they use, with
 * times in microseconds rounded to hundredths. It also checks which command lines count as a stop
 * request.
 */
#include "CommandReader.h"
#include "StderrWriter.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace encoder;

namespace {

TEST(EncoderMarkers, DurationAndTimeForms)
{
    EXPECT_EQ(DurationMarker(205400000), "ffmpeg_release_duration=00:03:25.40=ffmpeg_release_duration");
    EXPECT_EQ(TimeMarker(12484000), "ffmpeg_release_time=12.48=ffmpeg_release_time");
    // 3723456789 µs is 1 h 2 min 3.456789 s, which rounds to 01:02:03.46.
    EXPECT_EQ(FormatClock(3723456789), "01:02:03.46");
    EXPECT_EQ(FormatClock(360000LL * 1000000), "100:00:00.00"); // hours grow past two digits
    EXPECT_EQ(FormatClock(59999000), "00:01:00.00");            // rounding carries into minutes
    EXPECT_EQ(FormatSeconds(0), "0.00");
    EXPECT_EQ(FormatSeconds(-5), "0.00");
    EXPECT_EQ(FormatSeconds(7005000), "7.01");
}

TEST(EncoderCommands, StopCommands)
{
    // Surrounding blanks and a trailing carriage return are ignored, but case matters ("Q" fails)
    // and only the whole word q or quit passes.
    for (const char* line : {"q", "quit", "q\r", " quit \r"})
        EXPECT_TRUE(CommandReader::IsStopCommand(line, std::strlen(line))) << line;
    for (const char* line : {"", "Q", "quiet", "qq", "x"})
        EXPECT_FALSE(CommandReader::IsStopCommand(line, std::strlen(line))) << line;
}

} // namespace
