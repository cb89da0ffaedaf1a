// Reading the encoder's word on the libraries it runs on (roza9d.exe -version): FFmpeg's own
// licence words become identifiers that read the same in every language, and the encoders of
// another licence are named by their projects.
#include "engine/EncoderLibraries.h"

#include <gtest/gtest.h>

namespace {

// Builds a fake version reply: one ffmpeg line, then a version line and a licence line for each of
// six libraries, all with the same licence text, and last the encoders line with its names
// separated by spaces.
std::string Answer(const std::string& license, const std::string& encoders)
{
    std::string text = "ffmpeg=5.1.6-0+deb12u1\n";
    for (const char* library : {"libavutil", "libavcodec", "libavformat", "libavfilter", "libswscale", "libswresample"})
        text += std::string(library) + ".version=59.37.100\n" + library + ".license=" + license + "\n";
    return text + "encoders=" + encoders + "\n";
}

TEST(EncoderLibraries, ReadsEveryLibraryWithItsLicence)
{
    const struct
    {
        const char* name;
        std::string license, encoders;
        const char* licence;
        std::vector<std::string> external;
    } cases[] = {
        {"a GPL build with x264 and x265", "GPL version 2 or later", "libx264 libx265", "GPL-2.0-or-later",
         {"x264", "x265"}},
        {"an LGPL build", "LGPL version 2.1 or later", "", "LGPL-2.1-or-later", {}},
        {"version 3", "LGPL version 3 or later", "libxvid", "LGPL-3.0-or-later", {"Xvid"}},
        {"words it does not know stay", "nonfree and unredistributable", "libfdk_aac", "nonfree and unredistributable",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto libraries = engine::ParseEncoderLibraries(Answer(c.license, c.encoders));
        // Seven entries are FFmpeg plus the six libraries, in the order the reply gives them.
        // After them comes one entry per encoder in the list that has a known project, so
        // libfdk_aac adds none.
        ASSERT_EQ(libraries.size(), 7 + c.external.size());
        EXPECT_EQ(libraries[0].Name, "FFmpeg");
        EXPECT_EQ(libraries[0].Version, "5.1.6-0+deb12u1");
        EXPECT_EQ(libraries[2].Name, "libavcodec");
        EXPECT_EQ(libraries[2].Version, "59.37.100");
        // The licence words map to one identifier across all seven entries, and words with no
        // mapping are passed through unchanged.
        for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(libraries[i].Licence, c.licence) << libraries[i].Name;
        for (std::size_t i = 0; i < c.external.size(); ++i) {
            EXPECT_EQ(libraries[7 + i].Name, c.external[i]);
            // Each encoder project is expected under GPL-2.0-or-later, even in the LGPL builds.
            EXPECT_EQ(libraries[7 + i].Licence, "GPL-2.0-or-later");
        }
    }
}

// Debian's build puts libavcodec under version 3 of the GPL and libavutil under version 2.
TEST(EncoderLibraries, FFmpegNamesEachLicenceOfItsLibrariesOnce)
{
    std::string answer = Answer("GPL version 2 or later", "");
    const std::string v2 = "libavcodec.license=GPL version 2 or later";
    // Only libavcodec's licence line is rewritten, and the other five libraries stay at version 2.
    answer.replace(answer.find(v2), v2.size(), "libavcodec.license=GPL version 3 or later");
    const auto libraries = engine::ParseEncoderLibraries(answer);
    ASSERT_EQ(libraries.size(), 7u);
    // The FFmpeg entry names each distinct licence among its libraries just once, joined by ", ",
    // so six libraries with two licences give two names.
    EXPECT_EQ(libraries[0].Licence, "GPL-2.0-or-later, GPL-3.0-or-later");
    EXPECT_EQ(libraries[2].Licence, "GPL-3.0-or-later");
}

TEST(EncoderLibraries, AnAnswerWithoutLibrariesIsNone)
{
    // Covers an empty reply, an error message, and a reply with version and encoders lines but no
    // library lines.
    for (const std::string text : {"", "error: unknown option -version\n", "ffmpeg=6.0\nencoders=libx264\n"})
        EXPECT_TRUE(engine::ParseEncoderLibraries(text).empty()) << text;
}

} // namespace
