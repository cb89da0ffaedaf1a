#include "../../unit/sources/TreeFixture.h"
#include "GuiApp.h"
#include "sources/OverwritePolicy.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

using sources::SourceList;
using sources::TFrmBatchAdd;
using sources::TFrmDirectory;
using sources::TfrmOverWrite;

namespace {

template <typename T>
T* Control(QWidget& form, const char* name)
{
    T* c = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// ---- Folder batch add -------------------------------------------------------------------

class BatchAddTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sources_test::GuiApp();
        ASSERT_TRUE(tree.IsValid());
        dialog = std::make_unique<TFrmBatchAdd>();
        QObject::connect(dialog.get(), &TFrmBatchAdd::FileFound, &list, &SourceList::AddSourceBytes);
    }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < list.RowCount(); ++i) rows << list.PathAt(i).mid(tree.Path().size() + 1);
        return rows;
    }

    void Scan(const QString& ext, bool subfolders)
    {
        ASSERT_TRUE(dialog->SelectFolder(tree.Path()));
        Control<QLineEdit>(*dialog, "editExt")->setText(ext);
        Control<QCheckBox>(*dialog, "checkBoxIsSubDirectorie")->setChecked(subfolders);
        Control<QPushButton>(*dialog, "buttonOK")->click();
    }

    sources_test::WithGuiApp app;
    sources_test::ScanTree tree;
    QTreeWidget listWidget;
    SourceList list{&listWidget};
    std::unique_ptr<TFrmBatchAdd> dialog;
};

TEST_F(BatchAddTest, StartsModelessAtTheHomeFolderWithStarAndNoSubfolders)
{
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Add Files");
    EXPECT_EQ(dialog->SelectedFolder(), QDir::homePath());
    EXPECT_EQ(Control<QLineEdit>(*dialog, "editExt")->text(), "*");
    EXPECT_FALSE(Control<QCheckBox>(*dialog, "checkBoxIsSubDirectorie")->isChecked());
    // The tree starts at the file system's root.
    auto* view = Control<QTreeView>(*dialog, "ShellTreeView");
    const QModelIndex top = view->model()->index(0, 0, view->rootIndex());
    EXPECT_EQ(view->model()->rowCount(view->rootIndex()), 1);
    EXPECT_EQ(view->model()->data(top, Qt::ToolTipRole).toString(), "/");
}

TEST_F(BatchAddTest, ScanTable)
{
    struct Case
    {
        const char* ext;
        bool subfolders;
        QStringList rows;
    };
    const Case cases[] = {
        // The folder named x.avi is added as a row when subfolders are not searched.
        {"*", false, {"a.avi", "b.mp4", "x.avi"}},
        {"", false, {"a.avi", "b.mp4", "x.avi"}},
        {"  avi ", false, {"a.avi", "x.avi"}},
        {"*", true, {".hidden/e.avi", "a.avi", "b.mp4", "ro/f.avi", "Sub/d.avi", "x.avi/g.avi"}},
        {"avi", true, {"a.avi", "x.avi/g.avi"}},
    };
    for (const Case& c : cases) {
        list.Clear();
        dialog->ShowModeless();
        Scan(c.ext, c.subfolders);
        EXPECT_FALSE(dialog->isVisible()) << c.ext;
        EXPECT_EQ(Rows(), c.rows) << c.ext << " " << c.subfolders;
    }
}

TEST_F(BatchAddTest, SecondScanAddsNothing)
{
    Scan("*", true);
    const QStringList first = Rows();
    Scan("*", true);
    EXPECT_EQ(Rows(), first);
}

TEST_F(BatchAddTest, OkWithoutASelectedFolderDoesNothing)
{
    dialog->ShowModeless();
    Control<QTreeView>(*dialog, "ShellTreeView")->clearSelection();
    EXPECT_EQ(dialog->SelectedFolder(), QString());
    Control<QPushButton>(*dialog, "buttonOK")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list.RowCount(), 0);
    Control<QPushButton>(*dialog, "buttonCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(BatchAddTest, StopEndsTheScanEarly)
{
    QObject::connect(dialog.get(), &TFrmBatchAdd::FileFound, dialog.get(), &TFrmBatchAdd::StopScan);
    Scan("*", true);
    EXPECT_EQ(list.RowCount(), 1);
}

// ---- Output folder dialog ---------------------------------------------------------------

TEST(DirectoryDialog, ChoosesAFolderAndKeepsTheFieldWhenCancelled)
{
    sources_test::GuiApp();
    QTemporaryDir home;
    QDir(home.path()).mkpath("Videos/out");
    TFrmDirectory dialog(nullptr, home.path());
    EXPECT_EQ(dialog.windowTitle(), "Choose a directory");

    // The top node is the home folder, shown as "Desktop", and it is selected at first.
    auto* view = Control<QTreeView>(dialog, "ShellTreeView1");
    ASSERT_EQ(view->model()->rowCount(view->rootIndex()), 1);
    EXPECT_EQ(view->model()->index(0, 0, view->rootIndex()).data().toString(), "Desktop");
    EXPECT_EQ(dialog.SelectedFolder(), home.path());

    QLineEdit field(QStringLiteral("/old"));
    TFrmDirectory::QueueAnswer(home.path() + "/Videos/out");
    EXPECT_TRUE(dialog.ChooseInto(&field));
    EXPECT_EQ(field.text(), home.path() + "/Videos/out");
    EXPECT_EQ(dialog.ChosenFolder(), home.path() + "/Videos/out");

    TFrmDirectory::QueueAnswer(QString());   // Cancel
    EXPECT_FALSE(dialog.ChooseInto(&field));
    EXPECT_EQ(field.text(), home.path() + "/Videos/out");
    EXPECT_EQ(dialog.ChosenFolder(), QString());
    // The tree keeps its selection for the next showing.
    EXPECT_EQ(dialog.SelectedFolder(), home.path() + "/Videos/out");
}

TEST(DirectoryDialog, OkWithoutASelectionKeepsTheDialogOpen)
{
    sources_test::GuiApp();
    QTemporaryDir home;
    TFrmDirectory dialog(nullptr, home.path());
    dialog.show();
    Control<QTreeView>(dialog, "ShellTreeView1")->clearSelection();
    Control<QPushButton>(dialog, "ButtonOK")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ChosenFolder(), QString());
    dialog.reject();   // Esc and the close box
    EXPECT_FALSE(dialog.isVisible());
}

// ---- File-exists dialog -----------------------------------------------------------------

class OverwriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sources_test::GuiApp();
        candidate = dir.path().toStdString() + "/clip.mp4";
        QFile f(QString::fromStdString(candidate));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    void Answer(TfrmOverWrite::Answer a, bool notice = false)
    {
        TfrmOverWrite::QueueAnswer(a, notice);
        ++queued;
    }

    std::string Resolve() { return policy.ResolveOutputPath(candidate); }

    sources_test::WithGuiApp app;
    QTemporaryDir dir;
    std::string candidate;
    TfrmOverWrite dialog;
    int queued = 0;
    int asked = 0;
    // Asking with no answer queued would block on the real dialog: fail instead.
    sources::OverwritePolicy policy{[this] {
        ++asked;
        if (asked > queued) {
            ADD_FAILURE() << "the dialog was shown without an expected answer";
            return 0;
        }
        return dialog.AskChoice();
    }};
};

TEST_F(OverwriteTest, ButtonsAndCheckBoxGiveTheCodes)
{
    struct Case
    {
        TfrmOverWrite::Answer answer;
        bool notice;
        int code;
    };
    const Case cases[] = {
        {TfrmOverWrite::Answer::Ignore, false, 0},   {TfrmOverWrite::Answer::Ignore, true, 2},
        {TfrmOverWrite::Answer::OverWrite, false, 3}, {TfrmOverWrite::Answer::OverWrite, true, 4},
        {TfrmOverWrite::Answer::AutoName, false, 5},  {TfrmOverWrite::Answer::AutoName, true, 6},
    };
    for (const Case& c : cases) {
        Answer(c.answer, c.notice);
        EXPECT_EQ(dialog.AskChoice(), c.code);
        EXPECT_EQ(dialog.Choice(), c.code);
        EXPECT_EQ(Control<QCheckBox>(dialog, "checkBoxNotice")->isChecked(), c.notice);
    }
    EXPECT_TRUE(Control<QPushButton>(dialog, "buttonAutoName")->isDefault());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("文件已存在"));
}

TEST_F(OverwriteTest, CloseBoxBeforeAnyButtonSkipsAndAsksAgain)
{
    Answer(TfrmOverWrite::Answer::CloseBox);
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(policy.RememberedChoice(), 0);
    Answer(TfrmOverWrite::Answer::OverWrite);
    EXPECT_EQ(Resolve(), candidate);
    // The close box now repeats the last button: overwrite once more.
    Answer(TfrmOverWrite::Answer::CloseBox);
    EXPECT_EQ(Resolve(), candidate);
    EXPECT_EQ(asked, 3);
}

TEST_F(OverwriteTest, TickedIgnoreSkipsEveryLaterFileWithoutAsking)
{
    Answer(TfrmOverWrite::Answer::Ignore, true);
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(asked, 1);
}

TEST_F(OverwriteTest, AutoNameWritesBesideTheTakenNames)
{
    QFile f(dir.path() + "/clip(1).mp4");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Answer(TfrmOverWrite::Answer::AutoName);
    EXPECT_EQ(Resolve(), dir.path().toStdString() + "/clip(1)(1).mp4");
}

} // namespace
