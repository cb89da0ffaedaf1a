#pragma once
// The source list: the files a run converts, one row each, in conversion order. The rows live
// in a SourceRows model that this class owns and shows in the main window's `listViewFiles`
// (a QTreeView with four columns: path, start time, duration and the state of the row in the
// last run), so a test can hand it a bare QTreeView.
//
// A row keeps the exact bytes of its path, however the file came (dialog, drop, folder scan):
// the first column's text is only for display, and a name that is not valid in the locale's
// charset shows with replacement characters but is converted under its real name.
//
// Main-window wiring, one line per handler:
//   ActionFileAddExecute      -> sources.AddFromOpenDialog(this, configFile)
//   ActionFileDeleteExecute   -> sources.DeleteSelectedRows()
//   ActionFileClearAllExecute -> sources.ClearAll(this, msgClearAll)
//   ActionFileMoveUpExecute   -> sources.MoveSelectedRowUp()   (and MoveSelectedRowDown)
//   file drops                -> sources.AcceptDropsOn(this)  (once, in the constructor)
//   folder scan               -> connect(frmBatchAdd, &TFrmBatchAdd::FileFound,
//                                        &sources, &SourceList::AddSourceBytes)
#include "EventPump.h"
#include "SourceRows.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <string>

class QMimeData;
class QUrl;
class QWidget;

namespace sources {

class SourceList : public QObject
{
    Q_OBJECT
public:
    // Column widths of the list, in pixels; a window that grows may stretch the path column.
    static constexpr int kPathWidth = 235, kStartWidth = 75, kDurationWidth = 80, kStateWidth = 205;
    static constexpr int kStateColumn = SourceRows::StateColumn;

    // Shows the rows in `list` and sets it up as a one-selection report list with whole-row
    // selection and the four column widths.
    explicit SourceList(QTreeView* list, QObject* parent = nullptr);

    QTreeView* View() const { return m_list; }
    SourceRows* Rows() const { return m_rows; }
    int RowCount() const;
    // The path as shown.
    QString PathAt(int row) const;
    // The path's exact bytes.
    std::string PathBytesAt(int row) const;
    // A number that names the row for as long as the program runs; it moves with the row.
    // 0 for no row.
    quint64 RowIdAt(int row) const;
    // The row named `id`, or -1. `hint` is where to look first.
    int RowOfId(quint64 id, int hint = -1) const;
    QString StartAt(int row) const;
    QString DurationAt(int row) const;
    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);

    // True when some row's path equals `path` byte for byte (case-sensitive).
    bool IsInSourceList(const std::string& path) const;
    bool IsInSourceList(const QString& path) const;

    // The state column: `text` shown, `reason` as its tooltip.
    void SetRowState(int row, const QString& text, const QString& reason = QString());
    QString RowStateAt(int row) const;
    QString RowReasonAt(int row) const;
    // Empties the state column of every row.
    void ClearStates();

    // The local file a URL names, as exact bytes ("" for other URLs).
    static std::string LocalPathBytes(const QUrl& url);

    // True when the drag carries at least one local file or folder.
    static bool CarriesLocalFiles(const QMimeData* data);

public slots:
    // The one entry for new rows, given the path's exact bytes. Turns the path away without a
    // trace when it is listed already or its extension is not supported; otherwise appends the
    // row (path unchanged, start "00:00:00", empty duration) and lets the list repaint now and
    // then.
    void AddSourceFile(const std::string& path);
    // The same for a path that came as display text (from a dialog): its bytes are found with
    // platform::PathBytesOf.
    void AddSourceFile(const QString& path);
    void AddSourceFile(const char* path) { AddSourceFile(QString::fromUtf8(path)); }
    void AddSourceBytes(const QByteArray& path) { AddSourceFile(path.toStdString()); }
    // Asks for files with the open-file dialog and adds them in the order it returns them;
    // the dialog's folder is remembered in `configFile` (see ChooseSourceFiles).
    void AddFromOpenDialog(QWidget* parent, const std::string& configFile = {});
    // Adds the local files of a drop in their order, each under the exact bytes its URL
    // carries. A dropped folder is not scanned: it goes to AddSourceFile like a file, which
    // turns it away unless its name passes the extension test. Other URLs are ignored.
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
    // Exchange the selected row with its neighbour; the selection follows.
    // Nothing happens at the ends of the list or without a selection.
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveRow(int from, int to);
    void EnsureIndex() const;
    void RepaintNowAndThen();

    QPointer<QTreeView> m_list;
    SourceRows* m_rows = nullptr;
    // Paths of all rows, so the duplicate test does not walk every row. Rebuilt when rows
    // change behind this class's back (the index is marked stale by the model's signals).
    mutable QSet<QByteArray> m_index;
    mutable bool m_indexStale = false;
    bool m_ownChange = false;
    bool m_statesShown = false; // some row shows a state
    quint64 m_nextId = 1;
    Throttle m_repaint;
};

} // namespace sources
