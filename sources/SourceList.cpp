#include "SourceList.h"

#include "OpenFileDialog.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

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
    header->setStretchLastSection(false);
    header->resizeSection(SourceRows::PathColumn, kPathWidth);
    header->resizeSection(SourceRows::StartColumn, kStartWidth);
    header->resizeSection(SourceRows::DurationColumn, kDurationWidth);
    header->resizeSection(SourceRows::StateColumn, kStateWidth);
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
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, stale);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(m_rows, &QAbstractItemModel::modelReset, this, stale);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        // A row's times were edited: what the last run said of the list no longer holds.
        if (!m_ownChange && from.column() < kStateColumn) ClearStates();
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
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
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
    const int row = SelectedRow();
    if (row < 0) return;
    ClearStates();
    OwnChange own(m_ownChange);
    EnsureIndex();
    m_index.remove(m_rows->At(row).PathBytes);
    m_rows->removeRows(row, 1);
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

void SourceList::MoveRow(int from, int to)
{
    ClearStates();
    OwnChange own(m_ownChange);
    // The view's selection follows the moved row by itself.
    m_rows->Move(from, to);
}

void SourceList::MoveSelectedRowUp()
{
    const int i = SelectedRow();
    if (i <= 0) return;
    MoveRow(i, i - 1);
}

void SourceList::MoveSelectedRowDown()
{
    const int i = SelectedRow();
    if (i < 0 || i + 1 >= RowCount()) return;
    MoveRow(i, i + 1);
}

} // namespace sources
