#include "SourceItemEditor.h"

#include "ClockText.h"
#include "DurationKeyFilter.h"
#include "SourceRows.h"
#include "platform/Desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <stdexcept>

namespace sources {
namespace {
const QString kZeroTime = QStringLiteral("00:00:00");

template <typename T>
T* Child(QWidget* panel, const char* name)
{
    T* child = panel->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        throw std::logic_error(std::string("The item editor panel has no control named ") + name);
    }
    return child;
}

void SetUpTimeField(QLineEdit* field)
{
    field->setInputMask(QString::fromLatin1(SourceItemEditor::kTimeMask));
    field->setText(kZeroTime);
    // A file dropped on the panel belongs to the source list, not into a time field.
    field->setAcceptDrops(false);
}
} // namespace

// Qt's mask letters: 0 = digit allowed, 9 = digit required; "_" marks an empty position.
const char* const SourceItemEditor::kTimeMask = "09:99:99;_";

SourceItemEditor::SourceItemEditor(QAbstractItemView* list, QWidget* panel, QObject* parent)
    : QObject(parent), m_list(list), m_panel(panel)
{
    m_fileName = Child<QLabel>(panel, "LabelEditItemFileName");
    m_start = Child<QLineEdit>(panel, "MaskEditFileStartTime");
    m_duration = Child<QLineEdit>(panel, "MaskEditItemFileDuration");
    auto* ok = Child<QAbstractButton>(panel, "ButtonEditItemOK");
    auto* cancel = Child<QAbstractButton>(panel, "ButtonEditItemCancel");

    m_length = panel->findChild<QLabel*>(QStringLiteral("LabelEditItemLengthValue"));

    SetUpTimeField(m_start);
    SetUpTimeField(m_duration);
    // Keys of the panel, wherever the focus is inside it.
    auto* store = new QAction(panel);
    store->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    store->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(store, &QAction::triggered, this, &SourceItemEditor::Ok);
    panel->addAction(store);
    auto* leave = new QAction(panel);
    leave->setShortcut(QKeySequence(Qt::Key_Escape));
    leave->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(leave, &QAction::triggered, this, &SourceItemEditor::Cancel);
    panel->addAction(leave);
    m_keyFilter = new DurationKeyFilter(this);
    m_duration->installEventFilter(m_keyFilter);

    connect(ok, &QAbstractButton::clicked, this, &SourceItemEditor::Ok);
    connect(cancel, &QAbstractButton::clicked, this, &SourceItemEditor::Cancel);
    m_viewport = list->viewport();
    m_viewport->installEventFilter(this);
    list->installEventFilter(this);
    connect(list, &QObject::destroyed, this, [this] {
        if (m_viewport) m_viewport->removeEventFilter(this);
        m_viewport = nullptr;
    });
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SourceItemEditor::CloseWhenRowIsGone);
    connect(model, &QAbstractItemModel::modelReset, this, &SourceItemEditor::CloseWhenRowIsGone);
    // A move or a sort keeps the panel's row, but the row under the panel is another one now.
    connect(model, &QAbstractItemModel::layoutChanged, this, &SourceItemEditor::Close);
    connect(model, &QAbstractItemModel::rowsMoved, this, &SourceItemEditor::Close);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!m_row.isValid() || from.row() > m_row.row() || m_row.row() > to.row()) return;
        if (from.column() == 0) CloseWhenRowIsGone();
        // The look at the file may end while the panel is open.
        if (to.column() >= SourceRows::LengthColumn) ShowLength();
    });
    panel->hide();
}

SourceItemEditor::~SourceItemEditor()
{
    if (m_viewport) m_viewport->removeEventFilter(this);
    if (m_list) m_list->removeEventFilter(this);
}

void SourceItemEditor::CloseWhenRowIsGone()
{
    if (!m_panel || m_panel->isHidden()) return;
    const bool same = m_row.isValid() && m_row.data(SourceRows::PathBytesRole) == m_rowPath
                      && m_row.data(Qt::DisplayRole).toString() == m_fileName->text();
    if (!same) Close();
}

void SourceItemEditor::Close()
{
    m_row = QPersistentModelIndex();
    if (!m_panel || m_panel->isHidden()) return;
    // The keys go back to the list, where the panel was opened from.
    const bool hadFocus = m_panel->isAncestorOf(QApplication::focusWidget());
    m_panel->hide();
    if (hadFocus && m_list) m_list->setFocus(Qt::OtherFocusReason);
}

bool SourceItemEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double click and a few keys are looked at, and only then is the list touched: the
    // viewport's other events come also while the list is being destroyed.
    if (!m_list) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_viewport.data()) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The view selects the row under the mouse as the second press goes down; the panel
            // opens once the view has seen the whole double click.
            QMetaObject::invokeMethod(this, &SourceItemEditor::OpenOnSelectedRow, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::KeyPress && watched == m_list.data()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenOnSelectedRow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SourceItemEditor::OpenOnSelectedRow()
{
    if (!m_list || !m_panel) return;
    const QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection) return;
    QModelIndex current = selection->currentIndex();
    if (!current.isValid() || !selection->isRowSelected(current.row())) {
        const QModelIndexList rows = selection->selectedRows();
        if (rows.isEmpty()) return;
        current = rows.first();
    }
    const QModelIndex row = current.siblingAtColumn(SourceRows::PathColumn);
    m_row = QPersistentModelIndex(row);
    m_rowPath = row.data(SourceRows::PathBytesRole);
    m_fileName->setText(row.data().toString());
    m_start->setText(row.siblingAtColumn(SourceRows::StartColumn).data().toString());
    const QString duration = row.siblingAtColumn(SourceRows::DurationColumn).data().toString();
    m_duration->setText(duration.isEmpty() ? kZeroTime : duration);
    ShowLength();

    // Just under the row, so the row stays in sight; above it when the list ends too soon.
    m_list->scrollTo(row);
    const QRect rect = m_list->visualRect(row);
    QWidget* host = m_panel->parentWidget();
    // The panel need not be the list's sibling; map through the screen to its parent.
    const auto inHost = [&](QPoint p) {
        const QPoint global = m_list->viewport()->mapToGlobal(p);
        return host ? host->mapFromGlobal(global) : m_list->viewport()->mapTo(m_list->window(), p);
    };
    const int below = inHost(rect.bottomLeft()).y() + 1;
    const int listBottom = inHost(QPoint(0, m_list->viewport()->height())).y();
    const int above = inHost(rect.topLeft()).y() - m_panel->height();
    const int y = below + m_panel->height() <= listBottom || above < 0 ? below : above;
    m_panel->move(m_panel->x(), y);
    m_panel->show();
    m_panel->raise();
    m_start->setFocus(Qt::OtherFocusReason);
    m_start->setCursorPosition(0);
}

void SourceItemEditor::ShowLength()
{
    if (!m_length) return;
    const QString length = m_row.isValid() ? m_row.sibling(m_row.row(), SourceRows::LengthColumn).data().toString() : QString();
    m_length->setText(length.isEmpty() ? QStringLiteral("?") : length);
}

bool SourceItemEditor::StartFits()
{
    const QString lengthText = m_row.sibling(m_row.row(), SourceRows::LengthColumn).data().toString();
    const auto length = ClockSeconds(lengthText);
    const auto start = ClockSeconds(m_start->text());
    // A length shown in whole seconds is rounded down: a start equal to it is already past the
    // last picture.
    if (!length || !start || *start < *length || *length == 0) return true;
    QString message = m_startPastEnd;
    for (const QString& piece : {m_start->text().trimmed(), m_fileName->text(), lengthText}) {
        const qsizetype at = message.indexOf(QLatin1String("%s"));
        if (at < 0) break;
        message.replace(at, 2, piece);
    }
    platform::Ask(m_panel ? m_panel->window() : nullptr, message, QMessageBox::Ok, QMessageBox::Warning);
    m_start->setFocus(Qt::OtherFocusReason);
    m_start->selectAll();
    return false;
}

void SourceItemEditor::Ok()
{
    CloseWhenRowIsGone();
    if (m_list && m_panel && !m_panel->isHidden() && m_row.isValid()) {
        if (!StartFits()) return;
        QAbstractItemModel* model = m_list->model();
        const QString duration = m_duration->text().trimmed();
        model->setData(m_row.sibling(m_row.row(), SourceRows::StartColumn), m_start->text().trimmed());
        model->setData(m_row.sibling(m_row.row(), SourceRows::DurationColumn),
                       duration == kZeroTime ? QString() : duration);
    }
    Close();
}

void SourceItemEditor::Cancel() { Close(); }

} // namespace sources
