#include "SourceItemEditor.h"

#include "DurationKeyFilter.h"
#include "SourceRows.h"

#include <QAbstractButton>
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

    SetUpTimeField(m_start);
    SetUpTimeField(m_duration);
    m_keyFilter = new DurationKeyFilter(this);
    m_duration->installEventFilter(m_keyFilter);

    connect(ok, &QAbstractButton::clicked, this, &SourceItemEditor::Ok);
    connect(cancel, &QAbstractButton::clicked, this, &SourceItemEditor::Cancel);
    m_viewport = list->viewport();
    m_viewport->installEventFilter(this);
    connect(list, &QObject::destroyed, this, [this] {
        if (m_viewport) m_viewport->removeEventFilter(this);
        m_viewport = nullptr;
    });
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, &SourceItemEditor::CloseWhenRowIsGone);
    connect(model, &QAbstractItemModel::modelReset, this, &SourceItemEditor::CloseWhenRowIsGone);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SourceItemEditor::CloseWhenRowIsGone);
    // A move keeps the panel's row, but the row under the panel is another one now.
    connect(model, &QAbstractItemModel::rowsMoved, this, &SourceItemEditor::Close);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (m_row.isValid() && from.column() == 0 && from.row() <= m_row.row() && m_row.row() <= to.row())
            CloseWhenRowIsGone();
    });
    panel->hide();
}

SourceItemEditor::~SourceItemEditor()
{
    if (m_viewport) m_viewport->removeEventFilter(this);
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
    if (m_panel) m_panel->hide();
}

bool SourceItemEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only a mouse release is looked at, and only then is the list touched: the viewport's
    // other events come also while the list is being destroyed.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_viewport.data() && m_list) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint inList = m_viewport->mapTo(m_list, mouse->position().toPoint());
        ListMouseUp(mouse->button(), inList.y());
    }
    return QObject::eventFilter(watched, event);
}

void SourceItemEditor::ListMouseUp(Qt::MouseButton button, int y)
{
    if (button != Qt::LeftButton || !m_list || !m_panel) return;
    const QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) return;
    const QModelIndex row = selected.first().siblingAtColumn(SourceRows::PathColumn);
    m_row = QPersistentModelIndex(row);
    m_rowPath = row.data(SourceRows::PathBytesRole);
    m_fileName->setText(row.data().toString());
    m_start->setText(row.siblingAtColumn(SourceRows::StartColumn).data().toString());
    const QString duration = row.siblingAtColumn(SourceRows::DurationColumn).data().toString();
    m_duration->setText(duration.isEmpty() ? kZeroTime : duration);

    QWidget* host = m_panel->parentWidget();
    // The panel need not be the list's sibling; map through the screen to its parent.
    const int listTop = host ? host->mapFromGlobal(m_list->mapToGlobal(QPoint(0, 0))).y() : m_list->y();
    m_panel->move(m_panel->x(), listTop + y);
    m_panel->show();
    m_panel->raise();
}

void SourceItemEditor::Ok()
{
    CloseWhenRowIsGone();
    if (m_list && m_panel && !m_panel->isHidden() && m_row.isValid()) {
        QAbstractItemModel* model = m_list->model();
        const QString duration = m_duration->text().trimmed();
        model->setData(m_row.sibling(m_row.row(), SourceRows::StartColumn), m_start->text().trimmed());
        model->setData(m_row.sibling(m_row.row(), SourceRows::DurationColumn),
                       duration == kZeroTime ? QString() : duration);
    }
    m_row = QPersistentModelIndex();
    if (m_panel) m_panel->hide();
}

void SourceItemEditor::Cancel()
{
    if (m_panel) m_panel->hide();
}

} // namespace sources
