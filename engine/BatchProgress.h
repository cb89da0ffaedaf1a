#pragma once
// The progress of a whole batch and the time it still needs. Each row weighs as much as the
// media it converts (its trimmed span where the user set one, else the file's length once the
// encoder has told it); a row whose length is not known yet weighs as much as the average of
// the known ones. The share is the work really done: a row stopped by the user counts as far as
// it got and one the run never reached as nothing done, so a stopped run ends below 1; rows
// that ended at once (skipped, failed at the start, left out) drop out of the batch: they are
// neither work done nor work to come. The share never goes back, and is 1 exactly when every
// row has ended on its own (converted, short, failed, skipped or left out). The time left comes from
// the work done so far and the time it took.
#include "RowVerdict.h"

#include <optional>
#include <vector>

namespace engine {

class BatchProgress
{
public:
    // A new batch of `spans` (seconds of media per row; 0 or less: not known yet), started at
    // `now` (seconds on any steady clock).
    void Start(const std::vector<double>& spans, double now);
    // The row's span, learned while it converts; ignored once it has ended.
    void SetSpan(int row, double seconds);
    // How much of the row's span is converted (0..1); a lower value than before is ignored.
    void SetDone(int row, double fraction);
    // The row has ended as `state` says: Converted, Short or Suspicious (the encoder read all
    // there was to read), all of its span is done; Failed, Skipped or LeftOut, nothing more is to be done for
    // it (with nothing converted it drops out of the batch); Stopped, NotStarted (or still
    // Waiting when the run ended), what was done stays and the rest stays undone.
    void EndRow(int row, RowState state);
    // As EndRow(row, Converted) or, for false, EndRow(row, Failed).
    void EndRow(int row, bool converted);

    // The share of the batch done, 0..1; never lower than before, 1 exactly once every row
    // ended on its own.
    double Fraction() const { return m_shown; }
    // Whole percent, 0..100; 100 only at the end.
    int Percent() const;
    // The share of the work really done now, in whole percent: unlike Percent it may go back (a
    // long file's length learned late, a stop that leaves rows undone). 100 only when every row
    // ended and none was cut off.
    int DonePercent() const;
    // Seconds still needed at `now`, from the rate of the work done so far; none before any
    // work was done and after the end.
    std::optional<double> SecondsLeft(double now) const;
    int Rows() const { return static_cast<int>(m_rows.size()); }
    int Ended() const;

private:
    struct Row
    {
        double Span = 0; // 0: not known
        double Done = 0; // 0..1
        bool Ended = false;
        bool CutOff = false; // ended before its end (stopped, not started): the rest stays undone
    };
    double Weight(const Row& row) const;
    void Refresh();

    std::vector<Row> m_rows;
    double m_start = 0;
    double m_shown = 0;
    double m_done = 0; // the share really done, as of the last change
};

} // namespace engine
