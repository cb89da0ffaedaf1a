#pragma once
// What a finished run comes to: how many files ended each way, and the files the user has to
// hear about one by one (failed, short, stopped, left out, not started), in row order. Both front ends
// count from here, so the window and corvane-batch never tell one run two ways.
#include "ConversionRun.h"
#include "RowVerdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class RunSummary
{
public:
    // A file that did not end as asked: failed, short, stopped, left out or not started.
    struct Entry
    {
        int Row = 0;                          // the row's place in the run, from 0
        std::string Source;                   // the source's exact bytes
        RowState State = RowState::None;      // Failed, Short, Suspicious, Stopped, LeftOut or NotStarted
        FailureKind Kind = FailureKind::None; // failed: the kind of failure
        std::string Reason;                   // failed, short, suspicious: why, as the verdict says it
        // short, suspicious: the file written; stopped: the "(partial)" file, or "" when none was kept
        std::string OutputPath;
        std::int64_t ReachedSeconds = 0;      // stopped: how far the encoder got
        std::int64_t SpanSeconds = 0;         // stopped: of how much
    };

    RunSummary() = default;
    // From the results of a run that has finished. A row still waiting counts as not started
    // (the run ended before its turn); one still converting as stopped (its end was never told).
    explicit RunSummary(const std::vector<RowResult>& results);

    // The files that ended as `state` (Converted, Short, Suspicious, Skipped, Failed, Stopped,
    // LeftOut or NotStarted; any other state counts 0). A short or suspicious file counts as
    // such, not as converted.
    int Count(RowState state) const;
    // Of the converted files, those the encoder read back and found as asked, and the lowest
    // likeness to their sources among those with pictures (none when no verified file had any).
    int Verified() const { return m_verified; }
    std::optional<double> LowestSsim() const { return m_lowestSsim; }
    int Rows() const { return m_rows; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    bool AnyFailed() const { return Count(RowState::Failed) > 0; }
    // Some file converted far shorter than its source says it lasts: it is there, but the user
    // has to hear that it is not the whole source.
    bool AnyShort() const { return Count(RowState::Short) > 0; }
    // Some output does not read back as asked: it is there, but the user has to look at it.
    bool AnySuspicious() const { return Count(RowState::Suspicious) > 0; }
    // Some file stopped short or never started: the user stopped the run or a row of it.
    bool WasStopped() const
    {
        return Count(RowState::Stopped) + Count(RowState::NotStarted) + Count(RowState::Kept) > 0;
    }
    // Every file the run was left with converted whole, or kept an existing output: nothing
    // failed, came out short, stopped or waits for another run. Rows the user left out do not
    // count against it.
    bool Complete() const { return !AnyFailed() && !AnyShort() && !AnySuspicious() && !WasStopped(); }

    // The counts in English, for corvane-batch and logs: "3 converted, 1 skipped, 1 failed",
    // then ", 1 short", ", 1 suspicious", ", 2 stopped", ", 1 left out", ", 1 not started" for
    // those that happened. The first three always stand first, so readers of the older line
    // still match.
    std::string CountsText() const;

private:
    int m_rows = 0;
    int m_converted = 0, m_short = 0, m_skipped = 0, m_failed = 0, m_stopped = 0, m_leftOut = 0, m_notStarted = 0,
        m_kept = 0, m_suspicious = 0, m_verified = 0;
    std::optional<double> m_lowestSsim;
    std::vector<Entry> m_entries;
};

} // namespace engine
