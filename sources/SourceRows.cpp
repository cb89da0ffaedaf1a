#include "SourceRows.h"

#include <utility>

namespace sources {

SourceRows::SourceRows(QObject* parent)
    : QAbstractTableModel(parent), m_captions({QStringLiteral("文件列表"), QStringLiteral("开始时间"),
                                               QStringLiteral("转换长度"), QStringLiteral("状态")})
{}

int SourceRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int SourceRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SourceRows::data(const QModelIndex& index, int role) const
{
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
        default: return {};
        }
    case Qt::ToolTipRole:
        return index.column() == StateColumn && !row.Reason.isEmpty() ? QVariant(row.Reason) : QVariant();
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
    SourceRow& row = m_rows[static_cast<std::size_t>(index.row())];
    QString* field = index.column() == StartColumn      ? &row.Start
                     : index.column() == DurationColumn ? &row.Duration
                                                        : nullptr;
    if (!field) return false;
    *field = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool SourceRows::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row + count > Count()) return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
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
    if (!m_rows.empty())
        emit dataChanged(index(0, StateColumn), index(Count() - 1, StateColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole, StateRole});
}

} // namespace sources
