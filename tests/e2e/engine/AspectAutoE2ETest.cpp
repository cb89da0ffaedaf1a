// The aspect "auto" through the real encoder: the converter probes the source, builds the
// command as a run does, and the output is the profile's frame with the picture in its own
// shape and black bars around it, as the decoded pixels show.
#include "support/RunProgram.h"
#include "engine/EncoderCommand.h"
#include "engine/SourceProbe.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::RunProgram;

// The folder holding the built programs: SetUp requires the encoder executable here, and Convert
// passes it as the program folder to both the probe and the command builder.
const std::string kBinDir = CORVANE_BIN_DIR "/";

std::string MediaFolder()
{
    // The corpus sits in shared/media beside the source tree; lexically_normal folds the ".."
    // away, so the skip message shows a plain path.
    return (std::filesystem::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media").lexically_normal().string();
}

// One decoded picture as 8-bit gray, row after row.
struct Gray
{
    int width = 0, height = 0;
    QByteArray pixels;
    // The cast to unsigned char keeps gray values 128 to 255 positive, because QByteArray::at
    // returns a plain char.
    int At(int x, int y) const { return static_cast<unsigned char>(pixels.at(y * width + x)); }
    // The mean of a rectangle, so that a codec's noise does not decide.
    double Mean(int x0, int y0, int x1, int y1) const
    {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += At(x, y);
        // The rectangle is half-open: Mean(0, 0, 320, 28) averages columns 0 to 319 of rows 0 to
        // 27, which is 8960 pixels.
        return sum / ((x1 - x0) * (y1 - y0));
    }
};

class AspectAutoE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An ASSERT in SetUp ends the test before its body, so no conversion is tried without the
        // encoder.
        ASSERT_TRUE(std::filesystem::exists(kBinDir + "roza9d.exe")) << "build the roza9d.exe target first";
    }
    // The trailing slash lets callers append a bare file name; QTemporaryDir removes the folder
    // with the fixture.
    std::string Dir() const { return m_dir.path().toStdString() + "/"; }

    // A white picture of the size, a second long, with sound.
    std::string WhiteSource(const std::string& name, const std::string& size)
    {
        const std::string path = Dir() + name;
        QByteArray err;
        // A failed ffmpeg run is reported here, but the path is still returned, so the later steps
        // fail on the missing file.
        EXPECT_EQ(RunProgram("ffmpeg",
                             {"-v",
                              "error",
                              "-y",
                              "-f",
                              "lavfi",
                              "-i",
                              QString::fromStdString("color=c=white:size=" + size + ":rate=25:duration=1"),
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=duration=1",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "ultrafast",
                              "-pix_fmt",
                              "yuv420p",
                              "-c:a",
                              "aac",
                              QString::fromStdString(path)},
                             nullptr, &err),
                  0)
            << err.toStdString();
        return path;
    }

    // As a run does it: probe for "auto", build the command, start the encoder with its words.
    std::string Convert(const std::string& source, const std::string& aspect, std::string& line,
                        const std::string& frame = "[QVGA]320x240", bool frameIsLimit = false)
    {
        engine::EncoderCommandInputs in;
        // The frame and the aspect under test go in the fourth and fifth place; the other words
        // stay fixed for every test.
        in.Boxes = {"mpeg4", "768", "25", frame, aspect, "aac", "128", "44100", "2"};
        in.FrameIsLimit = frameIsLimit;
        in.CurrentFormat = "mp4";
        in.CurrentExtension = "mp4";
        in.ProgramDir = kBinDir;
        // The counter gives each Convert within a test its own file name (out-1.mp4, out-2.mp4),
        // so a loop of cases never overwrites an earlier output.
        const std::string output = Dir() + "out-" + std::to_string(++m_outputs) + ".mp4";
        const std::optional<engine::SourceShape> shape =
            engine::UsesSourceShape(in) ? engine::ProbeSource(kBinDir, source) : std::nullopt;
        engine::TFFMpeg ffmpeg;
        const engine::EncoderJob job =
            engine::BuildEncoderJob(ffmpeg, in, source, output, "00:00:00", "", shape ? &*shape : nullptr);
        // The caller searches this line for options such as " -s 320x180 ", so it must be the same
        // job the encoder is started with.
        line = job.CommandLine();
        const std::vector<std::string> words = job.Argv();
        QStringList args;
        // The first word is the program, which RunProgram takes on its own, so the arguments start
        // at the second word.
        for (std::size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
        QByteArray err;
        EXPECT_EQ(RunProgram(QString::fromStdString(words.at(0)), args, nullptr, &err), 0) << err.toStdString();
        return output;
    }

    Gray Frame(const std::string& path, int width, int height)
    {
        Gray g;
        g.width = width;
        g.height = height;
        QByteArray err;
        // Decodes the picture at 0.1 s rather than the first one, as one gray byte per pixel
        // written to standard output.
        EXPECT_EQ(RunProgram("ffmpeg",
                             {"-v", "error", "-i", QString::fromStdString(path), "-ss", "0.1", "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "gray", "-"},
                             &g.pixels, &err),
                  0)
            << err.toStdString();
        EXPECT_EQ(g.pixels.size(), width * height) << "the output's frame is not " << width << "x" << height;
        // A wrong size is already reported above; an all-black picture of the expected size keeps
        // At inside the buffer, and the white checks then fail.
        if (g.pixels.size() != width * height) g.pixels = QByteArray(width * height, '\0');
        return g;
    }

    std::string StreamEntry(const std::string& path, const char* entry)
    {
        QByteArray out;
        // The exit status is not checked: on failure the output is empty and fails the comparison
        // against the expected text.
        RunProgram("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-show_entries", QString("stream=") + entry, "-of",
                    "csv=p=0", QString::fromStdString(path)},
                   &out);
        // With csv=p=0 the entry reads as "320,240" plus a newline, which trimmed removes.
        return out.trimmed().toStdString();
    }

    QTemporaryDir m_dir;
    int m_outputs = 0;
};

// These are thresholds on the 0 to 255 gray scale. A bar should average below 40 and the white
// picture above 200, which leaves room for codec noise.
constexpr double kBlack = 40, kWhite = 200;

TEST_F(AspectAutoE2E, WidescreenIntoA43FrameIsLetterboxed)
{
    std::string line;
    const std::string output = Convert(WhiteSource("wide.mp4", "1280x720"), "auto", line);
    // 1280x720 scaled to a width of 320 gives 720 × 320 / 1280 = 180 lines; the frame itself stays
    // 320x240.
    EXPECT_NE(line.find(" -s 320x180 "), std::string::npos) << line;
    EXPECT_EQ(StreamEntry(output, "width,height"), "320,240");
    EXPECT_EQ(StreamEntry(output, "display_aspect_ratio"), "4:3");
    const Gray g = Frame(output, 320, 240);
    // 180 picture lines between two bars of 30; the lines next to an edge may blend.
    EXPECT_LT(g.Mean(0, 0, 320, 28), kBlack);
    EXPECT_GT(g.Mean(0, 32, 320, 208), kWhite);
    EXPECT_LT(g.Mean(0, 212, 320, 240), kBlack);
    // Only the left 8 columns of the picture rows are checked, so a picture that is narrower than
    // the frame would fail here.
    EXPECT_GT(g.Mean(0, 32, 8, 208), kWhite) << "the picture must reach the frame's sides";
}

TEST_F(AspectAutoE2E, UprightPictureIntoA43FrameIsPillarboxed)
{
    std::string line;
    const std::string output = Convert(WhiteSource("tall.mp4", "720x1280"), "auto", line);
    EXPECT_EQ(StreamEntry(output, "width,height"), "320,240");
    const Gray g = Frame(output, 320, 240);
    // 136 picture columns between two bars of 92.
    EXPECT_LT(g.Mean(0, 0, 90, 240), kBlack);
    EXPECT_GT(g.Mean(96, 0, 224, 240), kWhite);
    EXPECT_LT(g.Mean(230, 0, 320, 240), kBlack);
}

TEST_F(AspectAutoE2E, FixedAspectStretchesToTheFrameAsBefore)
{
    std::string line;
    const std::string output = Convert(WhiteSource("wide.mp4", "1280x720"), "4:3", line);
    // With a fixed aspect the command carries no padding, so the whole frame is picture.
    EXPECT_EQ(line.find("-pad"), std::string::npos) << line;
    const Gray g = Frame(output, 320, 240);
    EXPECT_GT(g.Mean(0, 0, 320, 240), kWhite) << "a fixed aspect fills the frame, no bars";
}

TEST_F(AspectAutoE2E, AFrameThatIsALimitKeepsThePictureAloneAtNoMoreThanItsOwnSize)
{
    const struct
    {
        const char *name, *source, *size, *expected, *shape;
    } cases[] = {
        {"smaller than the frame: its own size", "small.mp4", "640x480", "640,480", "4:3"},
        {"upright, taller than the frame: shrunk, square pixels", "tall.mp4", "720x1280", "406,720", "203:360"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        // The 720p frame is a limit here. For the upright case, 720 × 720 / 1280 = 405, which
        // becomes 406 in the expected output, and 406:720 reduces to the 203:360 shape.
        const std::string output = Convert(WhiteSource(c.source, c.size), "auto", line, "[720p]1280x720", true);
        EXPECT_EQ(line.find("-pad"), std::string::npos) << line;
        EXPECT_EQ(StreamEntry(output, "width,height"), c.expected);
        EXPECT_EQ(StreamEntry(output, "display_aspect_ratio"), c.shape);
        EXPECT_EQ(StreamEntry(output, "sample_aspect_ratio"), "1:1");
        // stoi stops at the comma, so it reads the width; the text after the comma is the height.
        const int width = std::stoi(c.expected), height = std::stoi(std::strchr(c.expected, ',') + 1);
        const Gray g = Frame(output, width, height);
        EXPECT_GT(g.Mean(0, 0, 8, height), kWhite) << "no bar at the left";
        EXPECT_GT(g.Mean(width - 8, 0, width, height), kWhite) << "no bar at the right";
    }
}

TEST_F(AspectAutoE2E, PhoneFilmedUprightGetsBarsAtTheSides)
{
    // Stored 3840x2160, shown turned a quarter: an upright 2160x3840 picture.
    const std::string phone = MediaFolder() + "/android-4k60-portrait-rot90.mp4";
    if (!std::filesystem::exists(phone)) GTEST_SKIP() << "the media corpus is not at " << MediaFolder();
    std::string line;
    const std::string output = Convert(phone, "auto", line);
    // The shown picture is 2160x3840; at a height of 240 it is 136 wide, and (320 − 136) / 2 = 92
    // columns of bar go on the left.
    EXPECT_NE(line.find(" -s 136x240 "), std::string::npos) << line;
    EXPECT_NE(line.find(" -padleft 92 "), std::string::npos) << line;
    EXPECT_EQ(StreamEntry(output, "width,height"), "320,240");
    const Gray g = Frame(output, 320, 240);
    // The phone's picture is not white, so the bars must stay below 20 and the middle must be at
    // least 20 brighter than a bar.
    EXPECT_LT(g.Mean(0, 0, 88, 240), 20);
    EXPECT_LT(g.Mean(232, 0, 320, 240), 20);
    EXPECT_GT(g.Mean(96, 0, 224, 240), g.Mean(0, 0, 88, 240) + 20) << "the picture between the bars";
}

TEST_F(AspectAutoE2E, UnreadableSourceFallsBackToTheFrameSizeRule)
{
    // The probe fails, so the command is the one the frame size alone makes; the encoder
    // then reports the file itself.
    const std::string broken = Dir() + "broken.mp4";
    {
        std::ofstream out(broken, std::ios::binary);
        // The file holds 4096 copies of one byte and no real media header, which the probe is
        // expected to reject.
        out << std::string(4096, '\xA7');
    }
    // ProbeSource returns an optional; an empty one converts to false.
    EXPECT_FALSE(engine::ProbeSource(kBinDir, broken));
    engine::EncoderCommandInputs in;
    in.Boxes = {"mpeg4", "768", "25", "320x240", "auto", "aac", "128", "44100", "2"};
    in.CurrentFormat = "mp4";
    in.CurrentExtension = "mp4";
    in.ProgramDir = kBinDir;
    engine::TFFMpeg ffmpeg;
    // With nullptr as the shape, the command comes from the frame size alone, so "auto" ends up as
    // the frame's own 4:3.
    const std::string line = engine::BuildEncoderCommand(ffmpeg, in, broken, Dir() + "o.mp4", "00:00:00", "", nullptr);
    EXPECT_NE(line.find(" -s 320x240  -aspect 4:3 "), std::string::npos) << line;
}

} // namespace
