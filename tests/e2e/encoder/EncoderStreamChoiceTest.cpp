// Which input streams a conversion takes when the file has several: the default track first,
// then the best; cover pictures are no video; subtitles and data tracks are left out without
// breaking anything.
#include "EncoderFixtures.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr int kRate = 8000;

// The pitch of the output's sound, from its zero crossings (a pure tone crosses twice a cycle).
double Pitch(const std::string& path)
{
    ProcessResult r = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar",
                                  std::to_string(kRate), "-f", "s16le", "-"});
    const std::string& pcm = r.standardOutput;
    size_t n = pcm.size() / 2;
    if (n < kRate / 4) return 0;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
        int16_t v = static_cast<int16_t>(static_cast<unsigned char>(pcm[2 * i])
                                         | static_cast<unsigned char>(pcm[2 * i + 1]) << 8);
        if (i > 0 && ((previous < 0 && v >= 0) || (previous >= 0 && v < 0))) ++crossings;
        previous = v;
    }
    return crossings / 2.0 / (double(n) / kRate);
}

struct ChoiceCase
{
    const char* name;
    std::vector<std::string> make; // ffmpeg arguments after the inputs below
    const char* extension;
    double pitch; // of the sound expected in the output
    int width;    // of the picture expected in the output
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Inputs 0 and 1: a 440 Hz and a 1000 Hz tone; 2: the picture; 3: a cover picture; 4: subtitles.
const ChoiceCase kCases[] = {
    {"FirstOfTwoSoundTracksIsTheDefault", {"-map", "2:v", "-map", "0:a", "-map", "1:a"}, "mkv", 440, 160},
    {"SecondSoundTrackIsTheDefault",
     {"-map", "2:v", "-map", "0:a", "-map", "1:a", "-disposition:a:0", "0", "-disposition:a:1", "default"},
     "mkv",
     1000,
     160},
    {"SecondSoundTrackIsTheDefaultInMp4",
     {"-map", "2:v", "-map", "0:a", "-map", "1:a", "-disposition:a:0", "0", "-disposition:a:1", "default"},
     "mp4",
     1000,
     160},
    {"CoverPictureBesideTheVideo",
     {"-map", "2:v", "-map", "1:a", "-attach", "COVER", "-metadata:s:t", "mimetype=image/png", "-metadata:s:t",
      "filename=cover.png"},
     "mkv",
     1000,
     160},
    {"SubtitlesFirst", {"-map", "4", "-map", "2:v", "-map", "0:a", "-c:s", "mov_text"}, "mp4", 440, 160},
    {"SubtitlesInMatroska", {"-map", "2:v", "-map", "4", "-map", "1:a", "-c:s", "ass"}, "mkv", 1000, 160},
};

class EncoderStreamChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(EncoderStreamChoice, TakesTheTracksAPlayerWouldPlay)
{
    const ChoiceCase& c = GetParam();
    static const std::pair<std::string, std::string> extras = [] {
        std::string cover = WorkFolder() + "/cover.png", subtitles = WorkFolder() + "/subtitles.srt";
        MakeMedia({"-f", "lavfi", "-i", "color=red:size=64x64", "-frames:v", "1"}, cover);
        WriteFile(subtitles, "1\n00:00:00,000 --> 00:00:01,500\nhello\n");
        return std::make_pair(cover, subtitles);
    }();
    std::vector<std::string> args = {"-f", "lavfi",      "-i", "sine=frequency=440:sample_rate=44100",
                                     "-f", "lavfi",      "-i", "sine=frequency=1000:sample_rate=44100",
                                     "-f", "lavfi",      "-i", "testsrc2=size=160x120:rate=25",
                                     "-i", extras.first, "-i", extras.second,
                                     "-t", "2"};
    for (const std::string& a : c.make) args.push_back(a == "COVER" ? extras.first : a);
    args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "aac"});
    std::string source = WorkFolder() + "/choice-" + c.name + "." + c.extension;
    MakeMedia(args, source);

    std::string output = WorkFolder() + "/choice-" + c.name + "-out.mp4";
    ProcessResult r =
        RunProgram({EncoderPath(), "-i", source, "-y", "-f", "mp4", "-vcodec", "mpeg4", "-acodec", "aac", output});
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    Probe probe = ProbeFile(output);
    ASSERT_NE(probe.Stream("video"), nullptr);
    EXPECT_EQ(probe.Stream("video")->at("width"), std::to_string(c.width));
    EXPECT_NEAR(Pitch(output), c.pitch, c.pitch * 0.05);
}

INSTANTIATE_TEST_SUITE_P(Files, EncoderStreamChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
