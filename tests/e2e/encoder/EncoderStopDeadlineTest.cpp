// A stop ends the encoder soon whatever its codec library is doing: an encoder flushed before it
// saw a picture, a slow encoder in the middle of its look-ahead, a stop while the encoder is
// still starting. Any number of stop signals at any moment neither hangs it nor throws away
// what was converted. (How soon is measured in bench/; the bound here only tells "obeyed"
// from "hung".)
#include "EncoderFixtures.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using std::chrono::milliseconds;

// Far above the half second the encoder keeps to, far below "hung".
constexpr double kObeyedWithin = 1.5;

Options VideoOnly(const std::string& format, const std::string& codec)
{
    return {{"y", ""}, {"f", format}, {"s", "640x360"}, {"r", "25"}, {"vcodec", codec}, {"an", ""}};
}

// What a stop leaves: nothing, when nothing was converted yet, or a file that plays to its end;
// never a working file.
void ExpectStopLeftAPlayableFileOrNothing(const std::string& folder, const std::string& output,
                                          const ProcessResult& r)
{
    const std::vector<std::string> left = ListFolder(folder);
    if (left.empty()) {
        EXPECT_NE(r.standardError.find("nothing was written"), std::string::npos) << r.standardError;
        return;
    }
    ASSERT_EQ(left, std::vector<std::string>{output.substr(folder.size() + 1)}) << "left a working file behind";
    Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok) << "the stopped output cannot be read: " << probe.error;
    ProcessResult decode = RunProgram({"ffmpeg", "-v", "error", "-i", output, "-f", "null", "-"});
    EXPECT_EQ(decode.exitStatus, 0) << decode.standardError;
}

struct DeadlineCase
{
    const char* name;
    const char* format;
    const char* codec;
    const char* extension;
    const char* input; // "q\n", or empty for a signal
    int signal;
    milliseconds after;
    std::vector<milliseconds> repeats; // the same signal again
    int exitStatus;
};

void PrintTo(const DeadlineCase& c, std::ostream* os) { *os << c.name; }

const DeadlineCase kDeadlineCases[] = {
    // The AV1 encoder is still setting up or has not had a picture yet: its flush never returned.
    {"Av1QAt600ms", "matroska", "libsvtav1", "mkv", "q\n", 0, milliseconds(600), {}, 0},
    {"Av1SigtermAt2s", "matroska", "libsvtav1", "mkv", "", SIGTERM, milliseconds(2000), {}, 255},
    // VP9 takes seconds to give out its look-ahead.
    {"Vp9QAt500ms", "webm", "libvpx-vp9", "webm", "q\n", 0, milliseconds(500), {}, 0},
    {"Vp9SigintAt2s", "webm", "libvpx-vp9", "webm", "", SIGINT, milliseconds(2000), {}, 255},
    {"HevcQAt2s", "mp4", "libx265", "mp4", "q\n", 0, milliseconds(2000), {}, 0},
    // Whoever sends a second signal will not wait: it ends the run at once and keeps the work.
    {"HevcSecondSigterm", "mp4", "libx265", "mp4", "", SIGTERM, milliseconds(1500), {milliseconds(30)}, 255},
    {"H264ThreeSigterms", "mp4", "libx264", "mp4", "", SIGTERM, milliseconds(1500),
     {milliseconds(5), milliseconds(10)}, 255},
    {"Vp9SecondSighup", "webm", "libvpx-vp9", "webm", "", SIGHUP, milliseconds(1500), {milliseconds(100)}, 255},
};

class EncoderStopDeadline : public ::testing::TestWithParam<DeadlineCase>
{
};

TEST_P(EncoderStopDeadline, EndsSoonAndKeepsWhatWasConverted)
{
    const DeadlineCase& c = GetParam();
    const std::string folder = CaseFolder(std::string("deadline-") + c.name);
    const std::string output = folder + "/out." + c.extension;
    RunRequest request;
    request.argv = SplitCommandLine(SystemCommandLine(Fixture("long"), VideoOnly(c.format, c.codec), output));
    request.input = c.input;
    request.signal = c.signal;
    request.signalRepeats = c.repeats;
    request.inputDelay = c.after;
    request.afterText = "Input:"; // a signal before the encoder holds its signals would end it by default
    request.timeout = std::chrono::seconds(90);
    ProcessResult r = RunProgram(request);
    ASSERT_EQ(r.signal, 0) << "hung, and was killed: " << r.standardError;
    ASSERT_NE(r.standardError.find("stop"), std::string::npos)
        << "the run ended before the stop came; it cannot show how a stop is obeyed\n"
        << r.standardError;
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
    RecordProperty("seconds_from_stop_to_exit", std::to_string(r.secondsAfterInput));
    EXPECT_LT(r.secondsAfterInput, kObeyedWithin) << r.standardError;
    ExpectStopLeftAPlayableFileOrNothing(folder, output, r);
    if (!c.repeats.empty()) {
        EXPECT_EQ(ListFolder(folder).size(), 1u) << "a second signal threw the converted work away\n"
                                                 << r.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, EncoderStopDeadline, ::testing::ValuesIn(kDeadlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two signals a few milliseconds apart while the encoder opens its input and codecs and starts
// its threads: the stop reaches threads that are only being started. Repeated, because the
// moment matters.
TEST(EncoderStopAtStartUp, TwoSignalsNeverHangIt)
{
    const std::string source = Fixture("long");
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string folder = CaseFolder("startup-" + std::to_string(attempt));
        const std::string output = folder + "/out.mp4";
        RunRequest request;
        request.argv = SplitCommandLine(SystemCommandLine(source, VideoOnly("mp4", "libx264"), output));
        request.signal = SIGTERM;
        // From its first line (the input is open) through the codecs' set-up to the first pictures.
        request.afterText = attempt % 2 ? "Output:" : "Input:";
        request.inputDelay = milliseconds((attempt / 2) * 4);
        request.signalRepeats = {milliseconds(5)};
        request.timeout = std::chrono::seconds(20);
        ProcessResult r = RunProgram(request);
        ASSERT_EQ(r.signal, 0) << "hung, and was killed: " << r.standardError;
        EXPECT_EQ(r.exitStatus, 255) << r.standardError;
        EXPECT_LT(r.secondsAfterInput, kObeyedWithin) << r.standardError;
        ExpectStopLeftAPlayableFileOrNothing(folder, output, r);
    }
}

// An AV1 encode that never gets a picture: the start of a transport stream, cut before its first
// whole picture. The encoder's flush would wait for ever.
TEST(EncoderStopDeadlineAv1, NoPictureAtAllEndsWithAReason)
{
    struct Case
    {
        const char* name;
        std::string source;
    };
    const std::string corpus = CorpusFile("hevc-854x480-video-only.ts");
    std::vector<Case> cases;
    if (!corpus.empty()) cases.push_back({"corpus HEVC transport stream", corpus});
    {
        // The same shape made here: a transport stream's first packets only.
        const std::string made = WorkFolder() + "/av1-source.ts";
        if (!Exists(made))
            MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=854x480:rate=25:duration=1", "-c:v", "libx265", "-f",
                       "mpegts"},
                      made);
        cases.push_back({"made transport stream", made});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CaseFolder("av1-nopicture");
        const std::string cut = folder + "/cut.ts";
        WriteFile(cut, ReadFile(c.source).substr(0, 2444));
        const std::string output = folder + "/out.mkv";
        RunRequest request;
        request.argv = SplitCommandLine(SystemCommandLine(cut, VideoOnly("matroska", "libsvtav1"), output));
        request.timeout = std::chrono::seconds(60);
        ProcessResult r = RunProgram(request);
        ASSERT_EQ(r.signal, 0) << "hung, and was killed: " << r.standardError;
        EXPECT_EQ(r.exitStatus, 3) << r.standardError;
        EXPECT_NE(r.standardError.find("nothing was converted"), std::string::npos) << r.standardError;
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"cut.ts"});
    }
}

} // namespace
