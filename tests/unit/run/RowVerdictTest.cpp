// What the user is told of a file: the verdict from how the encoder ended, and its reason.
#include "engine/RowVerdict.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// EncoderReason picks the reason from the encoder's error text. A line starting "error:" wins,
// even over plain lines after it, and its text after the prefix is trimmed of spaces and a lone
// carriage return. With no such line, the last plain line counts, as "Segmentation fault" shows.
// Report lines of the form "name=value=name" never count, so text made only of them gives "".
TEST(EncoderReason, LastErrorLineElseLastPlainLine)
{
    // text is the encoder's error output as read; reason is the expected result, empty when
    // nothing in the text qualifies.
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
    // The input text is streamed on failure, so a failing case shows which text it was.
    for (const Case& c : cases) EXPECT_EQ(EncoderReason(c.text), c.reason) << c.text;
}

// Each exit status, signal or unknown end maps to one state, kind and fallback reason. The stopped
// flag turns exit 0, exit 6 and kill 9 into Stopped with no reason. Without it, 1 gives Options; 2
// and 3 give Input; 4 gives Output; 6 gives Short with no failure kind; 255 gives Other. A crash
// gives Other with its signal number in the text.
TEST(JudgeEncoderEnd, StatusesAndSignals)
{
    using How = EncoderEnd::How;
    struct Case
    {
        // The fields are the kind of end, the exit status and the signal: exit 1 reads "exit
        // status 1" and a crash with 11 reads "(signal 11)".
        EncoderEnd end;
        // The stop flag handed to JudgeEncoderEnd; where set, every end in this table comes out
        // Stopped with an empty reason.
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
        // The error text is empty, so each reason checked here is the program's own fallback
        // wording.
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
    // The "warning: " prefix is dropped and the rest of the line is kept whole, semicolon and all.
    EXPECT_EQ(JudgeEncoderEnd({How::Exited, 6, 0}, false, shortEnd).Reason,
              "the output holds only 00:00:05.02 of the 10:00:00.00 that /in/a.mp3 says it lasts; the rest could not "
              "be read");
}

// The encoder's read-back of its output: status 8 with its "suspicious: " line, or status 0 with
// a "verified" line whose figure travels with the verdict.
TEST(JudgeEncoderEnd, ReadBackOfTheOutput)
{
    using How = EncoderEnd::How;
    // A "Done:" summary and an indented stream line are put around the verdict lines, so those
    // lines must be picked out from among others.
    const std::string report = "Done: 00:00:03.00 of output, 40 kB, in 0.20 s (15.0x)\n"
                               "  stream 0: 75 frames\n";
    // verified and ssim are the expected read-back results; ssim stays empty when the line carries
    // no figure or one the parser refuses.
    struct Case
    {
        const char* name;
        EncoderEnd end;
        bool stopped;
        std::string errorText;
        RowState state;
        bool verified;
        std::optional<double> ssim;
        std::string reason;
    };
    // A bare "verified" line, even ending in CRLF, sets Verified with no figure. "ssim=7" still
    // sets Verified but drops the figure. Under status 8, an earlier "verified: ssim=0.990" line
    // sets neither Verified nor Ssim. The reason is the text after "suspicious: ", or a fallback
    // when that line is absent. Stopped still beats status 8.
    const std::vector<Case> cases = {
        {"with pictures", {How::Exited, 0, 0}, false, report + "verified: ssim=0.987\n", RowState::Converted, true, 0.987, ""},
        {"sound alone", {How::Exited, 0, 0}, false, report + "verified\r\n", RowState::Converted, true, std::nullopt, ""},
        {"not checked (one picture)", {How::Exited, 0, 0}, false, report, RowState::Converted, false, std::nullopt, ""},
        // "verified" inside another line (a file name) is no verification.
        {"word in a line", {How::Exited, 0, 0}, false, "Output: /out/verified: ssim=0.9.mp4\n", RowState::Converted, false, std::nullopt, ""},
        {"figure out of range", {How::Exited, 0, 0}, false, "verified: ssim=7\n", RowState::Converted, true, std::nullopt, ""},
        {"suspicious",
         {How::Exited, 8, 0},
         false,
         "verified: ssim=0.990\n" + report + "suspicious: the output has no sound, though the source has sound and the job keeps it\n",
         RowState::Suspicious,
         false,
         std::nullopt,
         "the output has no sound, though the source has sound and the job keeps it"},
        {"suspicious without its line", {How::Exited, 8, 0}, false, "", RowState::Suspicious, false, std::nullopt,
         "the output does not read back as the conversion asked"},
        {"stopped wins", {How::Exited, 8, 0}, true, "suspicious: short\n", RowState::Stopped, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const RowVerdict v = JudgeEncoderEnd(c.end, c.stopped, c.errorText);
        EXPECT_EQ(v.State, c.state) << c.name;
        // Kind stays None in every read-back case, Suspicious included, so a suspicious output
        // carries no failure kind.
        EXPECT_EQ(v.Kind, FailureKind::None) << c.name;
        EXPECT_EQ(v.Verified, c.verified) << c.name;
        EXPECT_EQ(v.Ssim, c.ssim) << c.name;
        EXPECT_EQ(v.Reason, c.reason) << c.name;
    }
}

TEST(AppendBounded, KeepsTheEndCutAtALineStart)
{
    std::string tail;
    // The third argument is the byte bound, applied on every append rather than once at the end.
    for (int i = 0; i < 1000; ++i) AppendBounded(tail, "line " + std::to_string(i) + "\n", 100);
    EXPECT_LE(tail.size(), 100u);
    // A tail starting "line " shows the cut fell at a line start, not inside a line such as "ne
    // 988\n".
    EXPECT_EQ(tail.substr(0, 5), "line ");
    EXPECT_EQ(tail.substr(tail.size() - 9), "line 999\n");
}

} // namespace
