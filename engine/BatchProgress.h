#pragma once
// The progress of a whole batch and the time it still needs. Each row weighs as much as the
// media it converts (its trimmed span where the user set one, else the file's length once the
// encoder has told it); a row whose length is not known yet weighs as much as the average of
// the known ones. The share done never goes back and is 1 exactly when every row has ended;
// the time left comes from the work done so far and the time it took, so rows that ended at
// once (skipped, failed at the start, left out) drop out of the batch: they are neither work
// done nor work to come.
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
    // The row has ended; `converted`: all of its span was converted, else what was done stays
    // (a row that ended with nothing converted drops out of the batch).
    void EndRow(int row, bool converted);

    // The share of the batch done, 0..1; never lower than before, 1 exactly once every row ended.
    double Fraction() const { return m_shown; }
    // Whole percent, 0..100; 100 only at the end.
    int Percent() const;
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
    };
    double Weight(const Row& row) const;
    void Refresh();

    std::vector<Row> m_rows;
    double m_start = 0;
    double m_shown = 0;
};

} // namespace engine
