// Converts fixtures of every source type the converter meets with command lines shaped as the
// converter builds them, and checks each output with ffprobe.
#include "EncoderFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// One conversion: the source fixture, the command line to build, and what ffprobe must find in the
// output.
struct ConversionCase
{
    const char* name;
    const char* fixture;
    // When set, the input is a wrapper script naming the fixture rather than the fixture itself.
    bool wrap; // RealMedia and Matroska go through the one-line script, as the converter does
    // Joined after the case name to make the output path in the shared work folder.
    const char* output;
    // Option name and value pairs, in command-line order; options that take no value, such as y
    // and vn, carry an empty one.
    Options options;
    // Text passed as SystemCommandLine's last argument; only the RMVB case uses it, for -vtag
    // MP4S, and then checks that tag.
    const char* trailing;
    // Expected by ffprobe; empty or 0 means "no such stream" (video) or not checked.
    const char* format; // a name within ffprobe's format_name
    // nullptr means the output must have no video stream, and then width, height, frameRate and
    // videoTag are not looked at.
    const char* videoCodec;
    int width, height;
    // Compared as ffprobe's r_frame_rate string, and also parsed below into the length of one
    // frame.
    const char* frameRate;
    const char* audioCodec;
    int sampleRate, channels;
    // Compared with ffprobe's codec_tag_string only when not nullptr.
    const char* videoTag;
};

// gtest calls this to print a parameter, so failures show the case name instead of the struct's
// raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// The MPEG-4 and MP3 settings shared by the AVI, 3GP and RM cases.
const Options kMp4Mpeg4 = {{"y", ""},      {"f", "mp4"},     {"ss", "00:00:00"}, {"b", "768k"},
                           {"r", "25"},    {"s", "320x240"}, {"aspect", "4:3"},  {"vcodec", "mpeg4"},
                           {"ab", "128k"}, {"ar", "44100"},  {"ac", "2"},        {"acodec", "mp3"}};

const ConversionCase kCases[] = {
    {"AviToMp4Mpeg4Mp3", "avi", false, "out.mp4", kMp4Mpeg4, "", "mp4", "mpeg4", 320, 240, "25/1", "mp3", 44100, 2,
     nullptr},
    {"Mp4ToMp4H264Aac",
     "mp4",
     false,
     "out.mp4",
     {{"y", ""},
      {"f", "mp4"},
      {"ss", "00:00:00"},
      {"b", "512k"},
      {"r", "25"},
      {"s", "480x272"},
      {"aspect", "16:9"},
      {"vcodec", "h264"},
      {"ab", "96k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "aac"}},
     "",
     "mp4",
     "h264",
     480,
     272,
     "25/1",
     "aac",
     44100,
     2,
     nullptr},
    {"MkvWrappedToAviXvid",
     "mkv",
     true,
     "out.avi",
     {{"y", ""},
      {"f", "avi"},
      {"ss", "00:00:00"},
      {"b", "600k"},
      {"r", "25"},
      {"s", "320x240"},
      {"aspect", "4:3"},
      {"vcodec", "libxvid"},
      {"vtag", "XVID"},
      {"ab", "128k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "mp3"}},
     "",
     "avi",
     "mpeg4",
     320,
     240,
     "25/1",
     "mp3",
     44100,
     2,
     "XVID"},
    {"MovTo3gpH263Amr",
     "mov",
     false,
     "out.3gp",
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
     "",
     "3gp",
     "h263",
     176,
     144,
     "15/1",
     "amr_nb",
     8000,
     1,
     nullptr},
    {"FlvToFlv",
     "flv",
     false,
     "out.flv",
     {{"y", ""},
      {"f", "flv"},
      {"ss", "00:00:00"},
      {"b", "300k"},
      {"r", "25"},
      {"s", "320x240"},
      {"aspect", "4:3"},
      {"vcodec", "flv"},
      {"ab", "64k"},
      {"ar", "22050"},
      {"ac", "2"},
      {"acodec", "mp3"}},
     "",
     "flv",
     "flv1",
     320,
     240,
     "25/1",
     "mp3",
     22050,
     2,
     nullptr},
    {"ThreeGpToMp4", "3gp", false, "out.mp4", kMp4Mpeg4, "", "mp4", "mpeg4", 320, 240, "25/1", "mp3", 44100, 2,
     nullptr},
    {"RmWrappedToMp4", "rm", true, "out.mp4", kMp4Mpeg4, "", "mp4", "mpeg4", 320, 240, "25/1", "mp3", 44100, 2,
     nullptr},
    {"RmvbWrappedToAsfWithMp4sTag",
     "rmvb",
     true,
     "out.asf",
     {{"y", ""},
      {"f", "asf"},
      {"ss", "00:00:00"},
      {"b", "500k"},
      {"r", "25"},
      {"s", "320x240"},
      {"aspect", "4:3"},
      {"vcodec", "mpeg4"},
      {"ab", "64k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "wmav2"}},
     " -vtag MP4S",
     "asf",
     "mpeg4",
     320,
     240,
     "25/1",
     "wmav2",
     44100,
     2,
     "MP4S"},
    {"MpegPsToMpeg1",
     "mpg",
     false,
     "out.mpg",
     {{"y", ""},
      {"f", "mpeg"},
      {"ss", "00:00:00"},
      {"b", "1150k"},
      {"r", "25"},
      {"s", "352x288"},
      {"aspect", "4:3"},
      {"vcodec", "mpeg1video"},
      {"ab", "224k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "mp2"}},
     "",
     "mpeg",
     "mpeg1video",
     352,
     288,
     "25/1",
     "mp2",
     44100,
     2,
     nullptr},
    {"AviToWmv",
     "avi",
     false,
     "out.wmv",
     {{"y", ""},
      {"f", "asf"},
      {"ss", "00:00:00"},
      {"b", "500k"},
      {"r", "25"},
      {"s", "320x240"},
      {"aspect", "4:3"},
      {"vcodec", "wmv2"},
      {"ab", "64k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "wmav2"}},
     "",
     "asf",
     "wmv2",
     320,
     240,
     "25/1",
     "wmav2",
     44100,
     2,
     nullptr},
    {"Mp4ToMatroska",
     "mp4",
     false,
     "out.mkv",
     {{"y", ""}, {"f", "matroska"}, {"ss", "00:00:00"}, {"vcodec", "libx264"}, {"acodec", "libvorbis"}},
     "",
     "matroska",
     "h264",
     160,
     120,
     "25/1",
     "vorbis",
     44100,
     2,
     nullptr},
    {"WavToMp3AudioOnly",
     "wav",
     false,
     "out.mp3",
     {{"y", ""},
      {"f", "mp3"},
      {"ss", "00:00:00"},
      {"vn", ""},
      {"ab", "128k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "mp3"}},
     "",
     "mp3",
     nullptr,
     0,
     0,
     nullptr,
     "mp3",
     44100,
     2,
     nullptr},
    {"Mp3ToAmr",
     "mp3",
     false,
     "out.amr",
     {{"y", ""},
      {"f", "amr"},
      {"ss", "00:00:00"},
      {"vn", ""},
      {"ab", "12.2k"},
      {"ar", "8000"},
      {"ac", "1"},
      {"acodec", "amr_nb"}},
     "",
     "amr",
     nullptr,
     0,
     0,
     nullptr,
     "amr_nb",
     8000,
     1,
     nullptr},
    {"OggToWavMono",
     "ogg",
     false,
     "out.wav",
     {{"y", ""}, {"f", "wav"}, {"ss", "00:00:00"}, {"vn", ""}, {"ar", "22050"}, {"ac", "1"}},
     "",
     "wav",
     nullptr,
     0,
     0,
     nullptr,
     "pcm_s16le",
     22050,
     1,
     nullptr},
    // Encoders that take a fixed number of samples per frame (wmav2 2048, mp2 1152, ac3 1536),
    // fed resampled and remixed sound from a source whose frames follow its packets.
    {"AviPcmToAsfWmav2Resampled",
     "avipcm",
     false,
     "out.wmv",
     {{"y", ""},
      {"f", "asf"},
      {"ss", "00:00:00"},
      {"b", "500k"},
      {"r", "25"},
      {"s", "320x240"},
      {"aspect", "4:3"},
      {"vcodec", "wmv2"},
      {"ab", "64k"},
      {"ar", "22050"},
      {"ac", "1"},
      {"acodec", "wmav2"}},
     "",
     "asf",
     "wmv2",
     320,
     240,
     "25/1",
     "wmav2",
     22050,
     1,
     nullptr},
    {"AviPcmToVcdMp2Resampled",
     "avipcm",
     false,
     "out.mpg",
     {{"y", ""},
      {"f", "vcd"},
      {"ss", "00:00:00"},
      {"b", "1150k"},
      {"r", "25"},
      {"s", "352x288"},
      {"aspect", "4:3"},
      {"vcodec", "mpeg1video"},
      {"ab", "128k"},
      {"ar", "48000"},
      {"ac", "1"},
      {"acodec", "mp2"}},
     "",
     "mpeg",
     "mpeg1video",
     352,
     288,
     "25/1",
     "mp2",
     48000,
     1,
     nullptr},
    {"AviPcmToDvdAc3Resampled",
     "avipcm",
     false,
     "out.vob",
     {{"y", ""},
      {"f", "dvd"},
      {"ss", "00:00:00"},
      {"b", "6000k"},
      {"r", "25"},
      {"s", "720x576"},
      {"aspect", "4:3"},
      {"vcodec", "mpeg2video"},
      {"ab", "192k"},
      {"ar", "48000"},
      {"ac", "1"},
      {"acodec", "ac3"}},
     "",
     "mpeg",
     "mpeg2video",
     720,
     576,
     "25/1",
     "ac3",
     48000,
     1,
     nullptr},
    // The sound changes its rate and channels midway, so the filters are set up afresh and the
    // first set gives out a short frame when it ends.
    {"RateChangeToWma",
     "ratechange",
     false,
     "out.wma",
     {{"y", ""},
      {"f", "asf"},
      {"ss", "00:00:00"},
      {"vn", ""},
      {"ab", "128k"},
      {"ar", "44100"},
      {"ac", "2"},
      {"acodec", "wmav2"}},
     "",
     "asf",
     nullptr,
     0,
     0,
     nullptr,
     "wmav2",
     44100,
     2,
     nullptr},
    {"RateChangeToMp2",
     "ratechange",
     false,
     "out.mp2",
     {{"y", ""},
      {"f", "mp2"},
      {"ss", "00:00:00"},
      {"vn", ""},
      {"ab", "128k"},
      {"ar", "32000"},
      {"ac", "1"},
      {"acodec", "mp2"}},
     "",
     "mp",
     nullptr,
     0,
     0,
     nullptr,
     "mp2",
     32000,
     1,
     nullptr},
    {"RateChangeToAc3",
     "ratechange",
     false,
     "out.ac3",
     {{"y", ""},
      {"f", "ac3"},
      {"ss", "00:00:00"},
      {"vn", ""},
      {"ab", "192k"},
      {"ar", "48000"},
      {"ac", "2"},
      {"acodec", "ac3"}},
     "",
     "ac3",
     nullptr,
     0,
     0,
     nullptr,
     "ac3",
     48000,
     2,
     nullptr},
    {"VideoToOggAudioOnly",
     "avi",
     false,
     "out.ogg",
     {{"y", ""}, {"f", "ogg"}, {"ss", "00:00:00"}, {"vn", ""}, {"ab", "96k"}, {"acodec", "libvorbis"}},
     "",
     "ogg",
     nullptr,
     0,
     0,
     nullptr,
     "vorbis",
     44100,
     2,
     nullptr},
};

// Yields NAN when the key is missing or ffprobe says "N/A". NAN fails every comparison, so an
// absent duration fails both EXPECT_GT and EXPECT_LT instead of passing as 0.
double Number(const std::map<std::string, std::string>& m, const char* key)
{
    auto it = m.find(key);
    return it == m.end() || it->second == "N/A" ? NAN : std::atof(it->second.c_str());
}

class EncoderConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(EncoderConversion, OutputMatchesTheRequestedSettings)
{
    const ConversionCase& c = GetParam();
    std::string source = Fixture(c.fixture);
    // The wrapper is written under the case name, so cases never overwrite one another's script.
    std::string input = c.wrap ? WriteWrapper(source, false, std::string(c.name) + ".avs") : source;
    std::string output = WorkFolder() + "/" + c.name + "-" + c.output;
    // The line is built as one string, as the converter builds it, and then split back into words,
    // so its quoting is exercised too.
    std::string line = SystemCommandLine(input, c.options, output, c.trailing);
    ProcessResult r = RunProgram(SplitCommandLine(line));
    ASSERT_EQ(r.exitStatus, 0) << line << "\n" << r.standardError;
    // "runtime error:" is the text an undefined-behaviour sanitizer prints, and it can appear even
    // when the exit status is 0.
    EXPECT_EQ(r.standardError.find("runtime error:"), std::string::npos) << r.standardError;

    Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok) << probe.error;
    // A substring match, because format_name can hold several comma-separated names for one
    // demuxer, such as mp4 sharing its name list with mov and 3gp.
    EXPECT_NE(probe.format["format_name"].find(c.format), std::string::npos) << probe.format["format_name"];
    const auto* video = probe.Stream("video");
    const auto* audio = probe.Stream("audio");
    // Without video, one frame of the fixture's rate sets the audio tolerance below.
    double frame = 1.0 / kFixtureRate;
    if (c.videoCodec) {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->at("codec_name"), c.videoCodec);
        EXPECT_EQ(std::stoi(video->at("width")), c.width);
        EXPECT_EQ(std::stoi(video->at("height")), c.height);
        EXPECT_EQ(video->at("r_frame_rate"), c.frameRate);
        if (c.videoTag) {
            EXPECT_EQ(video->at("codec_tag_string"), c.videoTag);
        }
        // For "15/1", num is 15 and den is 1, so frame is 1/15 ≈ 0.067 s. The video may then
        // differ from the fixture's length by one frame plus 1 ms.
        int num = 0, den = 1;
        std::sscanf(c.frameRate, "%d/%d", &num, &den);
        frame = double(den) / num;
        EXPECT_NEAR(StreamSeconds(output, "v"), kFixtureSeconds, frame + 0.001);
    } else {
        EXPECT_EQ(video, nullptr);
    }
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->at("codec_name"), c.audioCodec);
    EXPECT_EQ(std::stoi(audio->at("sample_rate")), c.sampleRate);
    EXPECT_EQ(std::stoi(audio->at("channels")), c.channels);
    // Audio codecs add their start-up delay and pad the last frame, and containers such as flv
    // and asf cannot say so (the ffmpeg command's output is just as long): allow 100 ms.
    EXPECT_NEAR(StreamSeconds(output, "a"), kFixtureSeconds, std::max(frame, 0.1) + 0.001);

    double duration = 0, lastTime = 0;
    // An empty string means the progress markers on standard error checked out; duration and
    // lastTime are filled from them.
    EXPECT_EQ(CheckMarkers(r.standardError, duration, lastTime), "") << r.standardError;
    EXPECT_NEAR(duration, kFixtureSeconds, 0.1);
    EXPECT_NEAR(lastTime, kFixtureSeconds, 0.1);
    // The work folder is shared by every test, so a leftover from any earlier conversion also
    // fails here.
    for (const std::string& name : ListFolder(WorkFolder()))
        EXPECT_EQ(name.find(".roza9d-"), std::string::npos) << name;
}

// Test names come from the case names, which hold only letters and digits, as gtest needs.
INSTANTIATE_TEST_SUITE_P(Fixtures, EncoderConversion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mean absolute difference of two gray pictures of equal size.
double Difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // A missing or mis-sized picture scores 1e9. If both sides of an EXPECT_LT score it, the check
    // fails instead of passing.
    if (a.empty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    // The mean lies between 0 and 255.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

// The limit -t is given before the start -ss, so the option order is part of what is tested.
TEST(EncoderRange, StartAndDurationCutExactlyAndTheOutputStartsAtZero)
{
    // Keyframes only at the start: a seek lands at 0 s and the cut must be made frame-exact.
    std::string source = Fixture("sparsekeys");
    std::string output = WorkFolder() + "/trim.mp4";
    std::string line = SystemCommandLine(source,
                                         {{"y", ""},
                                          {"f", "mp4"},
                                          {"t", "00:00:03"},
                                          {"ss", "00:00:02"},
                                          {"b", "2000k"},
                                          {"r", "25"},
                                          {"vcodec", "mpeg4"},
                                          {"ab", "128k"},
                                          {"acodec", "aac"}},
                                         output);
    ProcessResult r = RunProgram(SplitCommandLine(line));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok);
    // 0.041 is one frame at 25 fps (0.04 s) plus 1 ms.
    EXPECT_NEAR(StreamSeconds(output, "v"), 3.0, 0.041);
    EXPECT_NEAR(StreamSeconds(output, "a"), 3.0, 0.06);
    // 3 s at 25 fps is exactly 75 frames; a cut off by a frame gives 74 or 76.
    EXPECT_EQ(probe.Stream("video")->at("nb_frames"), "75");
    double duration = 0, lastTime = 0;
    EXPECT_EQ(CheckMarkers(r.standardError, duration, lastTime), "");
    EXPECT_NEAR(duration, 6.0, 0.1); // the whole input's duration
    EXPECT_NEAR(lastTime, 3.0, 0.1); // counted from the start of the range

    // The first picture is the source's picture at 2 s, not one near it.
    auto first = GrayFrame(output, 0, 160, 120);
    // 1.88 and 2.12 lie three frames (3 × 0.04 s) on either side of 2 s. The first output picture
    // must be closer to the picture at 2 s than to either of them.
    EXPECT_LT(Difference(first, GrayFrame(source, 2.0, 160, 120)),
              Difference(first, GrayFrame(source, 1.88, 160, 120)));
    EXPECT_LT(Difference(first, GrayFrame(source, 2.0, 160, 120)),
              Difference(first, GrayFrame(source, 2.12, 160, 120)));
}

// Share of bright pixels in rows [from, to) of a gray picture of the given width.
double BrightShare(const std::vector<unsigned char>& gray, int width, int fromRow, int toRow)
{
    // A pixel counts as bright above 128. The caller must pass at least toRow rows, and an empty
    // range gives 0.
    int bright = 0, total = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < width; ++x, ++total) bright += gray[size_t(y) * width + x] > 128;
    return total ? double(bright) / total : 0;
}

// The parameter says whether the wrapper is reached through another script's Import or opened
// directly.
class EncoderTurn : public ::testing::TestWithParam<bool>
{
};

TEST_P(EncoderTurn, PortraitWrapperTurnsLeftBeforeScaling)
{
    // Left half white: after a quarter turn to the left the white half is at the bottom.
    const bool throughImport = GetParam();
    std::string source = Fixture("halves");
    // Passed true here, unlike the false used by the conversion cases.
    std::string input = WriteWrapper(source, true, throughImport ? "turn-inner.avs" : "turn.avs");
    if (throughImport) {
        std::string outer = WorkFolder() + "/turn-outer.avs";
        // The outer script names the inner one by its bare file name; both lie in the work folder.
        WriteFile(outer, "# the user's own script\nImport(\"turn-inner.avs\")\n");
        input = outer;
    }
    std::string output = WorkFolder() + (throughImport ? "/turn-import.mp4" : "/turn.mp4");
    std::string line = SystemCommandLine(input,
                                         {{"y", ""},
                                          {"f", "mp4"},
                                          {"ss", "00:00:00"},
                                          {"b", "800k"},
                                          {"r", "25"},
                                          {"s", "176x220"},
                                          {"aspect", "4:3"},
                                          {"vcodec", "mpeg4"}},
                                         output);
    ProcessResult r = RunProgram(SplitCommandLine(line));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    Probe probe = ProbeFile(output);
    ASSERT_NE(probe.Stream("video"), nullptr);
    EXPECT_EQ(probe.Stream("video")->at("width"), "176");
    EXPECT_EQ(probe.Stream("video")->at("height"), "220");
    auto gray = GrayFrame(output, 0.5, 176, 220);
    // Checked before BrightShare indexes rows up to 220.
    ASSERT_EQ(gray.size(), size_t(176 * 220));
    // Rows 100 to 120 around the middle line are left out, so scaling's soft edge between the
    // halves counts in neither share.
    EXPECT_LT(BrightShare(gray, 176, 0, 100), 0.05);
    EXPECT_GT(BrightShare(gray, 176, 120, 220), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EncoderTurn, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughImport" : "Direct"; });

TEST(EncoderStop, QuitCommandFinalisesAPlayableFileAndExitsZero)
{
    std::string output = WorkFolder() + "/stopped.mp4";
    // -re reads at the input's own pace, so the 20 s conversion is surely still running.
    std::string line = SystemCommandLine(Fixture("long"),
                                         {{"y", ""},
                                          {"f", "mp4"},
                                          {"ss", "00:00:00"},
                                          {"b", "768k"},
                                          {"s", "320x240"},
                                          {"vcodec", "libx264"},
                                          {"ab", "128k"},
                                          {"acodec", "aac"},
                                          {"re", ""}},
                                         output);
    // The q and newline are written to the encoder's standard input 2 s after it starts, while the
    // 20 s conversion is still running.
    RunRequest request;
    request.argv = SplitCommandLine(line);
    request.input = "q\n";
    request.inputDelay = std::chrono::milliseconds(2000);
    ProcessResult r = RunProgram(request);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    // A hang detector, not a timing assertion: the converter kills an encoder after a second.
    EXPECT_LT(r.secondsAfterInput, 5.0);
    RecordProperty("seconds_from_q_to_exit", std::to_string(r.secondsAfterInput));
    Probe probe = ProbeFile(output);
    ASSERT_TRUE(probe.ok) << probe.error;
    // NAN when ffprobe gives no duration, which fails both checks below.
    double duration = Number(probe.format, "duration");
    EXPECT_GT(duration, 0.1);
    // Well under the input's 20 s, showing the conversion stopped early rather than running to its
    // end.
    EXPECT_LT(duration, 15.0);
    // The partial file decodes to its end.
    ProcessResult decode = RunProgram({"ffmpeg", "-v", "error", "-i", output, "-f", "null", "-"});
    EXPECT_EQ(decode.exitStatus, 0);
    EXPECT_EQ(decode.standardError, "");
}

} // namespace
