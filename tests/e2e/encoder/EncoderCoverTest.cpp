// A song's cover picture goes along, byte for byte, when the sound alone is converted into a
// container that keeps a cover; the others convert the sound without it.
#include "EncoderFixtures.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

struct Made
{
    std::string song, cover;
};

// Three seconds of tone in an MP3 with a PNG cover, and the PNG itself.
const Made& SongWithCover()
{
    static const Made made = [] {
        const std::string folder = CaseFolder("cover-source");
        Made m{folder + "/" + HostileName("mp3"), folder + "/cover.png"};
        MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=96x96:rate=1", "-frames:v", "1"}, m.cover);
        MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-i", m.cover, "-map", "0",
                   "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic",
                   "-id3v2_version", "3"},
                  m.song);
        return m;
    }();
    return made;
}

TEST(EncoderCover, GoesAlongUnchangedWhereTheContainerKeepsOne)
{
    const struct
    {
        const char* name;
        std::vector<std::string> options; // before the output
        const char* extension;
        bool keepsCover;
    } cases[] = {
        {"MP3", {"-f", "mp3", "-vn", "-acodec", "libmp3lame"}, "mp3", true},
        {"M4A", {"-f", "ipod", "-vn", "-acodec", "aac"}, "m4a", true},
        {"FLAC", {"-f", "flac", "-vn", "-acodec", "flac"}, "flac", true},
        {"Opus in Ogg: no cover", {"-f", "opus", "-vn", "-acodec", "libopus", "-ar", "48000"}, "opus", false},
        {"WAV: no cover", {"-f", "wav", "-vn", "-acodec", "pcm_s16le"}, "wav", false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CaseFolder("cover-" + std::to_string(++number));
        const std::string output = folder + "/" + HostileName(c.extension);
        const ProcessResult r = RunEncoder(SongWithCover().song, c.options, output);
        ASSERT_EQ(r.exitStatus, 0) << r.standardError;

        const Probe probe = ProbeFile(output);
        ASSERT_TRUE(probe.ok) << probe.error;
        ASSERT_NE(probe.Stream("audio"), nullptr);
        EXPECT_NEAR(StreamSeconds(output, "a"), 3.0, 0.1);
        const auto* picture = probe.Stream("video");
        ASSERT_EQ(picture != nullptr, c.keepsCover);
        if (!picture) continue;
        EXPECT_EQ(picture->at("codec_name"), "png");
        // The picture's own bytes, not a picture made again.
        const std::string copied = folder + "/copied.png";
        ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-y", "-i", output, "-map", "0:v", "-c", "copy", "-f", "image2",
                              copied})
                      .exitStatus,
                  0);
        EXPECT_EQ(ReadFile(copied), ReadFile(SongWithCover().cover));
    }
}

} // namespace
} // namespace e2e
