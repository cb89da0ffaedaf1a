#pragma once
// The rows of the source list, as a table model for the main window's list view.
//
// Each row keeps the exact bytes of its path next to the text shown for it, its start time and
// duration (texts, handed to the encoder unchanged), the state the last run left it in with the
// reason behind it, what a look at the file found (its length, size and a small picture), and a
// number that names the row while the program runs. The model holds data only: which rows may
// enter, the duplicate test and the selection belong to SourceList.
//
// The rows can be dragged to a new place within the list: a drag carries the rows' ids under
// kRowsMimeType, and the list puts them in place with MoveRowsBefore. Sorting (sort) changes the
// rows' order itself, since the order is the order of conversion.
//
// Only Qt Core here, so the rows can be used without a window.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QMimeData;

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
    // Found by a look at the file in the background; unknown until then.
    double LengthSeconds = -1; // the whole file's length, whatever the trim
    qint64 SizeBytes = -1;
    QVariant Picture;          // a small picture of a video (a QImage), shown beside its path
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
        // Added after the columns other code reads by position; the view shows them after the path.
        LengthColumn,
        SizeColumn,
        ColumnCount
    };
    // Extra data of the path column.
    static constexpr int PathBytesRole = Qt::UserRole; // QByteArray
    static constexpr int RowIdRole = Qt::UserRole + 1; // quint64
    // Named in a change of the state column when the state itself changed, not only the text
    // that shows its progress: what the list's store writes down.
    static constexpr int StateRole = Qt::UserRole + 2; // int, the Code
    // What a drag of rows carries: the process, then the rows' ids, one per line.
    static constexpr const char* kRowsMimeType = "application/x-corvane-source-rows";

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
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Puts the rows in order by `column`: the file by name as people read it (numbers by value,
    // letter case aside), the times and the length by value, the size by bytes, the state by
    // what it says. Rows with the same key keep their order; an unknown length or size goes
    // last. Views keep their selection on the same rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The ids a drag of rows carries; empty for any other drag, and for one from another process.
    static QList<quint64> RowIdsOf(const QMimeData* data);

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
    // Moves the rows `rows` (indexes, any order) to stand together before the row now at
    // `before` (Count() for the end), in their order in the list. Views keep their selection.
    void MoveRowsBefore(QList<int> rows, int before);
    void Clear();
    void SetTimes(int row, const QString& start, const QString& duration);
    void SetState(int row, const QString& text, const QString& reason, int code = 0, const QByteArray& output = {});
    // Empties the state and reason of every row, in one change.
    void ClearStates();
    // What a look at the row's file found; the row is named by its id, as the look may end
    // after the row moved. Unknown ids are ignored.
    void SetLook(quint64 id, double lengthSeconds, qint64 sizeBytes);
    void SetPicture(quint64 id, const QVariant& picture);

private:
    // Puts the rows in the order `order` names (order[new] = old) as one change of layout.
    void Reorder(const std::vector<int>& order);
    int RowOf(quint64 id) const;

    std::vector<SourceRow> m_rows;
    QStringList m_captions;
};

} // namespace sources
