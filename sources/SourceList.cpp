#include "SourceList.h"

#include "OpenFileDialog.h"
#include "SupportedExtensions.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"

#include <QAbstractItemModel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

namespace sources {
namespace {
const QString kNewStart = QStringLiteral("00:00:00");
constexpr int kPathBytesRole = Qt::UserRole;  // column 0: the path's exact bytes
constexpr int kRowIdRole = Qt::UserRole + 1;  // column 0: the row's id
constexpr int kColumns = 4;

QByteArray BytesOf(const QTreeWidgetItem* item)
{
    return item->data(0, kPathBytesRole).toByteArray();
}

// Marks changes made by SourceList itself, which keep the index up to date on their own.
class OwnChange
{
public:
    explicit OwnChange(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~OwnChange() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

SourceList::SourceList(QTreeWidget* list, QObject* parent)
    : QObject(parent)
    , m_list(list)
{
    if (list->columnCount() < kColumns) {
        list->setColumnCount(kColumns);
        list->setHeaderLabels({QStringLiteral("文件列表"), QStringLiteral("开始时间"),
                               QStringLiteral("转换长度"), QStringLiteral("状态")});
    }
    list->setColumnWidth(0, kPathWidth);
    list->setColumnWidth(1, kStartWidth);
    list->setColumnWidth(2, kDurationWidth);
    list->setColumnWidth(kStateColumn, kStateWidth);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    // Every row has the same height; telling the view so keeps 100,000 rows cheap to lay out.
    list->setUniformRowHeights(true);
    // A path too long for its column loses its middle, so the file name stays readable.
    list->setTextElideMode(Qt::ElideMiddle);

    const auto stale = [this] {
        if (!m_ownChange) m_indexStale = true;
    };
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                if (m_ownChange) return;
                if (from.column() == 0) {
                    m_indexStale = true;
                    // A path text changed behind this class's back: its bytes follow the text.
                    OwnChange own(m_ownChange);
                    for (int r = from.row(); r <= to.row(); ++r) {
                        QTreeWidgetItem* item = m_list->topLevelItem(r);
                        if (item && platform::FromSystemBytes(BytesOf(item).toStdString()) != item->text(0))
                            item->setData(0, kPathBytesRole,
                                          QByteArray::fromStdString(platform::PathBytesOf(item->text(0))));
                    }
                }
                // A row's times were edited: what the last run said of the list no longer holds.
                if (from.column() < kStateColumn) ClearStates();
            });
}

int SourceList::RowCount() const { return m_list ? m_list->topLevelItemCount() : 0; }

QString SourceList::PathAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->text(0) : QString();
}

std::string SourceList::PathBytesAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item) return {};
    const QVariant bytes = item->data(0, kPathBytesRole);
    // A row made behind this class's back has only its text.
    return bytes.isValid() ? bytes.toByteArray().toStdString() : platform::PathBytesOf(item->text(0));
}

quint64 SourceList::RowIdAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->data(0, kRowIdRole).toULongLong() : 0;
}

int SourceList::RowOfId(quint64 id, int hint) const
{
    if (id == 0) return -1;
    if (RowIdAt(hint) == id) return hint;
    for (int i = 0, n = RowCount(); i < n; ++i)
        if (RowIdAt(i) == id) return i;
    return -1;
}

void SourceList::SetRowState(int row, const QString& text, const QString& reason)
{
    QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item) return;
    OwnChange own(m_ownChange);
    item->setText(kStateColumn, text);
    item->setToolTip(kStateColumn, reason);
    m_statesShown = true;
}

QString SourceList::RowStateAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->text(kStateColumn) : QString();
}

QString SourceList::RowReasonAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->toolTip(kStateColumn) : QString();
}

void SourceList::ClearStates()
{
    if (!m_statesShown || !m_list) return;
    OwnChange own(m_ownChange);
    for (int i = 0, n = RowCount(); i < n; ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        item->setText(kStateColumn, QString());
        item->setToolTip(kStateColumn, QString());
    }
    m_statesShown = false;
}

QString SourceList::StartAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->text(1) : QString();
}

QString SourceList::DurationAt(int row) const
{
    const QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    return item ? item->text(2) : QString();
}

int SourceList::SelectedRow() const
{
    if (!m_list) return -1;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void SourceList::SelectRow(int row)
{
    QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item) return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
}

void SourceList::EnsureIndex() const
{
    if (!m_indexStale) return;
    m_index.clear();
    const int n = RowCount();
    m_index.reserve(n);
    for (int i = 0; i < n; ++i) m_index.insert(QByteArray::fromStdString(PathBytesAt(i)));
    m_indexStale = false;
}

bool SourceList::IsInSourceList(const std::string& path) const
{
    EnsureIndex();
    return m_index.contains(QByteArray::fromStdString(path));
}

bool SourceList::IsInSourceList(const QString& path) const { return IsInSourceList(platform::PathBytesOf(path)); }

void SourceList::AddSourceFile(const std::string& path)
{
    if (!m_list || IsInSourceList(path) || !HasSupportedExtension(path)) return;
    {
        OwnChange own(m_ownChange);
        const QByteArray bytes = QByteArray::fromStdString(path);
        auto* item = new QTreeWidgetItem({platform::FromSystemBytes(path), kNewStart, QString(), QString()});
        item->setData(0, kPathBytesRole, bytes);
        item->setData(0, kRowIdRole, QVariant::fromValue<quint64>(m_nextId++));
        m_list->addTopLevelItem(item);
        m_index.insert(bytes);
    }
    RepaintNowAndThen();
}

void SourceList::AddSourceFile(const QString& path) { AddSourceFile(platform::PathBytesOf(path)); }

void SourceList::RepaintNowAndThen()
{
    // Repainting after every row made a folder of thousands of files take minutes; a repaint
    // every few tens of milliseconds still shows the rows arriving.
    if (!m_repaint.Due() || !m_list->isVisible()) return;
    m_repaint.Start();
    m_list->repaint();
    m_repaint.Done();
}

void SourceList::AddFromOpenDialog(QWidget* parent, const std::string& configFile)
{
    for (const QString& name : ChooseSourceFiles(parent, configFile)) {
        if (name.isEmpty()) break;
        AddSourceFile(name);
    }
}

bool SourceList::CarriesLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}

std::string SourceList::LocalPathBytes(const QUrl& url)
{
    if (!url.isLocalFile()) return {};
    // The URL carries the name's bytes percent-encoded; decoding it to text first would lose
    // a name that is not valid UTF-8.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

void SourceList::AddDropped(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        const std::string path = LocalPathBytes(url);
        if (!path.empty()) AddSourceFile(path);
    }
}

void SourceList::AcceptDropsOn(QWidget* window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool SourceList::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!CarriesLocalFiles(drag->mimeData())) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!CarriesLocalFiles(drop->mimeData())) return false;
        drop->acceptProposedAction();
        platform::Guarded([&] { AddDropped(drop->mimeData()); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void SourceList::DeleteSelectedRows()
{
    if (!m_list) return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    ClearStates();
    OwnChange own(m_ownChange);
    EnsureIndex();
    for (QTreeWidgetItem* item : selected) {
        m_index.remove(BytesOf(item));
        delete item;
    }
}

void SourceList::Clear()
{
    if (!m_list) return;
    OwnChange own(m_ownChange);
    m_list->clear();
    m_index.clear();
    m_indexStale = false;
    m_statesShown = false;
}

bool SourceList::ClearAll(QWidget* owner, const QString& question)
{
    if (platform::Ask(owner, question, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::NoIcon) != QMessageBox::Ok) {
        return false;
    }
    Clear();
    return true;
}

void SourceList::SwapRows(int a, int b)
{
    ClearStates();
    OwnChange own(m_ownChange);
    QTreeWidgetItem* ra = m_list->topLevelItem(a);
    QTreeWidgetItem* rb = m_list->topLevelItem(b);
    for (int col = 0; col < kStateColumn; ++col) {
        const QString t = ra->text(col);
        ra->setText(col, rb->text(col));
        rb->setText(col, t);
    }
    for (int role : {kPathBytesRole, kRowIdRole}) {
        const QVariant v = ra->data(0, role);
        ra->setData(0, role, rb->data(0, role));
        rb->setData(0, role, v);
    }
    SelectRow(b);
    m_list->viewport()->update();
}

void SourceList::MoveSelectedRowUp()
{
    const int i = SelectedRow();
    if (i <= 0) return;
    SwapRows(i, i - 1);
}

void SourceList::MoveSelectedRowDown()
{
    const int i = SelectedRow();
    if (i < 0 || i + 1 >= RowCount()) return;
    SwapRows(i, i + 1);
}

} // namespace sources
