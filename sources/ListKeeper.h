#pragma once
// Writes every change of the list's rows to its store as it happens: rows added, removed,
// moved or cleared, a start or duration edited, a row's state changed by a run. It follows the
// model's own signals, so whatever changes the rows (the window, a drop, a folder scan, a run)
// is kept without telling anyone. Progress that only changes the text of a converting row's
// state ("Converting 40%") is not written: it means nothing after a restart.
//
// Widget-free: a model and a store.
#include "ListStore.h"
#include "SourceRows.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace sources {

class ListKeeper : public QObject
{
    Q_OBJECT
public:
    // Starts following `rows`; the store must hold what the rows hold now (see Restore).
    ListKeeper(SourceRows* rows, ListStore* store, QObject* parent = nullptr);
    // Stops following the rows: what they do from now on (the window emptying them as it
    // closes) is not written.
    void Detach();

    static StoredRow ToStored(const SourceRow& row);
    // A kept row as the list shows it; its id is for the list to give.
    static SourceRow FromStored(const StoredRow& row);

private:
    std::vector<StoredRow> RowsOf(int first, int last) const;

    QPointer<SourceRows> m_rows;
    ListStore* m_store;
};

} // namespace sources
