// What the user is told of a file: the verdict from how the encoder ended, and its reason.
#include "engine/RowVerdict.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

TEST(EncoderReason, LastErrorLineElseLastPlainLine)
{
    struct Case
    {
        const char* text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"ffmpeg_release_time=1.00=ffmpeg_release_time\r\n", ""},
        {"warning: odd\nerror: cannot write o.mp4: no such folder\n", "cannot write o.mp4: no such folder"},
        {"error: first\nsome detail\n", "first"},
        {"ffmpeg_release_duration=00:00:03.00=ffmpeg_release_duration\nSegmentation fault\n", "Segmentation fault"},
        {"  error:   spaced out  \r", "spaced out"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncoderReason(c.text), c.reason) << c.text;
}

TEST(JudgeEncoderEnd, StatusesAndSignals)
{
    using How = EncoderEnd::How;
    struct Case
    {
        EncoderEnd end;
        bool stopped;
        RowState state;
        FailureKind kind;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{How::Exited, 0, 0}, false, RowState::Converted, FailureKind::None, ""},
        {{How::Exited, 0, 0}, true, RowState::Stopped, FailureKind::None, ""},
        {{How::Killed, 0, 9}, true, RowState::Stopped, FailureKind::None, ""},
        {{How::Exited, 1, 0}, false, RowState::Failed, FailureKind::Options, "the encoder failed with exit status 1"},
        {{How::Exited, 2, 0}, false, RowState::Failed, FailureKind::Input, "the encoder failed with exit status 2"},
        {{How::Exited, 3, 0}, false, RowState::Failed, FailureKind::Input, "the encoder failed with exit status 3"},
        {{How::Exited, 4, 0}, false, RowState::Failed, FailureKind::Output, "the encoder failed with exit status 4"},
        // Converted to the end of what could be read, far short of what the source claims.
        {{How::Exited, 6, 0},
         false,
         RowState::Short,
         FailureKind::None,
         "the output is far shorter than the source says it lasts"},
        {{How::Exited, 6, 0}, true, RowState::Stopped, FailureKind::None, ""},
        {{How::Exited, 255, 0},
         false,
         RowState::Failed,
         FailureKind::Other,
         "the encoder was stopped from outside the program"},
        {{How::Crashed, 0, 11},
         false,
         RowState::Failed,
         FailureKind::Other,
         "the encoder ended abnormally (signal 11)"},
        {{How::Killed, 0, 9}, false, RowState::Failed, FailureKind::Other, "the encoder was ended by force"},
        {{How::Unknown, 0, 0}, false, RowState::Failed, FailureKind::Other, "the encoder's end could not be told"},
    };
    for (const Case& c : cases) {
        const RowVerdict v = JudgeEncoderEnd(c.end, c.stopped, "");
        EXPECT_EQ(v.State, c.state) << c.reason;
        EXPECT_EQ(v.Kind, c.kind) << c.reason;
        EXPECT_EQ(v.Reason, c.reason);
    }
    // The encoder's own words win over ours.
    EXPECT_EQ(JudgeEncoderEnd({How::Exited, 3, 0}, false, "error: cannot read input a.avi: damaged\n").Reason,
              "cannot read input a.avi: damaged");
    // A short file's reason is the last warning: the one that says how much it holds, not an
    // earlier one nor the lines of the encoder's report around it.
    const std::string shortEnd = "warning: a frame was dropped\n"
                                 "ffmpeg_release_time=5.02=ffmpeg_release_time\n"
                                 "Done: 00:00:05.02 of output, 40 kB, in 0.20 s (25.0x)\n"
                                 "warning: the output holds only 00:00:05.02 of the 10:00:00.00 that /in/a.mp3 says "
                                 "it lasts; the rest could not be read\n";
    EXPECT_EQ(JudgeEncoderEnd({How::Exited, 6, 0}, false, shortEnd).Reason,
              "the output holds only 00:00:05.02 of the 10:00:00.00 that /in/a.mp3 says it lasts; the rest could not "
              "be read");
}

TEST(AppendBounded, KeepsTheEndCutAtALineStart)
{
    std::string tail;
    for (int i = 0; i < 1000; ++i) AppendBounded(tail, "line " + std::to_string(i) + "\n", 100);
    EXPECT_LE(tail.size(), 100u);
    EXPECT_EQ(tail.substr(0, 5), "line ");
    EXPECT_EQ(tail.substr(tail.size() - 9), "line 999\n");
}

} // namespace
