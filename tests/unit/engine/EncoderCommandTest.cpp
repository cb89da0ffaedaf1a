#include "engine/EncoderCommand.h"
#include "engine/ConversionRun.h"
#include "engine/SizeLimitText.h"

#include "platform/ShellWords.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using engine::BuildEncoderCommand;
using engine::EncoderCommandInputs;
using engine::TFFMpeg;

namespace {

const std::string kExe = "\"/opt/Corvane Dir/roza9d.exe\"";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// Every box on "auto", an .avi profile with video.
EncoderCommandInputs AutoInputs()
{
    EncoderCommandInputs in;
    in.Boxes = {"auto", "auto", "auto", "auto", "auto", "auto", "auto", "auto", "auto"};
    in.CurrentFormat = "avi";
    in.CurrentExtension = "avi";
    in.VideoEnabled = true;
    in.ProgramDir = "/opt/Corvane Dir/";
    return in;
}

struct CommandCase
{
    const char* name;
    std::function<void(EncoderCommandInputs&)> set;
    std::string source;
    std::string start;
    std::string duration;
    std::string expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const CommandCase kCases[] = {
    {"AviFullSettings",
     [](EncoderCommandInputs& in) {
         in.Boxes = {"mpeg4", "768", "25", "320x240", "auto", "libmp3lame", "128", "44100", "2"};
     },
     "/m/a.avi", "00:00:00", "00:00:30",
     kExe
         + " -i /m/a.avi  -y  -f avi  -t 00:00:30  -ss 00:00:00  -b 768k  -r 25  -s 320x240 "
           " -aspect 4:3  -vcodec mpeg4  -ab 128k  -ar 44100  -ac 2  -acodec libmp3lame  /o/a.avi"},
    // The encoder opens RealMedia and Matroska itself and turns the picture on its own option.
    {"RealMediaIsOpenedAsItIs", [](EncoderCommandInputs&) {}, "/m/clip.rmvb", "00:00:00", "",
     kExe + " -i /m/clip.rmvb  -y  -f avi  -ss 00:00:00  -aspect 4:3  /o/a.avi"},
    {"MatroskaTurnedForPortraitScreen", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "176x220"; }, "/m/b.mkv",
     "00:00:00", "", kExe + " -i /m/b.mkv  -y  -f avi  -ss 00:00:00  -s 176x220  -aspect 4:3  -turnleft  /o/a.avi"},
    {"AviTurnedFor213x240", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "213x240"; }, "/m/c.avi", "00:00:00",
     "", kExe + " -i /m/c.avi  -y  -f avi  -ss 00:00:00  -s 213x240  -aspect 4:3  -turnleft  /o/a.avi"},
    {"LabelledSizeAndExplicitAspect",
     [](EncoderCommandInputs& in) {
         in.Boxes.VideoSize = "[QVGA]320x240";
         in.Boxes.Aspect = "16:9";
     },
     "/m/a.avi", "00:00:00", "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 320x240  -aspect 16:9  /o/a.avi"},
    {"AspectAutoFor480x272", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "480x272"; }, "/m/a.avi", "00:00:00",
     "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 480x272  -aspect 16:9  /o/a.avi"},
    {"AspectAutoFor432x240", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "432x240"; }, "/m/a.avi", "00:00:00",
     "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 432x240  -aspect 16:9  /o/a.avi"},
    {"AspectAutoFor400x240", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "400x240"; }, "/m/a.avi", "00:00:00",
     "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 400x240  -aspect 16:10  /o/a.avi"},
    {"SizeWithoutBracketTakenWholeAspectOtherSize", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "640x480"; },
     "/m/a.avi", "00:00:00", "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 640x480  -aspect 4:3  /o/a.avi"},
    {"AutoInAnyCaseGivesNoOption",
     [](EncoderCommandInputs& in) {
         in.Boxes = {"AUTO", "Auto", "aUTO", "AUTO", "4:3", "Auto", "AUTO", "auto", "AuTo"};
     },
     "/m/a.avi", "00:00:00", "", kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -aspect 4:3  /o/a.avi"},
    {"XvidGetsItsTag", [](EncoderCommandInputs& in) { in.Boxes.VideoCodec = "libxvid"; }, "/m/a.avi", "00:00:00", "",
     kExe
         + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -aspect 4:3  -vcodec libxvid  -vtag XVID "
           " /o/a.avi"},
    {"AsfGetsMp4sTagAfterOutput",
     [](EncoderCommandInputs& in) {
         in.CurrentFormat = "asf";
         in.CurrentExtension = "asf";
         in.Boxes.VideoCodec = "msmpeg4";
     },
     "/m/a.avi", "00:00:00", "",
     kExe
         + " -i /m/a.avi  -y  -f asf  -ss 00:00:00  -aspect 4:3  -vcodec msmpeg4  /o/a.avi"
           " -vtag MP4S"},
    // Several encoders at once: each is given its share of the processors, after everything else.
    {"ThreadBudgetGoesLast",
     [](EncoderCommandInputs& in) {
         in.CurrentFormat = "asf";
         in.CurrentExtension = "asf";
         in.Threads = 3;
     },
     "/m/a.avi", "00:00:00", "",
     kExe + " -i /m/a.avi  -y  -f asf  -ss 00:00:00  -aspect 4:3  /o/a.avi -vtag MP4S -threads 3"},
    {"AudioOnlyProfileCarriesNoVideoOption",
     [](EncoderCommandInputs& in) {
         in.VideoEnabled = false;
         in.CurrentFormat = "mp3";
         in.Boxes = {"mpeg4", "768", "25", "320x240", "auto", "libmp3lame", "128", "44100", "2"};
     },
     "/m/a.avi", "00:00:00", "",
     kExe
         + " -i /m/a.avi  -y  -f mp3  -ss 00:00:00  -vn  -ab 128k  -ar 44100  -ac 2 "
           " -acodec libmp3lame  /o/a.avi"},
    {"StartAndDurationAreTrimmed", [](EncoderCommandInputs&) {}, "/m/a.avi", " 00:01:00\t", " 00:00:30 ",
     kExe + " -i /m/a.avi  -y  -f avi  -t 00:00:30  -ss 00:01:00  -aspect 4:3  /o/a.avi"},
    // A file that has gone: no input option, and nothing to turn.
    {"MissingSourcePassesThrough", [](EncoderCommandInputs& in) { in.Boxes.VideoSize = "176x224"; }, "", "00:00:00", "",
     kExe + " -y  -f avi  -ss 00:00:00  -s 176x224  -aspect 4:3  /o/a.avi"},
};

class EncoderCommand : public ::testing::TestWithParam<CommandCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Temp() const { return m_dir.path().toStdString() + "/"; }
    QTemporaryDir m_dir;
};

TEST_P(EncoderCommand, BuildsExactLineAndTheSameArguments)
{
    const CommandCase& c = GetParam();
    EncoderCommandInputs in = AutoInputs();
    c.set(in);
    TFFMpeg ffmpeg;
    const engine::EncoderJob job = engine::BuildEncoderJob(ffmpeg, in, c.source, "/o/a.avi", c.start, c.duration);
    EXPECT_EQ(job.CommandLine(), c.expected);
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, c.source, "/o/a.avi", c.start, c.duration), c.expected);
    // The line shown is the list the encoder gets, as sh reads it.
    EXPECT_EQ(testsupport::WordsShReads(job.CommandLine()), job.Argv());
    EXPECT_EQ(job.Argv().front(), "/opt/Corvane Dir/roza9d.exe");
    EXPECT_EQ(job.Arguments.back(), c.name == std::string("AsfGetsMp4sTagAfterOutput") ? "MP4S"
                                     : c.name == std::string("ThreadBudgetGoesLast")    ? "3"
                                                                                        : "/o/a.avi");
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderCommand, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EncoderCommandFiles : public EncoderCommand
{
};

// The tag belongs to libxvid alone; a later MPEG-4 file in the same model must not keep it.
TEST_F(EncoderCommandFiles, XvidTagDoesNotStickToLaterFiles)
{
    TFFMpeg ffmpeg;
    EncoderCommandInputs in = AutoInputs();
    in.Boxes.VideoCodec = "libxvid";
    EXPECT_NE(BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "").find(" -vtag XVID "),
              std::string::npos);
    in.Boxes.VideoCodec = "mpeg4";
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/b.avi", "/o/b.avi", "00:00:00", ""),
              kExe + " -i /m/b.avi  -y  -f avi  -ss 00:00:00  -aspect 4:3  -vcodec mpeg4  /o/b.avi");
    EXPECT_TRUE(ffmpeg.VideoTag.empty());
}

// Whatever a name holds, it reaches the encoder as one argument of exact bytes, and the line
// shown for it gives sh the same list: nothing can add a word or an option.
TEST_F(EncoderCommandFiles, AwkwardNamesAreArgumentsOfExactBytes)
{
    TFFMpeg ffmpeg;
    const EncoderCommandInputs in = AutoInputs();
    for (const std::string name :
         {"/m/a b.mkv", "/m/a\"b.mkv", "/m/a\t-f\tnull.mkv", "/m/a\n.mkv", "/m/-x.mkv", "/m/caf\xE9.mkv",
          "/m/\xB4\xBA\xBD\xDA.mkv", "/m/\xF0\x9F\x8E\xAC.mkv", "/m/it's $HOME;`x`.mkv"}) {
        SCOPED_TRACE(name);
        const engine::EncoderJob job = engine::BuildEncoderJob(ffmpeg, in, name, name + ".avi", "00:00:00", "");
        ASSERT_GE(job.Arguments.size(), 3u);
        EXPECT_EQ(job.Arguments[0], "-i");
        EXPECT_EQ(job.Arguments[1], name);
        EXPECT_EQ(job.Arguments.back(), name + ".avi");
        EXPECT_EQ(testsupport::WordsShReads(job.CommandLine()), job.Argv());
    }
    // A relative name that starts with "-" would read as an option: it gets "./" in front.
    const engine::EncoderJob dash = engine::BuildEncoderJob(ffmpeg, in, "-x.mkv", "-x.avi", "00:00:00", "");
    EXPECT_EQ(dash.Arguments[1], "./-x.mkv");
    EXPECT_EQ(dash.Arguments.back(), "./-x.avi");

    // A program folder whose name sh would read inside double quotes is quoted the safe way.
    EncoderCommandInputs odd = in;
    odd.ProgramDir = "/opt/a\" $x/";
    const engine::EncoderJob job = engine::BuildEncoderJob(ffmpeg, odd, "/m/a.avi", "/o/a.avi", "00:00:00", "");
    EXPECT_EQ(job.Program, "/opt/a\" $x/roza9d.exe");
    EXPECT_EQ(testsupport::WordsShReads(job.CommandLine()), job.Argv());
}

// The user's own script is the input as it is, never rewritten; a turn for a portrait screen
// is the encoder's option, on top of whatever the script does.
TEST_F(EncoderCommandFiles, UserScriptIsTheInputAsItIs)
{
    const std::string script = Temp() + "mine.avs";
    const std::string content = "AviSource(\"x.avi\")\r\nReverse()";
    WriteAll(script, content);

    TFFMpeg ffmpeg;
    EncoderCommandInputs in = AutoInputs();
    in.Boxes.VideoSize = "176x224";
    BuildEncoderCommand(ffmpeg, in, script, "/o/a.avi", "00:00:00", "");
    EXPECT_EQ(ffmpeg.InputFile, script);
    EXPECT_TRUE(ffmpeg.TurnLeft);
    in.Boxes.VideoSize = "320x240";
    BuildEncoderCommand(ffmpeg, in, script, "/o/a.avi", "00:00:00", "");
    EXPECT_FALSE(ffmpeg.TurnLeft);
    EXPECT_EQ(ReadAll(script), content);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Temp()), {}), 1) << "nothing else written";
}

// The program folder is given with or without its last "/".
TEST_F(EncoderCommandFiles, ProgramDirWithoutTrailingSlash)
{
    TFFMpeg ffmpeg;
    EncoderCommandInputs in = AutoInputs();
    in.ProgramDir = "/opt/Corvane Dir";
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "").rfind(kExe, 0), 0u);
}

} // namespace

// What a probe learnt about the source: the aspect "auto" keeps its shape; a fixed aspect
// ignores it.
namespace {

engine::SourceShape Shape(int displayWidth, int displayHeight)
{
    engine::SourceShape shape;
    shape.HasVideo = true;
    shape.HasAudio = true;
    shape.DisplayWidth = displayWidth;
    shape.DisplayHeight = displayHeight;
    return shape;
}

} // namespace

TEST_F(EncoderCommandFiles, FixedAspectGivesTodaysLineWhateverTheSource)
{
    // Every case of the table that does not depend on "auto", with a shape that would change
    // an "auto" line, gives exactly the line of the table, whether the frame is a limit or not.
    const engine::SourceShape wide = Shape(1280, 720);
    for (const CommandCase& c : kCases) {
        for (const char* aspect : {"4:3", "16:9", "16:10"}) {
            SCOPED_TRACE(std::string(c.name) + " " + aspect);
            EncoderCommandInputs in = AutoInputs();
            c.set(in);
            in.Boxes.Aspect = aspect;
            in.FrameIsLimit = std::string(aspect) == "16:9";
            TFFMpeg without, with;
            const std::string expected = BuildEncoderCommand(without, in, c.source, "/o/a.avi", c.start, c.duration);
            EXPECT_EQ(BuildEncoderCommand(with, in, c.source, "/o/a.avi", c.start, c.duration, &wide), expected);
        }
    }
}

TEST_F(EncoderCommandFiles, AutoAspectKeepsTheSourcesShape)
{
    const std::string head = kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00 ";
    const struct
    {
        const char* name;
        std::string videoSize;
        engine::SourceShape shape;
        std::string expected;      // after the head, up to the output
        bool frameIsLimit = false; // the profile's frame size is a limit: never enlarged, no bars
    } cases[] = {
        {"widescreen into 4:3 gets bars top and bottom", "320x240", Shape(1280, 720),
         " -s 320x180  -aspect 4:3  -padtop 30  -padbottom 30 "},
        {"upright phone gets bars left and right", "[QVGA]320x240", Shape(1080, 1920),
         " -s 136x240  -aspect 4:3  -padleft 92  -padright 92 "},
        {"same shape as the frame: today's line", "320x240", Shape(640, 480), " -s 320x240  -aspect 4:3 "},
        {"the frame's own shape, not a rounded name", "480x272", Shape(1920, 1080),
         " -s 480x270  -aspect 30:17  -padbottom 2 "},
        {"frame size auto: the source's shape", "auto", Shape(1280, 720), " -aspect 16:9 "},
        {"frame size auto, narrow DV pixels", "auto", Shape(640, 480), " -aspect 4:3 "},
        {"a typed size that is no size is left alone", "big", Shape(1280, 720), " -s big  -aspect 4:3 "},
        {"a source without video: today's line", "320x240", engine::SourceShape{}, " -s 320x240  -aspect 4:3 "},
        {"limit, smaller than the frame: its own size", "[720p]1280x720", Shape(640, 480), " -s 640x480  -aspect 4:3 ",
         true},
        {"limit, odd sides rounded down, never up", "1280x720", Shape(641, 481), " -s 640x480  -aspect 4:3 ", true},
        {"limit, the frame's own size and shape", "1280x720", Shape(1920, 1080), " -s 1280x720  -aspect 16:9 ", true},
        {"limit, wider than the frame: shrunk to its width", "1280x720", Shape(1920, 800),
         " -s 1280x534  -aspect 640:267 ", true},
        {"limit, upright phone: shrunk to the frame's height", "1280x720", Shape(1080, 1920),
         " -s 406x720  -aspect 203:360 ", true},
        {"limit, larger on one side only", "640x480", Shape(720, 400), " -s 640x356  -aspect 160:89 ", true},
        {"limit, frame size auto: the source's shape", "auto", Shape(1280, 720), " -aspect 16:9 ", true},
        {"limit, a source without video: the frame as typed", "320x240", engine::SourceShape{},
         " -s 320x240  -aspect 4:3 ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderCommandInputs in = AutoInputs();
        in.Boxes.VideoSize = c.videoSize;
        in.FrameIsLimit = c.frameIsLimit;
        TFFMpeg ffmpeg;
        EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "", &c.shape),
                  head + c.expected + " /o/a.avi");
    }
}

TEST_F(EncoderCommandFiles, PortraitScreenFitsThePictureLyingOnItsSide)
{
    // The picture is turned left to fill the upright screen, so a widescreen source lies across
    // it: narrow in the frame's width, bars left and right of it as the frame stands.
    EncoderCommandInputs in = AutoInputs();
    in.Boxes.VideoSize = "176x220";
    const engine::SourceShape wide = Shape(1280, 720);
    TFFMpeg ffmpeg;
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/c.avi", "/o/a.avi", "00:00:00", "", &wide),
              kExe
                  + " -i /m/c.avi  -y  -f avi  -ss 00:00:00  -s 124x220  -aspect 4:5  -padleft 26 "
                    " -padright 26  -turnleft  /o/a.avi");
}

TEST_F(EncoderCommandFiles, PortraitScreenTakesAnUprightPhonePictureAsItStands)
{
    // The encoder stands the phone's picture upright first; turning it again for the portrait
    // screen would lay it on its side. No turn, the picture fitted as it stands.
    EncoderCommandInputs in = AutoInputs();
    in.Boxes.VideoSize = "176x220";
    const engine::SourceShape upright = Shape(1080, 1920);
    TFFMpeg ffmpeg;
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/c.avi", "/o/a.avi", "00:00:00", "", &upright),
              kExe
                  + " -i /m/c.avi  -y  -f avi  -ss 00:00:00  -s 124x220  -aspect 4:5  -padleft 26 "
                    " -padright 26  /o/a.avi");
    EXPECT_FALSE(ffmpeg.TurnLeft);
}

TEST_F(EncoderCommandFiles, BarsDoNotStickToALaterFile)
{
    EncoderCommandInputs in = AutoInputs();
    in.Boxes.VideoSize = "320x240";
    const engine::SourceShape wide = Shape(1280, 720);
    TFFMpeg ffmpeg;
    BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "", &wide);
    const std::string expected = kExe + " -i /m/a.avi  -y  -f avi  -ss 00:00:00  -s 320x240  -aspect 4:3  /o/a.avi";
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", ""), expected);
    BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "", &wide);
    in.Boxes.Aspect = "4:3";
    EXPECT_EQ(BuildEncoderCommand(ffmpeg, in, "/m/a.avi", "/o/a.avi", "00:00:00", "", &wide), expected);
}

TEST(EncoderCommandShape, ProbedOnlyForAutoAspectWithVideo)
{
    EncoderCommandInputs in;
    in.Boxes.Aspect = "auto";
    in.VideoEnabled = true;
    EXPECT_TRUE(engine::UsesSourceShape(in));
    in.VideoEnabled = false;
    EXPECT_FALSE(engine::UsesSourceShape(in));
    in.VideoEnabled = true;
    for (const char* fixed : {"4:3", "16:9", "16:10", "AUTO"}) {
        in.Boxes.Aspect = fixed;
        EXPECT_FALSE(engine::UsesSourceShape(in)) << fixed;
    }
}

// The threads each encoder is told to use: none said (the encoder's own default) for one at a
// time, else the processors shared out, at least one each.
TEST(ThreadBudget, ProcessorsSharedAmongTheEncoders)
{
    struct Case
    {
        int processors, jobs, threads;
    };
    for (const Case& c :
         {Case{8, 1, 0}, Case{8, 0, 0}, Case{8, 2, 4}, Case{8, 3, 2}, Case{2, 2, 1}, Case{2, 4, 1}, Case{16, 16, 1}})
        EXPECT_EQ(engine::ThreadBudget(c.processors, c.jobs), c.threads) << c.processors << "/" << c.jobs;
    EXPECT_GE(engine::ProcessorCount(), 1);
    EXPECT_EQ(engine::AutomaticJobs(), std::min(engine::ProcessorCount(), 16));
}

// A size limit reaches the encoder before the output, for a profile with video only, and the
// file is then made in one piece: parts can't be passed over twice.
TEST(EncoderCommandSizeLimit, BeforeTheOutputInsteadOfParts)
{
    TFFMpeg ffmpeg;
    EncoderCommandInputs in = AutoInputs();
    in.PartsFolder = "/o/.a.avi.parts";
    in.MaxSizeBytes = 8000000;
    const engine::EncoderJob limited = engine::BuildEncoderJob(ffmpeg, in, "/m/a.mkv", "/o/a.avi", "00:00:00", "");
    const std::vector<std::string>& a = limited.Arguments;
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a.back(), "/o/a.avi");
    EXPECT_EQ(std::vector<std::string>(a.end() - 3, a.end() - 1), (std::vector<std::string>{"-max_size", "8000000"}));
    EXPECT_EQ(std::find(a.begin(), a.end(), "-parts"), a.end());
    EXPECT_EQ(testsupport::WordsShReads(limited.CommandLine()), limited.Argv());

    // A quality step yields to the limit, which sets the video's rate itself.
    in.Boxes.VideoCodec = "libx264";
    in.Boxes.Quality = "normal";
    const engine::EncoderJob stepped = engine::BuildEncoderJob(ffmpeg, in, "/m/a.mkv", "/o/a.mp4", "00:00:00", "");
    EXPECT_EQ(std::find(stepped.Arguments.begin(), stepped.Arguments.end(), "-crf"), stepped.Arguments.end());
    in.MaxSizeBytes = 0;
    const engine::EncoderJob free = engine::BuildEncoderJob(ffmpeg, in, "/m/a.mkv", "/o/a.mp4", "00:00:00", "");
    EXPECT_NE(std::find(free.Arguments.begin(), free.Arguments.end(), "-crf"), free.Arguments.end());
    in.MaxSizeBytes = 8000000;

    in.VideoEnabled = false; // sound alone: the limit does not apply, the parts neither
    const engine::EncoderJob sound = engine::BuildEncoderJob(ffmpeg, in, "/m/a.mkv", "/o/a.mp3", "00:00:00", "");
    EXPECT_EQ(std::find(sound.Arguments.begin(), sound.Arguments.end(), "-max_size"), sound.Arguments.end());
}

TEST(SizeLimitText, ReadAsPeopleWriteIt)
{
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases{
        {"8", 8000000},      {"7.5", 7500000},   {" 25 MB ", 25000000}, {"16mb", 16000000}, {"0.01", 10000},
        {"", 0},             {"0", 0},           {"No limit", 0},       {"eight", std::nullopt},
        {"8 GB", std::nullopt}, {"-8", std::nullopt}, {"0.001", std::nullopt}, {"8,5", std::nullopt},
        {"nan", std::nullopt}, {"1e9", std::nullopt}};
    for (const auto& [text, bytes] : cases) EXPECT_EQ(engine::ParseSizeLimit(text, "No limit"), bytes) << text;
    EXPECT_EQ(engine::SizeLimitText(8000000), "8 MB");
    EXPECT_EQ(engine::SizeLimitText(7500000), "7.5 MB");
}
