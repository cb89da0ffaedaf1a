// What a conversion made in parts does with the folder it is given when it starts: parts of a
// source that changed since, or of other settings, are thrown away with a note and the
// conversion starts over; a folder of other files is refused and left as it is. And a part that
// can't be written (a full disk) ends the run with the output's exit status, keeping the parts
// finished before it for the same command to continue from.
#include "PartsHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace e2e;

namespace {

struct ChangeCase
{
    const char* name;
    // Changes the source or the command line between the kept run and the next.
    std::function<void(const std::string& source, std::vector<std::string>& options)> change;
    const char* note;
    int64_t pictures; // in the output of the run after the change
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase kChanges[] = {
    {"touched",
     [](const std::string& source, std::vector<std::string>&) {
         RunProgram({"touch", "-m", "-d", "2030-01-01 12:00", source});
     },
     "the source changed since its conversion began", 30 * kSourceRate},
    // Another recording under the same name, shorter than the range converted.
    {"rewritten",
     [](const std::string& source, std::vector<std::string>&) {
         MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=660",
                    "-t", "20", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
                   source);
     },
     "the source changed since its conversion began", 20 * kSourceRate},
    {"other settings",
     [](const std::string&, std::vector<std::string>& options) {
         options.insert(options.end(), {"-b", "384k"});
     },
     "the conversion's settings changed since it began", 30 * kSourceRate},
};

class PartsOfAnotherJob : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(PartsOfAnotherJob, AreThrownAwayWithANoteAndTheConversionStartsOver)
{
    const ChangeCase& c = GetParam();
    const auto [folder, output, parts] = NewCase(std::string("changed-") + c.name);
    const std::string source = folder + "/source.mp4";
    RunProgram({"cp", LongSource(), source});
    std::vector<std::string> options = FirstSeconds(30, kH264);
    ASSERT_EQ(KeptAfterFirstPart(PartsArgs(source, options, parts, 5, 1, output), parts).exitStatus, 7);

    c.change(source, options);
    const ProcessResult r = RunProgram(PartsArgs(source, options, parts, 5, 1, output));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_NE(r.standardError.find("note: " + std::string(c.note) + " (" + source + "); its conversion starts over"),
              std::string::npos)
        << r.standardError;
    EXPECT_EQ(r.standardError.find("resuming: "), std::string::npos) << r.standardError;
    EXPECT_EQ(PacketCount(output, "v"), c.pictures);
    EXPECT_FALSE(Exists(parts));
}

INSTANTIATE_TEST_SUITE_P(Changes, PartsOfAnotherJob, ::testing::ValuesIn(kChanges), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

TEST(PartsFolder, OfOtherFilesWithoutAJournalIsRefusedAndLeftAsItIs)
{
    const std::string folder = CaseFolder("refused");
    const std::string parts = folder + "/holiday";
    RunProgram({"mkdir", parts});
    WriteFile(parts + "/notes.txt", "my own notes");

    const ProcessResult r = RunProgram(PartsArgs(LongSource(), kH264, parts, 10, 1, folder + "/out.mp4"));
    EXPECT_EQ(r.exitStatus, 1) << r.standardError;
    EXPECT_NE(r.standardError.find("error: the parts folder " + parts + " holds other files and no journal"),
              std::string::npos)
        << r.standardError;
    EXPECT_EQ(ListFolder(parts), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(ReadFile(parts + "/notes.txt"), "my own notes");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"holiday"});
}

TEST(PartsFolder, APartThatCantBeWrittenKeepsTheFinishedOnesForTheNextRun)
{
    const auto [folder, output, parts] = NewCase("full-disk");
    const std::string source = folder + "/still-then-moving.mp4";
    // Ten seconds of a still grey picture, whose parts take a few kB, then ten of moving ones,
    // whose parts take some 400 kB at 1000 kb/s.
    MakeMedia({"-f", "lavfi", "-i",
               "color=c=gray:size=160x120:rate=25:duration=10[a];testsrc2=size=160x120:rate=25:duration=10[b];"
               "[a][b]concat=n=2:v=1:a=0",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100,pan=stereo|c0=c0|c1=c0", "-t", "20", "-c:v",
               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"},
              source);
    const std::vector<std::string> args = PartsArgs(
        source, {"-y", "-f", "mp4", "-b", "1000k", "-r", "25", "-vcodec", "libx264", "-ab", "64k", "-acodec", "aac"},
        parts, 5, 1, output);

    // Room for the still parts and the sound (some 165 kB), not for a moving part.
    std::vector<std::string> limited = {"prlimit", "--fsize=250000"};
    limited.insert(limited.end(), args.begin(), args.end());
    const ProcessResult full = RunProgram(limited);
    ASSERT_EQ(full.exitStatus, 4) << full.standardError;
    EXPECT_NE(full.standardError.find("the finished parts stay in " + parts
                                      + " and the same conversion started again continues from them"),
              std::string::npos)
        << full.standardError;
    EXPECT_FALSE(Exists(output));
    EXPECT_EQ(ListFolder(folder).size(), 2u) << "the source and the parts folder, no output or working file";
    EXPECT_TRUE(JournalHasPart(parts, 2) && !JournalHasPart(parts, 3)) << JournalOf(parts);
    EXPECT_TRUE(EncodersLeftIn(folder).empty());

    const ProcessResult next = RunProgram(args);
    ASSERT_EQ(next.exitStatus, 0) << next.standardError;
    EXPECT_NE(next.standardError.find("resuming: 2 finished part(s)"), std::string::npos) << next.standardError;
    EXPECT_EQ(PacketCount(output, "v"), 20 * kSourceRate);
    EXPECT_FALSE(Exists(parts));
}

} // namespace
