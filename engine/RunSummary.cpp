/*
 * Turns a finished run's row results into the counts per final state and the list of rows the user
 * must hear about, all in one pass in the constructor; Count and CountsText only read what it
 * stored. Each row's state is first mapped to how it reads once the run is over, so a row still
 * waiting or converting is counted as not started or stopped. Converted and skipped rows add only
 * to counts; every other final state also yields an Entry, in row order.
 */
#include "RunSummary.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// How a row's last state reads once the run is over.
RowState FinalState(RowState state)
{
    switch (state) {
    case RowState::None:
    case RowState::Waiting: return RowState::NotStarted;
    case RowState::Converting: return RowState::Stopped;
    default: return state;
    }
}

} // namespace

RunSummary::RunSummary(const std::vector<RowResult>& results) : m_rows(static_cast<int>(results.size()))
{
    for (std::size_t i = 0; i < results.size(); ++i) {
        const RowResult& r = results[i];
        const RowState state = FinalState(r.Verdict.State);
        switch (state) {
        case RowState::Converted:
            ++m_converted;
            if (r.Verdict.Verified) ++m_verified;
            // value_or(1.0) seeds the first comparison, so figures of 0.98 and then 0.95 leave
            // 0.95.
            if (r.Verdict.Ssim) m_lowestSsim = std::min(m_lowestSsim.value_or(1.0), *r.Verdict.Ssim);
            // Converted and skipped rows skip the Entry below; only the other states reach it.
            continue;
        case RowState::Suspicious: ++m_suspicious; break;
        case RowState::Short: ++m_short; break;
        case RowState::Skipped: ++m_skipped; continue;
        case RowState::Failed: ++m_failed; break;
        case RowState::Stopped: ++m_stopped; break;
        case RowState::LeftOut: ++m_leftOut; break;
        case RowState::Kept: ++m_kept; break;
        // NotStarted ends up here, since None, Waiting and Converting were mapped away above.
        default: ++m_notStarted; break;
        }
        Entry e;
        e.Row = static_cast<int>(i);
        e.Source = r.Source;
        e.State = state;
        // Only a failed row carries a Kind, and only a stopped one carries how far it got.
        if (state == RowState::Failed) {
            e.Kind = r.Verdict.Kind;
            e.Reason = r.Verdict.Reason;
        } else if (state == RowState::Short || state == RowState::Suspicious) {
            e.Reason = r.Verdict.Reason;
            e.OutputPath = r.OutputPath;
        } else if (state == RowState::Stopped) {
            e.OutputPath = r.OutputPath;
            e.ReachedSeconds = r.ReachedSeconds;
            e.SpanSeconds = r.SpanSeconds;
        }
        m_entries.push_back(std::move(e));
    }
}

int RunSummary::Count(RowState state) const
{
    switch (state) {
    case RowState::Converted: return m_converted;
    case RowState::Short: return m_short;
    case RowState::Suspicious: return m_suspicious;
    case RowState::Skipped: return m_skipped;
    case RowState::Failed: return m_failed;
    case RowState::Stopped: return m_stopped;
    case RowState::LeftOut: return m_leftOut;
    case RowState::NotStarted: return m_notStarted;
    case RowState::Kept: return m_kept;
    // None, Waiting and Converting never survive FinalState, so they count 0.
    default: return 0;
    }
}

std::string RunSummary::CountsText() const
{
    std::string text = std::to_string(m_converted) + " converted, " + std::to_string(m_skipped) + " skipped, "
                       + std::to_string(m_failed) + " failed";
    // These follow the first three only when above zero, in this order: with one short row and no
    // others, the text is "3 converted, 1 skipped, 0 failed, 1 short".
    const std::pair<int, const char*> more[] = {
        {m_short, " short"}, {m_suspicious, " suspicious"}, {m_stopped, " stopped"}, {m_leftOut, " left out"}, {m_notStarted, " not started"},
        {m_kept, " kept for later"}};
    for (const auto& [count, name] : more)
        if (count > 0) text += ", " + std::to_string(count) + name;
    return text;
}

} // namespace engine
