// Converted work is neither thrown away nor passed off as the whole source: an input that breaks
// off with damage keeps what was converted up to there (and fails, so that the converter names
// it as partial), and an input far shorter than it claims to be converts to its end and says so
// with its own exit status.
#include "EncoderFixtures.h"
#include "support/LyingMp3.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

const Options kToMp3 = {{"y", ""}, {"f", "mp3"}, {"vn", ""}, {"acodec", "libmp3lame"}, {"ab", "64k"}};
const Options kToMp4 = {{"y", ""}, {"f", "mp4"}, {"s", "176x144"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}};

// An MP3 of `seconds` whose Xing header claims ten hours: players and the library's reader
// take its length from there.
std::string MakeLyingMp3(double seconds)
{
    const std::string path = WorkFolder() + "/claims-ten-hours.mp3";
    if (Exists(path)) return path;
    const std::string honest = WorkFolder() + "/honest.mp3";
    MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds), "-c:a",
               "libmp3lame", "-b:a", "64k"},
              honest);
    WriteFile(path, testsupport::ClaimingTenHours(ReadFile(honest)));
    return path;
}

std::string CutAt(const std::string& source, double fraction, const std::string& name)
{
    const std::string path = WorkFolder() + "/" + name;
    const std::string data = ReadFile(source);
    WriteFile(path, data.substr(0, static_cast<std::size_t>(data.size() * fraction)));
    return path;
}

struct KeepCase
{
    const char* name;
    std::string source; // "" when the corpus is not there
    Options options;
    const char* extension;
    int exitStatus;
    const char* says; // a piece of the encoder's message
};


TEST(EncoderKeepsWork, WhatWasConvertedStaysAndTheEndSaysWhy)
{
    const std::vector<KeepCase> cases = {
        {"MatroskaCutShortClaims1132s", CorpusFile("mkv-truncated-claims-1132s.mkv"), kToMp4, "mp4", 6,
         "says it lasts"},
        {"Mp3ClaimsTenHoursHoldsFiveSeconds", MakeLyingMp3(5), kToMp3, "mp3", 6, "says it lasts"},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.source.empty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": the media corpus (../shared/media) is not there\n";
            continue;
        }
        const std::string folder = CaseFolder(std::string("keeps-") + c.name);
        const std::string output = folder + "/out." + c.extension;
        ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(c.source, c.options, output)));
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
        EXPECT_NE(r.standardError.find(c.says), std::string::npos) << r.standardError;
        ASSERT_EQ(ListFolder(folder), std::vector<std::string>{"out." + std::string(c.extension)})
            << "the converted part was thrown away\n"
            << r.standardError;
        ProcessResult decode = RunProgram({"ffmpeg", "-v", "error", "-i", output, "-f", "null", "-"});
        EXPECT_EQ(decode.exitStatus, 0) << decode.standardError;
        EXPECT_GT(StreamSeconds(output, c.extension == std::string("mp3") ? "a" : "v"), 0.5);
    }
}

// RealMedia cut inside a packet: the reader fails on the packet's size after most of the
// content, not at the end of the file. Where the cut falls decides whether the reader sees it as
// the end; several cuts make sure the failing kind is among them.
TEST(EncoderKeepsWork, RealMediaCutShortKeepsWhatWasRead)
{
    int damaged = 0;
    for (double fraction : {0.6, 0.7, 0.8}) {
        SCOPED_TRACE("cut at " + std::to_string(fraction));
        const std::string source = CutAt(Fixture("rm"), fraction, "cut.rm");
        const std::string folder = CaseFolder("keeps-rm");
        const std::string output = folder + "/out.mp4";
        ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(source, kToMp4, output)));
        if (r.exitStatus == 3) {
            ++damaged;
            EXPECT_NE(r.standardError.find("what was converted up to there is kept"), std::string::npos)
                << r.standardError;
        } else {
            EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 6) << r.standardError;
        }
        ASSERT_EQ(ListFolder(folder), std::vector<std::string>{"out.mp4"}) << "the converted part was thrown away\n"
                                                                           << r.standardError;
        EXPECT_GT(StreamSeconds(output, "v"), 3.0 * fraction - 1.0);
    }
    EXPECT_GT(damaged, 0) << "no cut made the reader fail midway; the case is not tested";
}

// A whole file converts as ever: a plain success is not turned into "short", a file cut at
// its very end is still converted to that end, and a trimmed range is measured by itself.
TEST(EncoderKeepsWork, WholeFilesAndRangesAreNotShort)
{
    const Options trimmed = {{"y", ""}, {"ss", "0:00:02"}, {"t", "0:00:01"}, {"f", "mp3"}, {"vn", ""},
                             {"acodec", "libmp3lame"}};
    const std::vector<KeepCase> cases = {
        {"WholeFile", Fixture("mp3"), kToMp3, "mp3", 0, "Done:"},
        {"OneSecondOfTwenty", Fixture("long"), trimmed, "mp3", 0, "Done:"},
        {"CutAtTheVeryEnd", CutAt(Fixture("mkv"), 0.995, "cut-end.mkv"), kToMp4, "mp4", 0, "Done:"},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CaseFolder(std::string("whole-") + c.name);
        ProcessResult r =
            RunProgram(SplitCommandLine(SystemCommandLine(c.source, c.options, folder + "/out." + c.extension)));
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
        EXPECT_EQ(r.standardError.find("says it lasts"), std::string::npos) << r.standardError;
    }
}

} // namespace
