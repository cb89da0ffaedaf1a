// The end of a conversion made in parts, killed: while the pieces are joined nothing appears
// under the output's name, and while the parts folder is removed (the output already in place)
// what is left is a journal the same command continues from, never pieces it would refuse.
// Either way the next run with the same command finishes the conversion.
#include "PartsHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace e2e;

namespace {

bool JournalComplete(const std::string& parts, int lastPart)
{
    const std::string journal = JournalOf(parts);
    if (journal.find("\nsound\n") == std::string::npos) return false;
    for (int part = 1; part <= lastPart; ++part)
        if (!JournalHasPart(parts, part)) return false;
    return true;
}

// The output's working file (".NAME.roza9d-..."), there while the pieces are being joined.
bool WorkingFileIn(const std::string& folder, const std::string& outputName)
{
    const std::vector<std::string> names = ListFolder(folder);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.rfind("." + outputName, 0) == 0; });
}

void ExpectFinishedAlone(const std::string& folder, const std::string& outputName, int64_t pictures)
{
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{outputName}) << "the parts folder or a working file is left";
    EXPECT_EQ(PacketCount(folder + "/" + outputName, "v"), pictures);
    EXPECT_EQ(DecodeErrors(folder + "/" + outputName), "");
    EXPECT_TRUE(EncodersLeftIn(folder).empty());
}

TEST(PartsKilledAtTheEnd, WhileJoiningNothingIsUnderTheOutputNameAndTheNextRunFinishes)
{
    const auto [folder, output, parts] = NewCase("killed-joining");
    const int64_t pictures = 60 * kSourceRate;
    const int lastPart = 6;

    RunRequest run;
    run.argv = PartsArgs(LongSource(), FirstSeconds(60, kH264), parts, 10, 2, output);
    run.signal = SIGKILL;
    run.afterCondition = [&] { return JournalComplete(parts, lastPart); };
    const ProcessResult first = RunProgram(run);
    ASSERT_EQ(first.signal, SIGKILL) << "the conversion ended before its journal was seen complete\n"
                                     << first.standardError;
    EXPECT_FALSE(Exists(output));
    bool caughtJoining = WorkingFileIn(folder, "out.mp4");

    // Killed as soon as the joined file's working copy is seen: inside the join, whatever the
    // machine's load does to the time it starts at.
    if (!caughtJoining) {
        RunRequest joining = run;
        joining.afterCondition = [&] { return WorkingFileIn(folder, "out.mp4"); };
        const ProcessResult r = RunProgram(joining);
        ASSERT_EQ(r.signal, SIGKILL) << "the join ended before its working file was seen\n" << r.standardError;
        ASSERT_TRUE(EncodersLeftIn(folder).empty());
        EXPECT_FALSE(Exists(output)) << "killed while joining";
        EXPECT_TRUE(JournalComplete(parts, lastPart)) << JournalOf(parts);
        caughtJoining = true;
    }

    // From here every run only joins: kills later and later after its start fall before the
    // join, inside it and after it.
    run.afterCondition = nullptr;
    bool finished = false;
    for (int wait = 0; wait < 10000 && !finished; wait += 10) {
        run.inputDelay = std::chrono::milliseconds(wait);
        const ProcessResult r = RunProgram(run);
        if (r.signal != SIGKILL) {
            ASSERT_EQ(r.exitStatus, 0) << r.standardError;
            finished = true;
            break;
        }
        ASSERT_TRUE(EncodersLeftIn(folder).empty());
        if (Exists(output)) {
            // Killed after the joined file was put in place: it is whole.
            EXPECT_EQ(PacketCount(output, "v"), pictures) << "killed " << wait << " ms in";
            break;
        }
        EXPECT_TRUE(JournalComplete(parts, lastPart)) << "killed " << wait << " ms in:\n" << JournalOf(parts);
        caughtJoining = caughtJoining || WorkingFileIn(folder, "out.mp4");
    }
    EXPECT_TRUE(caughtJoining) << "no kill fell while the pieces were being joined";
    if (!finished) {
        const ProcessResult last = RunProgram(run.argv);
        ASSERT_EQ(last.exitStatus, 0) << last.standardError;
    }
    ExpectFinishedAlone(folder, "out.mp4", pictures);
}

TEST(PartsKilledAtTheEnd, WhileRemovingThePartsFolderTheNextRunFinishes)
{
    if (RunProgram({"strace", "-V"}).exitStatus != 0) GTEST_SKIP() << "strace is not installed";
    const auto [folder, output, parts] = NewCase("killed-removing");
    const std::string whole = WorkFolder() + "/killed-removing-whole-parts";
    const std::vector<std::string> args = PartsArgs(LongSource(), FirstSeconds(20, kH264), parts, 5, 1, output);
    // strace kills the encoder as it makes the chosen call, before the call is carried out, and
    // then itself with the same signal.
    auto killedAt = [&](const std::string& call, int nth) {
        std::vector<std::string> traced = {"strace",
                                           "-o",
                                           "/dev/null",
                                           "-e",
                                           "trace=" + call,
                                           "-e",
                                           "inject=" + call + ":signal=KILL:when=" + std::to_string(nth)};
        traced.insert(traced.end(), args.begin(), args.end());
        return RunProgram(traced);
    };

    // Every piece converted and in the journal: killed as the joined file is renamed into place.
    ASSERT_EQ(killedAt("rename", 1).signal, SIGKILL);
    ASSERT_FALSE(Exists(output));
    ASSERT_TRUE(JournalComplete(parts, 4)) << JournalOf(parts);
    RunProgram({"cp", "-a", parts, whole});

    // The folder holds the sound, four parts and the journal: killed before the first removal,
    // in the middle and before the last, which must be the journal's.
    for (int removal : {1, 3, 6}) {
        SCOPED_TRACE("killed before removal " + std::to_string(removal));
        RunProgram({"rm", "-rf", parts, output});
        RunProgram({"cp", "-a", whole, parts});
        ASSERT_EQ(killedAt("unlink", removal).signal, SIGKILL);
        ASSERT_TRUE(EncodersLeftIn(folder).empty());
        EXPECT_EQ(PacketCount(output, "v"), 20 * kSourceRate) << "the output is in place before the removal";
        EXPECT_EQ(ListFolder(parts).size(), static_cast<size_t>(7 - removal));
        EXPECT_TRUE(Exists(parts + "/journal"));
        const ProcessResult next = RunProgram(args);
        ASSERT_EQ(next.exitStatus, 0) << next.standardError;
        ExpectFinishedAlone(folder, "out.mp4", 20 * kSourceRate);
    }
}

} // namespace
