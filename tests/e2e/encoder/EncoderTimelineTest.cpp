// Inputs whose timestamps jump, and stops at any moment: the output follows the content (never
// the jump), and "q", "quit", SIGTERM and SIGINT end a run within half a second with a
// finished, playable output.
#include "EncoderFixtures.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

const Options kToMp4 = {{"y", ""}, {"f", "mp4"}, {"r", "25"}, {"s", "160x120"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}};
const Options kToMp4Silent = {{"y", ""}, {"f", "mp4"}, {"r", "25"}, {"s", "160x120"}, {"vcodec", "mpeg4"}, {"an", ""}};

struct TimelineCase
{
    const char* name;
    const char* fixture;
    Options options;
    double videoSeconds; // what the source holds
    double audioSeconds; // 0: no sound
    bool jumps;          // the input's timestamps jump (and the run says it closed the gap)
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

const TimelineCase kTimelineCases[] = {
    // Without repair: a runaway of 25 repeated pictures per second for ten days.
    {"ForwardGapOfTenDays", "gap", kToMp4Silent, 2.0, 0, true},
    // One picture a day ahead, the next one back in place.
    {"OnePictureADayAhead", "damagedts", kToMp4, 3.0, 3.0, true},
    // Without repair: everything after the join is dropped and the run says it succeeded.
    {"JoinJumpingBack", "joinback", kToMp4, 6.0, 6.0, true},
    {"JoinJumpingAheadAnHour", "joinahead", kToMp4, 6.0, 6.0, true},
    // Not a jump: the sound plays through the 8 s between the pictures, which are content.
    {"SlideShowKeepsItsPace", "slides", kToMp4, 8.0, 16.0, false},
};

class EncoderTimeline : public ::testing::TestWithParam<TimelineCase>
{
};

TEST_P(EncoderTimeline, OutputHoldsTheWholeContentWithoutTheJump)
{
    const TimelineCase& c = GetParam();
    std::string output = CaseFolder(std::string("timeline-") + c.name) + "/out.mp4";
    RunRequest request;
    request.argv = SplitCommandLine(SystemCommandLine(Fixture(c.fixture), c.options, output));
    request.timeout = std::chrono::seconds(60); // a runaway is killed here and fails below
    const auto begin = Clock::now();
    ProcessResult r = RunProgram(request);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    RecordProperty("seconds", std::to_string(seconds));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_EQ(r.standardError.find("continues without the gap") != std::string::npos, c.jumps) << r.standardError;
    EXPECT_NEAR(StreamSeconds(output, "v"), c.videoSeconds, 0.5);
    if (c.audioSeconds > 0) {
        EXPECT_NEAR(StreamSeconds(output, "a"), c.audioSeconds, 0.5);
    }
    double duration = 0, last = 0;
    EXPECT_EQ(CheckMarkers(r.standardError, duration, last), "");
    EXPECT_LT(last, std::max(c.videoSeconds, c.audioSeconds) + 1) << "the progress went past the content";
}

INSTANTIATE_TEST_SUITE_P(Jumps, EncoderTimeline, ::testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A join keeps its two halves in sync: the sound of the second recording stays with its
// pictures, so both streams of the output end together.
TEST(EncoderTimelineSync, BothStreamsOfAJoinEndTogether)
{
    std::string output = CaseFolder("timeline-sync") + "/out.mp4";
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(Fixture("joinback"), kToMp4, output)));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_NEAR(StreamSeconds(output, "v"), StreamSeconds(output, "a"), 0.1);
}

struct StopCase
{
    const char* name;
    const char* fixture;
    Options options;
    const char* input; // written to standard input
    int signal;        // or sent
    std::chrono::milliseconds after;
    int exitStatus;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// -re reads at the input's own pace, so these short files are still being converted when the
// stop comes; the "fill" file is one picture repeated for 4.8 s, at a size and rate that keep
// the encoder at it for several seconds.
const Options kPaced = {{"y", ""},           {"f", "mp4"}, {"r", "25"}, {"s", "160x120"},
                        {"vcodec", "mpeg4"}, {"an", ""},   {"re", ""}};
const Options kHeavyFill = {{"y", ""}, {"f", "mp4"}, {"r", "120"}, {"s", "1920x1080"}, {"vcodec", "mpeg4"}};
constexpr std::chrono::milliseconds kSoon{1000};

const StopCase kStopCases[] = {
    {"GapFileQ", "gap", kPaced, "q\n", 0, kSoon, 0},
    {"GapFileSigterm", "gap", kPaced, "", SIGTERM, kSoon, 255},
    {"DamagedTimestampsQuit", "damagedts", kPaced, "quit\n", 0, kSoon, 0},
    {"DamagedTimestampsSigterm", "damagedts", kPaced, "", SIGTERM, kSoon, 255},
    {"WhileRepeatingPicturesQ", "fill", kHeavyFill, "q\n", 0, std::chrono::milliseconds(800), 0},
    {"WhileRepeatingPicturesSigint", "fill", kHeavyFill, "", SIGINT, std::chrono::milliseconds(800), 255},
};

class EncoderStopAnyMoment : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(EncoderStopAnyMoment, EndsWithinHalfASecondWithAFinishedOutput)
{
    const StopCase& c = GetParam();
    std::string folder = CaseFolder(std::string("stop-") + c.name);
    std::string output = folder + "/out.mp4";
    const std::string source = Fixture(c.fixture); // made before the clock starts
    RunRequest request;
    request.argv = SplitCommandLine(SystemCommandLine(source, c.options, output));
    request.input = c.input;
    request.signal = c.signal;
    request.inputDelay = c.after;
    // Counted from the encoder's first line: on a loaded machine loading its libraries alone can
    // take longer than the delay, and a signal before it holds them would end it by default.
    request.afterText = "Input:";
    request.timeout = std::chrono::seconds(60);
    ProcessResult r = RunProgram(request);
    ASSERT_EQ(r.signal, 0) << r.standardError;
    ASSERT_NE(r.standardError.find("stopped on request"), std::string::npos)
        << "the run ended before the stop came; it cannot show how a stop is obeyed\n"
        << r.standardError;
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
    RecordProperty("seconds_from_stop_to_exit", std::to_string(r.secondsAfterInput));
    EXPECT_LT(r.secondsAfterInput, 0.5);

    Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok) << probe.error;
    ProcessResult decode = RunProgram({"ffmpeg", "-v", "error", "-i", output, "-f", "null", "-"});
    EXPECT_EQ(decode.exitStatus, 0);
    EXPECT_EQ(decode.standardError, "");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"out.mp4"}) << "left a temporary file behind";
}

INSTANTIATE_TEST_SUITE_P(Stops, EncoderStopAnyMoment, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
