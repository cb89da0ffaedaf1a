// A source with fewer pictures per second than the output: the output has the profile's rate
// and the source's duration and pictures, and AVI shows repeats with its own mark instead of
// storing each repeated picture again.
#include "EncoderFixtures.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

struct SlowCase
{
    const char* name;
    const char* corpus; // nullptr: the generated 20 s source at 1 picture a second
    const char* format;
    const char* extension;
    Options codecs;
    double seconds;        // of the source's content
    bool containerRepeats; // repeats are not stored
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

const Options kMpeg4Mp3 = {{"vcodec", "mpeg4"}, {"acodec", "mp3"}, {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}};

const SlowCase kCases[] = {
    {"AviMpeg4", nullptr, "avi", "avi", kMpeg4Mp3, 20, true},
    {"AviXvid",
     nullptr,
     "avi",
     "avi",
     {{"vcodec", "libxvid"}, {"vtag", "XVID"}, {"acodec", "mp3"}, {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}},
     20,
     true},
    // Pictures stored out of order: the count of stored pictures says nothing about gaps.
    {"AviMpeg4WithBFrames",
     nullptr,
     "avi",
     "avi",
     {{"vcodec", "mpeg4"}, {"bf", "2"}, {"acodec", "mp3"}, {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}},
     20,
     false},
    {"Mp4Mpeg4", nullptr, "mp4", "mp4", kMpeg4Mp3, 20, false},
    {"FlvFlv",
     nullptr,
     "flv",
     "flv",
     {{"vcodec", "flv"}, {"acodec", "mp3"}, {"ab", "64k"}, {"ar", "22050"}, {"ac", "2"}},
     20,
     false},
    {"TenMinutesToAvi", "mkv-600s-1fps.mkv", "avi", "avi", kMpeg4Mp3, 600, true},
};

// Packets stored for the video stream, and the picture count and duration the file states.
struct VideoCount
{
    long packets = -1, frames = -1;
    double duration = 0;
};

VideoCount CountVideo(const std::string& path)
{
    ProcessResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                  "stream=nb_read_packets,nb_frames,duration", "-of", "default=nw=1", path});
    VideoCount c;
    std::istringstream lines(r.standardOutput);
    std::string line;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "nb_read_packets") c.packets = std::atol(value.c_str());
        if (key == "nb_frames" && value != "N/A") c.frames = std::atol(value.c_str());
        if (key == "duration" && value != "N/A") c.duration = std::atof(value.c_str());
    }
    return c;
}

// The picture a player shows at a time: the stored pictures held until the next one (a seek
// would give the next stored picture instead).
std::vector<unsigned char> PictureAt(const std::string& path, double seconds)
{
    ProcessResult r = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-an", "-vf",
                                  "fps=25,trim=start=" + std::to_string(seconds) + ",scale=64:48", "-frames:v", "1",
                                  "-pix_fmt", "gray", "-f", "rawvideo", "-"});
    return std::vector<unsigned char>(r.standardOutput.begin(), r.standardOutput.end());
}

double Difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

class EncoderSlowSource : public ::testing::TestWithParam<SlowCase>
{
};

TEST_P(EncoderSlowSource, KeepsRateDurationAndPicturesAndAviStoresEachPictureOnce)
{
    const SlowCase& c = GetParam();
    static const std::string generated = [] {
        std::string path = WorkFolder() + "/one-per-second.mkv";
        // Each second its own brightness, with a little detail for the encoder to keep.
        MakeMedia({"-f", "lavfi", "-i",
                   "testsrc2=size=320x240:rate=1,geq=lum='mod(N*53\\,180)+30+lum(X\\,Y)/8':cb=128:cr=128", "-f",
                   "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "20", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"},
                  path);
        return path;
    }();
    std::string source = c.corpus ? CorpusFile(c.corpus) : generated;
    if (source.empty()) GTEST_SKIP() << "the media corpus (../shared/media beside the repository) is not there";
    std::string output = WorkFolder() + "/slow-" + c.name + "." + c.extension;
    Options options = {{"y", ""},   {"f", c.format},  {"ss", "00:00:00"}, {"b", "768k"},
                       {"r", "25"}, {"s", "320x240"}, {"aspect", "4:3"}};
    options.insert(options.end(), c.codecs.begin(), c.codecs.end());
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(source, options, output)));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;

    VideoCount count = CountVideo(output);
    const long pictures = std::lround(c.seconds * 25);
    if (count.frames >= 0) {
        EXPECT_NEAR(count.frames, pictures, 1) << "pictures the file states";
    }
    EXPECT_NEAR(StreamSeconds(output, "v"), c.seconds, 0.05);
    if (c.containerRepeats)
        EXPECT_LE(count.packets, std::lround(c.seconds) + 2) << "each source picture stored once";
    else
        EXPECT_NEAR(count.packets, pictures, 1);

    // The pictures are the source's at their times, not a second early or late.
    for (long k : {0L, std::lround(c.seconds / 2) - 3, std::lround(c.seconds) - 2}) {
        auto ours = PictureAt(output, k + 0.5);
        auto picture = PictureAt(source, k + 0.5), next = PictureAt(source, k + 1.5);
        ASSERT_EQ(ours.size(), size_t(64 * 48)) << "no picture at " << k + 0.5 << " s";
        EXPECT_LT(Difference(ours, picture), 6.0) << "at " << k + 0.5 << " s";
        if (next.size() == picture.size() && Difference(picture, next) > 12.0) {
            EXPECT_GT(Difference(ours, next), 6.0) << "the next picture early at " << k + 0.5 << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, EncoderSlowSource, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
