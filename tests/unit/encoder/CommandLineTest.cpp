/*
 * Checks ParseCommandLine, which turns a list of words into EncoderOptions. Sample lines are split
 * into words by Words and the resulting fields are compared. The parameterised suite requires
 * every rejected line to throw EncoderError with ExitBadOptions and a single-line message that
 * contains a given phrase. Times come out in microseconds and bitrates in bits per second.
 */
#include "CommandLine.h"
#include "EncoderError.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace encoder;

namespace {

// Splits only on whitespace through stream extraction, so runs of blanks such as the converter's
// double spaces collapse and no empty words appear; a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

TEST(EncoderCommandLine, ReadsTheConvertersLineWithTrailingTag)
{
    // As the converter builds it: two blanks between options, the output, then " -vtag MP4S".
    EncoderOptions o = ParseCommandLine(Words(
        "-i /t/d9a.avs  -y  -f asf  -t 00:00:30  -ss 00:01:02.5  -b 768k  -r 30000/1001  -s 320x240  -aspect 16:9  "
        "-vcodec mpeg4  -ab 64k  -ar 44100  -ac 2  -acodec wmav2  /o/B.ASF -vtag MP4S"));
    EXPECT_EQ(o.input, "/t/d9a.avs");
    EXPECT_EQ(o.output, "/o/B.ASF");
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.outputFormat, "asf");
    // The only -f here comes after -i, so it sets the output format and leaves the input format
    // empty.
    EXPECT_TRUE(o.inputFormat.empty());
    // Times are microseconds: 00:00:30 is 30 × 1,000,000 = 30000000, and 00:01:02.5 is 62.5 s,
    // giving 62500000.
    EXPECT_EQ(o.duration, 30000000);
    EXPECT_EQ(o.start, 62500000);
    // A "k" suffix multiplies by 1000: 768k gives 768000 and 64k gives 64000.
    EXPECT_EQ(o.videoBitrate, 768000);
    EXPECT_EQ(o.frameRate.num, 30000);
    EXPECT_EQ(o.frameRate.den, 1001);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 240);
    EXPECT_EQ(o.aspect.num, 16);
    EXPECT_EQ(o.aspect.den, 9);
    EXPECT_EQ(o.videoCodec, "mpeg4");
    EXPECT_EQ(o.audioBitrate, 64000);
    EXPECT_EQ(o.sampleRate, 44100);
    EXPECT_EQ(o.channels, 2);
    EXPECT_EQ(o.audioCodec, "wmav2");
    ASSERT_TRUE(o.videoTag.has_value());
    EXPECT_EQ(*o.videoTag, 0x5334504Du); // 'M' 'P' '4' 'S', first character lowest
}

// The thread budget a converter gives each of its encoders; without it the libraries choose.
TEST(EncoderCommandLine, ThreadsOption)
{
    EXPECT_EQ(ParseCommandLine(Words("-i a b")).threads, 0);
    EXPECT_EQ(ParseCommandLine(Words("-i a b -threads 2")).threads, 2);
    // -1 is negative, x is not a number and 257 lies past the accepted range, while 2 was accepted
    // above.
    for (const char* bad : {"-1", "x", "257"}) {
        try {
            // A braced list passes each value as one word, with no splitting.
            ParseCommandLine({"-i", "a", "b", "-threads", bad});
            ADD_FAILURE() << "accepted -threads '" << bad << "'";
        } catch (const EncoderError& e) {
            EXPECT_EQ(e.exitStatus(), ExitBadOptions) << bad;
        }
    }
}

TEST(EncoderCommandLine, FormatBeforeTheInputIsTheInputsFormat)
{
    // Which format -f sets depends on its place: before -i it names the input's format, after it
    // the output's.
    EncoderOptions o = ParseCommandLine({"-f", "avi", "-i", "a", "-f", "mp4", "b"});
    EXPECT_EQ(o.inputFormat, "avi");
    EXPECT_EQ(o.outputFormat, "mp4");
}

TEST(EncoderCommandLine, CodecSettingsBecomeEncoderOptionsInOrder)
{
    // Each codec setting becomes a name/value pair in the order given. Some are renamed (-me to
    // motion_est, -mdb to mbd), -4mv becomes flags "+mv4" and 1M becomes 1000000. -idct_algo goes
    // to the decoder options as "idct" instead.
    EncoderOptions o = ParseCommandLine(Words("-i a -maxrate 1M -g 12 -me epzs -4mv -mdb 2 -idct_algo 1 b"));
    std::vector<std::pair<std::string, std::string>> expected = {
        {"maxrate", "1000000"}, {"g", "12"}, {"motion_est", "epzs"}, {"flags", "+mv4"}, {"mbd", "2"}};
    EXPECT_EQ(o.videoCodecOptions, expected);
    ASSERT_EQ(o.decoderOptions.size(), 1u);
    EXPECT_EQ(o.decoderOptions[0].first, "idct");
}

// A quality step's options: -crf goes to the encoder as its own "crf" setting, and -b 0 asks
// for no bitrate at all (which libvpx-vp9 needs), where any other bitrate must be one.
TEST(EncoderCommandLine, ConstantQualityOptions)
{
    EncoderOptions o = ParseCommandLine(Words("-i a -vcodec libvpx-vp9 -crf 35 -b 0 b"));
    EXPECT_EQ(o.videoCodecOptions, (std::vector<std::pair<std::string, std::string>>{{"crf", "35"}}));
    EXPECT_TRUE(o.noVideoBitrate);
    EXPECT_EQ(o.videoBitrate, 0);
    // A later bitrate takes the place of the 0, as a later option always does.
    o = ParseCommandLine(Words("-i a -b:v 0 -b:v 900k b"));
    EXPECT_FALSE(o.noVideoBitrate);
    EXPECT_EQ(o.videoBitrate, 900000);
    // A fractional -crf value is kept as the text it was written in.
    EXPECT_EQ(ParseCommandLine(Words("-i a -crf 22.5 b")).videoCodecOptions.front().second, "22.5");
}

// Pairs a rejected command line with a phrase its error message must contain.
struct BadLine
{
    const char* line;
    const char* message;
};

class EncoderCommandLineErrors : public ::testing::TestWithParam<BadLine>
{
};

TEST_P(EncoderCommandLineErrors, OneLineMessageAndStatusOne)
{
    try {
        ParseCommandLine(Words(GetParam().line));
        FAIL() << "accepted: " << GetParam().line;
    } catch (const EncoderError& e) {
        EXPECT_EQ(e.exitStatus(), ExitBadOptions);
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
        // The message must fit on one line, with no newline anywhere in it.
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

// Boundaries worth noting: -crf 64 and -1 fail where 35 and 22.5 pass. -b 0k fails although -b 0
// means no bitrate. A lone "-" as the output is refused with a message about standard output.
INSTANTIATE_TEST_SUITE_P(
    Lines, EncoderCommandLineErrors,
    ::testing::Values(
        BadLine{"-i a", "no output file"}, BadLine{"b.mp4", "no input file"}, BadLine{"-i a -y -b", "-b needs a value"},
        BadLine{"-i a -frobnicate b", "unknown option -frobnicate"}, BadLine{"-i a -i c b", "only one input"},
        BadLine{"-i a x b", "more than one output file"}, BadLine{"-i a -vhook x.so b", "-vhook is not supported"},
        BadLine{"-i a -sameq b", "-sameq is not supported"}, BadLine{"-i a -vd /dev/video0 b", "-vd is not supported"},
        BadLine{"-i a -s 320 b", "invalid frame size"}, BadLine{"-i a -s 0x240 b", "invalid frame size"},
        BadLine{"-i a -b lots b", "invalid bitrate"}, BadLine{"-i a -b 768x b", "invalid bitrate"},
        BadLine{"-i a -r 0 b", "invalid frame rate"}, BadLine{"-i a -ss -5 b", "invalid time"},
        BadLine{"-i a -t 00:00:00 b", "is zero"}, BadLine{"-i a -ss 1:xx b", "invalid time"},
        BadLine{"-i a -aspect 0:3 b", "invalid aspect"}, BadLine{"-i a -ar 44.1k b", "invalid value"},
        BadLine{"-i a -ac 0 b", "invalid value"}, BadLine{"-i a -vtag TOOLONG b", "invalid codec tag"},
        BadLine{"-i a -target vhs b", "unknown target"}, BadLine{"-i a -map 1 b", "invalid stream"},
        BadLine{"-i a -padcolor notacolour b", "invalid colour"}, BadLine{"-i a -vn -an b", "no streams"},
        BadLine{"-i a - ", "standard output"}, BadLine{"-i a -crf high b", "invalid value 'high' for -crf"},
        BadLine{"-i a -crf 64 b", "invalid value '64' for -crf"}, BadLine{"-i a -crf -1 b", "invalid value '-1'"},
        BadLine{"-i a -b 0k b", "invalid bitrate"}));

} // namespace
