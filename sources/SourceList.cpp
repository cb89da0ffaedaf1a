#include "SourceList.h"

#include "OpenFileDialog.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace sources {
namespace {
const QString kNewStart = QStringLiteral("00:00:00");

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

SourceList::SourceList(QTreeView* list, QObject* parent) : QObject(parent), m_list(list), m_rows(new SourceRows(this))
{
    list->setModel(m_rows);
    QHeaderView* header = list->header();
    // Other code reads the columns by their number; the length and size come after the path
    // only on screen.
    header->moveSection(header->visualIndex(SourceRows::LengthColumn), 1);
    header->moveSection(header->visualIndex(SourceRows::SizeColumn), 2);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The file column takes what a wider list gives (see eventFilter), and every column can
    // still be dragged narrower or wider.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(24);
    header->resizeSection(SourceRows::PathColumn, kPathWidth);
    header->resizeSection(SourceRows::LengthColumn, kLengthWidth);
    header->resizeSection(SourceRows::SizeColumn, kSizeWidth);
    header->resizeSection(SourceRows::StartColumn, kStartWidth);
    header->resizeSection(SourceRows::DurationColumn, kDurationWidth);
    header->resizeSection(SourceRows::StateColumn, kStateWidth);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // The header turns its indicator before it tells of the click; a first click on a
        // column sorts it ascending.
        const Qt::SortOrder order =
            header->sortIndicatorSection() == column ? header->sortIndicatorOrder() : Qt::AscendingOrder;
        SortBy(column, order);
    });
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The mode first: setting it turns dragging and dropping off for a list that only moves
    // its own rows.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setDropIndicatorShown(true);
    list->setDragDropOverwriteMode(false);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    // Delete on the list only: in the item editor's fields the key edits the text.
    auto* remove = new QAction(list);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, [this] { platform::Guarded([this] { DeleteSelectedRows(); }); });
    list->addAction(remove);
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
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, stale);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(m_rows, &QAbstractItemModel::modelReset, this, stale);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // A row's times were edited: what the last run said of the list no longer holds.
        if (!m_ownChange && from.column() <= SourceRows::DurationColumn && to.column() >= SourceRows::StartColumn)
            ClearStates();
    });
}

int SourceList::RowCount() const { return m_rows->Count(); }

QString SourceList::PathAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Path : QString(); }

std::string SourceList::PathBytesAt(int row) const
{
    return m_rows->IsRow(row) ? m_rows->At(row).PathBytes.toStdString() : std::string();
}

quint64 SourceList::RowIdAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Id : 0; }

int SourceList::RowOfId(quint64 id, int hint) const
{
    if (id == 0) return -1;
    if (RowIdAt(hint) == id) return hint;
    for (int i = 0, n = RowCount(); i < n; ++i)
        if (RowIdAt(i) == id) return i;
    return -1;
}

void SourceList::SetRowState(int row, const QString& text, const QString& reason, int code, const QByteArray& output)
{
    if (!m_rows->IsRow(row)) return;
    OwnChange own(m_ownChange);
    m_rows->SetState(row, text, reason, code, output);
    m_statesShown = true;
}

int SourceList::RowStateCodeAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Code : 0; }

QString SourceList::RowStateAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).State : QString(); }

QString SourceList::RowReasonAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Reason : QString(); }

void SourceList::ClearStates()
{
    if (!m_statesShown) return;
    OwnChange own(m_ownChange);
    m_rows->ClearStates();
    m_statesShown = false;
}

QString SourceList::StartAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Start : QString(); }

QString SourceList::DurationAt(int row) const { return m_rows->IsRow(row) ? m_rows->At(row).Duration : QString(); }

int SourceList::SelectedRow() const
{
    if (!m_list || !m_list->selectionModel()) return -1;
    const QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> SourceList::SelectedRows() const
{
    QList<int> rows;
    if (!m_list || !m_list->selectionModel()) return rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SourceList::SelectRow(int row)
{
    if (!m_list || !m_rows->IsRow(row)) return;
    m_list->selectionModel()->setCurrentIndex(m_rows->index(row, SourceRows::PathColumn),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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

Intake::Verdict SourceList::AddSourceFile(const std::string& path, IntakeReport* report)
{
    const Intake::Verdict verdict = Intake::Check(path, IsInSourceList(path));
    if (report) report->Note(path, verdict);
    if (verdict != Intake::Verdict::Taken) return verdict;
    {
        OwnChange own(m_ownChange);
        SourceRow row;
        row.PathBytes = QByteArray::fromStdString(path);
        row.Path = platform::FromSystemBytes(path);
        row.Start = kNewStart;
        row.Id = m_nextId++;
        m_index.insert(row.PathBytes);
        m_rows->Append(std::move(row));
    }
    RepaintNowAndThen();
    return verdict;
}

Intake::Verdict SourceList::AddSourceFile(const QString& path, IntakeReport* report)
{
    return AddSourceFile(platform::PathBytesOf(path), report);
}

void SourceList::TellRefusals(const IntakeReport& report)
{
    if (!report.HasRefusals()) return;
    platform::Ask(m_list ? m_list->window() : nullptr, report.Message(m_intakeTexts), QMessageBox::Ok,
                  QMessageBox::Information);
}

void SourceList::RepaintNowAndThen()
{
    // Repainting after every row made a folder of thousands of files take minutes; a repaint
    // every few tens of milliseconds still shows the rows arriving.
    if (!m_repaint.Due() || !m_list || !m_list->isVisible()) return;
    m_repaint.Start();
    m_list->repaint();
    m_repaint.Done();
}

void SourceList::AddFromOpenDialog(QWidget* parent, const std::string& configFile)
{
    IntakeReport report;
    for (const QString& name : ChooseSourceFiles(parent, configFile)) {
        if (name.isEmpty()) break;
        AddSourceFile(name, &report);
    }
    TellRefusals(report);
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
    if (data && data->hasUrls()) AddUrls(data->urls());
}

void SourceList::AddUrls(const QList<QUrl>& urls)
{
    IntakeReport report;
    for (const QUrl& url : urls) {
        const std::string path = LocalPathBytes(url);
        if (!path.empty()) AddSourceFile(path, &report);
    }
    TellRefusals(report);
}

void SourceList::AcceptDropsOn(QWidget* window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool SourceList::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list.data()) {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            const int grown = resize->size().width() - resize->oldSize().width();
            if (resize->oldSize().width() > 0 && grown != 0) {
                QHeaderView* header = m_list->header();
                header->resizeSection(SourceRows::PathColumn,
                                      std::max(header->minimumSectionSize(),
                                               header->sectionSize(SourceRows::PathColumn) + grown));
            }
        }
        return false;
    }
    if (m_list && watched == m_list->viewport()) {
        // Rows dragged within the list are taken here, so the drop reaches this filter; the view
        // still draws where they would land.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!SourceRows::RowIdsOf(drag->mimeData()).isEmpty()) drag->accept();
            return false;
        }
        // And put in place here, where the drop lands.
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (SourceRows::RowIdsOf(drop->mimeData()).isEmpty()) return false;
            platform::Guarded([&] { DropRows(drop->mimeData(), drop->position().toPoint()); });
            drop->acceptProposedAction();
            m_list->viewport()->update();
            return true;
        }
        return false;
    }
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
        // Taken once the event has returned: the message about what the drop turned away is
        // modal, and the program the files were dragged from waits for the drop to end.
        QTimer::singleShot(0, this,
                           [this, urls = drop->mimeData()->urls()] { platform::Guarded([&] { AddUrls(urls); }); });
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

void SourceList::DeleteSelectedRows()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    ClearStates();
    {
        OwnChange own(m_ownChange);
        EnsureIndex();
        // From the bottom up, a run of neighbours at a time, so the indexes still to come hold.
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0;) {
            int first = i;
            while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
            for (int k = first; k <= i; ++k) m_index.remove(m_rows->At(rows[k]).PathBytes);
            m_rows->removeRows(rows[first], i - first + 1);
            i = first - 1;
        }
    }
    // The next Delete goes on where this one took rows away.
    if (RowCount() > 0) SelectRow(std::min(rows.first(), RowCount() - 1));
}

void SourceList::Clear()
{
    OwnChange own(m_ownChange);
    m_rows->Clear();
    m_index.clear();
    m_indexStale = false;
    m_statesShown = false;
}

void SourceList::RestoreRows(std::vector<SourceRow> rows)
{
    EnsureIndex();
    std::vector<SourceRow> taken;
    taken.reserve(rows.size());
    for (SourceRow& row : rows) {
        if (row.PathBytes.isEmpty() || m_index.contains(row.PathBytes)) continue;
        m_index.insert(row.PathBytes);
        row.Id = m_nextId++;
        if (!row.State.isEmpty() || row.Code != 0) m_statesShown = true;
        taken.push_back(std::move(row));
    }
    OwnChange own(m_ownChange);
    m_rows->AppendRows(std::move(taken));
}

bool SourceList::ClearAll(QWidget* owner, const QString& question)
{
    if (platform::Ask(owner, question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon) != QMessageBox::Ok) {
        return false;
    }
    Clear();
    return true;
}

void SourceList::MoveSelectedRows(int step)
{
    QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    if (step > 0) std::reverse(rows.begin(), rows.end());
    // A row moves when the place it moves to is free: not past the end, and not held by a
    // selected row that stayed.
    int blocked = step < 0 ? -1 : RowCount();
    bool moved = false;
    for (int row : rows) {
        const int to = row + step;
        if (to == blocked) {
            blocked = row;
            continue;
        }
        if (!moved) ClearStates();
        moved = true;
        OwnChange own(m_ownChange);
        // The view's selection follows the moved row by itself.
        m_rows->Move(row, to);
    }
    if (moved) ForgetSortIndicator();
}

void SourceList::MoveSelectedRowUp() { MoveSelectedRows(-1); }

void SourceList::MoveSelectedRowDown() { MoveSelectedRows(1); }

void SourceList::SortBy(int column, Qt::SortOrder order)
{
    if (!m_list) return;
    {
        OwnChange own(m_ownChange);
        m_rows->sort(column, order);
    }
    m_list->header()->setSortIndicator(column, order);
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid()) m_list->scrollTo(current);
}

void SourceList::ForgetSortIndicator()
{
    if (m_list) m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void SourceList::DropRows(const QMimeData* data, const QPoint& pos)
{
    QList<int> rows;
    for (quint64 id : SourceRows::RowIdsOf(data)) {
        const int row = RowOfId(id);
        if (row >= 0) rows.push_back(row);
    }
    if (rows.isEmpty() || !m_list) return;
    // Above the middle of a row the rows go before it, below it after; under the last row, at
    // the end.
    const QModelIndex at = m_list->indexAt(pos);
    int before = RowCount();
    if (at.isValid()) before = pos.y() < m_list->visualRect(at).center().y() ? at.row() : at.row() + 1;
    ClearStates();
    {
        OwnChange own(m_ownChange);
        m_rows->MoveRowsBefore(rows, before);
    }
    ForgetSortIndicator();
}

void SourceList::SaveColumnWidths(const std::string& configFile) const
{
    if (configFile.empty() || !m_list) return;
    QStringList widths;
    for (int column = 0; column < SourceRows::ColumnCount; ++column)
        widths.push_back(QString::number(m_list->header()->sectionSize(column)));
    platform::WriteIniString(configFile, "list", "columns", widths.join(QLatin1Char(',')).toStdString());
}

void SourceList::RestoreColumnWidths(const std::string& configFile)
{
    if (!m_list) return;
    QHeaderView* header = m_list->header();
    const QStringList widths =
        configFile.empty()
            ? QStringList()
            : QString::fromStdString(platform::ReadIniString(configFile, "list", "columns", "")).split(QLatin1Char(','));
    QList<int> sizes;
    for (const QString& text : widths) {
        bool ok = false;
        const int width = text.trimmed().toInt(&ok);
        if (!ok || width < 0 || width > 10000) break;
        sizes.push_back(width);
    }
    if (sizes.size() == SourceRows::ColumnCount) {
        for (int column = 0; column < SourceRows::ColumnCount; ++column)
            header->resizeSection(column, std::max(sizes[column], header->minimumSectionSize()));
        return;
    }
    // None kept: the widths made for English, widened where the language's heading (or the
    // font at this scale) needs more, so no heading is cut. The file column gives up what they
    // take, so the columns still fill the list as they did.
    int taken = 0;
    for (int column = 0; column < SourceRows::ColumnCount; ++column) {
        if (column == SourceRows::PathColumn) continue;
        const int wanted = std::max(header->sectionSize(column), header->sectionSizeHint(column));
        taken += wanted - header->sectionSize(column);
        header->resizeSection(column, wanted);
    }
    const int path = header->sectionSize(SourceRows::PathColumn);
    header->resizeSection(SourceRows::PathColumn, std::max(path - taken, header->sectionSizeHint(SourceRows::PathColumn)));
}

} // namespace sources
