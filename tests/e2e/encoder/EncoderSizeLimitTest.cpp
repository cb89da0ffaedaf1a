// -max_size: the output is never larger than the limit and lands close under it, whatever the
// codec; a limit no picture fits fails before anything is encoded; an output that keeps
// coming out too large is not left behind; the passes leave nothing beside the output.
#include "EncoderFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace e2e {
namespace {

// Moving, detailed pictures and a tone: what a codec can't shrink to nothing.
const std::string& SizeSource(int seconds)
{
    static std::map<int, std::string> made;
    std::string& path = made[seconds];
    if (path.empty()) {
        path = CaseFolder("size-source-" + std::to_string(seconds)) + "/" + HostileName("mp4");
        const std::string length = std::to_string(seconds);
        MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=" + length, "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
                  path);
    }
    return path;
}

int64_t SizeOf(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

// Nothing but the output itself: no folder of the passes, no working file.
void ExpectOnlyOutput(const std::string& folder, const std::string& output)
{
    for (const std::string& name : ListFolder(folder))
        EXPECT_EQ(folder + "/" + name, output) << "left beside the output: " << name;
}

struct LimitCase
{
    const char* name;
    std::vector<std::string> options;
    const char* extension;
    int seconds;
    int64_t limit;
};

class EncoderSizeLimit : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(EncoderSizeLimit, LandsUnderTheLimitAndCloseToIt)
{
    const LimitCase& c = GetParam();
    const std::string folder = CaseFolder(std::string("size-") + c.name);
    const std::string output = folder + "/out." + c.extension;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-max_size", std::to_string(c.limit)});
    const ProcessResult r = RunEncoder(SizeSource(c.seconds), options, output);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;

    const int64_t size = SizeOf(output);
    EXPECT_LE(size, c.limit) << r.standardError;
    EXPECT_GE(size, c.limit * 97 / 100) << r.standardError;
    // Whole: both streams, the whole length.
    const Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_TRUE(probe.Stream("video"));
    EXPECT_TRUE(probe.Stream("audio"));
    EXPECT_NEAR(StreamSeconds(output, "v"), c.seconds, 0.2);
    // One progress over all passes: one length, times that never go back, ending at the end.
    double duration = 0, last = 0;
    EXPECT_EQ(CheckMarkers(r.standardError, duration, last), "") << r.standardError;
    EXPECT_NEAR(last, c.seconds, 0.1);
    ExpectOnlyOutput(folder, output);
}

const std::vector<std::string> kSound{"-ar", "48000", "-ac", "2", "-ab", "128k"};

std::vector<std::string> With(std::vector<std::string> video, const std::string& audioCodec)
{
    video.insert(video.end(), kSound.begin(), kSound.end());
    video.insert(video.end(), {"-acodec", audioCodec});
    return video;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, EncoderSizeLimit,
    ::testing::Values(
        // Two passes.
        LimitCase{"h264_1mb", With({"-f", "mp4", "-vcodec", "libx264"}, "aac"), "mp4", 10, 1000000},
        // A constant quality asked for as well yields to the limit.
        LimitCase{"h264_crf_given", With({"-f", "mp4", "-vcodec", "libx264", "-crf", "18"}, "aac"), "mp4", 10, 1000000},
        LimitCase{"h264_8mb_minute", With({"-f", "mp4", "-vcodec", "libx264"}, "aac"), "mp4", 60, 8000000},
        LimitCase{"vp9_1mb", With({"-f", "webm", "-vcodec", "libvpx-vp9"}, "libopus"), "webm", 10, 1000000},
        // Attempts alone.
        LimitCase{"hevc_1mb", With({"-f", "mp4", "-vcodec", "libx265"}, "aac"), "mp4", 10, 1000000},
        LimitCase{"av1_1mb", With({"-f", "matroska", "-vcodec", "libsvtav1"}, "libopus"), "mkv", 10, 1000000},
        LimitCase{"mpeg4_avi_8mb_minute", With({"-f", "avi", "-vcodec", "mpeg4"}, "libmp3lame"), "avi", 60, 8000000}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(EncoderSizeLimitRefusal, ALimitNoPictureFitsFailsBeforeEncodingAndSaysWhatFits)
{
    const std::string folder = CaseFolder("size-too-small");
    const std::string output = folder + "/out.mp4";
    // A minute of 640x360 and 128 kbit/s of sound in 1 MB: the sound alone takes 0.96 MB.
    const ProcessResult limited =
        RunEncoder(SizeSource(60), With({"-f", "mp4", "-vcodec", "libx264", "-max_size", "1M"}, "aac"), output);
    EXPECT_EQ(limited.exitStatus, 1) << limited.standardError;
    EXPECT_NE(limited.standardError.find("1.00 MB is too small for 00:01:00"), std::string::npos)
        << limited.standardError;
    EXPECT_NE(limited.standardError.find("allow at least"), std::string::npos) << limited.standardError;
    // Refused before anything was encoded: no progress at all.
    EXPECT_EQ(limited.standardError.find("ffmpeg_release_time"), std::string::npos) << limited.standardError;
}

TEST(EncoderSizeLimitRefusal, AnOutputThatStaysTooLargeIsNotKept)
{
    // The coarsest quantizer allowed still gives more than the limit: every attempt comes out
    // too large, and none is left under the output's name.
    const std::string folder = CaseFolder("size-stays-large");
    const std::string output = folder + "/out.avi";
    const ProcessResult r =
        RunEncoder(SizeSource(10), {"-f", "avi", "-vcodec", "mpeg4", "-qmin", "31", "-an", "-max_size", "350k"}, output);
    EXPECT_EQ(r.exitStatus, 1) << r.standardError;
    EXPECT_NE(r.standardError.find("after 3 attempts, over the limit of 0.35 MB; nothing was kept"), std::string::npos)
        << r.standardError;
    EXPECT_TRUE(ListFolder(folder).empty()) << "left: " << ListFolder(folder).front();
}

TEST(EncoderSizeLimitRefusal, OptionsItCannotGoWith)
{
    const std::string folder = CaseFolder("size-options");
    const std::string output = folder + "/out.mp4";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"-max_size", "8M", "-vn"}, "a size limit is for a video output"},
        {{"-max_size", "8M", "-pass", "1"}, "-max_size makes passes of its own"},
        {{"-max_size", "8M", "-vframes", "1"}, "-max_size and -vframes can't be used together"},
        {{"-max_size", "eight"}, "invalid size 'eight' for -max_size"},
        {{"-max_size", "5k"}, "invalid size '5k' for -max_size"},
    };
    for (const auto& [options, message] : cases) {
        const ProcessResult r = RunEncoder(Fixture("mp4"), options, output);
        EXPECT_EQ(r.exitStatus, 1) << message;
        EXPECT_NE(r.standardError.find(message), std::string::npos) << r.standardError;
        EXPECT_FALSE(Exists(output)) << message;
    }
    // Sound alone has no video to give the bytes to.
    const ProcessResult sound = RunEncoder(Fixture("mp3"), {"-max_size", "1M"}, folder + "/out.mkv");
    EXPECT_EQ(sound.exitStatus, 1);
    EXPECT_NE(sound.standardError.find("gives no pictures to convert"), std::string::npos) << sound.standardError;
}

TEST(EncoderSizeLimitRefusal, ALimitIsMetInOnePieceEvenWhenPartsAreAskedFor)
{
    const std::string folder = CaseFolder("size-parts");
    const std::string output = folder + "/out.mp4";
    const ProcessResult r = RunEncoder(
        SizeSource(10),
        With({"-f", "mp4", "-vcodec", "libx264", "-parts", folder + "/parts", "-part_seconds", "2", "-max_size", "1M"},
             "aac"),
        output);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_NE(r.standardError.find("converting in one piece: a conversion under a size limit"), std::string::npos);
    EXPECT_LE(SizeOf(output), 1000000);
    ExpectOnlyOutput(folder, output);
}

} // namespace
} // namespace e2e
