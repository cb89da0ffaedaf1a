#include "SourceListView.h"

#include <QDrag>
#include <QItemSelectionModel>

namespace sources {

void SourceListView::startDrag(Qt::DropActions supportedActions)
{
    if (!model() || !selectionModel()) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    // Whatever the drop reports, nothing is removed here.
    drag->exec(supportedActions, Qt::MoveAction);
}

} // namespace sources
