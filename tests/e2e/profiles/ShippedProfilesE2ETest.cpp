// Every shipped profile at its defaults converts a real file through the real encoder, with the
// command built as a conversion builds it; ffprobe then checks the container, the codecs, the
// frame size (never enlarged where the profile's frame is a limit, exact for a device's screen),
// the sample rate and the channels that the profile asks for, and that the source's chapters and
// its cover picture go along wherever the container keeps them.
#include "support/ProfileCommand.h"
#include "support/RunProgram.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace profiles;

namespace {

using testsupport::RunProgram;

const std::string kBinDir = CORVANE_BIN_DIR "/";

// What ffprobe calls the stream an encoder writes.
std::string ProbedCodec(const std::string& encoder)
{
    static const std::map<std::string, std::string> names = {{"libxvid", "mpeg4"},    {"libx264", "h264"},
                                                             {"libmp3lame", "mp3"},   {"flv", "flv1"},
                                                             {"libvorbis", "vorbis"}, {"libopencore_amrnb", "amr_nb"},
                                                             {"libx265", "hevc"},     {"libvpx-vp9", "vp9"},
                                                             {"libsvtav1", "av1"},    {"libopus", "opus"}};
    const auto it = names.find(encoder);
    return it == names.end() ? encoder : it->second;
}

// What ffprobe reports for a container: its format name and, for the MP4 family, the first
// letters of the major brand that tells the variants apart.
struct Container
{
    std::string formatName, brandPrefix;
};
Container ExpectedContainer(const std::string& format, bool video)
{
    static const std::string mov = "mov,mp4,m4a,3gp,3g2,mj2";
    static const std::map<std::string, Container> known = {{"mp4", {mov, "isom"}},
                                                           {"psp", {mov, "MSNV"}},
                                                           {"3gp", {mov, "3gp"}},
                                                           {"3g2", {mov, "3g2"}},
                                                           {"avi", {"avi", ""}},
                                                           {"asf", {"asf", ""}},
                                                           {"flv", {"flv", ""}},
                                                           {"vcd", {"mpeg", ""}},
                                                           {"dvd", {"mpeg", ""}},
                                                           {"mp3", {"mp3", ""}},
                                                           {"wav", {"wav", ""}},
                                                           {"ogg", {"ogg", ""}},
                                                           {"amr", {"amr", ""}},
                                                           {"webm", {"matroska,webm", ""}},
                                                           {"matroska", {"matroska,webm", ""}},
                                                           {"flac", {"flac", ""}},
                                                           {"opus", {"ogg", ""}}};
    if (format == "ipod") return {mov, video ? "M4V" : "M4A"};
    const auto it = known.find(format);
    return it == known.end() ? Container{format, ""} : it->second;
}

std::string SizeOf(const std::string& sizeEntry)
{
    const std::size_t bracket = sizeEntry.find(']');
    return bracket == std::string::npos ? sizeEntry : sizeEntry.substr(bracket + 1);
}

// What a 640x480 source becomes: a device's exact frame, or, where the frame is a limit, the
// source's own size unless the frame is smaller (every such default frame is 4:3 or larger
// than the source on both sides, so the smaller of the two on each side).
std::string ExpectedSize(const TVideoProfile& profile)
{
    const std::string frame = SizeOf(profile.VideoSizeDefault());
    if (!profile.FrameIsLimit()) return frame;
    const int width = std::stoi(frame.substr(0, frame.find('x')));
    const int height = std::stoi(frame.substr(frame.find('x') + 1));
    return std::to_string(std::min(width, 640)) + "x" + std::to_string(std::min(height, 480));
}

// Containers whose writer keeps chapters (MP4 as its chapter track; PSP's MP4 variant, AVI, FLV,
// MPEG, WAV, AMR, FLAC and Ogg Vorbis have none).
bool KeepsChapters(const std::string& format)
{
    static const std::set<std::string> formats = {"mp4", "ipod", "3gp", "3g2", "asf", "mp3", "webm", "matroska", "opus"};
    return formats.count(format) > 0;
}

// Where a song's cover goes along: sound alone in MP3, M4A or FLAC.
bool KeepsCover(const TVideoProfile& profile)
{
    static const std::set<std::string> formats = {"mp3", "ipod", "flac"};
    return !profile.VideoEnabled() && formats.count(profile.ContainerFormat()) > 0;
}

class ShippedProfilesE2E : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_profiles_shipped";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(std::filesystem::exists(kBinDir + "roza9d.exe")) << "build the roza9d.exe target first";
        // Three seconds of moving test picture and a stereo tone, 640x480 at 25 frames (smaller
        // than some profiles' frames, larger than others'), with two chapters and a cover
        // picture, as a Matroska file carries them.
        const std::string folder = dir.path().toStdString() + "/";
        source = folder + "fixture.mkv";
        std::ofstream(folder + "chapters.txt") << ";FFMETADATA1\n"
                                                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
                                                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n";
        QByteArray out, err;
        ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=96x96:rate=1",
                                        "-frames:v", "1", QString::fromStdString(folder + "cover.png")},
                             &out, &err),
                  0)
            << err.toStdString();
        ASSERT_EQ(RunProgram("ffmpeg",
                             {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=3:size=640x480:rate=25", "-f",
                              "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", "-f", "ffmetadata", "-i",
                              QString::fromStdString(folder + "chapters.txt"), "-map", "0", "-map", "1",
                              "-map_chapters", "2", "-ac", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-attach",
                              QString::fromStdString(folder + "cover.png"), "-metadata:s:t", "mimetype=image/png",
                              QString::fromStdString(source)},
                             &out, &err),
                  0)
            << err.toStdString();
    }
    QTemporaryDir dir;
    std::string source;
};

} // namespace

TEST_F(ShippedProfilesE2E, EveryShippedProfileConvertsAtItsDefaults)
{
    testsupport::ProfileCommandBuilder builder;
    const std::vector<std::string> paths = testsupport::ProfileCommandBuilder::ShippedProfiles();
    ASSERT_GE(paths.size(), 20u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const testsupport::ProfileCommand command = builder.Build(path, source, dir.path().toStdString() + "/out");
        const TVideoProfile& profile = builder.Profile();
        const std::string& output = command.OutputPath;
        SCOPED_TRACE(command.Line);

        // The aspect box starts at "auto": the run asks the encoder about the source first.
        EXPECT_EQ(command.Shape.has_value(), profile.VideoEnabled());
        const std::vector<std::string>& words = command.Words;
        QStringList args;
        for (std::size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
        QByteArray out, err;
        // A failing profile is reported and the others still run, so one look shows them all.
        const int encoded = RunProgram(QString::fromStdString(words.at(0)), args, &out, &err);
        EXPECT_EQ(encoded, 0) << err.toStdString();
        if (encoded != 0) continue;
        const int probed = RunProgram(
            "ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", QString::fromStdString(output)},
            &out, &err);
        EXPECT_EQ(probed, 0) << err.toStdString();
        if (probed != 0) continue;
        const QJsonObject probe = QJsonDocument::fromJson(out).object();
        const QJsonObject format = probe.value("format").toObject();
        const Container container = ExpectedContainer(profile.ContainerFormat(), profile.VideoEnabled());
        EXPECT_EQ(format.value("format_name").toString().toStdString(), container.formatName);
        EXPECT_EQ(format.value("tags")
                      .toObject()
                      .value("major_brand")
                      .toString()
                      .toStdString()
                      .substr(0, container.brandPrefix.size()),
                  container.brandPrefix);

        int videoStreams = 0, audioStreams = 0, covers = 0;
        for (const QJsonValue& v : probe.value("streams").toArray()) {
            const QJsonObject s = v.toObject();
            const std::string codec = s.value("codec_name").toString().toStdString();
            if (s.value("disposition").toObject().value("attached_pic").toInt() == 1) {
                ++covers;
                EXPECT_EQ(codec, "png") << "the cover, copied as it is";
            } else if (s.value("codec_type") == "video") {
                ++videoStreams;
                EXPECT_EQ(codec, ProbedCodec(profile.VideoCodecDefault()));
                EXPECT_EQ(std::to_string(s.value("width").toInt()) + "x" + std::to_string(s.value("height").toInt()),
                          ExpectedSize(profile));
            } else if (s.value("codec_type") == "audio") {
                ++audioStreams;
                EXPECT_EQ(codec, ProbedCodec(profile.AudioCodecDefault()));
                EXPECT_EQ(s.value("sample_rate").toString().toStdString(), profile.SampleRateDefault());
                EXPECT_EQ(std::to_string(s.value("channels").toInt()), profile.ChannelsDefault());
            }
        }
        EXPECT_EQ(videoStreams, profile.VideoEnabled() ? 1 : 0);
        EXPECT_EQ(audioStreams, 1);
        EXPECT_EQ(covers, KeepsCover(profile) ? 1 : 0);
        QByteArray chapters;
        RunProgram("ffprobe",
                   {"-v", "error", "-show_entries", "chapter=start_time", "-of", "csv=p=0", QString::fromStdString(output)},
                   &chapters);
        EXPECT_EQ(chapters.count('\n'), KeepsChapters(profile.ContainerFormat()) ? 2 : 0) << chapters.toStdString();
        std::filesystem::remove(output);
    }
}
