/*
 * GUI tests for the folder batch-add dialog, the output-folder dialog, the file-exists dialog and
 * the folder-places list. Controls are found by object name through `Control`. Message boxes are
 * answered ahead of time with `platform::QueueAnswer`, and their texts are read back from
 * `platform::AskedQuestions`. The directory and file-exists dialogs take answers queued on the
 * class, while real modal dialogs are answered by `AnswerNext`, which polls from a timer for the
 * active modal widget. Fixtures create their temporary folders before the dialog they test, and
 * they give it an environment or config file of its own.
 */
#include "../../unit/sources/TreeFixture.h"
#include "GuiApp.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "sources/FolderPlaces.h"
#include "sources/OpenFileDialog.h"
#include "sources/OverwritePolicy.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

using sources::SourceList;
using sources::TFrmBatchAdd;
using sources::TFrmDirectory;
using sources::TfrmOverWrite;

namespace {

template <typename T>
T* Control(QWidget& form, const char* name)
{
    // A missing control is a non-fatal failure that names it, and `nullptr` is returned.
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
        // Makes sure the application exists before any widget is created.
        sources_test::GuiApp();
        ASSERT_TRUE(tree.IsValid());
        dialog = std::make_unique<TFrmBatchAdd>();
        // As the main window connects them.
        QObject::connect(dialog.get(), &TFrmBatchAdd::FileFound, &list, &SourceList::AddSourceBytes);
        QObject::connect(dialog.get(), &TFrmBatchAdd::ScanEnded, &list, &SourceList::TellRefusals);
        // Sets the six headings and phrases the refusal message uses. The expected texts below use
        // the "Not added:", "Type:" and "Listed:" headings from this list.
        list.SetIntakeTexts({"Not added:", "Type:", "Folder:", "Unreadable:", "Listed:", "and %s more"});
    }

    QStringList Rows() const
    {
        QStringList rows;
        // Removes the tree's path and the slash after it. For example, with the path "/tmp/x",
        // "/tmp/x/Sub/d.avi" becomes "Sub/d.avi" (mid(7)).
        for (int i = 0; i < list.RowCount(); ++i) rows << list.PathAt(i).mid(tree.Path().size() + 1);
        return rows;
    }

    void Scan(const QString& ext, bool subfolders)
    {
        // An `ASSERT` failure here returns only from `Scan`, and the test goes on to check
        // whatever state is left.
        ASSERT_TRUE(dialog->SelectFolder(tree.Path()));
        Control<QLineEdit>(*dialog, "editExt")->setText(ext);
        Control<QCheckBox>(*dialog, "checkBoxIsSubDirectorie")->setChecked(subfolders);
        Control<QPushButton>(*dialog, "buttonOK")->click();
    }

    // Members are built in declaration order: the application comes first, and `listWidget` comes
    // before `list`, which takes its address.
    sources_test::WithGuiApp app;
    sources_test::ScanTree tree;
    QTreeView listWidget;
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
    // The same folder picker as the output-folder dialog.
    EXPECT_NE(dialog->findChild<QWidget*>("editPath"), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>("checkBoxShowHidden"), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>("buttonNewFolder"), nullptr);
    // Row 1 of the places list is the file-system root.
    EXPECT_EQ(Control<QListWidget>(*dialog, "listPlaces")->item(1)->toolTip(), "/");
}

// Add Folder starts in the folder files were last added from, kept in config.ini across starts
// (by a scan or by the Add dialog), or at home when that folder is gone; a later showing keeps
// where the user left the tree.
TEST_F(BatchAddTest, StartsInTheFolderLastAddedFrom)
{
    // A config of its own keeps this test from reading or changing any other config.ini.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const std::string config = settings.path().toStdString() + "/config.ini";
    {
        // The first dialog lives in an inner scope, so it is destroyed before the ini file is
        // read. Its OK click stores the folder under [setting] addFolder.
        TFrmBatchAdd first(nullptr, config);
        first.ShowModeless();
        EXPECT_EQ(first.SelectedFolder(), QDir::homePath());
        ASSERT_TRUE(first.SelectFolder(tree.Path()));
        Control<QPushButton>(first, "buttonOK")->click();
    }
    EXPECT_EQ(platform::ReadIniString(config, "setting", "addFolder", ""), tree.Path().toStdString());

    TFrmBatchAdd next(nullptr, config); // the next start
    next.ShowModeless();
    EXPECT_EQ(next.SelectedFolder(), tree.Path());
    EXPECT_EQ(sources::OpenFileStartFolder(config), tree.Path()); // the Add dialog's too
    // After the dialog is hidden and shown again, it keeps the root folder that was just selected,
    // not the stored one.
    ASSERT_TRUE(next.SelectFolder(QDir::rootPath()));
    next.hide();
    next.ShowModeless();
    EXPECT_EQ(next.SelectedFolder(), QDir::rootPath());

    // A stored folder that no longer exists makes the dialog start at the home folder.
    platform::WriteIniString(config, "setting", "addFolder", tree.Path().toStdString() + "/gone");
    TFrmBatchAdd afterItWent(nullptr, config);
    afterItWent.ShowModeless();
    EXPECT_EQ(afterItWent.SelectedFolder(), QDir::homePath());
}

TEST_F(BatchAddTest, ScansATypedFolder)
{
    dialog->ShowModeless();
    auto* edit = Control<QLineEdit>(*dialog, "editPath");
    // `selectAll` makes the typed keys replace the home path instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, tree.Path() + "/Sub");
    Control<QPushButton>(*dialog, "buttonOK")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Rows(), QStringList({"Sub/d.avi"}));
}

TEST_F(BatchAddTest, ScanTable)
{
    struct Case
    {
        const char* ext;
        bool subfolders;
        QStringList rows;
    };
    // Five cases, each scanning the tree with one extension and subfolder setting. The expected
    // rows are listed in the order the list keeps them.
    const Case cases[] = {
        // Without subfolders, folders (x.avi too) are left out without a word: the user chose so.
        {"*", false, {"a.avi", "b.mp4"}},
        {"", false, {"a.avi", "b.mp4"}},
        {"  avi ", false, {"a.avi"}},
        {"*", true, {".hidden/e.avi", "a.avi", "b.mp4", "ro/f.avi", "Sub/d.avi", "x.avi/g.avi"}},
        {"avi", true, {"a.avi", "x.avi/g.avi"}},
    };
    for (const Case& c : cases) {
        list.Clear();
        // The asked questions add up across calls, so each round starts from an empty list.
        platform::AskedQuestions().clear();
        dialog->ShowModeless();
        // c.txt, where the typed extension lets it through, is the one file turned away.
        const bool typeRefused = QString(c.ext).trimmed().isEmpty() || QString(c.ext).trimmed() == "*";
        if (typeRefused) platform::QueueAnswer(QMessageBox::Ok);
        Scan(c.ext, c.subfolders);
        EXPECT_FALSE(dialog->isVisible()) << c.ext;
        EXPECT_EQ(Rows(), c.rows) << c.ext << " " << c.subfolders;
        // The expected message is the heading, a blank line, the reason, then each refused path
        // indented by four spaces.
        const QStringList expected{"Not added:\n\nType:\n    " + tree.Path() + "/c.txt"};
        EXPECT_EQ(platform::AskedQuestions(), typeRefused ? expected : QStringList()) << c.ext << " " << c.subfolders;
    }
}

// The window and corvane-batch take the same files from a folder of mixed files (the batch
// half is in tests/e2e/batch).
TEST_F(BatchAddTest, AFolderOfMixedFilesGivesItsMediaOnlyAndOneMessage)
{
    QTemporaryDir mixed;
    // "clip.MP4" is expected to be accepted, so the type check ignores letter case. The three
    // source files are refused together in one message.
    for (const char* name : {"main.c", "notes.a", "x.h", "movie.flv", "clip.MP4"})
        sources_test::Touch(mixed.path(), name);
    ASSERT_TRUE(dialog->SelectFolder(mixed.path()));
    platform::QueueAnswer(QMessageBox::Ok);
    Control<QPushButton>(*dialog, "buttonOK")->click();
    QStringList rows;
    for (int i = 0; i < list.RowCount(); ++i) rows << list.PathAt(i).mid(mixed.path().size() + 1);
    EXPECT_EQ(rows, QStringList({"clip.MP4", "movie.flv"}));
    const QString folder = mixed.path() + u'/';
    EXPECT_EQ(platform::AskedQuestions(), QStringList({"Not added:\n\nType:\n    " + folder + "main.c\n    " + folder
                                                       + "notes.a\n    " + folder + "x.h"}));
}

TEST_F(BatchAddTest, SecondScanAddsNothingAndSaysTheFilesAreListed)
{
    // The first scan adds a.avi and x.avi/g.avi. Scanning the same way again adds nothing, and
    // both files are reported under "Listed:".
    Scan("avi", true);
    const QStringList first = Rows();
    platform::QueueAnswer(QMessageBox::Ok);
    Scan("avi", true);
    EXPECT_EQ(Rows(), first);
    EXPECT_EQ(platform::AskedQuestions(), QStringList({"Not added:\n\nListed:\n    " + tree.Path() + "/a.avi\n    "
                                                       + tree.Path() + "/x.avi/g.avi"}));
}

TEST_F(BatchAddTest, OkWithoutASelectedFolderDoesNothing)
{
    dialog->ShowModeless();
    // With no selection, `SelectedFolder` is empty, and OK neither scans nor closes the dialog.
    Control<QTreeView>(*dialog, "treeFolders")->clearSelection();
    EXPECT_EQ(dialog->SelectedFolder(), QString());
    Control<QPushButton>(*dialog, "buttonOK")->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list.RowCount(), 0);
    Control<QPushButton>(*dialog, "buttonCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(BatchAddTest, StopEndsTheScanEarly)
{
    // Connecting `StopScan` to `FileFound` stops the scan at the first file, so exactly one row is
    // added even with subfolders on.
    QObject::connect(dialog.get(), &TFrmBatchAdd::FileFound, dialog.get(), &TFrmBatchAdd::StopScan);
    Scan("*", true);
    EXPECT_EQ(list.RowCount(), 1);
}

// ---- Output folder dialog ---------------------------------------------------------------

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    // Records whether the variable was set and its old value before overwriting it. `m_name` is
    // stored as a pointer, so the name must outlive the object, as the string literal "HOME" does.
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is removed again, not set to an empty value.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Answers the next modal dialog of type T once it shows (within about 5 s): `answer` gets
// it, then it is accepted. Its text goes to `*seen` for message boxes.
template <typename T>
void AnswerNext(std::function<void(T*)> answer, int attempts = 500)
{
    // Fires every 10 ms until a modal `T` is active, then runs `answer` and accepts it. The
    // default of 500 attempts gives about 5 s, after which it gives up without a failure. The
    // timer runs inside the modal dialog's own event loop, so it works while `exec()` blocks the
    // test.
    QTimer::singleShot(10, [answer, attempts] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(dialog);
            dialog->accept();
        } else if (attempts > 0) {
            AnswerNext<T>(answer, attempts - 1);
        }
    });
}
void CatchMessage(QString* seen)
{
    // Copies the box's text into `*seen` and accepts it. The waits below then poll `*seen` until
    // it is not empty.
    AnswerNext<QMessageBox>([seen](QMessageBox* box) { *seen = box->text(); });
}

// Waits (up to 10 s, handling events) until `read` gives `want`; returns the last reading.
// The tree reads folders in a thread of its own, so what it lists shows up a little later.
QStringList Eventually(const std::function<QStringList()>& read, const QStringList& want)
{
    QStringList seen;
    // A miss shows in the caller's comparison of what was last seen.
    (void)QTest::qWaitFor([&] { return (seen = read()) == want; }, 10000);
    return seen;
}

// The tree's node of `folder`; invalid when the tree hides it.
QModelIndex IndexOf(QWidget& dialog, const QString& folder)
{
    // Maps the file-system model's index through the proxy the view shows. A folder the proxy
    // filters out, such as a hidden dot folder, gives an invalid index.
    auto* shown = qobject_cast<QSortFilterProxyModel*>(dialog.findChild<QTreeView*>("treeFolders")->model());
    return shown->mapFromSource(dialog.findChild<QFileSystemModel*>()->index(folder));
}

// The names of the folders the tree lists under `folder` (read through the view's model).
QStringList TreeChildren(QWidget& dialog, const QString& folder)
{
    auto* model = dialog.findChild<QTreeView*>("treeFolders")->model();
    const QModelIndex parent = IndexOf(dialog, folder);
    // Asks the model to load children that have not been read yet. The names are sorted so the
    // comparison does not depend on load order.
    if (model->canFetchMore(parent)) model->fetchMore(parent);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row) names << model->index(row, 0, parent).data().toString();
    names.sort();
    return names;
}

class DirectoryDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Home gets Videos/out, and tmp gets sub/deeper and the hidden .dot/inner. The dialog is
        // built after all members, so HOME already points at the temporary home.
        ASSERT_TRUE(home.isValid() && tmp.isValid());
        QDir(home.path()).mkpath("Videos/out");
        QDir(tmp.path()).mkpath("sub/deeper");
        QDir(tmp.path()).mkpath(".dot/inner");
        dialog = std::make_unique<TFrmDirectory>();
    }

    sources_test::WithGuiApp app;
    QTemporaryDir home;
    // Outside the home folder, where the old tree could not go.
    QTemporaryDir tmp{QStringLiteral("/tmp/corvane-dirs-XXXXXX")};
    // Declared after `home`, so `home.path()` is valid when HOME is set, and HOME is restored
    // before `home` is removed.
    ScopedEnv homeEnv{"HOME", home.path()};
    std::unique_ptr<TFrmDirectory> dialog;
};

TEST_F(DirectoryDialogTest, StartsAtHomeOffersRootAndVolumesAndReachesTmp)
{
    EXPECT_EQ(dialog->windowTitle(), "Choose a directory");
    EXPECT_EQ(dialog->SelectedFolder(), home.path());
    EXPECT_EQ(Control<QLineEdit>(*dialog, "editPath")->text(), home.path());
    auto* places = Control<QListWidget>(*dialog, "listPlaces");
    ASSERT_GE(places->count(), 2);
    EXPECT_EQ(places->item(0)->text(), "Home");
    EXPECT_EQ(places->item(0)->toolTip(), home.path());
    EXPECT_EQ(places->item(1)->text(), "File system");
    EXPECT_EQ(places->item(1)->toolTip(), "/");
    // The tree is the whole file system.
    auto* view = Control<QTreeView>(*dialog, "treeFolders");
    const QModelIndex top = view->model()->index(0, 0, view->rootIndex());
    // The view's root has a single child, "/", so every folder can be reached from it.
    EXPECT_EQ(view->model()->rowCount(view->rootIndex()), 1);
    EXPECT_EQ(top.data(QFileSystemModel::FilePathRole).toString(), "/");

    QLineEdit field(QStringLiteral("/old"));
    // A queued path makes `ChooseInto` return true and write that path into the field. A queued
    // empty string acts as Cancel: it returns false, leaves the field as it was and clears
    // `ChosenFolder`.
    TFrmDirectory::QueueAnswer(tmp.path() + "/sub/deeper");
    EXPECT_TRUE(dialog->ChooseInto(&field));
    EXPECT_EQ(field.text(), tmp.path() + "/sub/deeper");

    TFrmDirectory::QueueAnswer(QString()); // Cancel
    EXPECT_FALSE(dialog->ChooseInto(&field));
    EXPECT_EQ(field.text(), tmp.path() + "/sub/deeper");
    EXPECT_EQ(dialog->ChosenFolder(), QString());
}

TEST_F(DirectoryDialogTest, OpensAtTheFolderTheFieldNames)
{
    struct Case
    {
        QString field;
        QString shown; // the folder selected while the dialog is open
    };
    // Order matters: the "gone" case expects "/sub" because the case before it left the tree
    // there. A trailing slash is removed.
    const Case cases[] = {
        {tmp.path() + "/sub", tmp.path() + "/sub"},
        {tmp.path() + "/sub/", tmp.path() + "/sub"},
        // A folder that is gone leaves the tree where it was.
        {tmp.path() + "/gone", tmp.path() + "/sub"},
        {home.path() + "/Videos/out", home.path() + "/Videos/out"},
    };
    for (const Case& c : cases) {
        QLineEdit field(c.field);
        QString shown;
        // A zero-delay timer runs inside `ChooseInto`'s modal loop. It records what is selected
        // while the dialog is open, then presses Cancel.
        QTimer::singleShot(0, [&] {
            shown = dialog->SelectedFolder();
            Control<QPushButton>(*dialog, "ButtonCancel")->click();
        });
        EXPECT_FALSE(dialog->ChooseInto(&field));
        EXPECT_EQ(shown, c.shown) << c.field.toStdString();
        EXPECT_EQ(field.text(), c.field);
    }
}

TEST_F(DirectoryDialogTest, FollowsFoldersMadeAndRemovedWhileOpen)
{
    dialog->show();
    ASSERT_TRUE(dialog->SelectFolder(tmp.path()));
    // The tree reads folders in the background, so the new "later" folder and the removed one are
    // waited for, not checked at once.
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({"sub"})),
              QStringList({"sub"}));
    ASSERT_TRUE(QDir(tmp.path()).mkdir("later"));
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({"later", "sub"})),
              QStringList({"later", "sub"}));
    // Chosen by clicking the node the tree shows.
    auto* view = Control<QTreeView>(*dialog, "treeFolders");
    // Choosing by the tree node alone, with nothing typed, is enough for OK to pick the folder.
    view->setCurrentIndex(IndexOf(*dialog, tmp.path() + "/later"));
    Control<QPushButton>(*dialog, "ButtonOK")->click();
    EXPECT_EQ(dialog->ChosenFolder(), tmp.path() + "/later");

    dialog->show();
    ASSERT_TRUE(QDir(tmp.path()).rmdir("later"));
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({"sub"})),
              QStringList({"sub"}));
}

TEST_F(DirectoryDialogTest, PathFieldGoesToTheTypedFolder)
{
    struct Case
    {
        QString typed;
        QString selected; // empty: the folder does not exist and a message says so
    };
    // "deeper" is read from the selected folder, so that case selects tmp/sub first. "~" expands
    // to the test's HOME. A missing path and a plain file each leave the selection as it was and
    // show a message that contains the trimmed text.
    const Case cases[] = {
        {tmp.path() + "/sub/deeper", tmp.path() + "/sub/deeper"},
        {"  " + tmp.path() + "/sub/  ", tmp.path() + "/sub"},
        {"deeper", tmp.path() + "/sub/deeper"}, // read from the selected folder
        {"~/Videos", home.path() + "/Videos"},
        {"/", "/"},
        {tmp.path() + "/nowhere", ""},
        {tmp.path() + "/file.txt", ""},
    };
    QFile file(tmp.path() + "/file.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    dialog->show();
    auto* edit = Control<QLineEdit>(*dialog, "editPath");
    for (const Case& c : cases) {
        if (c.typed == "deeper") {
            ASSERT_TRUE(dialog->SelectFolder(tmp.path() + "/sub"));
        }
        const QString before = dialog->SelectedFolder();
        edit->setText(c.typed);
        QString message;
        // Set up before Return is pressed, because the message box blocks inside `keyClick` until
        // it is answered.
        if (c.selected.isEmpty()) CatchMessage(&message);
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter goes there; it does not press OK.
        EXPECT_TRUE(dialog->isVisible()) << c.typed.toStdString();
        EXPECT_EQ(dialog->SelectedFolder(), c.selected.isEmpty() ? before : c.selected) << c.typed.toStdString();
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 5000));
            EXPECT_TRUE(message.contains(c.typed.trimmed())) << message.toStdString();
        } else {
            EXPECT_EQ(edit->text(), c.selected);
        }
    }

    // Typed and OK: the typed folder is chosen; a missing one keeps the dialog open.
    QString message;
    // OK with a missing typed folder shows a message and keeps the dialog open with nothing
    // chosen. A typed folder that exists closes it and is chosen.
    edit->selectAll();
    QTest::keyClicks(edit, tmp.path() + "/missing");
    CatchMessage(&message);
    Control<QPushButton>(*dialog, "ButtonOK")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 5000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ChosenFolder(), QString());
    edit->selectAll();
    QTest::keyClicks(edit, tmp.path() + "/sub");
    Control<QPushButton>(*dialog, "ButtonOK")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->ChosenFolder(), tmp.path() + "/sub");
}

TEST_F(DirectoryDialogTest, NewFolderIsMadeInTheSelectedFolderAndSelected)
{
    dialog->show();
    ASSERT_TRUE(dialog->SelectFolder(tmp.path()));
    // Sets the name in the input dialog. The new folder is made inside the selected folder and
    // then selected.
    AnswerNext<QInputDialog>([](QInputDialog* input) { input->setTextValue("made here"); });
    Control<QPushButton>(*dialog, "buttonNewFolder")->click();
    EXPECT_TRUE(QFileInfo(tmp.path() + "/made here").isDir());
    EXPECT_EQ(dialog->SelectedFolder(), tmp.path() + "/made here");

    // A name that is taken or is not a single name: the message names the folder and why.
    struct Case
    {
        const char* name;
        const char* reason;
    };
    // Each case must give a message that contains both the full path attempted and the system's
    // error text for why it failed.
    const Case cases[] = {{"sub", "File exists"}, {"a/b", "Invalid argument"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dialog->SelectFolder(tmp.path()));
        QString message;
        // The message catcher is set up from inside the input dialog's answer, so it starts
        // polling only after the name is entered, just before the error box appears.
        AnswerNext<QInputDialog>([&](QInputDialog* input) {
            input->setTextValue(c.name);
            CatchMessage(&message);
        });
        Control<QPushButton>(*dialog, "buttonNewFolder")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 5000));
        EXPECT_TRUE(message.contains(tmp.path() + "/" + c.name)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_EQ(dialog->SelectedFolder(), tmp.path());
    }
}

TEST_F(DirectoryDialogTest, DotFoldersShowOnRequest)
{
    auto* hidden = Control<QCheckBox>(*dialog, "checkBoxShowHidden");
    EXPECT_FALSE(hidden->isChecked());
    // Dot folders start hidden, so .dot is not listed until the box is ticked.
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({"sub"})),
              QStringList({"sub"}));
    hidden->setChecked(true);
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({".dot", "sub"})),
              QStringList({".dot", "sub"}));
    ASSERT_TRUE(dialog->SelectFolder(tmp.path() + "/.dot/inner"));
    // Hiding them again moves the selection out of the dot folder.
    hidden->setChecked(false);
    EXPECT_EQ(dialog->SelectedFolder(), tmp.path());
    EXPECT_EQ(Eventually([&] { return TreeChildren(*dialog, tmp.path()); }, QStringList({"sub"})),
              QStringList({"sub"}));
    // Choosing a dot folder (typed, or the output folder) shows them by itself.
    QLineEdit field(tmp.path() + "/.dot/inner");
    // Choosing a dot folder through `ChooseInto` ticks the show-hidden box by itself.
    TFrmDirectory::QueueAnswer(tmp.path() + "/.dot/inner");
    EXPECT_TRUE(dialog->ChooseInto(&field));
    EXPECT_TRUE(hidden->isChecked());
    EXPECT_EQ(dialog->ChosenFolder(), tmp.path() + "/.dot/inner");
}

TEST(DirectoryDialog, OkWithoutASelectionKeepsTheDialogOpen)
{
    sources_test::GuiApp();
    TFrmDirectory dialog;
    dialog.show();
    Control<QTreeView>(dialog, "treeFolders")->clearSelection();
    Control<QPushButton>(dialog, "ButtonOK")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ChosenFolder(), QString());
    // `reject` is what Esc and the close box do. It closes the dialog with nothing chosen.
    dialog.reject(); // Esc and the close box
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FolderPlaces, PseudoMountsAreLeftOut)
{
    struct Case
    {
        const char* type;
        const char* mount;
        bool pseudo;
    };
    // A mount is judged by its type and its path. For example, vfat under /media or /run/media is
    // kept, but vfat at /boot/efi is left out, and any type under /run that is not /run/media is
    // left out.
    const Case cases[] = {
        {"ext4", "/mnt/data", false},
        {"vfat", "/media/user/USB", false},
        {"vfat", "/run/media/user/USB", false},
        {"nfs4", "/srv/share", false},
        {"fuseblk", "/mnt/windows", false},
        {"proc", "/proc", true},
        {"sysfs", "/sys", true},
        {"tmpfs", "/run/user/1000", true},
        {"ext4", "/run/something", true},
        {"squashfs", "/snap/core/1", true},
        {"cgroup2", "/sys/fs/cgroup", true},
        {"devpts", "/dev/pts", true},
        {"vfat", "/boot/efi", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sources::IsPseudoMount(c.type, QString::fromLatin1(c.mount)), c.pseudo) << c.type << " " << c.mount;

    // The first two places are always home and "/". Every place after them must be an existing
    // folder.
    const QList<sources::FolderPlace> places = sources::FolderPlaces("H", "R");
    ASSERT_GE(places.size(), 2);
    EXPECT_EQ(places[0].path, QDir::homePath());
    EXPECT_EQ(places[1].path, "/");
    for (const sources::FolderPlace& p : places.mid(2)) EXPECT_TRUE(QFileInfo(p.path).isDir()) << p.path.toStdString();
}

// ---- File-exists dialog -----------------------------------------------------------------

class OverwriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sources_test::GuiApp();
        // Creates an empty clip.mp4 so the candidate path is already taken and the policy has to
        // decide.
        candidate = dir.path().toStdString() + "/clip.mp4";
        QFile f(QString::fromStdString(candidate));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    void Answer(TfrmOverWrite::Answer a, bool notice = false)
    {
        // Every queued answer is counted, so the policy's callback can tell an expected ask from
        // an unexpected one.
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
    // Each button gives one code for each state of the notice box: Ignore gives 0 or 2, OverWrite
    // 3 or 4, and AutoName 5 or 6.
    const Case cases[] = {
        {TfrmOverWrite::Answer::Ignore, false, 0},    {TfrmOverWrite::Answer::Ignore, true, 2},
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

// Using the close box before any button skips the file (an empty path) and remembers nothing, so
// the next file asks again. Once OverWrite has been chosen, the close box repeats it, for three
// asks in all.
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
    // Ignore with the box ticked is asked once. Every later file is then skipped without asking.
    Answer(TfrmOverWrite::Answer::Ignore, true);
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(Resolve(), "");
    EXPECT_EQ(asked, 1);
}

TEST_F(OverwriteTest, AutoNameWritesBesideTheTakenNames)
{
    // With clip.mp4 and clip(1).mp4 both taken, the expected automatic name is clip(1)(1).mp4.
    QFile f(dir.path() + "/clip(1).mp4");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Answer(TfrmOverWrite::Answer::AutoName);
    EXPECT_EQ(Resolve(), dir.path().toStdString() + "/clip(1)(1).mp4");
}

} // namespace
