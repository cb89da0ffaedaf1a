// The profiles for today's formats convert real phone and broadcast files at their defaults,
// with the command line the converter builds (the source probed, since the aspect box starts
// at "auto"), through the real encoder. ffprobe then confirms the container, the codecs, the
// frame and its shape: these profiles take the frame size as a limit, so the picture comes out
// alone in its own shape, never enlarged and without bars.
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
    int covers = 0;
    for (const QJsonValue& v : probe.value("streams").toArray()) {
        if (v.toObject().value("disposition").toObject().value("attached_pic").toInt() == 1) {
            ++covers;
            continue;
        }
        streams[v.toObject().value("codec_type").toString().toStdString()] = v.toObject();
    }
    EXPECT_EQ(streams.size(), (*c.videoCodec ? 1u : 0u) + (*c.audioCodec ? 1u : 0u));
    // A song's cover goes along where the container keeps one (FLAC does, Ogg does not).
    EXPECT_EQ(covers, std::string(c.formatName) == "flac" && std::string(c.source) == "mp3-with-cover.mp3" ? 1 : 0);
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
    int frameWidth = 0, frameHeight = 0;
    const std::string frame = profile.VideoSizeDefault().substr(profile.VideoSizeDefault().find(']') + 1);
    ASSERT_TRUE(engine::ParseFrameSize(frame, frameWidth, frameHeight)) << frame;
    const int width = v.value("width").toInt(), height = v.value("height").toInt();
    const std::string dar = v.value("display_aspect_ratio").toString().toStdString();
    ASSERT_TRUE(profile.FrameIsLimit()) << "today's formats play at any size";
    // The frame is a limit: the picture alone, in its own shape, never larger than the
    // source shows it nor than the frame, and as large as the frame allows.
    EXPECT_EQ(line.find("-pad"), std::string::npos);
    EXPECT_LE(width, frameWidth);
    EXPECT_LE(height, frameHeight);
    EXPECT_LE(width, shape->DisplayWidth);
    EXPECT_LE(height, shape->DisplayHeight);
    EXPECT_TRUE(width >= frameWidth - 2 || height >= frameHeight - 2 || width >= shape->DisplayWidth - 1)
        << width << "x" << height << " in " << frame;
    const double shown = static_cast<double>(shape->DisplayWidth) / shape->DisplayHeight;
    EXPECT_NEAR(static_cast<double>(width) / height, shown, 2.0 / height) << width << "x" << height;
    EXPECT_TRUE(dar.empty() || dar == engine::ShapeText(width, height)) << dar << ": pixels are square";
}

INSTANTIATE_TEST_SUITE_P(Corpus, TodaysFormats, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = std::string(info.param.profile) + "_" + info.param.source;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

} // namespace
