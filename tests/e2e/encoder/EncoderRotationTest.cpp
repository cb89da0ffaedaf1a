// Phone clips stored sideways with a display rotation come out upright, whatever the profile
// does after that (crop, the portrait profile's own turn, scaling into its frame size), and
// carry no rotation of their own that would make a player turn them again.
#include "EncoderFixtures.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

const Options kMp4Mpeg4 = {{"y", ""},      {"f", "mp4"},     {"ss", "00:00:00"}, {"b", "768k"},
                           {"r", "25"},    {"s", "320x240"}, {"aspect", "4:3"},  {"vcodec", "mpeg4"},
                           {"ab", "128k"}, {"ar", "44100"},  {"ac", "2"},        {"acodec", "aac"}};
const Options kPortrait = {{"y", ""},      {"f", "mp4"},     {"ss", "00:00:00"}, {"b", "800k"},
                           {"r", "25"},    {"s", "176x220"}, {"aspect", "4:3"},  {"vcodec", "mpeg4"},
                           {"ab", "128k"}, {"ar", "44100"},  {"ac", "2"},        {"acodec", "aac"}};

Options With(Options options, const Options& more)
{
    options.insert(options.end() - 1, more.begin(), more.end());
    return options;
}

struct RotationCase
{
    const char* name;
    const char* corpus; // a corpus file, or nullptr for the fixture
    const char* fixture;
    bool portraitWrapper; // through the one-line script that turns the picture left
    Options options;
    int width, height;
    // What ffmpeg does to its own upright picture to give what the output should show.
    const char* referenceFilters;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

const RotationCase kCases[] = {
    {"Iphone4sSideways", "iphone4s-sideways-rot90.mov", nullptr, false, kMp4Mpeg4, 320, 240, ""},
    {"IphoneIos7AudioFirst", "iphone-ios7-rot90-568x320.mov", nullptr, false, kMp4Mpeg4, 320, 240, ""},
    {"IphoneXrHevc1080p60", "iphonexr-hevc-1080p60-rot90.mov", nullptr, false, kMp4Mpeg4, 320, 240, ""},
    {"IphoneDolbyVisionHevc10", "iphone-dolbyvision-hevc10-rot90.mov", nullptr, false, kMp4Mpeg4, 320, 240, ""},
    {"Android4k60Portrait", "android-4k60-portrait-rot90.mp4", nullptr, false, kMp4Mpeg4, 320, 240, ""},
    {"Iphone4sPortraitProfileTurnsTheUprightPicture", "iphone4s-sideways-rot90.mov", nullptr, true, kPortrait, 176, 220,
     "transpose=cclock"},
    {"QuarterTurnLeft", nullptr, "rot90", false, kMp4Mpeg4, 320, 240, ""},
    {"HalfTurn", nullptr, "rot180", false, kMp4Mpeg4, 320, 240, ""},
    {"QuarterTurnRight", nullptr, "rot270", false, kMp4Mpeg4, 320, 240, ""},
    // The crop is taken from the top of the picture as it is shown, not as it is stored.
    {"CropAppliesToTheUprightPicture", nullptr, "rot90", false, With(kMp4Mpeg4, {{"croptop", "60"}}), 320, 240,
     "crop=iw:ih-60:0:60"},
    // Without a size the output has the upright picture's.
    {"KeepsTheUprightSize",
     nullptr,
     "rot90",
     false,
     {{"y", ""}, {"f", "mp4"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}},
     240,
     320,
     ""},
    {"PortraitProfileTurnsTheUprightPicture", nullptr, "rot270", true, kPortrait, 176, 220, "transpose=cclock"},
};

constexpr int kW = 64, kH = 48;

// Mean absolute difference after taking out each picture's mean brightness: a full-range
// source converted to the usual range is a little darker throughout, which says nothing about
// which way the picture stands.
double ShapeDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty()) return 255;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::fabs((a[i] - ma) - (b[i] - mb));
    return sum / a.size();
}

class EncoderRotation : public ::testing::TestWithParam<RotationCase>
{
};

TEST_P(EncoderRotation, OutputStandsUprightWithoutARotationOfItsOwn)
{
    const RotationCase& c = GetParam();
    std::string source = c.corpus ? CorpusFile(c.corpus) : Fixture(c.fixture);
    if (source.empty()) GTEST_SKIP() << "the media corpus (../shared/media beside the repository) is not there";
    std::string input = c.portraitWrapper ? WriteWrapper(source, true, std::string(c.name) + ".avs") : source;
    std::string output = WorkFolder() + "/" + c.name + ".mp4";
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(input, c.options, output)));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;

    Probe probe = ProbeFile(output);
    ASSERT_NE(probe.Stream("video"), nullptr) << probe.error;
    EXPECT_EQ(probe.Stream("video")->at("width"), std::to_string(c.width));
    EXPECT_EQ(probe.Stream("video")->at("height"), std::to_string(c.height));
    ProcessResult sideData = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_streams",
                                         "-show_entries", "stream_side_data_list:stream_tags", output});
    EXPECT_EQ(sideData.standardOutput.find("rotat"), std::string::npos) << sideData.standardOutput;
    EXPECT_EQ(sideData.standardOutput.find("Display Matrix"), std::string::npos) << sideData.standardOutput;

    // ffmpeg turns a source upright by itself; its first picture, and the stored one, to compare.
    auto ours = GrayFrame(output, 0, kW, kH);
    auto upright = GrayFrame(source, 0, kW, kH, {}, c.referenceFilters);
    auto stored = GrayFrame(source, 0, kW, kH, {"-noautorotate"}, c.referenceFilters);
    ASSERT_EQ(ours.size(), size_t(kW * kH));
    const double toUpright = ShapeDifference(ours, upright);
    const double toStored = ShapeDifference(ours, stored);
    EXPECT_LT(toUpright, 6.0) << "against the stored picture: " << toStored;
    EXPECT_LT(toUpright * 3, toStored) << "against the upright picture: " << toUpright;
}

TEST(EncoderRotationTag, OldRotateTagTurnsThePictureAndIsNotCarriedOver)
{
    // Matroska keeps a "rotate" tag as it is (ffmpeg itself ignores it there): degrees clockwise.
    std::string source = WorkFolder() + "/rotate-tag.mkv";
    MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "1", "-c:v", "mpeg4", "-q:v", "2",
               "-metadata:s:v:0", "ROTATE=90"},
              source);
    std::string output = WorkFolder() + "/rotate-tag-out.mkv";
    ProcessResult r =
        RunProgram({EncoderPath(), "-i", source, "-y", "-f", "matroska", "-vcodec", "mpeg4", "-qscale", "2", output});
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    Probe probe = ProbeFile(output);
    ASSERT_NE(probe.Stream("video"), nullptr);
    EXPECT_EQ(probe.Stream("video")->at("width"), "240");
    EXPECT_EQ(probe.Stream("video")->at("height"), "320");
    ProcessResult tags = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream_tags", output});
    EXPECT_EQ(tags.standardOutput.find("ROTATE"), std::string::npos) << tags.standardOutput;
    auto ours = GrayFrame(output, 0, kW, kH);
    EXPECT_LT(ShapeDifference(ours, GrayFrame(source, 0, kW, kH, {}, "transpose=clock")), 6.0);
    EXPECT_GT(ShapeDifference(ours, GrayFrame(source, 0, kW, kH, {}, "transpose=cclock")), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Clips, EncoderRotation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
