#pragma once
// The item editor: the small panel `GroupBoxEditItem` that opens over the source list when a
// row is clicked and edits that row's start time and duration.
//
// The panel is a child of the main window (not inside a layout, so it can be placed over the
// list) with these children, found by object name:
//   LabelEditItemFileName (QLabel), MaskEditFileStartTime and MaskEditItemFileDuration
//   (QLineEdit), ButtonEditItemOK and ButtonEditItemCancel (QAbstractButton).
// The editor connects the two buttons and the list's left-button release itself, so the main
// window needs no handlers of its own: constructing it is the whole wiring.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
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

public slots:
    // listViewFilesMouseUp: a left-button release at height `y` inside the list (in the list
    // widget's own coordinates) with a row selected fills the panel from that row, puts its
    // top edge at the list's top plus `y` and shows it. Anything else does nothing.
    void ListMouseUp(Qt::MouseButton button, int y);
    // ButtonEditItemOKClick: stores both fields (trimmed) into the row the panel was opened on,
    // with "00:00:00" as the duration stored as empty (up to the end), and hides the panel.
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

    QPointer<QAbstractItemView> m_list;
    // Kept apart from the list: the filter must not ask a list that is being destroyed for it.
    QPointer<QWidget> m_viewport;
    QPersistentModelIndex m_row; // the row being edited
    QVariant m_rowPath;          // its path as it was when the panel opened
    QPointer<QWidget> m_panel;
    QLabel* m_fileName = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_duration = nullptr;
    DurationKeyFilter* m_keyFilter = nullptr;
};

} // namespace sources
