#pragma once
// The item editor: the small panel `GroupBoxEditItem` that opens over the source list on a
// row and edits that row's start time and duration.
//
// A double click on a row, Enter or F2 in the list opens it (a single click only selects, so
// rows can be picked with Shift and Ctrl); Enter in the panel stores, Escape closes it. The
// panel shows the file's length once a look at the file found it, and a start at or past the
// end is refused with a message that says what start the file allows.
//
// The panel is a child of the main window (not inside a layout, so it can be placed over the
// list) with these children, found by object name:
//   LabelEditItemFileName (QLabel), MaskEditFileStartTime and MaskEditItemFileDuration
//   (QLineEdit), ButtonEditItemOK and ButtonEditItemCancel (QAbstractButton); and, when the
//   panel has it, LabelEditItemLengthValue (QLabel) for the file's length.
// The editor connects the two buttons and the list's events itself, so the main window needs
// no handlers of its own: constructing it is the whole wiring.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAbstractItemView;
class QLabel;
class QLineEdit;

namespace sources {

class DurationKeyFilter;

class SourceItemEditor : public QObject
{
    Q_OBJECT
public:
    // Hours may be one digit, minutes and seconds take two; the colons stay in the text.
    static const char* const kTimeMask;

    // `list` shows the source rows (SourceList sets its model first); the editor writes the
    // times through that model. Throws std::logic_error naming the first child that the panel
    // lacks.
    SourceItemEditor(QAbstractItemView* list, QWidget* panel, QObject* parent = nullptr);
    // Stops filtering the list's events. A window that holds the list destroys its editor
    // before the list (a filter still installed would be called while the list is half
    // destroyed, when it is no longer a list view).
    ~SourceItemEditor() override;

    QWidget* Panel() const { return m_panel; }
    QLineEdit* StartField() const { return m_start; }
    QLineEdit* DurationField() const { return m_duration; }

    // The message for a start at or past the end: "%s" three times, for the start, the file
    // and its length. Tests answer it in advance with platform::QueueAnswer.
    void SetStartPastEndText(const QString& text) { m_startPastEnd = text; }

public slots:
    // Fills the panel from the list's current row when it is selected, puts it just under the
    // row (above it when the list has no room below), shows it and puts the cursor in the
    // start field. Nothing happens without a selected row.
    void OpenOnSelectedRow();
    // ButtonEditItemOKClick: stores both fields (trimmed) into the row the panel was opened on,
    // with "00:00:00" as the duration stored as empty (up to the end), and hides the panel. A
    // start at or past the file's known length is refused: the message says so and the panel
    // stays open with the cursor on the start.
    // The panel follows its row: it closes when the row is removed, moved or has another row
    // moved past it, or the list is cleared, so an edit never lands on another row.
    void Ok();
    // ButtonEditItemCancelClick: hides the panel.
    void Cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseWhenRowIsGone();
    void Close();
    void ShowLength();
    // True when the start field's time lies inside the file, or the file's length is unknown.
    bool StartFits();

    QPointer<QAbstractItemView> m_list;
    // Kept apart from the list: the filter must not ask a list that is being destroyed for it.
    QPointer<QWidget> m_viewport;
    QPersistentModelIndex m_row; // the row being edited
    QVariant m_rowPath;          // its path as it was when the panel opened
    QPointer<QWidget> m_panel;
    QLabel* m_fileName = nullptr;
    QLabel* m_length = nullptr; // may be missing
    QString m_startPastEnd = QStringLiteral("The start %s lies past the end of %s, which lasts %s. "
                                            "Enter a start before the end, or remove the row.");
    QLineEdit* m_start = nullptr;
    QLineEdit* m_duration = nullptr;
    DurationKeyFilter* m_keyFilter = nullptr;
};

} // namespace sources
