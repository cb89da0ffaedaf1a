/*
 * Pins the exact command line and argument list that TFFMpeg builds from its option fields. The
 * executable name comes first, then input, -y, format, duration and start, then the video block,
 * then the sound and device options, with the output last. The table-driven suite sets fields
 * through one lambda per case and compares whole strings, so any change to order, spacing or
 * quoting fails a case. The other tests check three things: DisableVideo swaps the video block for
 * -vn and back, a build leaves nothing behind for the next one, and BuildArguments keeps each
 * value as one untouched argument.
 */
#include "engine/TFFMpeg.h"

#include <gtest/gtest.h>

#include <functional>

using engine::TFFMpeg;

namespace {

// Every text "x" (input IN, output OUT) and every flag on, DisableVideo left as is.
void SetEverything(TFFMpeg& f)
{
    // Every text field gets the same value, so each option shows up in kVideoBlockAll or kTailAll
    // exactly where the builder places it.
    for (std::string* t : {&f.OutputFormat,
                           &f.Duration,
                           &f.StartTime,
                           &f.Title,
                           &f.Author,
                           &f.CopyrightNotice,
                           &f.Comment,
                           &f.Target,
                           &f.InputTimeOffset,
                           &f.VideoBitrate,
                           &f.FrameRate,
                           &f.FrameSize,
                           &f.Aspect,
                           &f.CropTop,
                           &f.CropBottom,
                           &f.PadTop,
                           &f.PadBottom,
                           &f.PadLeft,
                           &f.PadRight,
                           &f.PadColor,
                           &f.BitrateTolerance,
                           &f.MaxRate,
                           &f.MinRate,
                           &f.BufferSize,
                           &f.VideoCodec,
                           &f.Pass,
                           &f.PassLogFile,
                           &f.GopSize,
                           &f.QScale,
                           &f.QMin,
                           &f.QMax,
                           &f.QDiff,
                           &f.QBlur,
                           &f.QComp,
                           &f.RcInitComplexity,
                           &f.BQFactor,
                           &f.IQFactor,
                           &f.BQOffset,
                           &f.IQOffset,
                           &f.RcEquation,
                           &f.MotionEstimation,
                           &f.DctAlgorithm,
                           &f.IdctAlgorithm,
                           &f.ErrorResilience,
                           &f.ErrorConcealment,
                           &f.BFrames,
                           &f.Mdb,
                           &f.BugWorkaround,
                           &f.Strictness,
                           &f.VideoHook,
                           &f.VideoTag,
                           &f.AudioBitrate,
                           &f.SampleRate,
                           &f.Channels,
                           &f.AudioCodec,
                           &f.VideoDevice,
                           &f.VideoChannel,
                           &f.TvStandard,
                           &f.AudioDevice,
                           &f.StreamMap,
                           &f.PacketSize})
        *t = "x";
    f.InputFile = "IN";
    f.OutputFile = "OUT";
    for (bool* b : {&f.HighQuality,
                    &f.Overwrite,
                    &f.SameQuality,
                    &f.IntraOnly,
                    &f.FourMotionVectors,
                    &f.DataPartitioning,
                    &f.AdvancedIntraCoding,
                    &f.UnlimitedMotionVectors,
                    &f.Deinterlace,
                    &f.Interlace,
                    &f.Psnr,
                    &f.VideoStats,
                    &f.DisableAudio,
                    &f.DV1394,
                    &f.Debug,
                    &f.Benchmark,
                    &f.HexDump,
                    &f.BitExact,
                    &f.ReadAtNativeRate,
                    &f.Loop})
        *b = true;
}

struct LineCase
{
    const char* name;
    std::function<void(TFFMpeg&)> set;
    std::string expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Each option renders as a leading blank, the switch, and a value with a trailing blank (a bare
// flag gets just the trailing blank), so neighbours meet with two spaces: " -b x " then " -r x "
// gives "-b x  -r x".
const std::string kVideoBlockAll =
    " -title x  -author x  -copyright x  -comment x  -target x  -hq  -itsoffset x  -b x  -r x "
    " -s x  -aspect x  -croptop x  -cropbottom x  -padtop x  -padbottom x  -padleft x "
    " -padright x  -padcolor x  -bt x  -maxrate x  -minrate x  -bufsize x  -vcodec x  -sameq "
    " -pass x  -passlogfile x  -g x  -intra  -qscale x  -qmin x  -qmax x  -qdiff x  -qblur x "
    " -qcomp x  -rc_init_cplx x  -b_qfactor x  -i_qfactor x  -b_qoffset x  -i_qoffset x "
    " -rc_eq x  -me x  -dct_algo x  -idct_algo x  -er x  -ec x  -bf x  -mdb x  -4mv  -part "
    " -bug x  -strict x  -aic  -umv  -deinterlace  -interlace  -psnr  -vstats  -vhook x "
    " -vtag x ";
// The line starts with the executable, and -y follows the input straight away; -t comes ahead of
// -ss, whatever order the fields were set in.
const std::string kHeadAll = "roza9d.exe -i IN  -y  -f x  -t x  -ss x ";
// -an lands between -ac and -acodec, and the output is appended with one leading blank and no
// trailing one.
const std::string kTailAll = " -ab x  -ar x  -ac x  -an  -acodec x  -vd x  -vc x  -tvstd x  -dv1394  -av x  -map x "
                             " -debug  -benchmark  -hex  -bitexact  -ps x  -re  -loop  OUT";

const LineCase kCases[] = {
    {"AllDefaults", [](TFFMpeg&) {}, "roza9d.exe"},
    {"InputAndOutputOnly",
     [](TFFMpeg& f) {
         f.InputFile = "A.AVI";
         f.OutputFile = "B.MP4";
     },
     "roza9d.exe -i A.AVI  B.MP4"},
    {"TypicalThirteenOptions",
     [](TFFMpeg& f) {
         f.InputFile = "A.AVI";
         f.Overwrite = true;
         f.OutputFormat = "mp4";
         f.VideoBitrate = "768k";
         f.FrameRate = "25";
         f.FrameSize = "320x240";
         f.Aspect = "4:3";
         f.VideoCodec = "mpeg4";
         f.AudioBitrate = "128k";
         f.SampleRate = "44100";
         f.Channels = "2";
         f.AudioCodec = "mp3";
         f.OutputFile = "B.MP4";
     },
     "roza9d.exe -i A.AVI  -y  -f mp4  -b 768k  -r 25  -s 320x240  -aspect 4:3  -vcodec mpeg4 "
     " -ab 128k  -ar 44100  -ac 2  -acodec mp3  B.MP4"},
    // -y right after the input, -t before -ss; with no output the line keeps the last blank.
    {"OverwriteBeforeFormatDurationBeforeStartNoOutput",
     [](TFFMpeg& f) {
         f.StartTime = "00:01:00";
         f.Duration = "00:00:30";
         f.OutputFormat = "mp4";
         f.Overwrite = true;
         f.InputFile = "A";
     },
     "roza9d.exe -i A  -y  -f mp4  -t 00:00:30  -ss 00:01:00 "},
    {"EveryOptionInOrder", [](TFFMpeg& f) { SetEverything(f); }, kHeadAll + kVideoBlockAll + kTailAll},
    {"DisableVideoDropsTheWholeBlock",
     [](TFFMpeg& f) {
         SetEverything(f);
         f.DisableVideo = true;
     },
     kHeadAll + " -vn " + kTailAll},
    {"DisableAudioKeepsAudioOptions",
     [](TFFMpeg& f) {
         // DisableAudio only adds -an among the audio options; unlike DisableVideo it drops none
         // of them, so -ab, -ac and -acodec remain.
         f.DisableAudio = true;
         f.AudioBitrate = "128k";
         f.Channels = "2";
         f.AudioCodec = "mp2";
     },
     "roza9d.exe -ab 128k  -ac 2  -an  -acodec mp2 "},
    {"OneBlankIsEmittedEmptyIsNot",
     [](TFFMpeg& f) {
         // A single blank counts as a value and is quoted as ' ', while an empty string leaves the
         // option out, so -r never appears.
         f.OutputFormat = " ";
         f.FrameRate = "";
     },
     "roza9d.exe -f ' ' "},
    {"ValuesAreNotInterpreted",
     [](TFFMpeg& f) {
         // Percent signs pass through as they are rather than as a format; only the spaces bring
         // the single quotes, on the comment and on the output alike.
         f.Comment = "%s %d 100%";
         f.OutputFile = "a b";
     },
     "roza9d.exe -comment '%s %d 100%'  'a b'"},
};

class TFFMpegLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TFFMpegLine, BuildsExactLine)
{
    TFFMpeg f;
    GetParam().set(f);
    EXPECT_EQ(f.BuildCommandLine(), GetParam().expected);
    // The repeat shows that building reads the fields afresh each time instead of appending to the
    // line it built before.
    EXPECT_EQ(f.BuildCommandLine(), GetParam().expected) << "a second call must give the same";
}

// Each instance is named after its case, so case names must stay valid test-name identifiers:
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TFFMpegLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// DisableVideo is only read while building: clearing it restores the title, size, codec and tag it
// hid, while -ss before the block and -ab after it are emitted either way.
TEST(TFFMpeg, ClearingDisableVideoBringsTheBlockBack)
{
    TFFMpeg f;
    f.StartTime = "00:00:00";
    f.Title = "T";
    f.VideoCodec = "mpeg4";
    f.FrameSize = "320x240";
    f.VideoTag = "XVID";
    f.AudioBitrate = "64k";
    f.DisableVideo = true;
    EXPECT_EQ(f.BuildCommandLine(), "roza9d.exe -ss 00:00:00  -vn  -ab 64k ");
    f.DisableVideo = false;
    EXPECT_EQ(f.BuildCommandLine(), "roza9d.exe -ss 00:00:00  -title T  -s 320x240  -vcodec mpeg4  -vtag XVID "
                                    " -ab 64k ");
}

TEST(TFFMpeg, NewInstanceIsEmptyAndValuesPersistUntilWritten)
{
    TFFMpeg f;
    EXPECT_EQ(std::string(TFFMpeg::ExecutableName()), "roza9d.exe");
    EXPECT_TRUE(f.InputFile.empty());
    EXPECT_FALSE(f.Overwrite);
    f.VideoTag = "XVID";
    f.InputFile = "a";
    // The build made with input "a" leaves no trace: the next line carries the later input "b"
    // beside the unchanged VideoTag.
    f.BuildCommandLine();
    f.InputFile = "b";
    EXPECT_EQ(f.BuildCommandLine(), "roza9d.exe -i b  -vtag XVID ");
}

} // namespace

// The arguments carry each value whole and unchanged, whatever it holds: the shown line quotes
// what sh would split or expand, the list needs no quoting at all.
TEST(TFFMpegArguments, EachValueIsOneArgumentOfItsExactBytes)
{
    // BuildArguments leaves out the executable name and puts each option and its value in separate
    // elements without quoting, so a blank, percent signs, quotes and a newline come out byte for
    // byte.
    TFFMpeg f;
    f.InputFile = "/in/a b.avi";
    f.OutputFormat = " ";
    f.Comment = "%s %d 100%";
    f.TurnLeft = true;
    f.OutputFile = "a \"b\"\n.avi";
    EXPECT_EQ(f.BuildArguments(), (std::vector<std::string>{"-i", "/in/a b.avi", "-f", " ", "-comment", "%s %d 100%",
                                                            "-turnleft", "a \"b\"\n.avi"}));
    // With DisableVideo set, the comment and -turnleft vanish with the rest of the video block,
    // leaving -vn between the format and the output.
    f.DisableVideo = true;
    EXPECT_EQ(f.BuildArguments(), (std::vector<std::string>{"-i", "/in/a b.avi", "-f", " ", "-vn", "a \"b\"\n.avi"}));
}
