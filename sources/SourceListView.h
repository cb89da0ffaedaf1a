#pragma once
// The main window's list view. It differs from a QTreeView in one thing: a drag of rows only
// carries them. A QTreeView that moves rows by drag and drop removes the dragged rows itself
// once the drop reports a move; the list puts the rows in place at the drop (SourceList), and
// on X11 a drop within one program always reports a move, so the rows would be lost.
#include <QTreeView>

namespace sources {

class SourceListView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace sources
