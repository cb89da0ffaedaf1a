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
//   file drops                -> sources.AcceptDropsOn(this)  (once, in the constructor; a
//                                drop is taken when the event loop next turns)
//   folder scan               -> connect(frmBatchAdd, &TFrmBatchAdd::FileFound,
//                                        &sources, &SourceList::AddSourceBytes)
//                                connect(frmBatchAdd, &TFrmBatchAdd::ScanEnded,
//                                        &sources, &SourceList::TellRefusals)
//   after the language is read -> sources.SetIntakeTexts(...)
//
// Every way in goes through Intake::Check. What one action of the user turned away (a drop, a
// pick in the Add dialog, a folder scan, the command line) is told in one message at its end.
#include "EventPump.h"
#include "Intake.h"
#include "IntakeReport.h"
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
    // Column widths of the list at first start, in pixels; the user may drag them (they are
    // kept with SaveColumnWidths), and the last column takes what a wider window gives.
    static constexpr int kPathWidth = 200, kLengthWidth = 62, kSizeWidth = 62, kStartWidth = 62,
                         kDurationWidth = 62, kStateWidth = 130;
    static constexpr int kStateColumn = SourceRows::StateColumn;

    // Shows the rows in `list` and sets it up as a report list with whole-row selection of
    // several rows (Shift, Ctrl, Ctrl+A), the Delete key, rows dragged to a new place, sorting
    // by a click on a column's header, and the columns in the order file, length, size, start,
    // duration, state.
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
    // The current row when it is selected, else the first selected row; -1 for none.
    int SelectedRow() const;
    // Every selected row, in list order.
    QList<int> SelectedRows() const;
    // Selects `row` alone and makes it current.
    void SelectRow(int row);

    // The column widths the user left, kept in the settings file's [list] section, and put
    // back at the next start. A setting that does not fit (another number of columns, a width
    // that is no number) is left alone.
    void SaveColumnWidths(const std::string& configFile) const;
    void RestoreColumnWidths(const std::string& configFile);

    // True when some row's path equals `path` byte for byte (case-sensitive).
    bool IsInSourceList(const std::string& path) const;
    bool IsInSourceList(const QString& path) const;

    // The state column: `text` shown, `reason` as its tooltip; `code` is the state as the run
    // names it and `output` the file it wrote, both kept by the list's store.
    void SetRowState(int row, const QString& text, const QString& reason = QString(), int code = 0,
                     const QByteArray& output = {});
    int RowStateCodeAt(int row) const;
    QString RowStateAt(int row) const;
    QString RowReasonAt(int row) const;
    // Empties the state column of every row.
    void ClearStates();

    // The texts of TellRefusals' message, in the interface language.
    void SetIntakeTexts(const IntakeTexts& texts) { m_intakeTexts = texts; }

    // The local file a URL names, as exact bytes ("" for other URLs).
    static std::string LocalPathBytes(const QUrl& url);

    // True when the drag carries at least one local file or folder.
    static bool CarriesLocalFiles(const QMimeData* data);

public slots:
    // The one entry for new rows, given the path's exact bytes. Appends the row (path
    // unchanged, start "00:00:00", empty duration) when Intake::Check takes the path, and lets
    // the list repaint now and then. A path turned away leaves no row; `report`, when given,
    // keeps it and why for the action's one message (TellRefusals).
    Intake::Verdict AddSourceFile(const std::string& path, IntakeReport* report = nullptr);
    // The same for a path that came as display text (from a dialog): its bytes are found with
    // platform::PathBytesOf.
    Intake::Verdict AddSourceFile(const QString& path, IntakeReport* report = nullptr);
    Intake::Verdict AddSourceFile(const char* path) { return AddSourceFile(QString::fromUtf8(path)); }
    void AddSourceBytes(const QByteArray& path, IntakeReport* report = nullptr)
    {
        AddSourceFile(path.toStdString(), report);
    }
    // Asks for files with the open-file dialog and adds them in the order it returns them;
    // the dialog's folder is remembered in `configFile` (see ChooseSourceFiles). A file picked
    // under "All files" that the rule turns away is told, with the others, in one message.
    void AddFromOpenDialog(QWidget* parent, const std::string& configFile = {});
    // Adds the local files of a drop in their order, each under the exact bytes its URL
    // carries, and tells what the drop turned away in one message. A dropped folder is not
    // scanned: it is turned away as a folder (the message points to Add Folder). Other URLs
    // are ignored.
    void AddDropped(const QMimeData* data);
    // Tells in one message (OK only, over the list's window) what `report` kept as turned
    // away, in the texts set with SetIntakeTexts; nothing when all were taken. Tests answer in
    // advance with platform::QueueAnswer.
    void TellRefusals(const sources::IntakeReport& report);
    // Makes `window` a drop target for files from the desktop, at any time (also during a run).
    void AcceptDropsOn(QWidget* window);

    // Removes every selected row; the row after them (or before, at the end) is selected next.
    void DeleteSelectedRows();
    // Removes every row.
    void Clear();
    // Puts rows kept from an earlier session at the end of the list, as they were (paths,
    // times, states), in one insertion. Paths already listed are left out.
    void RestoreRows(std::vector<SourceRow> rows);
    // Asks `question` (the language text msgClearAll) with OK and Cancel; OK clears the list.
    // The question is asked on an empty list too. Returns true when the list was cleared.
    // Tests answer in advance with platform::QueueAnswer.
    bool ClearAll(QWidget* owner, const QString& question);
    // Move each selected row one place up (down); the selection follows. A selected row at the
    // end of the list stays, and so do the selected rows that would have to pass it, so the
    // selection keeps its shape. Nothing happens without a selection.
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();
    // Sorts the rows by `column` (a SourceRows column), which changes the order of conversion;
    // the header shows the order. A click on a header does this, ascending first, then turning.
    void SortBy(int column, Qt::SortOrder order);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddUrls(const QList<QUrl>& urls);
    void MoveSelectedRows(int step);
    // A drop of rows dragged within the list, at `pos` in the viewport.
    void DropRows(const QMimeData* data, const QPoint& pos);
    // The rows' order changed by hand: the header no longer shows a sorted column.
    void ForgetSortIndicator();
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
    IntakeTexts m_intakeTexts;
};

} // namespace sources
