// roza9d.exe -probe FILE: the description the converter reads to keep a picture's shape.
// Generated files show each way a shape is stated (pixel shape, rotation tag, none), real
// camera and phone files show that what their makers wrote is read the same way.
#include "EncoderFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace e2e {
namespace {

// Splits probe output into key=value pairs, one per line; a line without '=' is skipped and the
// split is at the first '=' only, so a value may hold further '=' signs. For example,
// "width=1280\nrotation=90\n" gives {width: 1280, rotation: 90}. A repeated key keeps its last
// value. A trailing newline ends the loop because begin becomes text.size().
std::map<std::string, std::string> Fields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        begin = end + 1;
    }
    return fields;
}

ProcessResult Probe(const std::string& path) { return RunProgram({EncoderPath(), "-probe", path}); }

// The corpus of real files sits beside the repository; CI has it.
std::string MediaFolder()
{
    // CORVANE_SOURCE_DIR/../shared/media with the ".." resolved, so skip messages show a plain
    // path.
    return (std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media").lexically_normal().string();
}

// One probe expectation; only the keys in expected are compared, so a case names just the fields
// it is about.
struct ShapeCase
{
    const char* name;
    std::string file; // a fixture recipe (below) or "media:" and a corpus file name
    std::map<std::string, std::string> expected;
};
// Lets gtest print a failing parameter by its name instead of by its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Marks the first track of an MP4 as turned a quarter clockwise for display, the way phones
// write it: the track header's matrix (0 1 / -1 0, moved by the height).
void TurnFirstTrackClockwise(const std::string& path, int storedHeight)
{
    std::string data = ReadFile(path);
    const size_t box = data.find("tkhd");
    ASSERT_NE(box, std::string::npos) << path;
    // The byte after the box type is the version, and version 1 widens the times and duration to
    // 64 bits.
    const bool version1 = data[box + 4] == 1;
    // Steps past the ISO base media track header fields before the matrix: version and flags (4),
    // the times, track id and duration (32 bytes in version 1, 20 in version 0), two reserved
    // words (8), then layer, alternate group, volume and reserved (8).
    size_t at = box + 4 + 4 + (version1 ? 32 : 20) + 8 + 8;
    const uint32_t matrix[9] = {0, 0x10000,   0, 0xFFFF0000u, 0, 0, static_cast<uint32_t>(storedHeight) << 16,
                                0, 0x40000000};
    // Each of the nine matrix words is written big-endian over the old bytes, so the file keeps
    // its size and every other offset stays valid.
    for (uint32_t v : matrix)
        for (int shift = 24; shift >= 0; shift -= 8) data[at++] = static_cast<char>((v >> shift) & 0xFF);
    WriteFile(path, data);
}

std::string MakeShapeFixture(const std::string& name)
{
    const std::string out = WorkFolder() + "/probe-" + name;
    // A fixture made by an earlier case or run is reused as it is, so a changed recipe only takes
    // effect once the work folder is cleared.
    if (Exists(out)) return out;
    const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1"};
    const std::vector<std::string> sound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
    std::vector<std::string> args;
    if (name == "rotated.mp4") {
        args = picture;
        args.insert(args.end(), sound.begin(), sound.end());
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    } else if (name == "wide-pixels.mkv") {
        args = {"-f",  "lavfi",        "-i",   "testsrc2=size=720x576:rate=25:duration=1",
                "-vf", "setsar=16/15", "-c:v", "mpeg4"};
    } else if (name == "square.avi") {
        args = picture;
        args.insert(args.end(), {"-c:v", "mpeg4"});
    } else if (name == "sound.wav") {
        args = sound;
    } else if (name == "turned.avs") {
        // A wrapper that turns the picture left: a quarter turn the other way round.
        return WriteWrapper(MakeShapeFixture("square.avi"), true, "probe-turned.avs");
    }
    MakeMedia(args, out);
    // The turn is patched in after encoding; the stored height 720 goes into the matrix's
    // translation term.
    if (name == "rotated.mp4") TurnFirstTrackClockwise(out, 720);
    return out;
}

// Display sizes are the stored size stretched by the pixel shape, then swapped for a quarter turn:
// 720×576 at 16:15 gives 720·16/15 = 768 by 576, 352 at 64:45 gives 500.6, reported as 501, and
// 720 at 8:9 gives 640; a rotation of 90 or 270 turns 1280×720 into 720×1280.
const ShapeCase kShapeCases[] = {
    {"DisplayMatrixGivesUprightDisplaySize",
     "rotated.mp4",
     {{"has_video", "1"},
      {"video_codec", "h264"},
      {"width", "1280"},
      {"height", "720"},
      {"rotation", "90"},
      {"display_width", "720"},
      {"display_height", "1280"},
      {"has_audio", "1"},
      {"audio_codec", "aac"},
      {"sample_rate", "48000"},
      {"duration", "1.0"}}},
    {"WidePixelsStretchTheWidth",
     "wide-pixels.mkv",
     {{"width", "720"},
      {"height", "576"},
      {"sample_aspect_ratio", "16:15"},
      {"rotation", "0"},
      {"display_width", "768"},
      {"display_height", "576"},
      {"has_audio", "0"}}},
    {"SquarePixelsWithoutAnyStatement",
     "square.avi",
     {{"sample_aspect_ratio", "1:1"},
      {"rotation", "0"},
      {"display_width", "1280"},
      {"display_height", "720"},
      {"frame_rate", "25/1"}}},
    {"WrapperTurnsThePicture",
     "turned.avs",
     {{"width", "1280"}, {"height", "720"}, {"rotation", "270"}, {"display_width", "720"}, {"display_height", "1280"}}},
    {"SoundOnly",
     "sound.wav",
     {{"has_video", "0"}, {"has_audio", "1"}, {"audio_codec", "pcm_s16le"}, {"channels", "1"}}},
    {"PhoneFilmedUpright",
     "media:android-4k60-portrait-rot90.mp4",
     {{"width", "3840"},
      {"height", "2160"},
      {"rotation", "90"},
      {"display_width", "2160"},
      {"display_height", "3840"}}},
    {"IphoneHevcUpright",
     "media:iphonexr-hevc-1080p60-rot90.mov",
     {{"video_codec", "hevc"}, {"rotation", "90"}, {"display_width", "1080"}, {"display_height", "1920"}}},
    {"Mpeg1WithOddPixelShape",
     "media:mpeg1-ps-weird-aspect-truncated.mpg",
     {{"width", "352"},
      {"height", "288"},
      {"sample_aspect_ratio", "64:45"},
      {"display_width", "501"},
      {"display_height", "288"},
      {"audio_codec", "mp2"}}},
    {"NtscDvNarrowPixels",
     "media:sony-dv-ntsc-4ch.dv",
     {{"width", "720"},
      {"height", "480"},
      {"sample_aspect_ratio", "8:9"},
      {"display_width", "640"},
      {"display_height", "480"},
      {"video_codec", "dvvideo"}}},
    {"CoverPictureIsNoVideo",
     "media:mp3-with-cover.mp3",
     {{"has_video", "0"}, {"has_audio", "1"}, {"audio_codec", "mp3"}}},
};

class EncoderProbeShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(EncoderProbeShape, ReportsTheShapeAPlayerShows)
{
    const ShapeCase& c = GetParam();
    std::string path;
    // rfind with position 0 only tests for a "media:" prefix, and substr(6) drops those six
    // characters.
    if (c.file.rfind("media:", 0) == 0) {
        path = MediaFolder() + "/" + c.file.substr(6);
        // Corpus files are optional locally, so a missing one skips the case instead of failing
        // it.
        if (!Exists(path))
            GTEST_SKIP() << "the media corpus is not at " << MediaFolder() << " (" << c.file.substr(6) << ")";
    } else {
        path = MakeShapeFixture(c.file);
    }
    const ProcessResult r = Probe(path);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    const auto fields = Fields(r.standardOutput);
    // These four keys are expected in every report; the video keys below are expected only when
    // has_video is "1".
    for (const char* key : {"format", "duration", "has_video", "has_audio"}) EXPECT_TRUE(fields.count(key)) << key;
    if (fields.at("has_video") == "1") {
        for (const char* key :
             {"video_codec", "width", "height", "sample_aspect_ratio", "rotation", "display_width", "display_height"})
            EXPECT_TRUE(fields.count(key)) << key;
    }
    for (const auto& [key, value] : c.expected) {
        ASSERT_TRUE(fields.count(key)) << key << " missing in\n" << r.standardOutput;
        // The duration is compared as a number within 0.1 s, because its text form can differ in
        // trailing digits; every other field must match exactly.
        if (key == "duration")
            EXPECT_NEAR(std::stod(fields.at(key)), std::stod(value), 0.1);
        else
            EXPECT_EQ(fields.at(key), value) << key;
    }
}

// The suffix of each test name is the case's name, such as
// Files/EncoderProbeShape.ReportsTheShapeAPlayerShows/SoundOnly.
INSTANTIATE_TEST_SUITE_P(Files, EncoderProbeShape, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncoderProbe, UnreadableSourcesFailWithTheInputStatusAndNothingOnStandardOutput)
{
    const std::string empty = WorkFolder() + "/probe-empty.mp4";
    WriteFile(empty, "");
    const std::string noise = WorkFolder() + "/probe-noise.mp4";
    // 4096 copies of one byte form no known media. The expected status for it is 5, while the
    // other three cases, a missing file, an empty file and a folder, are expected to give 3.
    WriteFile(noise, std::string(4096, '\xA7'));
    const struct
    {
        std::string path, reason;
        int status;
    } cases[] = {{WorkFolder() + "/probe-missing.mp4", "no such file", 3},
                 {empty, "empty", 3},
                 {noise, "not a video or audio file", 5}, // no media at all
                 {WorkFolder(), "folder", 3}};
    // Each failure must leave standard output empty, so a caller that parses it never sees partial
    // fields, and standard error must name both the reason and the path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProcessResult r = Probe(c.path);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.standardOutput, "");
        EXPECT_NE(r.standardError.find(c.reason), std::string::npos) << r.standardError;
        EXPECT_NE(r.standardError.find(c.path), std::string::npos) << r.standardError;
    }
}

TEST(EncoderProbe, ProbeTakesExactlyOneFile)
{
    // Both no file and two files must give exit status 1 and the usage text "-probe FILE".
    for (const std::vector<std::string>& argv : {std::vector<std::string>{EncoderPath(), "-probe"},
                                                 {EncoderPath(), "-probe", Fixture("avi"), Fixture("mp4")}}) {
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.standardOutput, "");
        EXPECT_NE(r.standardError.find("-probe FILE"), std::string::npos) << r.standardError;
    }
}

} // namespace
} // namespace e2e
