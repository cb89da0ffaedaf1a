// HEVC clips of one or two pictures. x265 gives the packets of such a clip decoding times read
// from memory it never set, and the converted file must not depend on what the heap held. Each
// case fills new memory with a byte of its own (glibc's MALLOC_PERTURB_), so such a time shows as
// a file the muxer refuses or as times the muxer had to make up. The two-picture clip is 8K, the
// size the fault was first seen at; the fault itself does not depend on the size.
#include "EncoderFixtures.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// The converter's MP4 HEVC profile at its default size.
const Options kHevcProfile = {{"y", ""},         {"f", "mp4"},       {"ss", "00:00:00"},    {"b", "1500k"},
                              {"s", "1280x720"}, {"aspect", "16:9"}, {"vcodec", "libx265"}, {"ab", "128k"},
                              {"ar", "48000"},   {"ac", "2"},        {"acodec", "aac"}};
// In MP4 the conversion to the track's fine clock turns most such times into "no time", which
// the muxer replaces; Matroska's millisecond clock passes them on, and the muxer refuses them.
const Options kHevcMatroska = {{"y", ""}, {"f", "matroska"}, {"b", "1500k"}, {"s", "1280x720"}, {"vcodec", "libx265"}};

struct FewPicturesCase
{
    const char* name;
    const char* clip; // "8k2": 7680x4320, two pictures; "small3": 320x240, three pictures
    Options options;
    const char* heapByte; // MALLOC_PERTURB_
    std::string output;
    int pictures;
};

void PrintTo(const FewPicturesCase& c, std::ostream* os) { *os << c.name; }

Options With(Options o, const std::string& name, const std::string& value)
{
    o.emplace_back(name, value);
    return o;
}

const FewPicturesCase kCases[] = {
    {"ProfileZeroedHeap", "8k2", kHevcProfile, "255", "zeroed.mp4", 2},
    {"ProfileFilledHeap", "8k2", kHevcProfile, "170", "filled.mp4", 2},
    // A longer name moves what the heap holds when the encoder starts.
    {"ProfileLongName", "8k2", kHevcProfile, "170", std::string(200, 'n') + ".mp4", 2},
    {"MatroskaFilledHeap", "8k2", kHevcMatroska, "1", "filled.mkv", 2},
    {"MatroskaOnePicture", "8k2", With(kHevcMatroska, "t", "0.04"), "1", "one.mkv", 1},
    // Three pictures are enough for the encoder to reorder them; its own times are right then.
    {"ProfileThreePictures", "small3", kHevcProfile, "1", "three.mp4", 3},
};

std::string Clip(const std::string& name)
{
    const bool large = name == "8k2";
    const std::string path = WorkFolder() + "/few-" + name + ".mp4";
    if (!Exists(path))
        MakeMedia({"-f", "lavfi", "-i", large ? "testsrc2=size=7680x4320:rate=25" : "testsrc2=size=320x240:rate=25",
                   "-frames:v", large ? "2" : "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                  path);
    return path;
}

struct PacketTimes
{
    std::string pts, dts;
};

std::vector<PacketTimes> VideoPackets(const std::string& path)
{
    ProcessResult r = RunProgram(
        {"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts,dts", "-of", "csv=p=0", path});
    std::vector<PacketTimes> packets;
    std::istringstream lines(r.standardOutput);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const size_t comma = line.find(',');
        packets.push_back({line.substr(0, comma), comma == std::string::npos ? "" : line.substr(comma + 1)});
    }
    return packets;
}

class EncoderFewPictures : public ::testing::TestWithParam<FewPicturesCase>
{
};

TEST_P(EncoderFewPictures, TimesDoNotDependOnTheHeap)
{
    const FewPicturesCase& c = GetParam();
    const std::string output = WorkFolder() + "/" + c.output;
    const std::string line = SystemCommandLine(Clip(c.clip), c.options, output);
    std::vector<std::string> argv = {"env", std::string("MALLOC_PERTURB_=") + c.heapByte};
    for (std::string& word : SplitCommandLine(line)) argv.push_back(std::move(word));
    ProcessResult r = RunProgram(argv);
    ASSERT_EQ(r.exitStatus, 0) << line << "\n" << r.standardError;
    // The muxer fills in times only where the encoder gave none it could use.
    for (const char* madeUp : {"Timestamps are unset", "making some up"})
        EXPECT_EQ(r.standardError.find(madeUp), std::string::npos) << r.standardError;

    const std::vector<PacketTimes> packets = VideoPackets(output);
    ASSERT_EQ(packets.size(), static_cast<size_t>(c.pictures));
    std::optional<long long> lastDts;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].dts == "N/A") continue; // Matroska stores presentation times only
        const long long pts = std::stoll(packets[i].pts), dts = std::stoll(packets[i].dts);
        EXPECT_LE(dts, pts) << "packet " << i;
        if (lastDts) {
            EXPECT_GT(dts, *lastDts) << "packet " << i;
        }
        lastDts = dts;
    }
}

INSTANTIATE_TEST_SUITE_P(Hevc, EncoderFewPictures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FewPicturesCase>& info) { return info.param.name; });

} // namespace

// One picture asked for from the middle of a clip (how the list makes its small pictures): the
// video ends at the count, long before the content does, and that is a success with a whole
// JPEG, not video lost to a damaged input.
TEST(EncoderPictureCount, OnePictureFromTheMiddleIsASuccess)
{
    const std::string out = CaseFolder("one-picture") + "/picture.jpg";
    const ProcessResult r = RunEncoder(Fixture("mp4"),
                                       {"-ss", "1.0", "-vframes", "1", "-an", "-s", "36x26", "-vcodec", "mjpeg",
                                        "-strict", "-1", "-f", "mjpeg"},
                                       out);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    std::ifstream in(out, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}
