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
    // Exchange the selected row with its neighbour; the selection follows.
    // Nothing happens at the ends of the list or without a selection.
    void MoveSelectedRowUp();
    void MoveSelectedRowDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddUrls(const QList<QUrl>& urls);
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
    IntakeTexts m_intakeTexts;
};

} // namespace sources
