// Sound that starts after the picture keeps its place in every output container, also when
// its first frames come without a time, and holes in the sound do not pull what follows
// them early.
#include "EncoderFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

constexpr int kRate = 8000;
constexpr double kSyncAllowed = 0.040;

// The first sound stream decoded onto the file's timeline, as a player places it (silence before its first sample,
// and in any hole), mono at kRate.
std::vector<int16_t> SoundOnTimeline(const std::string& path)
{
    ProcessResult r =
        RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-af", "aresample=async=1:first_pts=0", "-ac",
                    "1", "-ar", std::to_string(kRate), "-f", "s16le", "-"});
    std::vector<int16_t> samples(r.standardOutput.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<unsigned char>(r.standardOutput[2 * i])
                                          | static_cast<unsigned char>(r.standardOutput[2 * i + 1]) << 8);
    return samples;
}

double Onset(const std::vector<int16_t>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1500) return double(i) / kRate;
    return -1;
}

// The loudest sample between two times.
int Peak(const std::vector<int16_t>& samples, double from, double to)
{
    int peak = 0;
    for (size_t i = size_t(from * kRate); i < size_t(to * kRate) && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

double StartTime(const Probe& probe, const std::string& type)
{
    const auto* s = probe.Stream(type);
    return s && s->count("start_time") ? std::atof(s->at("start_time").c_str()) : NAN;
}

struct SyncCase
{
    const char* name;
    const char* format;
    const char* extension;
    Options codecs;
    double allowed; // seconds the decoded sound may be off
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

const SyncCase kOutputs[] = {
    {"Mp4Aac",
     "mp4",
     "mp4",
     {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}},
     kSyncAllowed},
    // The WMA decoder drops its first frame (46 ms at 44.1 kHz) where the encoder counted one
    // frame less; the ffmpeg command's own WMV output is as late.
    {"WmvWma",
     "asf",
     "wmv",
     {{"vcodec", "wmv2"}, {"acodec", "wmav2"}, {"ab", "64k"}, {"ar", "44100"}, {"ac", "2"}},
     0.050},
    // AVI keeps no time for a first sample: the sound's late start must be in the sound.
    {"AviMp3",
     "avi",
     "avi",
     {{"vcodec", "mpeg4"}, {"acodec", "mp3"}, {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}},
     kSyncAllowed},
    {"FlvMp3",
     "flv",
     "flv",
     {{"vcodec", "flv"}, {"acodec", "mp3"}, {"ab", "64k"}, {"ar", "22050"}, {"ac", "2"}},
     kSyncAllowed},
};

std::string Convert(const std::string& source, const SyncCase& c, const std::string& tag)
{
    std::string output = WorkFolder() + "/sync-" + tag + "-" + c.name + "." + c.extension;
    Options options = {{"y", ""},   {"f", c.format},  {"ss", "00:00:00"}, {"b", "500k"},
                       {"r", "25"}, {"s", "320x240"}, {"aspect", "4:3"}};
    options.insert(options.end(), c.codecs.begin(), c.codecs.end());
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(source, options, output)));
    EXPECT_EQ(r.exitStatus, 0) << r.standardError;
    return output;
}

class EncoderSync : public ::testing::TestWithParam<SyncCase>
{
};

TEST_P(EncoderSync, SoundStartingLateStaysLate)
{
    // A tone that starts 0.4 s after the picture: its place is measured on the decoded sound.
    static const std::string source = [] {
        std::string path = WorkFolder() + "/late-sound.mkv";
        MakeMedia({"-f",         "lavfi",
                   "-i",         "testsrc2=size=160x120:rate=25",
                   "-itsoffset", "0.4",
                   "-f",         "lavfi",
                   "-i",         "sine=frequency=440:sample_rate=44100",
                   "-t",         "3",
                   "-map",       "0:v",
                   "-map",       "1:a",
                   "-c:v",       "mpeg4",
                   "-c:a",       "libvorbis"},
                  path);
        return path;
    }();
    const double expected = Onset(SoundOnTimeline(source));
    ASSERT_NEAR(expected, 0.4, 0.03) << "the fixture's own sound";
    std::string output = Convert(source, GetParam(), "late");
    EXPECT_NEAR(Onset(SoundOnTimeline(output)), expected, GetParam().allowed);
    EXPECT_NEAR(StartTime(ProbeFile(output), "video"), 0.0, 0.001);
}

TEST_P(EncoderSync, AHoleInTheSoundStaysAHole)
{
    // Sound from 0 to 1 s and again from 1.5 s: what follows the hole keeps its time.
    static const std::string source = [] {
        std::string path = WorkFolder() + "/sound-hole.mkv";
        MakeMedia({"-f",   "lavfi", "-i",   "testsrc2=size=160x120:rate=25",
                   "-f",   "lavfi", "-i",   "sine=frequency=440:sample_rate=44100",
                   "-t",   "3",     "-map", "0:v",
                   "-map", "1:a",   "-af",  "asetpts='PTS+if(gte(T\\,1)\\,0.5/TB\\,0)'",
                   "-c:v", "mpeg4", "-c:a", "libvorbis"},
                  path);
        return path;
    }();
    std::vector<int16_t> in = SoundOnTimeline(source);
    ASSERT_LT(Peak(in, 1.1, 1.45), 300) << "the fixture's hole";
    std::vector<int16_t> out = SoundOnTimeline(Convert(source, GetParam(), "hole"));
    EXPECT_GT(Peak(out, 0.5, 0.9), 2000);
    EXPECT_LT(Peak(out, 1.1, 1.45), 300) << "the sound after the hole came early";
    EXPECT_GT(Peak(out, 1.65, 2.5), 2000);
    EXPECT_NEAR(double(out.size()) / kRate, double(in.size()) / kRate, 0.1);
}

TEST_P(EncoderSync, AsfSoundWhoseFirstFramesHaveNoTimeKeepsItsPlaceAndLength)
{
    // The sound starts 0.387 s after the picture; the decoder's first frames carry no time and
    // the sound then has a hole of 0.17 s. Its content is silence, so the timeline is compared:
    // where the sound starts and where it ends.
    std::string source = CorpusFile("msmpeg4v3-wma-160x120.asf");
    if (source.empty()) GTEST_SKIP() << "the media corpus (../shared/media beside the repository) is not there";
    std::string output = Convert(source, GetParam(), "asf");
    Probe in = ProbeFile(source), out = ProbeFile(output);
    const double sourceOffset = StartTime(in, "audio") - StartTime(in, "video");
    ASSERT_NEAR(sourceOffset, 0.387, 0.001);
    // Encoders put their start-up delay in front of the first sound (AAC 23 ms, WMA 46 ms, MP3
    // 50 ms), which only MP4 states apart; AVI states no start at all. The decoded timeline's
    // end tells for all of them.
    if (std::string(GetParam().format) == "mp4") {
        EXPECT_NEAR(StartTime(out, "audio") - StartTime(out, "video"), sourceOffset, kSyncAllowed);
    }
    const double sourceEnd = double(SoundOnTimeline(source).size()) / kRate;
    const double outputEnd = double(SoundOnTimeline(output).size()) / kRate;
    EXPECT_NEAR(outputEnd, sourceEnd, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, EncoderSync, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

double Energy(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t v : samples) sum += double(v) * v;
    return sum;
}

TEST(EncoderSoundContent, AmrFramesPackedFiveToAPacketAreAllDecoded)
{
    // Apple's 3GP holds five AMR frames in each packet; a decoder that takes only the first
    // keeps a fifth of the sound (and the rest of the time would be silence).
    std::string source = CorpusFile("coremedia-h263-amrnb.3gp");
    if (source.empty()) GTEST_SKIP() << "the media corpus (../shared/media beside the repository) is not there";
    std::string output = WorkFolder() + "/amr-packed.3gp";
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(source,
                                                                    {{"y", ""},
                                                                     {"f", "3gp"},
                                                                     {"ss", "00:00:00"},
                                                                     {"b", "128k"},
                                                                     {"r", "15"},
                                                                     {"s", "176x144"},
                                                                     {"aspect", "4:3"},
                                                                     {"vcodec", "h263"},
                                                                     {"ab", "12.2k"},
                                                                     {"ar", "8000"},
                                                                     {"ac", "1"},
                                                                     {"acodec", "amr_nb"}},
                                                                    output)));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_EQ(r.standardError.find("of silence"), std::string::npos) << r.standardError;
    ProcessResult whole = RunProgram({"ffmpeg", "-v", "error", "-c:a", "libopencore_amrnb", "-i", source, "-map", "0:a",
                                      "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    std::vector<int16_t> reference(whole.standardOutput.size() / 2);
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = static_cast<int16_t>(static_cast<unsigned char>(whole.standardOutput[2 * i])
                                            | static_cast<unsigned char>(whole.standardOutput[2 * i + 1]) << 8);
    ASSERT_GT(reference.size(), size_t(9 * kRate)) << "the reference decoding";
    std::vector<int16_t> ours = SoundOnTimeline(output);
    EXPECT_NEAR(double(ours.size()) / kRate, double(reference.size()) / kRate, 0.1);
    // Within 2 dB of the whole sound; a fifth of it would be 7 dB less.
    EXPECT_NEAR(10 * std::log10(Energy(ours) / Energy(reference)), 0.0, 2.0);
}

} // namespace

namespace {

// An ASF that states no average rate, whose millisecond times read as 120 pictures a second:
// the source's own rate ("auto") is measured from its pictures' times, so its 153 pictures stay
// about 153 instead of each being repeated two dozen times.
TEST(EncoderFrameRate, AnImplausibleStatedRateIsMeasuredInstead)
{
    std::string source = CorpusFile("msmpeg4v3-wma-160x120.asf");
    if (source.empty()) GTEST_SKIP() << "the media corpus (../shared/media beside the repository) is not there";
    std::string output = WorkFolder() + "/measured-rate.mp4";
    ProcessResult r = RunProgram(
        {EncoderPath(), "-i", source, "-y", "-f", "mp4", "-vcodec", "mpeg4", "-acodec", "aac", output});
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    ProcessResult count = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", output});
    ASSERT_EQ(count.exitStatus, 0) << count.standardError;
    const int pictures = std::stoi(count.standardOutput);
    EXPECT_GE(pictures, 140);
    EXPECT_LE(pictures, 160);
}

} // namespace
