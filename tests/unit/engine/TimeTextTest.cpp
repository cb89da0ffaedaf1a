/*
 * Tables of inputs and expected results for the time helpers: pulling a value out of
 * marker-wrapped text, reading and writing h:m:s.f time text, and rounding plain seconds, with
 * ConversionError where a piece is no number.
 */
#include "engine/TimeText.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(ExtractMarkerValue, FindsTheLastCompleteMarker)
{
    // The value lies between the last closing marker and the nearest opening before it, so an
    // earlier unclosed opening is passed over and an opening after the closing gives nothing.
    const std::string o = "ffmpeg_release_time=", c = "=ffmpeg_release_time";
    const struct
    {
        std::string text, value;
    } cases[] = {
        {"x ffmpeg_release_time=12.48=ffmpeg_release_time y", "12.48"},
        {"ffmpeg_release_time=40=ffmpeg_release_time ffmpeg_release_time=41=ffmpeg_release_time", "41"},
        {"ffmpeg_release_time=12.48", ""},                      // opening without closing
        {"12.48=ffmpeg_release_time", ""},                      // closing without opening
        {"=ffmpeg_release_time ffmpeg_release_time=5", ""},     // opening only after the closing
        {"ffmpeg_release_time==ffmpeg_release_time", ""},       // empty value
        {"ffmpeg_release_time=a=b=ffmpeg_release_time", "a=b"}, // the value may hold "="
        {"ffmpeg_release_time=1 ffmpeg_release_time=2=ffmpeg_release_time", "2"},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(ExtractMarkerValue(k.text, o, c), k.value) << k.text;
}

// A fraction must be present, and it is dropped: 01:02:03.5 gives 3600+120+3 = 3723. No dot, two
// dots or only two pieces give 0, and an empty piece is skipped. $10 and 0x1 read as hexadecimal,
// 16 hours and 1 minute, so 57600+60+1 = 57661.
TEST(TimeTextToSeconds, Cases)
{
    const struct
    {
        std::string text;
        std::int64_t seconds;
    } cases[] = {
        {"01:02:03.5", 3723},   {"1:2:3.0", 3723},     {"01:02:03", 0},
        {"01:02.0", 0},         {"01:02:03.4.5", 0},   {"", 0},
        {"00:03:25.40", 205},   {"01::02:03.0", 3723}, {"100:00:00.0", 360000},
        {"$10:0x1:1.0", 57661}, {"-1:00:00.0", -3600},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds) << c.text;
}

TEST(TimeTextToSeconds, PieceThatIsNoNumberRaises)
{
    for (const char* bad :
         {"aa:00:00.0", "00:00:00.x", "00: 1:00.0", "00:00:1e2.0", "$:00:00.0", "99999999999:00:00.0", "--1:00:00.0"})
        EXPECT_THROW(TimeTextToSeconds(bad), ConversionError) << bad;
}

TEST(SecondsToTimeText, Cases)
{
    const struct
    {
        std::int64_t seconds;
        std::string text;
    } cases[] = {{0, "00:00:00"}, {3723, "01:02:03"}, {360000, "100:00:00"}, {59, "00:00:59"}, {86399, "23:59:59"}};
    for (const auto& c : cases) EXPECT_EQ(SecondsToTimeText(c.seconds), c.text) << c.seconds;
}

// Halves go to the even neighbour, so 10.5 gives 10 and 11.5 gives 12; a comma decimal, inf, nan,
// a value as large as 1e300 and trailing text all raise.
TEST(TimeValueToSeconds, RoundsHalvesToEvenWhateverTheLocale)
{
    const struct
    {
        std::string text;
        std::int64_t seconds;
    } cases[] = {{"10.5", 10}, {"11.5", 12}, {"30.2", 30}, {"12.48", 12},
                 {"0", 0},     {"-0.4", 0},  {"+2.6", 3},  {"1e2", 100}};
    for (const auto& c : cases) EXPECT_EQ(TimeValueToSeconds(c.text), c.seconds) << c.text;
    for (const char* bad : {"12,48", "abc", "", "inf", "nan", "1e300", "12.5s"})
        EXPECT_THROW(TimeValueToSeconds(bad), ConversionError) << bad;
}

} // namespace
