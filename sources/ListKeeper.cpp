/*
 * Mirrors each change signal of a SourceRows model into a ListStore call, so the store keeps the
 * model's rows in the model's order. Inserts, removals and single-row moves become matching edits
 * by position. A reset, a layout change or a move of several rows rewrites every row. A data
 * change is written only when it touches the time columns or the state role. ToStored and
 * FromStored convert between a model row and its stored form.
 */
#include "ListKeeper.h"

#include "platform/CodePage.h"

namespace sources {

ListKeeper::ListKeeper(SourceRows* rows, ListStore* store, QObject* parent)
    : QObject(parent), m_rows(rows), m_store(store)
{
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { m_store->InsertRows(first, RowsOf(first, last)); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { m_store->RemoveRows(first, last - first + 1); });
    connect(rows, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                // A block of several moved rows is not followed position by position; every row is
                // written anew. For a single row, start 2 with destination 5 ends at row 4, so
                // MoveRow(2, 4); start 5 with destination 2 gives MoveRow(5, 2).
                if (start != end) {
                    m_store->ReplaceRows(RowsOf(0, m_rows->Count() - 1));
                    return;
                }
                // Qt names the destination as the row the moved one was put before.
                m_store->MoveRow(start, destination > start ? destination - 1 : destination);
            });
    connect(rows, &QAbstractItemModel::modelReset, this,
            [this] { m_store->ReplaceRows(RowsOf(0, m_rows->Count() - 1)); });
    // Rows sorted or dragged to a new place.
    connect(rows, &QAbstractItemModel::layoutChanged, this,
            [this] { m_store->ReplaceRows(RowsOf(0, m_rows->Count() - 1)); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // True when the changed column range overlaps the range from StartColumn to
                // DurationColumn.
                const bool times = topLeft.column() <= SourceRows::DurationColumn
                                   && bottomRight.column() >= SourceRows::StartColumn;
                // An empty role list means that every role may have changed.
                const bool state = roles.isEmpty() || roles.contains(SourceRows::StateRole);
                if (times || state) m_store->UpdateRows(topLeft.row(), RowsOf(topLeft.row(), bottomRight.row()));
            });
}

void ListKeeper::Detach()
{
    // Drops every connection from the rows to this keeper. A QPointer that has gone null, because
    // the rows were destroyed, skips this step.
    if (m_rows) disconnect(m_rows, nullptr, this, nullptr);
    m_rows = nullptr;
}

std::vector<StoredRow> ListKeeper::RowsOf(int first, int last) const
{
    std::vector<StoredRow> rows;
    if (!m_rows) return rows;
    // Stops at the first index that is no row. A range past the end therefore yields fewer rows,
    // and a null model yields none.
    for (int i = first; i <= last && m_rows->IsRow(i); ++i) rows.push_back(ToStored(m_rows->At(i)));
    return rows;
}

StoredRow ListKeeper::ToStored(const SourceRow& row)
{
    StoredRow r;
    r.PathBytes = row.PathBytes;
    r.Start = row.Start;
    r.Duration = row.Duration;
    r.State = row.Code;
    r.StateText = row.State;
    r.Reason = row.Reason;
    r.OutputPath = row.Output;
    return r;
}

SourceRow ListKeeper::FromStored(const StoredRow& row)
{
    SourceRow r;
    r.PathBytes = row.PathBytes;
    // The shown path is rebuilt from the stored bytes, because ToStored keeps only the bytes.
    r.Path = platform::FromSystemBytes(row.PathBytes.toStdString());
    r.Start = row.Start;
    r.Duration = row.Duration;
    r.Code = row.State;
    r.State = row.StateText;
    r.Reason = row.Reason;
    r.Output = row.OutputPath;
    return r;
}

} // namespace sources
