// A conversion made in parts survives being killed at any moment: started again with the same
// command it continues from its finished parts, and what it joins in the end is the conversion
// made in one piece: as many pictures, as long, its sound where it was, no seam where one part
// meets the next, the parts folder gone and no encoder of it left running. A kill while the
// pieces are being joined leaves nothing under the output's name and the next run finishes.
#include "PartsHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>

using namespace e2e;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct CodecCase
{
    const char* name;
    const char* extension;
    const std::vector<std::string>* options;
    int partSeconds;
    int partWorkers;
    // About how much longer than in one piece the conversion takes in parts on two cores (each
    // part's encoder starts and ends on its own).
    double partsSlowdown;
    int kills;
    // The output's pictures in a part: partSeconds at the rate, made a whole number of
    // microseconds long (at 30000/1001 a multiple of three pictures).
    int partPictures;
    double rate; // the output's pictures a second
};
void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

// The seed of the kill moments: ROZA9D_KILL_SEED repeats a run's.
unsigned KillSeed()
{
    if (const char* given = std::getenv("ROZA9D_KILL_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

// `count` moments spread at random over `span` seconds, as the waits between one start and
// its kill: the kills fall one after the other along the conversion.
std::vector<std::chrono::milliseconds> KillWaits(unsigned seed, int count, double span)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0, span);
    std::vector<double> moments;
    for (int i = 0; i < count; ++i) moments.push_back(at(random));
    std::sort(moments.begin(), moments.end());
    std::vector<std::chrono::milliseconds> waits;
    double before = 0;
    for (double m : moments) {
        waits.emplace_back(static_cast<long>((m - before) * 1000));
        before = m;
    }
    return waits;
}

double StartTime(const Probe& probe, const std::string& type)
{
    const auto* stream = probe.Stream(type);
    return stream && stream->count("start_time") ? std::atof(stream->at("start_time").c_str()) : NAN;
}

// The joined output against the conversion made in one piece, both at the rate `rate`.
void ExpectSameConversion(const std::string& output, const std::string& reference, int partPictures,
                          double rate = kSourceRate)
{
    const double picture = 1.0 / rate;
    const int64_t pictures = PacketCount(reference, "v");
    ASSERT_GT(pictures, 0) << reference;
    EXPECT_EQ(PacketCount(output, "v"), pictures);
    EXPECT_NEAR(StreamSeconds(output, "v"), StreamSeconds(reference, "v"), picture + 1e-6);

    const Probe joined = ProbeFile(output), whole = ProbeFile(reference);
    ASSERT_TRUE(joined.ok) << joined.error;
    EXPECT_NEAR(StartTime(joined, "audio"), StartTime(whole, "audio"), 0.040);
    EXPECT_NEAR(StreamSeconds(output, "a"), StreamSeconds(reference, "a"), 0.050);
    // What the headers tell a player: the same lengths as the one-piece file's, where it has them.
    for (const char* type : {"video", "audio"}) {
        const auto *mine = joined.Stream(type), *theirs = whole.Stream(type);
        ASSERT_TRUE(mine && theirs) << type;
        if (theirs->at("duration") == "N/A") continue;
        EXPECT_NEAR(std::atof(mine->at("duration").c_str()), std::atof(theirs->at("duration").c_str()), picture + 1e-6)
            << type << " duration in the header: " << mine->at("duration");
    }

    // Two pictures either side of every place where one part meets the next.
    const std::vector<double> similarity = PictureSimilarity(output, reference);
    ASSERT_EQ(static_cast<int64_t>(similarity.size()), pictures);
    for (int64_t seam = partPictures; seam < pictures; seam += partPictures)
        for (int64_t i = seam - 2; i < seam + 2 && i < pictures; ++i)
            EXPECT_GE(similarity[static_cast<size_t>(i)], 0.98) << "picture " << i << " by the seam at " << seam;
}

class KilledAndResumed : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(KilledAndResumed, TheJoinedOutputIsTheConversionInOnePiece)
{
    const CodecCase& c = GetParam();
    const auto [folder, output, parts] = NewCase(std::string("killed-") + c.name, c.extension);
    const std::string reference = folder + "/one-piece." + c.extension;

    const auto started = Clock::now();
    // Three minutes of HEVC in one piece, read back after: past the usual two minutes on a
    // busy machine.
    RunRequest whole;
    whole.argv = EncoderArgs(LongSource(), *c.options, reference);
    whole.timeout = std::chrono::seconds(600);
    const ProcessResult one = RunProgram(whole);
    const double onePieceSeconds = SecondsSince(started);
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;

    const unsigned seed = KillSeed();
    SCOPED_TRACE("kill moments from seed " + std::to_string(seed) + " (ROZA9D_KILL_SEED=" + std::to_string(seed)
                 + " repeats them)");
    RunRequest run;
    run.argv = PartsArgs(LongSource(), *c.options, parts, c.partSeconds, c.partWorkers, output);
    run.signal = SIGKILL;
    int resumed = 0;
    std::string finishing; // the standard error of the run that finished
    std::string history;   // each run's wait, for a failure's message
    // The kills are spread over the time the conversion in parts is expected to take, with the
    // work each of them throws away: the parts being converted, about one round of them.
    const double inParts = onePieceSeconds * c.partsSlowdown;
    const double lostToAKill = inParts * c.partSeconds * c.partWorkers / kLongSourceSeconds;
    for (const auto wait : KillWaits(seed, c.kills, inParts + c.kills * lostToAKill)) {
        run.inputDelay = wait;
        const ProcessResult r = RunProgram(run);
        EXPECT_EQ(r.standardError.find("error:"), std::string::npos) << r.standardError;
        const bool resuming = r.standardError.find("resuming: ") != std::string::npos;
        resumed += resuming;
        history += std::to_string(wait.count()) + (resuming ? " ms (resumed), " : " ms, ");
        if (r.signal != SIGKILL) {
            ASSERT_EQ(r.exitStatus, 0) << r.standardError;
            finishing = r.standardError; // the rest of the conversion took less than the wait
            break;
        }
        EXPECT_FALSE(Exists(output)) << "after a kill " << wait.count() << " ms in";
        const std::vector<std::string> left = EncodersLeftIn(folder);
        ASSERT_TRUE(left.empty()) << left.front() << " still runs " << wait.count() << " ms after the start";
    }
    if (finishing.empty()) {
        const ProcessResult last = RunProgram(run.argv);
        ASSERT_EQ(last.exitStatus, 0) << last.standardError;
        if (last.standardError.find("resuming: ") != std::string::npos) ++resumed;
        finishing = last.standardError;
    }
    EXPECT_GT(resumed, 0) << "no run continued from finished parts; killed after " << history;
    // The progress the converter shows: the length once, the times never going back.
    double duration = 0, lastTime = 0;
    EXPECT_EQ(CheckMarkers(finishing, duration, lastTime), "") << finishing;
    EXPECT_FALSE(Exists(parts));
    EXPECT_TRUE(EncodersLeftIn(folder).empty());
    std::vector<std::string> names = ListFolder(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"one-piece." + std::string(c.extension), "out." + std::string(c.extension)}));

    ExpectSameConversion(output, reference, c.partPictures, c.rate);
}

// H.264 at the NTSC rate: its pictures fall on whole microseconds only every third one.
const std::vector<std::string> kH264Ntsc = [] {
    std::vector<std::string> o = kH264;
    *(std::find(o.begin(), o.end(), "-r") + 1) = "30000/1001";
    return o;
}();

// H.264 and MPEG-4 one part at a time, as -parts does unless told; HEVC and VP9, the slow ones,
// two at a time, so that parts finish out of their order, and with fewer kills, each run long
// enough to finish parts of its own.
INSTANTIATE_TEST_SUITE_P(Codecs, KilledAndResumed,
                         ::testing::Values(CodecCase{"h264", "mp4", &kH264, 5, 1, 1.6, 20, 125, 25},
                                           CodecCase{"hevc", "mp4", &kHevc, 10, 2, 1.0, 6, 250, 25},
                                           CodecCase{"xvid", "avi", &kXvid, 5, 1, 3.0, 20, 125, 25},
                                           CodecCase{"vp9", "webm", &kVp9, 10, 2, 0.9, 6, 250, 25},
                                           CodecCase{"h264_ntsc", "mp4", &kH264Ntsc, 5, 1, 1.6, 6, 150, 30000.0 / 1001}),
                         [](const auto& info) { return std::string(info.param.name); });

// The profiles' "29.97" is 2997/100, whose pictures fall on a whole microsecond only every
// 100 s: the parts are that long, and the joined output is still the conversion in one piece.
TEST(PartsAtARateOfRareWholeMicroseconds, AreMadeLongerAndJoinExactly)
{
    const auto [folder, output, parts] = NewCase("rate-2997");
    const std::string source = folder + "/long.mp4";
    MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=44100", "-t", "230", "-c:v", "libx264", "-preset", "ultrafast", "-g",
               "250", "-pix_fmt", "yuv420p", "-c:a", "aac"},
              source);
    const std::string reference = folder + "/one-piece.mp4";
    std::vector<std::string> options = kH264;
    *(std::find(options.begin(), options.end(), "-r") + 1) = "29.97";
    const ProcessResult one = RunProgram(EncoderArgs(source, options, reference));
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    const ProcessResult r = RunProgram(PartsArgs(source, options, parts, 20, 2, output));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_NE(r.standardError.find("made in parts of 2997"), std::string::npos) << r.standardError;
    ExpectSameConversion(output, reference, 2997, 29.97);
}

// A part starts where the output's picture grid says, mostly inside a group of pictures: its
// encoder reads from the key frame before and throws away what comes before the part. With
// large pictures that takes a while, and must not pass for a video that runs ahead of its content.
TEST(PartsOfALargePicture, StartingFarFromTheKeyFrameBeforeThemConvert)
{
    const auto [folder, output, parts] = NewCase("far-key-frames");
    const std::string source = folder + "/hd-sparse-keys.mp4";
    MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "20", "-c:v", "libx264", "-preset",
               "ultrafast", "-g", "250", "-pix_fmt", "yuv420p"},
              source);
    const ProcessResult r = RunProgram(
        PartsArgs(source, {"-y", "-f", "mp4", "-s", "160x90", "-vcodec", "libx264", "-an"}, parts, 4, 1, output));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_EQ(PacketCount(output, "v"), 20 * kSourceRate);
}

} // namespace
