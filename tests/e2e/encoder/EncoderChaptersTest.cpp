// The source's chapters reach the output where its container keeps chapters: moved onto the
// output's timeline and cut to the range converted, in one piece and joined from parts alike.
#include "EncoderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace e2e {
namespace {

// One chapter as ffprobe reports it, with its times in seconds on the file's own timeline.
struct Chapter
{
    double start, end;
    std::string title;
};

// Runs ffprobe with csv output and no section name (p=0), so each line reads "start,end,title",
// for example "20.000000,40.000000,Middle" gives {20, 40, "Middle"}. The title takes the rest of
// the line, so a comma inside a title survives. No lines give an empty list, and std::stod throws
// on an empty or non-numeric time field.
std::vector<Chapter> ChaptersOf(const std::string& path)
{
    const ProcessResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                        "chapter=start_time,end_time:chapter_tags=title", "-of", "csv=p=0", path});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void; a failed probe is recorded and then parses to an empty list.
    EXPECT_EQ(r.exitStatus, 0) << r.standardError;
    std::vector<Chapter> chapters;
    std::istringstream lines(r.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        Chapter c{};
        std::istringstream fields(line);
        std::string start, end;
        std::getline(fields, start, ',');
        std::getline(fields, end, ',');
        std::getline(fields, c.title);
        c.start = std::stod(start);
        c.end = std::stod(end);
        chapters.push_back(c);
    }
    return chapters;
}

// A minute of moving picture and tone with three chapters of 20 s each.
const std::string& ChapteredSource()
{
    // The lambda runs once, on the first call, and every case then converts the same file.
    static const std::string path = [] {
        const std::string folder = CaseFolder("chapters-source");
        const std::string metadata = folder + "/chapters.txt";
        // With a 1/1000 time base the times are milliseconds: START=20000 is 20 s.
        WriteFile(metadata, ";FFMETADATA1\ntitle=Three parts\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=20000\ntitle=Intro\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=40000\ntitle=Middle\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=40000\nEND=60000\ntitle=End\n");
        const std::string made = folder + "/chaptered.mkv";
        // -map_chapters 2 takes the chapters from the third input, the metadata file, while -map 0
        // and -map 1 take the picture and the tone.
        MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=60", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=60", "-f", "ffmetadata", "-i", metadata, "-map", "0",
                   "-map", "1", "-map_chapters", "2", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"},
                  made);
        // Under a name that tests that every path reaches the encoder byte for byte.
        const std::string source = folder + "/" + HostileName("mkv");
        // The file is made under a plain name and only then renamed, so only the encoder under
        // test has to cope with the hostile name.
        std::filesystem::rename(made, source);
        return source;
    }();
    return path;
}

TEST(EncoderChapters, GoAlongMovedAndCutToTheRangeConverted)
{
    const struct
    {
        const char* name;
        std::vector<std::string> options; // before the output
        const char* extension;
        // In output seconds after the cut. For example, the range from 10 s for 35 s covers 10..45
        // in the source: Intro 10–20 becomes 0–10, Middle 20–40 becomes 10–30, and End 40–45
        // becomes 30–35. From 25 s, Intro ends before the range and is dropped.
        std::vector<Chapter> expected;
    } cases[] = {
        {"MP4, the whole file",
         {"-f", "mp4", "-vcodec", "mpeg4", "-acodec", "aac"},
         "mp4",
         {{0, 20, "Intro"}, {20, 40, "Middle"}, {40, 60, "End"}}},
        {"Matroska from 10 s for 35 s",
         {"-f", "matroska", "-ss", "10", "-t", "35", "-vcodec", "mpeg4", "-acodec", "libvorbis"},
         "mkv",
         {{0, 10, "Intro"}, {10, 30, "Middle"}, {30, 35, "End"}}},
        {"WebM from 25 s: the first chapter is left out",
         {"-f", "webm", "-ss", "25", "-vcodec", "libvpx", "-acodec", "libopus", "-ar", "48000"},
         "webm",
         {{0, 15, "Middle"}, {15, 35, "End"}}},
        {"MP3, sound alone", {"-f", "mp3", "-vn", "-acodec", "libmp3lame"}, "mp3",
         {{0, 20, "Intro"}, {20, 40, "Middle"}, {40, 60, "End"}}},
        {"MP4 joined from parts, from 10 s for 45 s",
         {"-f", "mp4", "-ss", "10", "-t", "45", "-vcodec", "mpeg4", "-acodec", "aac", "-parts", "", "-part_seconds",
          "10"},
         "mp4",
         {{0, 10, "Intro"}, {10, 30, "Middle"}, {30, 45, "End"}}},
        {"asked for none", {"-f", "matroska", "-map_chapters", "-1", "-vcodec", "mpeg4", "-acodec", "libvorbis"}, "mkv",
         {}},
        {"AVI keeps no chapters, and converts", {"-f", "avi", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", {}},
    };
    // Each case gets its own numbered folder, so outputs and parts never meet.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CaseFolder("chapters-" + std::to_string(++number));
        std::vector<std::string> options = c.options;
        // Every empty option becomes the parts folder; only the joined case has one, the value
        // after -parts.
        std::replace(options.begin(), options.end(), std::string(), folder + "/parts");
        const std::string output = folder + "/" + HostileName(c.extension);
        const ProcessResult r = RunEncoder(ChapteredSource(), options, output);
        // ASSERT stops the whole test here, so the later cases are not run.
        ASSERT_EQ(r.exitStatus, 0) << r.standardError;

        const std::vector<Chapter> chapters = ChaptersOf(output);
        // Asserted first, so the loop below can index both lists with the same i.
        ASSERT_EQ(chapters.size(), c.expected.size());
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            EXPECT_EQ(chapters[i].title, c.expected[i].title) << i;
            EXPECT_NEAR(chapters[i].start, c.expected[i].start, 0.05) << c.expected[i].title;
            EXPECT_NEAR(chapters[i].end, c.expected[i].end, 0.05) << c.expected[i].title;
        }
        // The chapters add no stream the player would take for picture or sound.
        const Probe probe = ProbeFile(output);
        int media = 0;
        // Each comparison adds 0 or 1; at() throws if a stream lacks codec_type.
        for (const auto& s : probe.streams) media += s.at("codec_type") == "video" || s.at("codec_type") == "audio";
        // The MP3 case drops the picture with -vn, so it has one stream; every other case has two.
        EXPECT_EQ(media, std::string(c.extension) == "mp3" ? 1 : 2);
    }
}

} // namespace
} // namespace e2e
