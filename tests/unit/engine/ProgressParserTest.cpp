/*
 * Tests the progress parser, which reads the encoder's output in pieces, takes values wrapped
 * between the duration and time markers, and turns them into a percent and a status line for the
 * selected row. The parameterised suite feeds one file's pieces in order to a single parser and
 * checks, after each piece, the percent, the status text and the highest position kept. Separate
 * tests cover Reset, an absent row, bad values raising ConversionError while keeping what was
 * already read, and FormatOneText filling in only the first text argument.
 */
#include "engine/ProgressParser.h"
#include "engine/TimeText.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Each value sits between two copies of its marker, one before the "=" and one after it, so a
// value is read only when both ends are present.
std::string Duration(const std::string& v) { return "ffmpeg_release_duration=" + v + "=ffmpeg_release_duration"; }
std::string Time(const std::string& v) { return "ffmpeg_release_time=" + v + "=ffmpeg_release_time"; }

ProgressRow Row(const std::string& start, const std::string& duration)
{
    // The last two numbers are the row's place and count, which the expected status shows as
    // "2/3".
    return {"/m/clip one.avi", start, duration, 1, 3};
}

const std::string kPattern = "Converting %s";

// One file's pieces in order, with what each must leave on the bar and in the range.
struct Step
{
    std::string piece;
    int percent;
    std::string range;
    // The highest position kept so far, in whole seconds, which can differ from the position the
    // bar shows.
    std::int64_t current;
};

struct FileCase
{
    const char* name;
    std::string start, duration;
    std::vector<Step> steps;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Percent is the position over the span from start to end. With start 60 and duration 30 the span
// is 30, so time 15 gives 50. With start 60 and a 300-second file the span is 240, and time 240
// would give 100 but is held at 99. Time 10.5 is cut to 10 seconds, so it shows 10.
const FileCase kFiles[] = {
    {"WholeFileFromTheStart",
     "00:00:00",
     "",
     {{Duration("00:02:00.00"), 0, "[00:00:00-00:02:00]", 0},
      {"frame= 100 " + Time("30.2"), 25, "[00:00:00-00:02:00]", 30}}},
    {"RangeWithDuration",
     "00:01:00",
     "00:00:30",
     {{Duration("00:05:00.00"), 0, "[00:01:00-00:01:30]", 0}, {Time("15"), 50, "[00:01:00-00:01:30]", 15}}},
    {"NeverShows100",
     "00:01:00",
     "",
     {{Duration(" 00:05:00.00\r"), 0, "[00:01:00-00:05:00]", 0}, {Time("240"), 99, "[00:01:00-00:05:00]", 240}}},
    // Before any duration the span is 0 and taken as 1.
    {"NoDurationYet",
     "00:00:00",
     "",
     {{Time("0.4"), 0, "[00:00:00-00:00:01]", 0}, {Time("1"), 99, "[00:00:00-00:00:01]", 1}}},
    {"LatestPositionShownHighestKept",
     "00:00:00",
     "00:01:40",
     {{Time("40") + " " + Time("41"), 41, "[00:00:00-00:01:40]", 41},
      {Time("39"), 39, "[00:00:00-00:01:40]", 41},
      {"no marker here", 41, "[00:00:00-00:01:40]", 41},
      {Time("10.5"), 10, "[00:00:00-00:01:40]", 41}}},
    // A start past the file's end makes the span negative: an empty bar, not a wrap-around.
    {"StartPastEndShowsEmptyBar",
     "00:10:00",
     "",
     {{Duration("00:05:00.00"), 0, "[00:10:00-00:05:00]", 0}, {Time("30"), 0, "[00:10:00-00:05:00]", 30}}},
};

class ProgressFile : public ::testing::TestWithParam<FileCase>
{
};

// One parser serves all steps, so each step builds on the duration and highest position left by
// the ones before.
TEST_P(ProgressFile, EachPieceRewritesBarAndStatus)
{
    ProgressParser parser;
    const ProgressRow row = Row(GetParam().start, GetParam().duration);
    for (const Step& s : GetParam().steps) {
        const auto shown = parser.Update(s.piece, row, kPattern);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->Percent, s.percent) << s.piece;
        EXPECT_EQ(shown->Status, "Converting 2/3 " + s.range + " /m/clip one.avi") << s.piece;
        EXPECT_EQ(parser.CurrentSeconds(), s.current) << s.piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressParser, DurationMarkerSetsTotal)
{
    ProgressParser parser;
    parser.Update("Duration: " + Duration("00:02:00.00"), Row("00:00:00", ""), kPattern);
    EXPECT_EQ(parser.TotalSeconds(), 120);
    parser.Reset();
    EXPECT_EQ(parser.TotalSeconds(), 0);
    EXPECT_EQ(parser.CurrentSeconds(), 0);
}

TEST(ProgressParser, NoSelectedRowChangesNothing)
{
    ProgressParser parser;
    // Without a row, Update returns nothing and reads neither value, even though both markers are
    // in the piece.
    EXPECT_FALSE(parser.Update(Duration("00:02:00.00") + Time("5"), std::nullopt, kPattern));
    EXPECT_EQ(parser.TotalSeconds(), 0);
    EXPECT_EQ(parser.CurrentSeconds(), 0);
}

// A bad value stops that piece's update, keeping what was read before it.
TEST(ProgressParser, BadValuesRaiseAndKeepWhatWasRead)
{
    ProgressParser parser;
    // The duration comes before the bad time in this piece, so it is kept at 120, while the
    // position stays 0.
    EXPECT_THROW(parser.Update(Duration("00:02:00.00") + Time("12,5"), Row("00:00:00", ""), kPattern), ConversionError);
    EXPECT_EQ(parser.TotalSeconds(), 120);
    EXPECT_EQ(parser.CurrentSeconds(), 0);
    EXPECT_THROW(parser.Update(Duration("xx:02:00.00"), Row("00:00:00", ""), kPattern), ConversionError);
    // The time is read before the row's bad start is refused, so the position 5 survives the
    // error.
    EXPECT_THROW(parser.Update(Time("5"), Row("0a:00:00", ""), kPattern), ConversionError);
    EXPECT_EQ(parser.CurrentSeconds(), 5);
}

TEST(FormatOneText, OnlyTheFirstTextArgumentIsFilledIn)
{
    EXPECT_EQ(FormatOneText("Converting %s", "1/2"), "Converting 1/2");
    // "%%" becomes "%", and only the first "%s" is filled in. The later "%s" and "%d" stay as
    // text, and a lone trailing "%" is left unchanged.
    EXPECT_EQ(FormatOneText("%s done, 100%% %s %d", "1/2"), "1/2 done, 100% %s %d");
    EXPECT_EQ(FormatOneText("no argument", "1/2"), "no argument");
    EXPECT_EQ(FormatOneText("ends in %", "1/2"), "ends in %");
}

} // namespace
