#pragma once
// The source list: the files a run converts, one row each, in conversion order. It works on
// the main window's `listViewFiles` (a QTreeWidget with three columns: path, start time,
// duration), so a test can hand it a bare QTreeWidget.
//
// Main-window wiring, one line per handler:
//   ActionFileAddExecute      -> sources.AddFromOpenDialog(this)
//   ActionFileDeleteExecute   -> sources.DeleteSelectedRows()
//   ActionFileClearAllExecute -> sources.ClearAll(this, msgClearAll)
//   ActionFileMoveUpExecute   -> sources.MoveSelectedRowUp()   (and MoveSelectedRowDown)
//   file drops                -> sources.AcceptDropsOn(this)  (once, in the constructor)
//   folder scan               -> connect(frmBatchAdd, &TFrmBatchAdd::FileFound,
//                                        &sources, &SourceList::AddSourceFile)
#include "EventPump.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTreeWidget>

class QMimeData;
class QWidget;

namespace sources {

class SourceList : public QObject
{
    Q_OBJECT
public:
    // Column widths of the list, in pixels.
    static constexpr int kPathWidth = 298, kStartWidth = 70, kDurationWidth = 90;

    // Sets the list up as a one-selection report list with whole-row selection and the three
    // column widths; column captions are set only when the form gave fewer than three.
    explicit SourceList(QTreeWidget* list, QObject* parent = nullptr);

    QTreeWidget* Widget() const { return m_list; }
    int RowCount() const;
    QString PathAt(int row) const;
    QString StartAt(int row) const;
    QString DurationAt(int row) const;
    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);

    // True when some row's path equals `path` byte for byte (case-sensitive).
    bool IsInSourceList(const QString& path) const;

    // True when the drag carries at least one local file or folder.
    static bool CarriesLocalFiles(const QMimeData* data);

public slots:
    // The one entry for new rows. Turns the path away without a trace when it is listed
    // already or its extension is not supported; otherwise appends the row (path unchanged,
    // start "00:00:00", empty duration) and lets the list repaint now and then.
    void AddSourceFile(const QString& path);
    // Asks for files with the open-file dialog and adds them in the order it returns them.
    void AddFromOpenDialog(QWidget* parent);
    // Adds the local files of a drop in their order. A dropped folder is not scanned: it goes
    // to AddSourceFile like a file, which turns it away unless its name passes the extension
    // test. Other URLs are ignored.
    void AddDropped(const QMimeData* data);
    // Makes `window` a drop target for files from the desktop, at any time (also during a run).
    void AcceptDropsOn(QWidget* window);

    void DeleteSelectedRows();
    // Removes every row.
    void Clear();
    // Asks `question` (the language text msgClearAll) with OK and Cancel; OK clears the list.
    // The question is asked on an empty list too. Returns true when the list was cleared.
    // Tests answer in advance with platform::QueueAnswer.
    bool ClearAll(QWidget* owner, const QString& question);
    // Exchange the selected row's three texts with its neighbour's; the selection follows.
    // Nothing happens at the ends of the list or without a selection.
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SwapRows(int a, int b);
    void EnsureIndex() const;
    void RepaintNowAndThen();

    QPointer<QTreeWidget> m_list;
    // Paths of all rows, so the duplicate test does not walk every row. Rebuilt when rows
    // change behind this class's back (the index is marked stale by the model's signals).
    mutable QSet<QString> m_index;
    mutable bool m_indexStale = false;
    bool m_ownChange = false;
    Throttle m_repaint;
};

} // namespace sources
