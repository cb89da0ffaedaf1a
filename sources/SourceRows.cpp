/*
 * Keeps the source rows in one vector and shows them to Qt views as a flat table of six columns,
 * with extra roles for the path bytes, the row id and the state code. Each change the list makes
 * goes through a named method that wraps the edit in the matching begin/end pair or dataChanged
 * notice, so attached views stay in step. SetLook and SetPicture find their row by id, since a
 * background look may end after its row has moved. A drag writes the process id and the row ids as
 * text, RowIdsOf reads them back, and MoveRowsBefore puts the rows in place. Both sort and
 * MoveRowsBefore build a permutation and pass it to Reorder, which moves the persistent indexes so
 * selections follow their rows.
 */
#include "SourceRows.h"

#include "ClockText.h"

#include <QCoreApplication>
#include <QMimeData>
#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace sources {
namespace {
// Names as people read them: a run of digits counts by its value ("clip2" before "clip10"),
// letter case aside; -1, 0 or 1. Qt's collator does this only when built with ICU.
int CompareAsRead(const QString& a, const QString& b)
{
    // Two cursors are needed because a digit run in one name may be longer than the matching run
    // in the other. For example, "clip2" against "clip10" matches up to the fourth letter, then
    // compares the runs "2" and "10".
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // ei and ej end just past each run, and the scan goes on from there once the runs
            // compare equal.
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Leading zeros aside, the longer run is the larger number.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
            // In the "clip2" and "clip10" example, the runs "2" and "10" have sizes 1 and 2, so
            // the result is -1.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            // Both runs are now the same length, so comparing them character by character gives
            // their numeric order.
            if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Case folding makes "A" and "a" equal. Only the first pair of characters that differ is
        // handed to localeAwareCompare.
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return QString::localeAwareCompare(QString(ca), QString(cb)) < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    // With every compared part equal, the name with fewer characters left sorts first, so "clip"
    // comes before "clip2". "a07" and "a7" have no characters left over and compare equal.
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j ? -1 : 1;
    return 0;
}
} // namespace

// One caption for each Column in order. setHeaderData replaces them, and no caption is ever
// removed, so every in-range section always has an entry.
SourceRows::SourceRows(QObject* parent)
    : QAbstractTableModel(parent), m_captions({QStringLiteral("文件列表"), QStringLiteral("开始时间"),
                                               QStringLiteral("转换长度"), QStringLiteral("状态"),
                                               QStringLiteral("长度"), QStringLiteral("大小")})
{}

// Child indexes have no rows, so views never treat a row as a branch.
int SourceRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int SourceRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SourceRows::data(const QModelIndex& index, int role) const
{
    // An invalid or out-of-range index gives an empty QVariant for every role.
    if (!index.isValid() || !IsRow(index.row())) return {};
    const SourceRow& row = At(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case PathColumn: return row.Path;
        case StartColumn: return row.Start;
        case DurationColumn: return row.Duration;
        case StateColumn: return row.State;
        // Length and size are stored as numbers and turned into text only here, so sort works on
        // the raw values.
        case LengthColumn: return ClockText(row.LengthSeconds);
        case SizeColumn: return SizeText(row.SizeBytes);
        default: return {};
        }
    case Qt::DecorationRole: return index.column() == PathColumn ? row.Picture : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ToolTipRole:
        return index.column() == StateColumn && !row.Reason.isEmpty() ? QVariant(row.Reason) : QVariant();
    // The three extra roles answer for any column, not only the path column.
    case PathBytesRole: return row.PathBytes;
    case RowIdRole: return QVariant::fromValue<quint64>(row.Id);
    case StateRole: return row.Code;
    default: return {};
    }
}

QVariant SourceRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_captions.value(section);
    return {};
}

bool SourceRows::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return false;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool SourceRows::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole && role != Qt::DisplayRole) return false;
    if (!index.isValid() || !IsRow(index.row())) return false;
    // Only the start and duration columns map to a field. Every other column returns false, so an
    // editor cannot change them.
    SourceRow& row = m_rows[static_cast<std::size_t>(index.row())];
    QString* field = index.column() == StartColumn      ? &row.Start
                     : index.column() == DurationColumn ? &row.Duration
                                                        : nullptr;
    if (!field) return false;
    *field = value.toString();
    // Both roles are named because data returns the same text for both.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool SourceRows::removeRows(int row, int count, const QModelIndex& parent)
{
    // Rejects an empty or negative count and any range past the end. For example, row 3 with count
    // 2 in a list of four rows fails because 5 > 4.
    if (parent.isValid() || count <= 0 || row < 0 || row + count > Count()) return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags SourceRows::flags(const QModelIndex& index) const
{
    // Rows are dropped between rows, never onto one: only the list itself takes a drop.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList SourceRows::mimeTypes() const { return {QString::fromLatin1(kRowsMimeType)}; }

// Duplicates are removed because a caller may pass one index per cell. Sorting puts the ids in
// list order whatever order the selection came in.
QMimeData* SourceRows::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && IsRow(index.row())) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Ids name rows of this process only: a drag from another Corvane names other rows.
    QByteArray ids = "pid " + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    for (int row : rows) ids += QByteArray::number(At(row).Id) + '\n';
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsMimeType), ids);
    return data;
}

QList<quint64> SourceRows::RowIdsOf(const QMimeData* data)
{
    QList<quint64> ids;
    if (!data || !data->hasFormat(QString::fromLatin1(kRowsMimeType))) return ids;
    // The empty piece left by the final newline fails toULongLong and is skipped below.
    QList<QByteArray> lines = data->data(QString::fromLatin1(kRowsMimeType)).split('\n');
    // The first line must match this process's line exactly, or no id is returned.
    if (lines.isEmpty() || lines.takeFirst() != "pid " + QByteArray::number(QCoreApplication::applicationPid()))
        return ids;
    for (const QByteArray& line : lines) {
        bool ok = false;
        const quint64 id = line.toULongLong(&ok);
        // Zero is a row's default Id and is never returned.
        if (ok && id != 0) ids.push_back(id);
    }
    return ids;
}

void SourceRows::Reorder(const std::vector<int>& order)
{
    // An identity order returns without any layout signal, so views keep their state untouched.
    bool same = true;
    for (std::size_t i = 0; i < order.size() && same; ++i) same = order[i] == static_cast<int>(i);
    if (same) return;
    // order must name every current row exactly once. Anything else would drop a row or read one
    // twice.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    // Inverts the permutation. For example, order {2,0,1} puts old row 2 first, so newRowOf is
    // {1,2,0}.
    for (std::size_t i = 0; i < order.size(); ++i) newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    std::vector<SourceRow> rows;
    rows.reserve(m_rows.size());
    for (int old : order) rows.push_back(std::move(m_rows[static_cast<std::size_t>(old)]));
    m_rows = std::move(rows);
    // The persistent indexes still carry their old row numbers here. They are remapped before
    // layoutChanged tells views to look again.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(index.isValid() ? this->index(newRowOf[static_cast<std::size_t>(index.row())], index.column())
                                        : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SourceRows::sort(int column, Qt::SortOrder order)
{
    // Fewer than two rows leaves nothing to sort, and an out-of-range column is ignored.
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2) return;
    // Indexes are sorted instead of the rows themselves, so the result is the order[new] = old
    // that Reorder takes.
    std::vector<int> rows(m_rows.size());
    std::iota(rows.begin(), rows.end(), 0);
    // -1 when a sorts before b, 1 after, 0 alike; unknown values are told apart by the caller.
    const auto byNumber = [](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; };
    // Text that ClockSeconds cannot read gives -1, placing it before every readable time. An empty
    // duration gives infinity.
    const auto clock = [](const QString& text, bool emptyIsEnd) -> double {
        if (text.isEmpty() && emptyIsEnd) return std::numeric_limits<double>::infinity();
        const auto seconds = ClockSeconds(text);
        return seconds ? static_cast<double>(*seconds) : -1;
    };
    const auto compare = [&](const SourceRow& a, const SourceRow& b) -> int {
        switch (column) {
        case PathColumn: return CompareAsRead(a.Path, b.Path);
        case StartColumn: return byNumber(clock(a.Start, false), clock(b.Start, false));
        // An empty duration runs to the end of the file: the longest.
        case DurationColumn: return byNumber(clock(a.Duration, true), clock(b.Duration, true));
        case LengthColumn: return byNumber(a.LengthSeconds, b.LengthSeconds);
        case SizeColumn: return byNumber(static_cast<double>(a.SizeBytes), static_cast<double>(b.SizeBytes));
        // Only the state column reaches here. It is ordered by Code first, then by the text.
        default: return a.Code != b.Code ? byNumber(a.Code, b.Code) : CompareAsRead(a.State, b.State);
        }
    };
    const auto unknown = [column](const SourceRow& r) {
        return (column == LengthColumn && r.LengthSeconds < 0) || (column == SizeColumn && r.SizeBytes < 0);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int ia, int ib) {
        const SourceRow& a = m_rows[static_cast<std::size_t>(ia)];
        const SourceRow& b = m_rows[static_cast<std::size_t>(ib)];
        // This check comes before the direction is applied, so rows with an unknown length or size
        // go last in ascending and descending order alike.
        if (unknown(a) != unknown(b)) return unknown(b);
        const int c = compare(a, b);
        // Descending flips the test instead of reversing the result, so under stable_sort rows
        // with equal keys keep their relative order either way.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    Reorder(rows);
}

void SourceRows::MoveRowsBefore(QList<int> moving, int before)
{
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    // After sorting, removing duplicates and dropping rows that do not exist, the moving rows are
    // in list order.
    moving.erase(std::remove_if(moving.begin(), moving.end(), [this](int r) { return !IsRow(r); }), moving.end());
    if (moving.isEmpty()) return;
    before = std::clamp(before, 0, Count());
    std::vector<bool> isMoving(m_rows.size(), false);
    for (int r : moving) isMoving[static_cast<std::size_t>(r)] = true;
    std::vector<int> order;
    order.reserve(m_rows.size());
    // The loop runs to Count() inclusive so that a before of Count() appends the rows at the end.
    // For example, with 5 rows, moving {1,3} before 3 gives the order {0,2,1,3,4}.
    for (int r = 0; r <= Count(); ++r) {
        if (r == before)
            for (int m : moving) order.push_back(m);
        if (r < Count() && !isMoving[static_cast<std::size_t>(r)]) order.push_back(r);
    }
    Reorder(order);
}

int SourceRows::RowOf(quint64 id) const
{
    // This is a linear search. It returns -1 when no row holds the id, for example after that row
    // was removed.
    for (int i = 0; i < Count(); ++i)
        if (At(i).Id == id) return i;
    return -1;
}

void SourceRows::SetLook(quint64 id, double lengthSeconds, qint64 sizeBytes)
{
    const int row = RowOf(id);
    if (row < 0) return;
    SourceRow& r = m_rows[static_cast<std::size_t>(row)];
    r.LengthSeconds = lengthSeconds;
    r.SizeBytes = sizeBytes;
    // The length and size columns sit side by side, so one notice covers both.
    emit dataChanged(index(row, LengthColumn), index(row, SizeColumn), {Qt::DisplayRole});
}

void SourceRows::SetPicture(quint64 id, const QVariant& picture)
{
    const int row = RowOf(id);
    if (row < 0) return;
    m_rows[static_cast<std::size_t>(row)].Picture = picture;
    const QModelIndex cell = index(row, PathColumn);
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

void SourceRows::Append(SourceRow row)
{
    const int at = Count();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void SourceRows::AppendRows(std::vector<SourceRow> rows)
{
    // An empty list returns early, since beginInsertRows would otherwise be given a last row below
    // the first.
    if (rows.empty()) return;
    const int at = Count();
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(rows.size()) - 1);
    for (SourceRow& r : rows) m_rows.push_back(std::move(r));
    endInsertRows();
}

void SourceRows::Move(int from, int to)
{
    if (!IsRow(from) || !IsRow(to) || from == to) return;
    // Qt names the destination as the row the moved one is put before.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) return;
    SourceRow moved = std::move(m_rows[static_cast<std::size_t>(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(moved));
    endMoveRows();
}

void SourceRows::Clear()
{
    // Clearing resets the model instead of removing rows, so views drop all their state at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void SourceRows::SetTimes(int row, const QString& start, const QString& duration)
{
    if (!IsRow(row)) return;
    SourceRow& r = m_rows[static_cast<std::size_t>(row)];
    r.Start = start;
    r.Duration = duration;
    emit dataChanged(index(row, StartColumn), index(row, DurationColumn), {Qt::DisplayRole, Qt::EditRole});
}

void SourceRows::SetState(int row, const QString& text, const QString& reason, int code, const QByteArray& output)
{
    if (!IsRow(row)) return;
    SourceRow& r = m_rows[static_cast<std::size_t>(row)];
    // StateRole is named only when the code, reason or output changed. A text-only progress update
    // leaves it out, so listeners of StateRole see real state changes only.
    const bool stateChanged = r.Code != code || r.Reason != reason || r.Output != output;
    r.State = text;
    r.Reason = reason;
    r.Code = code;
    r.Output = output;
    const QModelIndex cell = index(row, StateColumn);
    if (stateChanged)
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole, StateRole});
    else
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void SourceRows::ClearStates()
{
    for (SourceRow& r : m_rows) {
        r.State.clear();
        r.Reason.clear();
        r.Code = 0;
        r.Output.clear();
    }
    // With no rows there is no index to name, so no notice is sent.
    if (!m_rows.empty())
        emit dataChanged(index(0, StateColumn), index(Count() - 1, StateColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole, StateRole});
}

} // namespace sources
