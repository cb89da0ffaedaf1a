#include "ListSession.h"

#include "engine/RowPaths.h"
#include "engine/RowVerdict.h"
#include "sources/SourceList.h"

namespace {
// A run that was under way when the program ended (its rows waiting or converting), or rows
// stopped and kept for later: both are offered to continue at the next start. A clean end
// forgets the first kind (that run was stopped on purpose), never the kept rows.
const QList<int> kRunStates{static_cast<int>(engine::RowState::Waiting),
                            static_cast<int>(engine::RowState::Converting)};
const QList<int> kUnfinishedStates = kRunStates + QList<int>{static_cast<int>(engine::RowState::Kept)};
bool Unfinished(int state) { return kUnfinishedStates.contains(state); }
} // namespace

ListSession::ListSession(const std::string& settingsFolder) : m_store(settingsFolder) {}

ListSession::~ListSession() = default;

ListSession::Restored ListSession::Restore(sources::SourceList& list)
{
    const sources::StoredList kept = m_store.Load();
    Restored restored;
    restored.Profile = kept.Profile;
    restored.OutputFolder = kept.OutputFolder;
    std::vector<sources::SourceRow> rows;
    rows.reserve(kept.Rows.size());
    for (const sources::StoredRow& r : kept.Rows) rows.push_back(sources::ListKeeper::FromStored(r));
    const int before = list.RowCount();
    list.RestoreRows(std::move(rows));
    for (int row = before; row < list.RowCount(); ++row)
        if (Unfinished(list.RowStateCodeAt(row))) restored.Unfinished.push_back(row);
    // What the list holds now is what the store holds: rows it already had (none at start) and
    // duplicates it left out included.
    m_keeper = std::make_unique<sources::ListKeeper>(list.Rows(), &m_store);
    if (before != 0 || list.RowCount() != static_cast<int>(kept.Rows.size())) {
        std::vector<sources::StoredRow> all;
        for (int row = 0; row < list.RowCount(); ++row) all.push_back(sources::ListKeeper::ToStored(list.Rows()->At(row)));
        m_store.ReplaceRows(all);
    }
    for (int row : restored.Unfinished) {
        const sources::SourceRow r = list.Rows()->At(row);
        if (r.Code != static_cast<int>(engine::RowState::Converting) || r.Output.isEmpty()) continue;
        const std::string partial = engine::KeepLeftoverAsPartial(r.Output.toStdString());
        if (!partial.empty()) restored.Partials.emplace_back(r.PathBytes.toStdString(), partial);
        // The working name is free again for the run that continues the row (kept so).
        list.SetRowState(row, r.State, r.Reason, r.Code);
    }
    if (kept.RunActive && restored.Unfinished.empty()) m_store.SetRunActive(false);
    return restored;
}

void ListSession::ForgetUnfinished(sources::SourceList& list, const std::vector<int>& rows)
{
    for (int row : rows)
        if (Unfinished(list.RowStateCodeAt(row))) list.SetRowState(row, QString());
    m_store.ForgetStates(kUnfinishedStates);
    m_store.SetRunActive(false);
}

void ListSession::RunActive(bool active) { m_store.SetRunActive(active); }
void ListSession::SetProfile(const QString& profileFileName) { m_store.SetProfile(profileFileName); }
void ListSession::SetOutputFolder(const QByteArray& folder) { m_store.SetOutputFolder(folder); }

void ListSession::End(bool keepRun)
{
    if (m_keeper) m_keeper->Detach();
    if (keepRun) return; // its rows stay unfinished, for the next start to offer
    m_store.ForgetStates(kRunStates);
    m_store.SetRunActive(false);
}
