/*
 * Tests the SourceRows table model. Each change must send one signal naming the right rows, and
 * moves or removals out of range must change nothing. A row's raw path bytes and id must survive a
 * move, only the start and duration cells may be edited, the state's reason appears as its
 * tooltip, and header captions can be replaced. Row builds the rows and Paths reads back the order
 * a view would show.
 */
#include "sources/SourceRows.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using sources::SourceRow;
using sources::SourceRows;

namespace {

// Path and PathBytes come from the same ASCII text, so they match; callers vary only the path and
// the id.
SourceRow Row(const char* path, quint64 id)
{
    SourceRow row;
    row.PathBytes = path;
    row.Path = QString::fromUtf8(path);
    row.Start = QStringLiteral("00:00:00");
    row.Id = id;
    return row;
}

// Reads each row's display text in the path column, so checks compare order rather than row ids.
QStringList Paths(const SourceRows& rows)
{
    QStringList paths;
    for (int i = 0; i < rows.rowCount(); ++i) paths << rows.index(i, SourceRows::PathColumn).data().toString();
    return paths;
}

// Every change tells a view what it did: the signal, and the rows it names (first, last and,
// for a move, the row the moved one now stands before).
TEST(SourceRows, ChangesTellTheViewWhatMoved)
{
    // One table case: the change applied to a fresh three-row model, the one signal it should
    // send, the int arguments of that signal, and the path order afterwards.
    struct Case
    {
        const char* name;
        std::function<void(SourceRows&)> change;
        const char* signal;
        std::vector<int> rowsNamed;
        QStringList after;
    };
    const std::vector<Case> cases = {
        {"append",
         [](SourceRows& r) { r.Append(Row("/v/d.avi", 4)); },
         SIGNAL(rowsInserted(QModelIndex, int, int)),
         {3, 3},
         {"/v/a.avi", "/v/b.avi", "/v/c.avi", "/v/d.avi"}},
        {"remove middle",
         [](SourceRows& r) { r.removeRows(1, 1); },
         SIGNAL(rowsRemoved(QModelIndex, int, int)),
         {1, 1},
         {"/v/a.avi", "/v/c.avi"}},
        {"move down",
         [](SourceRows& r) { r.Move(0, 1); },
         SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)),
         {0, 0, 2},
         {"/v/b.avi", "/v/a.avi", "/v/c.avi"}},
        {"move up",
         [](SourceRows& r) { r.Move(2, 1); },
         SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)),
         {2, 2, 1},
         {"/v/a.avi", "/v/c.avi", "/v/b.avi"}},
        {"clear", [](SourceRows& r) { r.Clear(); }, SIGNAL(modelReset()), {}, {}},
    };
    // Each case starts from its own a, b, c model so no change carries into the next case.
    for (const Case& c : cases) {
        SourceRows rows;
        rows.Append(Row("/v/a.avi", 1));
        rows.Append(Row("/v/b.avi", 2));
        rows.Append(Row("/v/c.avi", 3));
        // The spy is made after the appends, so only the signal sent by the change itself is
        // counted.
        QSignalSpy spy(&rows, c.signal);
        c.change(rows);
        ASSERT_EQ(spy.count(), 1) << c.name;
        const QList<QVariant> args = spy.first();
        std::vector<int> named;
        // Only int arguments are kept, which drops the parent indexes. Moving row 0 down by one
        // gives {0, 0, 2}: it now stands before old row 2, c. modelReset has no arguments, so
        // clear names nothing.
        for (const QVariant& a : args)
            if (a.typeId() == QMetaType::Int) named.push_back(a.toInt());
        EXPECT_EQ(named, c.rowsNamed) << c.name;
        EXPECT_EQ(Paths(rows), c.after) << c.name;
    }
}

TEST(SourceRows, MovesAndRemovalsOutOfRangeChangeNothing)
{
    SourceRows rows;
    rows.Append(Row("/v/a.avi", 1));
    rows.Append(Row("/v/b.avi", 2));
    QSignalSpy moved(&rows, &SourceRows::rowsMoved);
    QSignalSpy removed(&rows, &SourceRows::rowsRemoved);
    // Target 2 is past the last of two rows, source -1 is negative, and 1 to 1 is the same place;
    // none may send rowsMoved.
    rows.Move(1, 2);
    rows.Move(-1, 0);
    rows.Move(1, 1);
    // Rows 1 and 2 are asked for but only row 1 exists, so the whole removal is refused.
    EXPECT_FALSE(rows.removeRows(1, 2));
    EXPECT_FALSE(rows.removeRows(-1, 1));
    EXPECT_EQ(moved.count() + removed.count(), 0);
    EXPECT_EQ(Paths(rows), QStringList({"/v/a.avi", "/v/b.avi"}));
}

TEST(SourceRows, RowKeepsItsPathBytesAndIdThroughAMove)
{
    SourceRows rows;
    // A Latin-1 name on a UTF-8 desktop: the text shows a replacement character, the bytes
    // stay what the file system holds.
    SourceRow latin = Row("", 7);
    latin.PathBytes = QByteArray("/v/caf\xe9.avi");
    latin.Path = QString::fromUtf8(latin.PathBytes);
    rows.Append(Row("/v/a.avi", 6));
    rows.Append(latin);
    // Moves the Latin-1 row to the front; its bytes, text and id are then read from row 0.
    rows.Move(1, 0);
    const QModelIndex moved = rows.index(0, SourceRows::PathColumn);
    EXPECT_EQ(moved.data(SourceRows::PathBytesRole).toByteArray(), QByteArray("/v/caf\xe9.avi"));
    EXPECT_EQ(rows.At(0).PathBytes, QByteArray("/v/caf\xe9.avi"));
    EXPECT_TRUE(moved.data().toString().contains(QChar::ReplacementCharacter));
    EXPECT_EQ(moved.data(SourceRows::RowIdRole).toULongLong(), 7u);
    // The row pushed down to 1 keeps id 6, and the id role is answered from column 0 too.
    EXPECT_EQ(rows.index(1, 0).data(SourceRows::RowIdRole).toULongLong(), 6u);
}

TEST(SourceRows, OnlyTheTimesCanBeSetAndStateShowsItsReasonAsTooltip)
{
    SourceRows rows;
    rows.Append(Row("/v/a.avi", 1));
    rows.Append(Row("/v/b.avi", 2));
    QSignalSpy changed(&rows, &SourceRows::dataChanged);

    // Path and state cells refuse edits, and a refused edit sends no dataChanged.
    EXPECT_FALSE(rows.setData(rows.index(0, SourceRows::PathColumn), "/v/other.avi"));
    EXPECT_FALSE(rows.setData(rows.index(0, SourceRows::StateColumn), "Done"));
    EXPECT_EQ(changed.count(), 0);
    // Start and duration accept text and send one dataChanged each.
    EXPECT_TRUE(rows.setData(rows.index(0, SourceRows::StartColumn), "00:00:05"));
    EXPECT_TRUE(rows.setData(rows.index(0, SourceRows::DurationColumn), "00:01:00"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(rows.At(0).Start, "00:00:05");
    EXPECT_EQ(rows.index(0, SourceRows::DurationColumn).data().toString(), "00:01:00");

    // The reason is kept apart from the state text and shown only as the state cell's tooltip.
    rows.SetState(1, "Failed", "The file has no video or audio stream.");
    const QModelIndex state = rows.index(1, SourceRows::StateColumn);
    EXPECT_EQ(state.data().toString(), "Failed");
    EXPECT_EQ(state.data(Qt::ToolTipRole).toString(), "The file has no video or audio stream.");
    EXPECT_FALSE(rows.index(1, SourceRows::PathColumn).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(changed.last().at(0).toModelIndex(), state);

    changed.clear();
    // Clearing every state sends a single dataChanged covering the state cells of rows 0 to 1.
    rows.ClearStates();
    ASSERT_EQ(changed.count(), 1); // one change for the whole column
    EXPECT_EQ(changed.first().at(0).toModelIndex(), rows.index(0, SourceRows::StateColumn));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), state);
    EXPECT_EQ(state.data().toString(), "");
    EXPECT_FALSE(state.data(Qt::ToolTipRole).isValid());
}

TEST(SourceRows, CaptionsCanBeReplaced)
{
    SourceRows rows;
    EXPECT_EQ(rows.columnCount(), 6);
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), QStringLiteral("文件列表"));
    QSignalSpy spy(&rows, &SourceRows::headerDataChanged);
    EXPECT_TRUE(rows.setHeaderData(2, Qt::Horizontal, "Duration"));
    // Column 6 is one past the last of six, so the caption is refused and no header signal is
    // sent.
    EXPECT_FALSE(rows.setHeaderData(6, Qt::Horizontal, "Nothing"));
    EXPECT_EQ(rows.headerData(2, Qt::Horizontal).toString(), "Duration");
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
