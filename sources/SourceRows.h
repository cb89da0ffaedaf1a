#pragma once
// The rows of the source list, as a table model for the main window's list view.
//
// Each row keeps the exact bytes of its path next to the text shown for it, its start time and
// duration (texts, handed to the encoder unchanged), the state the last run left it in with the
// reason behind it, and a number that names the row while the program runs. The model holds
// data only: which rows may enter, the duplicate test and the selection belong to SourceList.
//
// Only Qt Core here, so the rows can be used without a window.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace sources {

struct SourceRow
{
    QByteArray PathBytes; // the path exactly as it was added
    QString Path;         // the path as shown
    QString Start;        // HH:MM:SS
    QString Duration;     // HH:MM:SS, empty for up to the end
    QString State;        // what the last run said of the row
    QString Reason;       // why, shown as the state's tooltip
    int Code = 0;         // the state as the run names it (engine::RowState), kept by the list's store
    QByteArray Output;    // the file the run wrote for the row; while converting, the one it writes
    quint64 Id = 0;
};

class SourceRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        PathColumn,
        StartColumn,
        DurationColumn,
        StateColumn,
        ColumnCount
    };
    // Extra data of the path column.
    static constexpr int PathBytesRole = Qt::UserRole; // QByteArray
    static constexpr int RowIdRole = Qt::UserRole + 1; // quint64
    // Named in a change of the state column when the state itself changed, not only the text
    // that shows its progress: what the list's store writes down.
    static constexpr int StateRole = Qt::UserRole + 2; // int, the Code

    explicit SourceRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column captions; the language file replaces them.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Only the start and duration texts can be set; a path never changes in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    int Count() const { return static_cast<int>(m_rows.size()); }
    // The row at `row`, which must exist.
    const SourceRow& At(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    bool IsRow(int row) const { return row >= 0 && row < Count(); }

    void Append(SourceRow row);
    // Appends many rows as one insertion.
    void AppendRows(std::vector<SourceRow> rows);
    // Moves the row at `from` to stand at `to`; the rows between close up. Views keep their
    // selection and current row on the row that moved.
    void Move(int from, int to);
    void Clear();
    void SetTimes(int row, const QString& start, const QString& duration);
    void SetState(int row, const QString& text, const QString& reason, int code = 0, const QByteArray& output = {});
    // Empties the state and reason of every row, in one change.
    void ClearStates();

private:
    std::vector<SourceRow> m_rows;
    QStringList m_captions;
};

} // namespace sources
