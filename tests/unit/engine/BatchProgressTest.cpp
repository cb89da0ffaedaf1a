#include "engine/BatchProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::BatchProgress;

namespace {

struct Op
{
    enum Kind {
        Span,
        Done,
        End,    // converted, through the front ends' older call
        Failed, // likewise, not converted
        Ended   // as `state` says
    } kind;
    int row;
    double value;                                    // Span: seconds; Done: fraction
    int percent;                                     // the whole batch's percent after the step
    engine::RowState state = engine::RowState::None; // Ended: how the row ended
};

struct Case
{
    const char* name;
    std::vector<double> spans; // 0: not known when the batch starts
    std::vector<Op> ops;
};

// The batch's share after each step, as rows convert, learn their length, fail, end or are
// stopped.
TEST(BatchProgress, ShareWeightedByRowDurations)
{
    const std::vector<Case> cases = {
        {"uniform",
         {10, 10},
         {{Op::Done, 0, 0.5, 25}, {Op::End, 0, 0, 50}, {Op::Done, 1, 0.5, 75}, {Op::End, 1, 0, 100}}},
        // A row trimmed to 30 s weighs three times a 10 s one.
        {"trimmed spans",
         {30, 10},
         {{Op::Done, 1, 0.5, 12}, {Op::End, 1, 0, 25}, {Op::Done, 0, 0.5, 62}, {Op::End, 0, 0, 100}}},
        // Unknown lengths count as the average of the known ones (20, [30], 40) until told.
        {"unknown counts as the average",
         {20, 0, 40},
         {{Op::Done, 1, 0.5, 16},
          {Op::Span, 1, 90, 30},
          {Op::End, 0, 0, 43},
          {Op::End, 1, 0, 73},
          {Op::End, 2, 0, 100}}},
        // A long row's length learned late would lower the share: it stands still instead.
        {"never goes back",
         {10, 0},
         {{Op::Done, 0, 0.8, 40},
          {Op::Span, 1, 100, 40},
          {Op::Done, 1, 0.5, 52},
          {Op::Done, 1, 0.2, 52},
          {Op::End, 0, 0, 54},
          {Op::End, 1, 0, 100}}},
        // A row that failed on its way counts as done (nothing more is to be done for it); one
        // that failed (or was skipped, or left out) before converting anything drops out of the
        // batch. A row that has converted all its span is not the end until it has ended.
        {"failed rows and the end",
         {10, 10, 10},
         {{Op::Done, 0, 0.3, 10},
          {Op::Failed, 0, 0, 33},
          {Op::Failed, 1, 0, 50},
          {Op::Done, 2, 0.99, 99},
          {Op::Done, 2, 1.0, 99},
          {Op::End, 2, 0, 100}}},
        // Rows that drop out leave the batch to the others: 2 of 4 rows at 60 % is 30 %, and
        // 60 % once the other two were skipped.
        {"skipped rows",
         {10, 10, 10, 10},
         {{Op::Done, 0, 0.6, 15},
          {Op::Done, 1, 0.6, 30},
          {Op::Failed, 2, 0, 40},
          {Op::Failed, 3, 0, 60},
          {Op::End, 0, 0, 80},
          {Op::End, 1, 0, 100}}},
        // Two of three rows stopped at 30 % each, the third never reached: a fifth of the work
        // is done, whether the run marks that row not started or leaves it waiting.
        {"stopped run",
         {10, 10, 10},
         {{Op::Done, 0, 0.3, 10},
          {Op::Done, 1, 0.3, 20},
          {Op::Ended, 0, 0, 20, engine::RowState::Stopped},
          {Op::Ended, 1, 0, 20, engine::RowState::Stopped},
          {Op::Ended, 2, 0, 20, engine::RowState::NotStarted}}},
        {"stopped run, a row left waiting",
         {10, 10, 10},
         {{Op::Done, 0, 0.3, 10},
          {Op::Ended, 0, 0, 10, engine::RowState::Stopped},
          {Op::Ended, 1, 0, 10, engine::RowState::Waiting}}},
        // A left-out row drops out as a skipped one does; a row stopped before its encoder said
        // anything is still work not done.
        {"left out and stopped at nothing",
         {10, 10, 10, 10},
         {{Op::Ended, 3, 0, 0, engine::RowState::LeftOut},
          {Op::Ended, 0, 0, 33, engine::RowState::Converted},
          {Op::Ended, 1, 0, 33, engine::RowState::Stopped},
          {Op::Ended, 2, 0, 33, engine::RowState::NotStarted}}},
        {"a row stopped alone, the others converted",
         {10, 10},
         {{Op::Done, 0, 0.5, 25},
          {Op::Ended, 0, 0, 25, engine::RowState::Stopped},
          {Op::Ended, 1, 0, 75, engine::RowState::Converted}}},
        // A short row converted all there was to read, though its progress, measured against
        // the length its source claims, stood at nothing: its work is done, not dropped.
        {"a short row is done",
         {10, 10},
         {{Op::Ended, 0, 0, 50, engine::RowState::Short}, {Op::Ended, 1, 0, 100, engine::RowState::Converted}}},
        {"rows past the batch change nothing",
         {10},
         {{Op::Done, 1, 0.5, 0},
          {Op::Span, -1, 5, 0},
          {Op::End, 3, 0, 0},
          {Op::End, 0, 0, 100},
          {Op::Done, 0, 0.1, 100}}},
    };
    for (const Case& c : cases) {
        BatchProgress p;
        p.Start(c.spans, 0);
        EXPECT_EQ(p.Percent(), 0) << c.name;
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            const Op& op = c.ops[i];
            switch (op.kind) {
            case Op::Span: p.SetSpan(op.row, op.value); break;
            case Op::Done: p.SetDone(op.row, op.value); break;
            case Op::End: p.EndRow(op.row, true); break;
            case Op::Failed: p.EndRow(op.row, false); break;
            case Op::Ended: p.EndRow(op.row, op.state); break;
            }
            EXPECT_EQ(p.Percent(), op.percent) << c.name << ", step " << i;
            if (op.percent < 100) {
                EXPECT_LT(p.Fraction(), 1.0) << c.name << ", step " << i;
            }
        }
        if (c.ops.back().percent == 100) {
            EXPECT_EQ(p.Fraction(), 1.0) << c.name;
        }
    }
    BatchProgress empty;
    empty.Start({}, 0);
    EXPECT_EQ(empty.Percent(), 100);
}

// A uniform batch, 12 rows of 60 s converted 3 at once at 20 s each (80 s in all), whose lengths
// the encoder tells as each row starts, sampled every second as the window does: after a
// third of the time the estimate is within 25 % of what is really left. Rows skipped at
// once at the start take nothing from the estimate.
TEST(BatchProgress, TimeLeftFromTheWorkDoneSoFar)
{
    constexpr int kRows = 12, kJobs = 3;
    constexpr double kRowSeconds = 20, kTotal = kRows / kJobs * kRowSeconds;
    for (const int skipped : {0, 4}) {
        BatchProgress p;
        p.Start(std::vector<double>(kRows + skipped, 0), 0);
        EXPECT_FALSE(p.SecondsLeft(1).has_value()) << "no estimate before any work";
        for (int i = 0; i < skipped; ++i) p.EndRow(i, false);
        bool checked = false;
        for (double t = 1; t < kTotal; t += 1) {
            for (int row = 0; row < kRows; ++row) {
                const double begin = (row / kJobs) * kRowSeconds;
                if (t < begin) continue;
                p.SetSpan(skipped + row, 60);
                if (t >= begin + kRowSeconds)
                    p.EndRow(skipped + row, true);
                else
                    p.SetDone(skipped + row, (t - begin) / kRowSeconds);
            }
            if (!checked && t >= kTotal / 3) {
                checked = true;
                const auto left = p.SecondsLeft(t);
                ASSERT_TRUE(left.has_value());
                EXPECT_NEAR(*left, kTotal - t, 0.25 * (kTotal - t)) << "skipped " << skipped << " at " << t;
            }
        }
        EXPECT_TRUE(checked);
        for (int row = 0; row < kRows + skipped; ++row) p.EndRow(row, true);
        EXPECT_FALSE(p.SecondsLeft(kTotal).has_value()) << "no estimate after the end";
        EXPECT_EQ(p.Percent(), 100);
    }
}

} // namespace

// What the window shows once a run has ended: the share really done, which may be below what
// the bar showed while the run went on (it never went back when a long file told its length).
TEST(BatchProgress, DoneShareAfterAStopTellsTheWorkReallyDone)
{
    BatchProgress p;
    p.Start({10, 10, 0}, 0);
    p.SetDone(0, 1);
    p.EndRow(0, engine::RowState::Converted);
    p.SetDone(1, 1);
    p.EndRow(1, engine::RowState::Converted); // two of three equal rows: two thirds
    EXPECT_EQ(p.Percent(), 66);
    p.SetSpan(2, 180); // the third is long after all, and is stopped at a tenth
    p.SetDone(2, 0.1);
    p.EndRow(2, engine::RowState::Stopped);
    EXPECT_EQ(p.Percent(), 66) << "the bar never goes back while the run goes on";
    EXPECT_EQ(p.DonePercent(), 19); // (10 + 10 + 18) of 200 seconds
}
