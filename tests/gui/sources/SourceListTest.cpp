#include "../../unit/sources/TreeFixture.h"
#include "GuiApp.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "sources/Intake.h"
#include "sources/OpenFileDialog.h"
#include "sources/SourceList.h"
#include "sources/SourceListView.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using sources::SourceList;
using sources::Intake::Verdict;

namespace {

const sources::IntakeTexts kTexts{"Not added:",         "Not a type Corvane reads:", "Folders:",
                                  "Could not be read:", "In the list already:",      "... and %s more"};

// The list takes only files that are there: each test has a folder of its own, and its rows are
// named relative to it.
class SourceListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sources_test::GuiApp();
        ASSERT_TRUE(media.isValid());
        list.SetIntakeTexts(kTexts);
    }

    // The file `name` in the test's folder, made on first use.
    QString File(const QString& name) const { return sources_test::Touch(media.path(), name); }
    // A path in the test's folder where nothing is.
    QString Gone(const QString& name) const { return media.path() + u'/' + name; }

    QStringList Paths() const
    {
        QStringList paths;
        for (int i = 0; i < list.RowCount(); ++i) paths << list.PathAt(i).mid(media.path().size() + 1);
        return paths;
    }

    void AddAll(const QStringList& names)
    {
        for (const QString& n : names) list.AddSourceFile(File(n));
    }

    sources_test::WithGuiApp app;
    QTemporaryDir media;
    QTreeView tree;
    SourceList list{&tree};
};

// The rule itself is tested without a display (tests/unit/sources); here, that every way into
// the list goes through it, and what the list does with its verdict.
TEST_F(SourceListTest, AddSourceFileAddsWhatTheRuleTakes)
{
    sources_test::MakeFolder(media.path(), "Movies");
    struct Case
    {
        QString path;
        Verdict verdict;
    };
    const Case cases[] = {
        {File("a.avi"), Verdict::Taken},       {File("a.avi"), Verdict::Listed},
        {File("A.avi"), Verdict::Taken},    // other letter case is another path
        {File("clip.MP4"), Verdict::Taken}, // the extension's case does not matter
        {File("x.mp"), Verdict::NotSupported}, {File("notes.txt"), Verdict::NotSupported},
        {Gone("Movies"), Verdict::Folder},     {Gone("gone.avi"), Verdict::Unreadable},
    };
    for (const Case& c : cases) {
        const int before = list.RowCount();
        EXPECT_EQ(list.AddSourceFile(c.path), c.verdict) << c.path.toStdString();
        const bool added = c.verdict == Verdict::Taken;
        EXPECT_EQ(list.RowCount() - before, added ? 1 : 0) << c.path.toStdString();
        if (added) {
            const int last = list.RowCount() - 1;
            EXPECT_EQ(list.PathAt(last), c.path);
            EXPECT_EQ(list.StartAt(last), QStringLiteral("00:00:00"));
            EXPECT_EQ(list.DurationAt(last), QString());
        }
    }
    // A single add tells nothing by itself: the action it belongs to does.
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
}

TEST_F(SourceListTest, DuplicateIndexFollowsEveryRemoval)
{
    AddAll({"a.avi", "b.avi", "c.avi"});
    list.SelectRow(1);
    list.DeleteSelectedRows();
    EXPECT_EQ(Paths(), QStringList({"a.avi", "c.avi"}));
    list.AddSourceFile(File("b.avi"));
    EXPECT_EQ(list.RowCount(), 3);

    list.Clear();
    list.AddSourceFile(File("a.avi"));
    EXPECT_EQ(Paths(), QStringList({"a.avi"}));

    // Rows removed straight on the model (not through SourceList) are seen too.
    list.AddSourceFile(File("b.avi"));
    ASSERT_TRUE(list.Rows()->removeRows(0, 1));
    AddAll({"a.avi", "b.avi"});
    EXPECT_EQ(Paths(), QStringList({"b.avi", "a.avi"}));
}

TEST_F(SourceListTest, DeleteWithNothingSelectedKeepsAll)
{
    AddAll({"a.avi", "b.avi"});
    tree.clearSelection();
    list.DeleteSelectedRows();
    EXPECT_EQ(list.RowCount(), 2);
}

TEST_F(SourceListTest, ADropAddsItsFilesInOrderAndTellsWhatItTurnedAwayOnce)
{
    sources_test::MakeFolder(media.path(), "Movies");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("a.webm")), QUrl::fromLocalFile(File("b.ts")),
                  QUrl(QStringLiteral("https://example.org/x.avi")), QUrl::fromLocalFile(File("notes.txt")),
                  QUrl::fromLocalFile(Gone("Movies"))});
    platform::QueueAnswer(QMessageBox::Ok);
    list.AddDropped(&data);
    EXPECT_EQ(Paths(), QStringList({"a.webm", "b.ts"}));
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_EQ(platform::AskedQuestions()[0], "Not added:\n\nNot a type Corvane reads:\n    " + Gone("notes.txt")
                                                 + "\n\nFolders:\n    " + Gone("Movies"));

    // A drop the list takes whole asks nothing.
    platform::AskedQuestions().clear();
    data.setUrls({QUrl::fromLocalFile(File("c.flac")), QUrl::fromLocalFile(File("d.opus"))});
    list.AddDropped(&data);
    EXPECT_EQ(Paths(), QStringList({"a.webm", "b.ts", "c.flac", "d.opus"}));
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
}

TEST_F(SourceListTest, WindowTakesDropsThroughItsEvents)
{
    QWidget window;
    list.AcceptDropsOn(&window);
    EXPECT_TRUE(window.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("a.avi")), QUrl::fromLocalFile(File("b.ogg"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Not inside the drop's event: a message there would keep the program the files came from
    // waiting for the drop to end.
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.RowCount() == 2; }, 5000));
    EXPECT_EQ(Paths(), QStringList({"a.avi", "b.ogg"}));

    QMimeData text;
    text.setText("hello");
    QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.ignore();
    QCoreApplication::sendEvent(&window, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(SourceListTest, MoveExchangesTextsAndSelectionFollows)
{
    struct Case
    {
        int selected;
        bool up;
        QStringList expected;
        int selectedAfter;
    };
    const Case cases[] = {
        {0, true, {"a.avi", "b.avi", "c.avi"}, 0},  // top row up: nothing
        {2, false, {"a.avi", "b.avi", "c.avi"}, 2}, // last row down: nothing
        {1, true, {"b.avi", "a.avi", "c.avi"}, 0},
        {1, false, {"a.avi", "c.avi", "b.avi"}, 2},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddAll({"a.avi", "b.avi", "c.avi"});
        list.Rows()->SetTimes(1, "00:00:05", "00:01:00"); // the times travel with the path
        list.SelectRow(c.selected);
        c.up ? list.MoveSelectedRowUp() : list.MoveSelectedRowDown();
        EXPECT_EQ(Paths(), c.expected) << c.selected << c.up;
        EXPECT_EQ(list.SelectedRow(), c.selectedAfter);
        const int b = c.expected.indexOf("b.avi");
        EXPECT_EQ(list.StartAt(b), "00:00:05");
        EXPECT_EQ(list.DurationAt(b), "00:01:00");
    }
    // Without a selection nothing moves.
    tree.clearSelection();
    const QStringList before = Paths();
    list.MoveSelectedRowUp();
    list.MoveSelectedRowDown();
    EXPECT_EQ(Paths(), before);
    // Moved rows still count as listed.
    EXPECT_EQ(list.AddSourceFile(File("a.avi")), Verdict::Listed);
    EXPECT_EQ(list.RowCount(), 3);
}

// Several rows at once: Ctrl+A, Shift and Ctrl pick them; Delete (the key on the list, or the
// action) removes them all and selects the row after; Move Up and Down move them as a group.
TEST_F(SourceListTest, SelectedRowsGoAndMoveTogether)
{
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    AddAll({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedRows(), QList<int>({0, 1, 2, 3, 4}));

    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.visualRect(list.Rows()->index(row, 0)).center());
    };
    click(1, {});
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedRows(), QList<int>({1, 2, 3}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedRows(), QList<int>({1, 3}));

    struct Case
    {
        const char* name;
        QList<int> selected;
        bool up;
        QStringList expected;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {"two apart, up", {1, 3}, true, {"b.avi", "a.avi", "d.avi", "c.avi", "e.avi"}, {0, 2}},
        {"two apart, down", {1, 3}, false, {"a.avi", "c.avi", "b.avi", "e.avi", "d.avi"}, {2, 4}},
        // The top row can't go up; the row right under it stays with it, the next one moves.
        {"held at the top", {0, 1, 3}, true, {"a.avi", "b.avi", "d.avi", "c.avi", "e.avi"}, {0, 1, 2}},
        {"held at the bottom", {2, 4}, false, {"a.avi", "b.avi", "d.avi", "c.avi", "e.avi"}, {3, 4}},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddAll({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
        tree.clearSelection();
        for (int row : c.selected)
            tree.selectionModel()->select(list.Rows()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c.up ? list.MoveSelectedRowUp() : list.MoveSelectedRowDown();
        EXPECT_EQ(Paths(), c.expected) << c.name;
        EXPECT_EQ(list.SelectedRows(), c.selectedAfter) << c.name;
    }

    // The Delete key on the list removes every selected row; the row after them is selected.
    list.Clear();
    AddAll({"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
    tree.setFocus();
    click(1, {});
    click(2, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(Paths(), QStringList({"a.avi", "d.avi"}));
    EXPECT_EQ(list.SelectedRows(), QList<int>({1}));
    // The removed files may come again; the kept ones are still listed.
    EXPECT_EQ(list.AddSourceFile(File("c.avi")), Verdict::Taken);
    EXPECT_EQ(list.AddSourceFile(File("d.avi")), Verdict::Listed);
    // The last row removed: the new last row is selected.
    list.SelectRow(2);
    list.DeleteSelectedRows();
    EXPECT_EQ(list.SelectedRows(), QList<int>({1}));
}

// A click on a header sorts by that column, turning the order on a second click; the order is
// the order of conversion, the selection stays on its rows, a move by hand drops the indicator.
TEST_F(SourceListTest, HeaderClickSortsTheRows)
{
    tree.resize(600, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    AddAll({"clip10.avi", "Clip2.avi", "clip1.avi"});
    sources::SourceRows& rows = *list.Rows();
    rows.SetTimes(0, "00:00:30", "");
    rows.SetTimes(1, "1:00:00", "00:00:10");
    rows.SetTimes(2, "00:05:00", "00:20:00");
    rows.SetLook(list.RowIdAt(0), 90, 5'000'000);
    rows.SetLook(list.RowIdAt(2), 10, 200);
    list.SelectRow(1); // Clip2
    struct Case
    {
        int column;
        QStringList ascending;
    };
    const Case cases[] = {
        {sources::SourceRows::PathColumn, {"clip1.avi", "Clip2.avi", "clip10.avi"}}, // numbers by value
        {sources::SourceRows::StartColumn, {"clip10.avi", "clip1.avi", "Clip2.avi"}},
        {sources::SourceRows::DurationColumn, {"Clip2.avi", "clip1.avi", "clip10.avi"}}, // empty: to the end
        {sources::SourceRows::LengthColumn, {"clip1.avi", "clip10.avi", "Clip2.avi"}},   // unknown last
        {sources::SourceRows::SizeColumn, {"clip1.avi", "clip10.avi", "Clip2.avi"}},
    };
    QHeaderView* header = tree.header();
    for (const Case& c : cases) {
        const QPoint at(header->sectionViewportPosition(c.column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Paths(), c.ascending) << c.column;
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(list.PathAt(list.SelectedRow()).section('/', -1), "Clip2.avi") << c.column;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        if (c.column == sources::SourceRows::LengthColumn || c.column == sources::SourceRows::SizeColumn) {
            // An unknown value stays last both ways.
            EXPECT_EQ(Paths(), QStringList({"clip10.avi", "clip1.avi", "Clip2.avi"})) << c.column;
        } else {
            QStringList descending = c.ascending;
            std::reverse(descending.begin(), descending.end());
            EXPECT_EQ(Paths(), descending) << c.column;
        }
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    list.MoveSelectedRowUp();
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// Rows dragged to a new place land where they are dropped, in their order, and stay selected;
// a drop of rows from another program's list moves nothing.
TEST_F(SourceListTest, DraggedRowsLandWhereDropped)
{
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    AddAll({"a.avi", "b.avi", "c.avi", "d.avi"});
    sources::SourceRows& rows = *list.Rows();
    const auto drop = [&](const QList<int>& dragged, QPoint at) {
        QModelIndexList indexes;
        for (int r : dragged) indexes.push_back(rows.index(r, 0));
        std::unique_ptr<QMimeData> data(rows.mimeData(indexes));
        // As a drag does: the drop goes where the drag was let in.
        const Qt::DropActions actions = Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QDropEvent event(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    const QRect d = tree.visualRect(rows.index(3, 0));
    tree.clearSelection();
    tree.selectionModel()->select(rows.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree.selectionModel()->select(rows.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Below the middle of d: after it.
    EXPECT_EQ(drop({0, 1}, d.center() + QPoint(0, 2)), Qt::MoveAction);
    EXPECT_EQ(Paths(), QStringList({"c.avi", "d.avi", "a.avi", "b.avi"}));
    EXPECT_EQ(list.SelectedRows(), QList<int>({2, 3}));
    // Above the middle of the first row: before it.
    EXPECT_EQ(drop({3}, tree.visualRect(rows.index(0, 0)).topLeft() + QPoint(5, 1)), Qt::MoveAction);
    EXPECT_EQ(Paths(), QStringList({"b.avi", "c.avi", "d.avi", "a.avi"}));
    // Under the last row: at the end.
    EXPECT_EQ(drop({0}, QPoint(5, tree.viewport()->height() - 2)), Qt::MoveAction);
    EXPECT_EQ(Paths(), QStringList({"c.avi", "d.avi", "a.avi", "b.avi"}));

    QMimeData foreign;
    foreign.setData(sources::SourceRows::kRowsMimeType, "pid 1\n1\n2\n");
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &event);
    EXPECT_EQ(Paths(), QStringList({"c.avi", "d.avi", "a.avi", "b.avi"}));
}

// The same with the mouse, through Qt's own drag: the dragged row lands where the mouse lets go,
// and the view does not take it away after the drop.
TEST(SourceListDrag, ARowDraggedWithTheMouseMovesAndStays)
{
    sources_test::GuiApp();
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "drag and drop needs a real X server: ctest runs this as gui_sources_list_x11";
    QTemporaryDir media;
    sources::SourceListView tree;
    SourceList list(&tree);
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"}) list.AddSourceFile(sources_test::Touch(media.path(), name));
    const auto Paths = [&] {
        QStringList paths;
        for (int i = 0; i < list.RowCount(); ++i) paths << list.PathAt(i).section('/', -1);
        return paths;
    };
    QWindow* window = tree.window()->windowHandle();
    const auto inWindow = [&](int row, int dy) {
        const QRect r = tree.visualRect(list.Rows()->index(row, 0));
        return tree.viewport()->mapTo(tree.window(), r.center() + QPoint(0, dy));
    };
    const QPoint from = inWindow(0, 0), to = inWindow(2, 3);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // The drag runs its own loop from the first move on: the rest of the gesture comes from it.
    QTimer::singleShot(100, [&] {
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 4);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    });
    QTest::mouseMove(window, from + QPoint(0, QApplication::startDragDistance() + 2));
    QTest::mouseMove(window, from + QPoint(0, 2 * QApplication::startDragDistance() + 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Paths() != QStringList({"a.avi", "b.avi", "c.avi", "d.avi"}); }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(Paths(), QStringList({"b.avi", "c.avi", "a.avi", "d.avi"}));
}

// The widths the user dragged the columns to come back at the next start; a setting that does
// not fit is left alone.
TEST_F(SourceListTest, ColumnWidthsAreKept)
{
    const QString ini = media.path() + "/config.ini";
    QHeaderView* header = tree.header();
    header->resizeSection(sources::SourceRows::PathColumn, 140);
    header->resizeSection(sources::SourceRows::SizeColumn, 99);
    list.SaveColumnWidths(ini.toStdString());

    QTreeView otherTree;
    SourceList other(&otherTree);
    other.RestoreColumnWidths(ini.toStdString());
    EXPECT_EQ(otherTree.header()->sectionSize(sources::SourceRows::PathColumn), 140);
    EXPECT_EQ(otherTree.header()->sectionSize(sources::SourceRows::SizeColumn), 99);
    EXPECT_EQ(otherTree.header()->sectionSize(sources::SourceRows::StartColumn), SourceList::kStartWidth);

    // A setting that does not fit counts as none.
    QTreeView none;
    SourceList noneList(&none);
    noneList.RestoreColumnWidths("");
    for (const char* bad : {"1,2,3", "a,b,c,d,e,f", ""}) {
        platform::WriteIniString(ini.toStdString(), "list", "columns", bad);
        QTreeView fresh;
        SourceList freshList(&fresh);
        freshList.RestoreColumnWidths(ini.toStdString());
        for (int column = 0; column < sources::SourceRows::ColumnCount; ++column)
            EXPECT_EQ(fresh.header()->sectionSize(column), none.header()->sectionSize(column)) << bad << " " << column;
    }

    // With none kept, a heading longer than its column's width (another language, a larger
    // font) widens it, so it is not cut; the file column gives the room, so the columns fill
    // what they filled.
    QTreeView fresh;
    SourceList freshList(&fresh);
    fresh.model()->setHeaderData(sources::SourceRows::DurationColumn, Qt::Horizontal,
                                 QStringLiteral("Trimmed span"));
    const int before = fresh.header()->length();
    freshList.RestoreColumnWidths("");
    EXPECT_GE(fresh.header()->sectionSize(sources::SourceRows::DurationColumn),
              fresh.header()->sectionSizeHint(sources::SourceRows::DurationColumn));
    EXPECT_GT(fresh.header()->sectionSize(sources::SourceRows::DurationColumn), SourceList::kDurationWidth);
    EXPECT_EQ(fresh.header()->length(), before);
}

// What the last run said of the rows holds until the list changes: a changed time, a move or a
// removal empties every row's state; a new row or a selection leaves them.
TEST_F(SourceListTest, StatesLastUntilTheListChanges)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"time edited",
         [this] { list.Rows()->setData(list.Rows()->index(1, sources::SourceRows::StartColumn), "00:00:07"); }, true},
        {"row moved",
         [this] {
             list.SelectRow(1);
             list.MoveSelectedRowUp();
         },
         true},
        {"row removed",
         [this] {
             list.SelectRow(2);
             list.DeleteSelectedRows();
         },
         true},
        {"row added", [this] { list.AddSourceFile(File("d.avi")); }, false},
        {"row selected", [this] { list.SelectRow(1); }, false},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddAll({"a.avi", "b.avi", "c.avi"});
        list.SetRowState(0, "Failed", "The file has no video or audio stream.");
        list.SetRowState(1, "Converted");
        // The view shows the state with its reason as the tooltip.
        const QModelIndex state = tree.model()->index(0, SourceList::kStateColumn);
        EXPECT_EQ(state.data().toString(), "Failed");
        EXPECT_EQ(state.data(Qt::ToolTipRole).toString(), "The file has no video or audio stream.");
        c.change();
        if (c.cleared) {
            for (int row = 0; row < list.RowCount(); ++row) {
                EXPECT_EQ(list.RowStateAt(row), "") << c.name << ", row " << row;
                EXPECT_EQ(list.RowReasonAt(row), "") << c.name << ", row " << row;
            }
        } else {
            EXPECT_EQ(list.RowStateAt(0), "Failed") << c.name;
            EXPECT_EQ(list.RowReasonAt(0), "The file has no video or audio stream.") << c.name;
            EXPECT_EQ(list.RowStateAt(1), "Converted") << c.name;
        }
    }
}

TEST_F(SourceListTest, ClearAllAsksEvenOnAnEmptyListAndCancelKeepsRows)
{
    struct Case
    {
        int rows;
        QMessageBox::StandardButton answer;
        int rowsAfter;
    };
    const Case cases[] = {
        {0, QMessageBox::Ok, 0}, {0, QMessageBox::Cancel, 0}, {3, QMessageBox::Ok, 0}, {3, QMessageBox::Cancel, 3}};
    for (const Case& c : cases) {
        list.Clear();
        for (int i = 0; i < c.rows; ++i) list.AddSourceFile(File(QString("%1.avi").arg(i)));
        platform::AskedQuestions().clear();
        platform::QueueAnswer(c.answer);
        EXPECT_EQ(list.ClearAll(nullptr, "Clear the list?"), c.answer == QMessageBox::Ok);
        EXPECT_EQ(platform::AskedQuestions(), QStringList({"Clear the list?"}));
        EXPECT_EQ(list.RowCount(), c.rowsAfter);
    }
}

// A pick under "All files" may hold anything: what the list does not take is told, once.
TEST_F(SourceListTest, OpenFileDialogAddsWhatTheRuleTakesAndTellsTheRestOnce)
{
    sources::QueueOpenFileAnswer({File("b.avi"), File("x.txt"), File("a.mp4"), File("b.avi")});
    platform::QueueAnswer(QMessageBox::Ok);
    list.AddFromOpenDialog(nullptr);
    EXPECT_EQ(Paths(), QStringList({"b.avi", "a.mp4"}));
    EXPECT_EQ(platform::AskedQuestions(), QStringList({"Not added:\n\nNot a type Corvane reads:\n    " + Gone("x.txt")
                                                       + "\n\nIn the list already:\n    " + Gone("b.avi")}));
    platform::AskedQuestions().clear();
    sources::QueueOpenFileAnswer({}); // cancelled
    list.AddFromOpenDialog(nullptr);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_EQ(sources::LastOpenFileDialogTitle(), "Open video files");
}

TEST(OpenFileDialog, StartsInTheLastFolderElseVideosElseHome)
{
    sources_test::GuiApp();
    QTemporaryDir home;
    QTemporaryDir other;
    ASSERT_TRUE(home.isValid() && other.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // No user-dirs.dirs there: Videos is ~/Videos.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    const std::string config = home.path().toStdString() + "/config.ini";

    // Nothing remembered, no Videos folder: home, never the program's folder.
    EXPECT_EQ(sources::OpenFileStartFolder(config), home.path());
    ASSERT_TRUE(QDir(home.path()).mkdir("Videos"));
    EXPECT_EQ(sources::OpenFileStartFolder(config), home.path() + "/Videos");

    // A choice is remembered in the settings file, so a later start opens there too.
    QTreeView widget;
    SourceList list{&widget};
    sources::QueueOpenFileAnswer({sources_test::Touch(other.path(), "a.mp4")});
    list.AddFromOpenDialog(nullptr, config);
    EXPECT_EQ(sources::LastOpenFileDialogFolder(), home.path() + "/Videos");
    EXPECT_EQ(sources::OpenFileStartFolder(config), other.path());
    sources::QueueOpenFileAnswer({}); // cancelled: the folder stays
    list.AddFromOpenDialog(nullptr, config);
    EXPECT_EQ(sources::LastOpenFileDialogFolder(), other.path());
    EXPECT_EQ(sources::OpenFileStartFolder(config), other.path());

    // The remembered folder is gone: Videos again.
    const QString gone = other.path();
    other.remove();
    EXPECT_EQ(sources::OpenFileStartFolder(config), home.path() + "/Videos");
    EXPECT_FALSE(gone.isEmpty());

    qputenv("HOME", oldHome);
    if (oldXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST(OpenFileDialog, FilterEntriesInOrder)
{
    const auto& entries = sources::OpenFileFilterEntries();
    ASSERT_EQ(entries.size(), 23);
    EXPECT_EQ(entries[0].description, "Supported files");
    EXPECT_EQ(entries[0].patterns, QString::fromStdString(sources::Intake::SupportedPatterns()));
    // Whatever a type's own filter shows, the list takes: no pick under one is turned away
    // for its type.
    for (const sources::FileFilterEntry& e : entries.mid(1, entries.size() - 2))
        for (const QString& pattern : e.patterns.split(u';'))
            EXPECT_TRUE(sources::Intake::IsSupportedExtension(pattern.toStdString())) << e.description.toStdString();
    EXPECT_EQ(entries[9].description, "Raw H264 Files (*.h261;*.h264)");
    EXPECT_EQ(entries[9].patterns, "*.h261;*.h264");
    EXPECT_EQ(entries[16].description, "Monkey's Audio Files (*.ape;*.cue)");
    EXPECT_EQ(entries[21].description, "Sony MTS Files (*.mts)");
    EXPECT_EQ(entries[22].description, "All files (*.*)");
    EXPECT_EQ(entries[22].patterns, "*.*");
}

// The language file names the title and each filter; a text it leaves empty keeps the English
// one, since a filter without a name would show as its bare patterns.
TEST(OpenFileDialog, TextsComeFromTheLanguage)
{
    sources::SetOpenFileDialogText(sources::kOpenFileTitleKey, QString::fromUtf8("打开视频文件"));
    sources::SetOpenFileDialogText("filterAvi", QString::fromUtf8("AVI 文件 (*.avi)"));
    sources::SetOpenFileDialogText("filterAll", QString());
    EXPECT_EQ(sources::OpenFileDialogTitle(), QString::fromUtf8("打开视频文件"));
    const auto entries = sources::OpenFileFilterEntries();
    EXPECT_EQ(entries[3].description, QString::fromUtf8("AVI 文件 (*.avi)"));
    EXPECT_EQ(entries[3].patterns, "*.avi");
    EXPECT_EQ(entries[0].description, "Supported files");
    EXPECT_EQ(entries[22].description, "All files (*.*)");
    EXPECT_EQ(sources::OpenFileNameFilters()[3], QString::fromUtf8("AVI 文件 (*.avi) (*.avi)"));
    // Every entry has a key of its own, and the keys are what the language file is asked for.
    QStringList keys{sources::kOpenFileTitleKey};
    for (const sources::FileFilterEntry& e : entries) {
        EXPECT_FALSE(keys.contains(e.key)) << e.key.toStdString();
        keys << e.key;
    }
    EXPECT_EQ(keys, sources::OpenFileDialogTextKeys());
}

TEST(OpenFileDialog, QtFiltersKeepTheDescription)
{
    const QStringList filters = sources::OpenFileNameFilters();
    ASSERT_EQ(filters.size(), 23);
    // The dialog shows what comes before the last parenthesised group.
    const QRegularExpression split(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
    const auto match = split.match(filters[4]);
    ASSERT_TRUE(match.hasMatch()) << filters[4].toStdString();
    EXPECT_EQ(match.captured(1), "DV Video Files (*.dv;*.dif)");
    const QStringList patterns = match.captured(2).split(' ');
    ASSERT_EQ(patterns.size(), 2);
    EXPECT_EQ(patterns[0], "*.dv");
    EXPECT_TRUE(filters[22].endsWith("(*)"));
}

} // namespace

namespace {

TEST(OpenFileDialog, TypeBoxShowsTheDescriptionsAndFiltersAnyCase)
{
    sources_test::GuiApp();
    QTemporaryDir dir;
    for (const char* name : {"a.avi", "B.AVI", "c.txt"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, QString(), dir.path());
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The folder is read in the background; its end is reported through the event loop.
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
        if (path == dir.path()) loaded = true;
    });
    sources::SetUpOpenFileDialog(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Open video files");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 23);
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(types->itemText(i), sources::OpenFileFilterEntries()[i].description) << i;
    }
    EXPECT_EQ(types->currentIndex(), 0);

    // The file list under "AVI Files (*.avi)" shows both letter cases.
    dialog.selectNameFilter(sources::OpenFileNameFilters()[3]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
    const QModelIndex root = model->index(dir.path());
    QStringList shown;
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex idx = model->index(i, 0, root);
        if (model->flags(idx) & Qt::ItemIsEnabled) shown << idx.data().toString();
    }
    shown.sort();
    EXPECT_EQ(shown, QStringList({"B.AVI", "a.avi"}));
}

} // namespace
