// What a finished run comes to, as both front ends tell it.
#include "engine/RunSummary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

RowResult Ended(RowState state, const std::string& source)
{
    RowResult r;
    r.Verdict.State = state;
    r.Source = source;
    return r;
}

// A run of every way a row can end, in a mixed order: each state counted once for each row,
// and the rows to tell one by one listed in row order with what belongs to them.
TEST(RunSummary, CountsEveryStateAndListsTheFilesToTell)
{
    RowResult failed = Ended(RowState::Failed, "/in/clip.mp4");
    failed.Verdict.Kind = FailureKind::NotMedia;
    failed.Verdict.Reason = "/in/clip.mp4 is no video or audio file";
    RowResult stopped = Ended(RowState::Stopped, "/in/long\xe9.avi"); // bytes as the file system has them
    stopped.OutputPath = "/out/long\xe9 (partial).mp4";
    stopped.ReachedSeconds = 12;
    stopped.SpanSeconds = 60;
    RowResult converted = Ended(RowState::Converted, "/in/a.avi");
    converted.OutputPath = "/out/a.mp4";
    RowResult skipped = Ended(RowState::Skipped, "/in/b.avi");
    skipped.OutputPath = "/out/b.mp4";
    RowResult stoppedEarly = Ended(RowState::Stopped, "/in/c.avi"); // before the encoder wrote anything
    RowResult cutShort = Ended(RowState::Short, "/in/radio.mp3");
    cutShort.OutputPath = "/out/radio.mp3";
    cutShort.Verdict.Reason = "the output holds only 00:00:05.00 of the 10:00:00.00 that /in/radio.mp3 says it lasts";

    const std::vector<RowResult> results = {
        converted,
        failed,
        skipped,
        stopped,
        Ended(RowState::LeftOut, "/in/d.avi"),
        Ended(RowState::NotStarted, "/in/e.avi"),
        Ended(RowState::Waiting, "/in/f.avi"), // the run did not mark it: not started all the same
        converted,
        stoppedEarly,
        cutShort,
    };
    const RunSummary summary(results);

    struct Count
    {
        RowState state;
        int count;
    };
    for (const Count& c : {Count{RowState::Converted, 2}, Count{RowState::Skipped, 1}, Count{RowState::Failed, 1},
                           Count{RowState::Stopped, 2}, Count{RowState::LeftOut, 1}, Count{RowState::NotStarted, 2},
                           Count{RowState::Short, 1}, Count{RowState::Waiting, 0}, Count{RowState::Converting, 0}}) {
        EXPECT_EQ(summary.Count(c.state), c.count) << static_cast<int>(c.state);
    }
    EXPECT_EQ(summary.Rows(), 10);

    struct Told
    {
        int row;
        const char* source;
        RowState state;
        FailureKind kind;
        const char* reason;
        const char* output;
        std::int64_t reached, span;
    };
    const std::vector<Told> told = {
        {1, "/in/clip.mp4", RowState::Failed, FailureKind::NotMedia, "/in/clip.mp4 is no video or audio file", "", 0,
         0},
        {3, "/in/long\xe9.avi", RowState::Stopped, FailureKind::None, "", "/out/long\xe9 (partial).mp4", 12, 60},
        {4, "/in/d.avi", RowState::LeftOut, FailureKind::None, "", "", 0, 0},
        {5, "/in/e.avi", RowState::NotStarted, FailureKind::None, "", "", 0, 0},
        {6, "/in/f.avi", RowState::NotStarted, FailureKind::None, "", "", 0, 0},
        {8, "/in/c.avi", RowState::Stopped, FailureKind::None, "", "", 0, 0},
        {9, "/in/radio.mp3", RowState::Short, FailureKind::None,
         "the output holds only 00:00:05.00 of the 10:00:00.00 that /in/radio.mp3 says it lasts", "/out/radio.mp3", 0,
         0},
    };
    ASSERT_EQ(summary.Entries().size(), told.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        const RunSummary::Entry& e = summary.Entries()[i];
        const Told& t = told[i];
        SCOPED_TRACE(t.source);
        EXPECT_EQ(e.Row, t.row);
        EXPECT_EQ(e.Source, t.source);
        EXPECT_EQ(e.State, t.state);
        EXPECT_EQ(e.Kind, t.kind);
        EXPECT_EQ(e.Reason, t.reason);
        EXPECT_EQ(e.OutputPath, t.output);
        EXPECT_EQ(e.ReachedSeconds, t.reached);
        EXPECT_EQ(e.SpanSeconds, t.span);
    }
    EXPECT_EQ(summary.CountsText(), "2 converted, 1 skipped, 1 failed, 1 short, 2 stopped, 1 left out, 2 not started");
    EXPECT_TRUE(summary.AnyFailed());
    EXPECT_TRUE(summary.WasStopped());
    EXPECT_FALSE(summary.Complete());
}

// Which runs count as complete, failed, stopped or short, and the counts line: the older three counts
// always, the others only when they happened.
TEST(RunSummary, QueriesAndCountsLine)
{
    using S = RowState;
    struct Case
    {
        std::vector<S> states;
        bool failed, stopped, shortened, complete;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{}, false, false, false, true, "0 converted, 0 skipped, 0 failed"},
        {{S::Converted, S::Skipped}, false, false, false, true, "1 converted, 1 skipped, 0 failed"},
        {{S::Converted, S::LeftOut}, false, false, false, true, "1 converted, 0 skipped, 0 failed, 1 left out"},
        {{S::Failed, S::Converted}, true, false, false, false, "1 converted, 0 skipped, 1 failed"},
        {{S::Stopped, S::Stopped}, false, true, false, false, "0 converted, 0 skipped, 0 failed, 2 stopped"},
        {{S::Converted, S::Waiting}, false, true, false, false, "1 converted, 0 skipped, 0 failed, 1 not started"},
        // A short file is there, but not the whole source: the run is not complete, and the
        // file is not counted as converted.
        {{S::Converted, S::Short}, false, false, true, false, "1 converted, 0 skipped, 0 failed, 1 short"},
        // A suspicious file is there too, but not as asked: not complete, not converted.
        {{S::Converted, S::Suspicious}, false, false, false, false, "1 converted, 0 skipped, 0 failed, 1 suspicious"},
        // A row whose end was never told (the run went away under it) did not convert.
        {{S::Converting}, false, true, false, false, "0 converted, 0 skipped, 0 failed, 1 stopped"},
    };
    for (const Case& c : cases) {
        std::vector<RowResult> results;
        for (const S state : c.states) results.push_back(Ended(state, "/in/x.avi"));
        const RunSummary summary(results);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(summary.AnyFailed(), c.failed);
        EXPECT_EQ(summary.WasStopped(), c.stopped);
        EXPECT_EQ(summary.AnyShort(), c.shortened);
        EXPECT_EQ(summary.Complete(), c.complete);
        EXPECT_EQ(summary.CountsText(), c.line);
    }
}

// The read-back of converted files: how many were verified, the lowest likeness among them, and
// a suspicious file told one by one with its reason and the output it is kept as.
TEST(RunSummary, VerifiedAndSuspiciousFiles)
{
    RowResult sound = Ended(RowState::Converted, "/in/a.mp3");
    sound.Verdict.Verified = true;
    RowResult clip = Ended(RowState::Converted, "/in/b.mp4");
    clip.Verdict.Verified = true;
    clip.Verdict.Ssim = 0.91;
    RowResult better = clip;
    better.Verdict.Ssim = 0.99;
    RowResult unchecked = Ended(RowState::Converted, "/in/c.mp4");
    RowResult odd = Ended(RowState::Suspicious, "/in/d.mp4");
    odd.OutputPath = "/out/d.mp4";
    odd.Verdict.Reason = "the output has no sound, though the source has sound and the job keeps it";

    const RunSummary summary({better, sound, odd, clip, unchecked});
    EXPECT_EQ(summary.Count(RowState::Converted), 4);
    EXPECT_EQ(summary.Count(RowState::Suspicious), 1);
    EXPECT_EQ(summary.Verified(), 3);
    ASSERT_TRUE(summary.LowestSsim());
    EXPECT_DOUBLE_EQ(*summary.LowestSsim(), 0.91);
    EXPECT_TRUE(summary.AnySuspicious());
    ASSERT_EQ(summary.Entries().size(), 1u);
    EXPECT_EQ(summary.Entries()[0].Row, 2);
    EXPECT_EQ(summary.Entries()[0].State, RowState::Suspicious);
    EXPECT_EQ(summary.Entries()[0].Reason, odd.Verdict.Reason);
    EXPECT_EQ(summary.Entries()[0].OutputPath, "/out/d.mp4");

    EXPECT_FALSE(RunSummary({sound}).LowestSsim()); // sound alone has no pictures to compare
}

} // namespace
