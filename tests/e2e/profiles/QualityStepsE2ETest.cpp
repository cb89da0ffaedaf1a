// The five profiles with quality steps convert a real camera clip at each step and by bitrate,
// with the command the window builds for that choice, through the real encoder: the output
// decodes to its end, holds the profile's codec, and the steps go from the largest file (High)
// to the smallest (Small). A copy of a profile without the quality field converts by its
// bitrate as it always did.
#include "support/ProfileCommand.h"
#include "support/RunProgram.h"
#include "engine/QualitySteps.h"
#include "profiles/TVideoProfile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using profiles::Setting;
using testsupport::RunProgram;

const std::string kBinDir = CORVANE_BIN_DIR "/";
// Real camera video, two seconds of it: enough for the rate control to tell the steps apart.
const char* const kSource = "gstreamer-vp8-1080p-video-only.webm";

std::string SourcePath()
{
    return (std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media" / kSource).lexically_normal();
}

class QualitySteps : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_profiles_quality";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override
    {
        if (!std::filesystem::exists(SourcePath())) GTEST_SKIP() << "the media corpus has no " << SourcePath();
        ASSERT_TRUE(std::filesystem::exists(kBinDir + "roza9d.exe")) << "build the roza9d.exe target first";
    }

    struct Converted
    {
        std::vector<std::string> Arguments;
        std::string Output;
    };
    // Picks `chosen` in the boxes as a user would and converts the first two seconds into `stem`.
    Converted Convert(const std::string& profilePath, std::map<Setting, std::string> chosen, const std::string& stem)
    {
        testsupport::ProfileCommandBuilder builder;
        const engine::EncoderCommandInputs in = builder.InputsFor(profilePath, chosen);
        engine::TFFMpeg ffmpeg;
        const std::string output = dir.filePath(QString::fromStdString(stem)).toStdString() + "." + in.CurrentExtension;
        const engine::EncoderJob job =
            engine::BuildEncoderJob(ffmpeg, in, SourcePath(), output, "00:00:00", "00:00:02");
        QStringList args;
        for (const std::string& a : job.Arguments) args << QString::fromStdString(a);
        QByteArray err;
        EXPECT_EQ(RunProgram(QString::fromStdString(job.Program), args, nullptr, &err), 0) << err.toStdString();
        return {job.Arguments, output};
    }

    // The output's video codec as ffprobe names it; the whole file decodes without a word.
    static std::string DecodedCodec(const std::string& path)
    {
        QByteArray err;
        EXPECT_EQ(
            RunProgram("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"}, nullptr, &err),
            0);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        QByteArray out;
        RunProgram("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                    QString::fromStdString(path)},
                   &out);
        return out.trimmed().toStdString();
    }

    static bool Has(const std::vector<std::string>& args, const std::string& word)
    {
        return std::find(args.begin(), args.end(), word) != args.end();
    }

    QTemporaryDir dir;
};

TEST_F(QualitySteps, EachProfileAtEachStepAndByBitrate)
{
    const struct
    {
        const char* profile;
        const char* codec; // as ffprobe names it
        const char* size;  // a small frame the profile offers, to keep the test short
    } profilesWithSteps[] = {{"02-mp4-h264", "h264", "640x360"},
                             {"26-mp4-hevc", "hevc", "640x360"},
                             {"27-webm-vp9", "vp9", "640x360"},
                             {"28-mkv-av1", "av1", "640x360"},
                             {"29-mp4-h264-1080p", "h264", "1280x720"}};
    for (const auto& p : profilesWithSteps) {
        SCOPED_TRACE(p.profile);
        const std::string path = kBinDir + "profile/" + p.profile + ".pf";
        std::map<std::string, std::uintmax_t> sizes;
        for (std::string_view step : engine::kQualityChoices) {
            SCOPED_TRACE(std::string(step));
            const Converted c = Convert(path, {{Setting::Quality, std::string(step)}, {Setting::VideoSize, p.size}},
                                        std::string(p.profile) + "-" + std::string(step));
            EXPECT_EQ(Has(c.Arguments, "-crf"), step != engine::kQualityByBitrate);
            ASSERT_TRUE(std::filesystem::exists(c.Output));
            EXPECT_EQ(DecodedCodec(c.Output), p.codec);
            sizes[std::string(step)] = std::filesystem::file_size(c.Output);
        }
        EXPECT_GT(sizes["high"], sizes["normal"]);
        EXPECT_GT(sizes["normal"], sizes["small"]);
    }
}

TEST_F(QualitySteps, AProfileWithoutTheFieldConvertsByItsBitrate)
{
    // The H.264 profile as it was before the steps: its line without field 15.
    std::ifstream shipped(kBinDir + "profile/02-mp4-h264.pf", std::ios::binary);
    std::string line;
    std::getline(shipped, line);
    line = line.substr(0, line.find_first_of("\r\n"));
    const std::size_t lastField = line.rfind(profiles::kFieldSeparator);
    ASSERT_EQ(line.substr(lastField + std::string(profiles::kFieldSeparator).size()).find("normal|"), 0u);
    const std::string old = dir.filePath("old-h264.pf").toStdString();
    std::ofstream(old, std::ios::binary) << line.substr(0, lastField) << "\r\n";

    const Converted c = Convert(old, {{Setting::VideoSize, "640x360"}}, "old");
    EXPECT_FALSE(Has(c.Arguments, "-crf"));
    const auto bitrate = std::find(c.Arguments.begin(), c.Arguments.end(), "-b");
    ASSERT_NE(bitrate, c.Arguments.end());
    EXPECT_EQ(*(bitrate + 1), "512k") << "the profile's default bitrate";
    EXPECT_EQ(DecodedCodec(c.Output), "h264");
}

} // namespace
