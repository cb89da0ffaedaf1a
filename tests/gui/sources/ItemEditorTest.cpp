#include "../../unit/sources/TreeFixture.h"
#include "GuiApp.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using sources::SourceItemEditor;
using sources::SourceList;

namespace {

// A window with the list and the editor panel, as the main window's form lays them out.
class ItemEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sources_test::GuiApp();
        window.resize(480, 400);
        tree = new QTreeView(&window);
        tree->setGeometry(7, 30, 460, 200);
        panel = new QGroupBox(&window);
        panel->setObjectName("GroupBoxEditItem");
        panel->setGeometry(7, 0, 453, 65);
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(name);
            w->setParent(panel);
            return w;
        };
        add(new QLabel, "LabelEditItemFileName");
        length = add(new QLabel, "LabelEditItemLengthValue");
        add(new QLineEdit, "MaskEditFileStartTime");
        add(new QLineEdit, "MaskEditItemFileDuration");
        ok = add(new QPushButton("OK"), "ButtonEditItemOK");
        cancel = add(new QPushButton("Cancel"), "ButtonEditItemCancel");
        list = std::make_unique<SourceList>(tree);
        editor = std::make_unique<SourceItemEditor>(tree, panel);
        AddRows();
    }

    // The list takes only files that are there.
    void AddRows()
    {
        list->AddSourceFile(a);
        list->AddSourceFile(b);
    }

    QLineEdit* Start() const { return editor->StartField(); }
    QLineEdit* Duration() const { return editor->DurationField(); }

    sources_test::WithGuiApp app;
    QTemporaryDir media;
    const QString a = sources_test::Touch(media.path(), "a.avi");
    const QString b = sources_test::Touch(media.path(), "b.avi");
    QWidget window;
    QTreeView* tree = nullptr;
    QGroupBox* panel = nullptr;
    QPushButton* ok = nullptr;
    QLabel* length = nullptr;
    QPushButton* cancel = nullptr;
    std::unique_ptr<SourceList> list;
    std::unique_ptr<SourceItemEditor> editor;
};

TEST_F(ItemEditorTest, NewRowOpensWithZeroTimesJustUnderItsRow)
{
    EXPECT_FALSE(panel->isVisibleTo(&window));
    list->SelectRow(1);
    editor->OpenOnSelectedRow();
    EXPECT_TRUE(panel->isVisibleTo(&window));
    EXPECT_EQ(panel->findChild<QLabel*>("LabelEditItemFileName")->text(), b);
    EXPECT_EQ(Start()->text(), "00:00:00");
    EXPECT_EQ(Duration()->text(), "00:00:00");
    const QRect row = tree->visualRect(tree->model()->index(1, 0));
    EXPECT_EQ(panel->y(), tree->viewport()->mapTo(&window, row.bottomLeft()).y() + 1);
    EXPECT_EQ(panel->x(), 7);
    // The file's length is not known yet.
    EXPECT_EQ(length->text(), "?");
}

TEST_F(ItemEditorTest, NoSelectionOpensNothing)
{
    tree->clearSelection();
    editor->OpenOnSelectedRow();
    EXPECT_FALSE(panel->isVisibleTo(&window));
}

// A single click selects (so Shift and Ctrl can pick rows); a double click, F2 or Enter opens
// the editor; Escape leaves it and Enter stores, with the keys back on the list.
TEST_F(ItemEditorTest, ClicksAndKeysAsOnTheDesktop)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint first = tree->visualRect(tree->model()->index(0, 0)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(list->SelectedRow(), 0);
    EXPECT_FALSE(panel->isVisible());

    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, first);
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>("LabelEditItemFileName")->text(), a);
    EXPECT_TRUE(Start()->hasFocus());
    QTest::keyClick(Start(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(tree->hasFocus());

    struct Case
    {
        const char* name;
        Qt::Key key;
    };
    for (const Case& c : {Case{"F2", Qt::Key_F2}, Case{"Enter", Qt::Key_Return}}) {
        list->SelectRow(1);
        tree->setFocus();
        QTest::keyClick(tree, c.key);
        ASSERT_TRUE(panel->isVisible()) << c.name;
        EXPECT_EQ(panel->findChild<QLabel*>("LabelEditItemFileName")->text(), b) << c.name;
        Duration()->setText("00:00:07");
        QTest::keyClick(Duration(), Qt::Key_Return);
        EXPECT_FALSE(panel->isVisible()) << c.name;
        EXPECT_EQ(list->DurationAt(1), "00:00:07") << c.name;
        list->Rows()->SetTimes(1, "00:00:00", "");
    }
}

// Once a look at the file found its length, the panel shows it and a start at or past the end
// is refused with a message that names the file; the panel stays open for a better start.
TEST_F(ItemEditorTest, ShowsTheLengthAndRefusesAStartPastTheEnd)
{
    list->Rows()->SetLook(list->RowIdAt(0), 125.6, 1000);
    list->SelectRow(0);
    editor->OpenOnSelectedRow();
    EXPECT_EQ(length->text(), "00:02:05");
    struct Case
    {
        const char* start;
        bool taken;
    };
    for (const Case& c : {Case{"00:02:05", false}, Case{"01:00:00", false}, Case{"00:02:04", true}}) {
        editor->OpenOnSelectedRow();
        Start()->setText(c.start);
        platform::AskedQuestions().clear();
        if (!c.taken) platform::QueueAnswer(QMessageBox::Ok);
        ok->click();
        EXPECT_EQ(panel->isVisibleTo(&window), !c.taken) << c.start;
        EXPECT_EQ(list->StartAt(0), c.taken ? c.start : "00:00:00") << c.start;
        const QStringList told = platform::AskedQuestions();
        if (c.taken) {
            EXPECT_TRUE(told.isEmpty()) << c.start;
        } else {
            ASSERT_EQ(told.size(), 1) << c.start;
            EXPECT_TRUE(told[0].contains(c.start) && told[0].contains(a) && told[0].contains("00:02:05"))
                << told[0].toStdString();
        }
    }
    // The length may come in while the panel is open.
    list->SelectRow(1);
    editor->OpenOnSelectedRow();
    EXPECT_EQ(length->text(), "?");
    list->Rows()->SetLook(list->RowIdAt(1), 3600, 1000);
    EXPECT_EQ(length->text(), "01:00:00");
}

TEST_F(ItemEditorTest, OkStoresTrimmedTimesWithZeroDurationAsEmpty)
{
    struct Case
    {
        const char* start;
        const char* duration;
        const char* storedStart;
        const char* storedDuration;
    };
    const Case cases[] = {
        {"00:00:00", "00:00:00", "00:00:00", ""},
        {"00:01:30", "00:00:10", "00:01:30", "00:00:10"},
        {"12:34:56", "99:99:99", "12:34:56", "99:99:99"}, // no range test
    };
    for (const Case& c : cases) {
        list->SelectRow(0);
        editor->OpenOnSelectedRow();
        Start()->setText(c.start);
        Duration()->setText(c.duration);
        ok->click();
        EXPECT_FALSE(panel->isVisibleTo(&window));
        EXPECT_EQ(list->StartAt(0), c.storedStart);
        EXPECT_EQ(list->DurationAt(0), c.storedDuration);
    }
    // A stored duration comes back into the field when the row is opened again.
    list->SelectRow(0);
    editor->OpenOnSelectedRow();
    EXPECT_EQ(Duration()->text(), "99:99:99");
}

TEST_F(ItemEditorTest, OkStoresIntoTheRowItWasOpenedOnAndCancelStoresNothing)
{
    list->SelectRow(0);
    editor->OpenOnSelectedRow();
    Duration()->setText("00:00:42");
    cancel->click();
    EXPECT_EQ(list->DurationAt(0), "");

    // Another row selected meanwhile: the edit still belongs to the row that was opened.
    editor->OpenOnSelectedRow();
    Duration()->setText("00:00:42");
    list->SelectRow(1);
    ok->click();
    EXPECT_FALSE(panel->isVisibleTo(&window));
    EXPECT_EQ(list->DurationAt(0), "00:00:42");
    EXPECT_EQ(list->DurationAt(1), "");
}

// The panel follows its row: whatever takes the row away (or moves another row into its place)
// closes it, and its OK then stores nothing anywhere.
TEST_F(ItemEditorTest, EditorClosesWhenItsRowGoesAway)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"row removed", [this] { list->DeleteSelectedRows(); }},
        {"row moved down", [this] { list->MoveSelectedRowDown(); }},
        {"neighbour moved up into it",
         [this] {
             list->SelectRow(1);
             list->MoveSelectedRowUp();
         }},
        {"list cleared", [this] { list->Clear(); }},
    };
    for (const Case& c : cases) {
        list->Clear();
        AddRows();
        list->SelectRow(0);
        editor->OpenOnSelectedRow();
        ASSERT_TRUE(panel->isVisibleTo(&window)) << c.name;
        Start()->setText("00:00:09");
        c.change();
        EXPECT_FALSE(panel->isVisibleTo(&window)) << c.name;
        ok->click();
        for (int row = 0; row < list->RowCount(); ++row)
            EXPECT_EQ(list->StartAt(row), "00:00:00") << c.name << ", row " << row;
    }
}

TEST_F(ItemEditorTest, DurationFieldTakesOnlyDigitsAndBackspace)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list->SelectRow(0);
    editor->OpenOnSelectedRow();
    Duration()->setFocus();
    Duration()->setCursorPosition(0);
    QTest::keyClicks(Duration(), "a :.-");
    EXPECT_EQ(Duration()->text(), "00:00:00");
    QTest::keyClicks(Duration(), "0123");
    EXPECT_EQ(Duration()->text(), "01:23:00");
    QTest::keyClick(Duration(), Qt::Key_Backspace);
    EXPECT_EQ(Duration()->cursorPosition(), 4);
    QTest::keyClick(Duration(), Qt::Key_V, Qt::ControlModifier); // no pasting round the filter
    EXPECT_EQ(Duration()->text().left(4), "01:2");
    // The start field has no filter; its mask alone keeps letters out.
    Start()->setFocus();
    Start()->setCursorPosition(0);
    QTest::keyClicks(Start(), "1a2");
    EXPECT_EQ(Start()->text(), "12:00:00");
    // Files dropped on the panel go to the window, not into the fields.
    EXPECT_FALSE(Duration()->acceptDrops());
    EXPECT_FALSE(Start()->acceptDrops());
}

// A panel with the editor's controls, on `parent`.
QGroupBox* MakePanel(QWidget* parent)
{
    auto* panel = new QGroupBox(parent);
    (new QLabel(panel))->setObjectName("LabelEditItemFileName");
    (new QLineEdit(panel))->setObjectName("MaskEditFileStartTime");
    (new QLineEdit(panel))->setObjectName("MaskEditItemFileDuration");
    (new QPushButton(panel))->setObjectName("ButtonEditItemOK");
    (new QPushButton(panel))->setObjectName("ButtonEditItemCancel");
    return panel;
}

// The editor filters the list's events. A window that made the list first and the editor
// after destroys them in that order, and the list's viewport sends events while the list is
// half destroyed: the filter must not take it for a list then (the address-sanitizer build,
// with its undefined-behaviour checks, fails this test on such a call).
TEST(ItemEditor, AWindowTakingItsListDownBeforeTheEditorStaysClean)
{
    sources_test::GuiApp();
    auto* window = new QWidget;
    window->resize(480, 400);
    auto* tree = new QTreeView(window);
    tree->setGeometry(7, 30, 460, 200);
    QGroupBox* panel = MakePanel(window);
    panel->setGeometry(7, 0, 453, 65);
    QTemporaryDir media;
    (new SourceList(tree, window))->AddSourceFile(sources_test::Touch(media.path(), "a.avi"));
    new SourceItemEditor(tree, panel, window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->model()->index(0, 0)).center());
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    delete window;

    // An editor that outlives its list is released without touching what is gone.
    QWidget other;
    auto* otherTree = new QTreeView(&other);
    auto editor = std::make_unique<SourceItemEditor>(otherTree, MakePanel(&other));
    delete otherTree;
    editor.reset();
}

TEST(ItemEditor, MissingControlIsNamed)
{
    sources_test::GuiApp();
    QTreeView tree;
    QWidget panel;
    try {
        SourceItemEditor editor(&tree, &panel);
        FAIL() << "no error for a panel without controls";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("LabelEditItemFileName"), std::string::npos);
    }
}

} // namespace
