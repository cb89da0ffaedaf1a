// The profiles for today's formats convert real phone and broadcast files at their defaults,
// with the command line the converter builds (the source probed, since the aspect box starts
// at "auto"), through the real encoder. ffprobe then confirms the container, the codecs, the
// frame and its shape; where the picture's shape differs from the frame's, the bars beside it
// are black in the decoded pixels.
#include "support/ProfileCommand.h"
#include "support/RunProgram.h"
#include "engine/PictureFit.h"
#include "platform/CodePage.h"
#include "profiles/TVideoProfile.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace profiles;

namespace {

using testsupport::RunProgram;

const std::string kBinDir = CORVANE_BIN_DIR "/";

std::string MediaFolder()
{
    return (std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media").lexically_normal().string();
}

struct FormatCase
{
    const char* profile;                              // file in the program's profile folder
    const char* source;                               // file of the media corpus
    const char *formatName, *videoCodec, *audioCodec; // as ffprobe names them; "" for none
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.profile << " " << c.source; }

// The video files: 1080p from a camera and a broadcast (one without sound), two phones filmed
// upright (stored sideways, turned for display).
const char* const kVideoSources[] = {"gstreamer-vp8-1080p-video-only.webm", "mpeg2-1080p-mp2.ts",
                                     "android-4k60-portrait-rot90.mp4", "iphonexr-hevc-1080p60-rot90.mov"};

std::vector<FormatCase> Cases()
{
    const struct
    {
        const char *profile, *formatName, *videoCodec, *audioCodec;
    } video[] = {{"26-mp4-hevc.pf", "mov,mp4,m4a,3gp,3g2,mj2", "hevc", "aac"},
                 {"27-webm-vp9.pf", "matroska,webm", "vp9", "opus"},
                 {"28-mkv-av1.pf", "matroska,webm", "av1", "opus"},
                 {"29-mp4-h264-1080p.pf", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"}};
    std::vector<FormatCase> cases;
    for (const auto& p : video)
        for (const char* source : kVideoSources)
            cases.push_back({p.profile, source, p.formatName, p.videoCodec,
                             std::string(source).find("video-only") == std::string::npos ? p.audioCodec : ""});
    for (const char* source : {"vorbis-72s.ogg", "mp3-with-cover.mp3"}) {
        cases.push_back({"30-flac.pf", source, "flac", "", "flac"});
        cases.push_back({"31-opus.pf", source, "ogg", "", "opus"});
    }
    return cases;
}

class TodaysFormats : public ::testing::TestWithParam<FormatCase>
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_profiles_formats";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(std::filesystem::exists(kBinDir + "roza9d.exe")) << "build the roza9d.exe target first";
    }
    QTemporaryDir dir;
};

QJsonObject Probe(const std::string& path)
{
    QByteArray out, err;
    EXPECT_EQ(RunProgram("ffprobe",
                         {"-v", "error", "-show_format", "-show_streams", "-of", "json", QString::fromStdString(path)},
                         &out, &err),
              0)
        << err.toStdString();
    return QJsonDocument::fromJson(out).object();
}

// The mean gray level of a column band of the output's first picture.
double BandMean(const std::string& path, int width, int height, int x0, int x1, int y0, int y1)
{
    QByteArray pixels, err;
    EXPECT_EQ(RunProgram("ffmpeg",
                         {"-v", "error", "-i", QString::fromStdString(path), "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "gray", "-"},
                         &pixels, &err),
              0)
        << err.toStdString();
    if (pixels.size() != width * height) return -1;
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += static_cast<unsigned char>(pixels.at(y * width + x));
    return sum / ((x1 - x0) * (y1 - y0));
}

TEST_P(TodaysFormats, ConvertsAtItsDefaultsKeepingTheShape)
{
    const FormatCase& c = GetParam();
    const std::string source = MediaFolder() + "/" + c.source;
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "the media corpus is not at " << MediaFolder();
    const std::string profilePath = kBinDir + "profile/" + c.profile;
    ASSERT_TRUE(std::filesystem::exists(profilePath)) << "build corvane_resources first";

    // The command as a conversion builds it, the probe for the aspect "auto" included.
    testsupport::ProfileCommandBuilder builder;
    const testsupport::ProfileCommand command = builder.Build(profilePath, source, dir.path().toStdString() + "/out");
    const TVideoProfile& profile = builder.Profile();
    const std::optional<engine::SourceShape>& shape = command.Shape;
    if (profile.VideoEnabled()) {
        ASSERT_TRUE(shape) << "the probe of " << c.source << " failed";
    }
    const std::string& output = command.OutputPath;
    const std::string& line = command.Line;
    SCOPED_TRACE(line);
    const std::vector<std::string>& words = command.Words;
    QStringList args;
    for (std::size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
    QByteArray out, err;
    ASSERT_EQ(RunProgram(QString::fromStdString(words.at(0)), args, &out, &err), 0) << err.toStdString();

    const QJsonObject probe = Probe(output);
    EXPECT_EQ(probe.value("format").toObject().value("format_name").toString().toStdString(), c.formatName);
    std::map<std::string, QJsonObject> streams;
    for (const QJsonValue& v : probe.value("streams").toArray())
        streams[v.toObject().value("codec_type").toString().toStdString()] = v.toObject();
    EXPECT_EQ(streams.size(), (*c.videoCodec ? 1u : 0u) + (*c.audioCodec ? 1u : 0u));
    if (*c.audioCodec) {
        ASSERT_TRUE(streams.count("audio"));
        EXPECT_EQ(streams["audio"].value("codec_name").toString().toStdString(), c.audioCodec);
        EXPECT_EQ(streams["audio"].value("sample_rate").toString().toStdString(), profile.SampleRateDefault());
        EXPECT_EQ(std::to_string(streams["audio"].value("channels").toInt()), profile.ChannelsDefault());
    }
    if (!*c.videoCodec) return;
    ASSERT_TRUE(streams.count("video"));
    const QJsonObject v = streams["video"];
    EXPECT_EQ(v.value("codec_name").toString().toStdString(), c.videoCodec);
    // Apple's players take HEVC in MP4 only under the sample entry hvc1.
    if (std::string(c.videoCodec) == "hevc") {
        EXPECT_EQ(v.value("codec_tag_string").toString().toStdString(), "hvc1");
    }
    // The frame is the profile's, shown in its own shape, with the picture inside it in the
    // source's: bars only where the two shapes differ.
    int frameWidth = 0, frameHeight = 0;
    const std::string frame = profile.VideoSizeDefault().substr(profile.VideoSizeDefault().find(']') + 1);
    ASSERT_TRUE(engine::ParseFrameSize(frame, frameWidth, frameHeight)) << frame;
    EXPECT_EQ(v.value("width").toInt(), frameWidth);
    EXPECT_EQ(v.value("height").toInt(), frameHeight);
    const std::string dar = v.value("display_aspect_ratio").toString().toStdString();
    EXPECT_TRUE(dar.empty() || dar == engine::ShapeText(frameWidth, frameHeight)) << dar;
    const auto fit = engine::FitPicture(shape->DisplayWidth, shape->DisplayHeight, frameWidth, frameHeight);
    ASSERT_TRUE(fit);
    if (shape->DisplayHeight > shape->DisplayWidth) {
        // Upright phone pictures: bars left and right, black; the picture between them is not.
        ASSERT_GT(fit->PadLeft, 8);
        EXPECT_NE(line.find(" -padleft " + std::to_string(fit->PadLeft) + " "), std::string::npos);
        const double left = BandMean(output, frameWidth, frameHeight, 0, fit->PadLeft - 4, 0, frameHeight);
        const double right =
            BandMean(output, frameWidth, frameHeight, frameWidth - fit->PadRight + 4, frameWidth, 0, frameHeight);
        EXPECT_GE(left, 0) << "the output's picture is not " << frame;
        EXPECT_LT(left, 24);
        EXPECT_LT(right, 24);
    } else {
        EXPECT_EQ(line.find("-pad"), std::string::npos) << "a 16:9 source fills a 16:9 frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TodaysFormats, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = std::string(info.param.profile) + "_" + info.param.source;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

} // namespace
