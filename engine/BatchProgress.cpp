#include "BatchProgress.h"

#include <algorithm>
#include <cmath>

namespace engine {

void BatchProgress::Start(const std::vector<double>& spans, double now)
{
    m_rows.assign(spans.size(), Row{});
    for (std::size_t i = 0; i < spans.size(); ++i) m_rows[i].Span = spans[i] > 0 ? spans[i] : 0;
    m_start = now;
    m_shown = 0;
    Refresh();
}

void BatchProgress::SetSpan(int row, double seconds)
{
    if (row < 0 || row >= Rows() || m_rows[row].Ended || !(seconds > 0)) return;
    m_rows[row].Span = seconds;
    Refresh();
}

void BatchProgress::SetDone(int row, double fraction)
{
    if (row < 0 || row >= Rows() || m_rows[row].Ended || !std::isfinite(fraction)) return;
    m_rows[row].Done = std::max(m_rows[row].Done, std::clamp(fraction, 0.0, 1.0));
    Refresh();
}

void BatchProgress::EndRow(int row, RowState state)
{
    if (row < 0 || row >= Rows()) return;
    Row& r = m_rows[row];
    r.Ended = true;
    r.CutOff = state == RowState::Stopped || state == RowState::NotStarted || state == RowState::Waiting
               || state == RowState::Kept;
    if (state == RowState::Converted || state == RowState::Short || state == RowState::Suspicious) r.Done = 1;
    Refresh();
}

void BatchProgress::EndRow(int row, bool converted) { EndRow(row, converted ? RowState::Converted : RowState::Failed); }

int BatchProgress::Ended() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.Ended; }));
}

double BatchProgress::Weight(const Row& row) const
{
    if (row.Span > 0) return row.Span;
    double known = 0;
    int count = 0;
    for (const Row& r : m_rows)
        if (r.Span > 0) {
            known += r.Span;
            ++count;
        }
    return count > 0 ? known / count : 1.0;
}

void BatchProgress::Refresh()
{
    const bool anyCutOff = std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.CutOff; });
    if (Ended() == Rows() && !anyCutOff) {
        m_shown = m_done = 1;
        return;
    }
    double total = 0, done = 0;
    for (const Row& r : m_rows) {
        // A row that ended on its own without converting anything (skipped, left out, failed
        // at its start) is no part of the batch's work; one cut short still is, undone.
        const bool whole = r.Ended && !r.CutOff;
        if (whole && r.Done <= 0) continue;
        const double w = Weight(r);
        total += w;
        done += whole ? w : w * r.Done;
    }
    // Below 1 while any row is not done, and never back: a weight learned late (a long file
    // whose length the encoder has just told) makes the share stand still instead.
    const double now = total > 0 ? std::min(done / total, std::nextafter(1.0, 0.0)) : 0;
    m_done = now;
    m_shown = std::max(m_shown, now);
}

int BatchProgress::Percent() const
{
    if (m_shown >= 1) return 100;
    return std::min(99, static_cast<int>(std::floor(m_shown * 100)));
}

int BatchProgress::DonePercent() const
{
    if (m_done >= 1) return 100;
    return std::min(99, static_cast<int>(std::floor(m_done * 100)));
}

std::optional<double> BatchProgress::SecondsLeft(double now) const
{
    const double elapsed = now - m_start;
    double work = 0, remaining = 0;
    for (const Row& r : m_rows) {
        const double w = Weight(r);
        work += w * r.Done;
        if (!r.Ended) remaining += w * (1 - r.Done);
    }
    if (remaining <= 0 || work <= 0 || elapsed <= 0) return std::nullopt;
    return remaining * elapsed / work;
}

} // namespace engine
