#include "GuiApp.h"
#include "platform/Desktop.h"
#include "sources/OpenFileDialog.h"
#include "sources/SourceList.h"
#include "sources/SupportedExtensions.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using sources::SourceList;

namespace {

class SourceListTest : public testing::Test
{
protected:
    void SetUp() override { sources_test::GuiApp(); }

    QStringList Paths() const
    {
        QStringList paths;
        for (int i = 0; i < list.RowCount(); ++i) paths << list.PathAt(i);
        return paths;
    }

    void AddAll(const QStringList& paths)
    {
        for (const QString& p : paths) list.AddSourceFile(p);
    }

    sources_test::WithGuiApp app;
    QTreeView tree;
    SourceList list{&tree};
};

TEST_F(SourceListTest, AddSourceFileAcceptanceTable)
{
    struct Case
    {
        const char* path;
        bool added;
    };
    const Case cases[] = {
        {"/v/a.avi", true},     {"/v/a.avi", false}, // exact duplicate
        {"/v/A.avi", true},                          // other letter case is another path
        {"/v/clip.MP4", true},                       // the extension is lower-cased before the test
        {"/v/clip.txt", false}, {"/v/clip.jpg", false},
        {"/v/noext", false},    {"/v/x.mp", true},          // substring of "*.mp2"
        {"/v/x.3g", true},                                  // substring of "*.3gp"
        {"/v/x.m", true},                                   // substring of "*.mov"
        {"/v/x.mp5", false},    {"/v/dir.avi/clip", false}, // the dot is in a folder name only
        {"/v/Movies", false},
    };
    for (const Case& c : cases) {
        const int before = list.RowCount();
        list.AddSourceFile(QString::fromUtf8(c.path));
        EXPECT_EQ(list.RowCount() - before, c.added ? 1 : 0) << c.path;
        if (c.added) {
            const int last = list.RowCount() - 1;
            EXPECT_EQ(list.PathAt(last), QString::fromUtf8(c.path));
            EXPECT_EQ(list.StartAt(last), QStringLiteral("00:00:00"));
            EXPECT_EQ(list.DurationAt(last), QString());
        }
    }
}

TEST_F(SourceListTest, DuplicateIndexFollowsEveryRemoval)
{
    AddAll({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
    list.SelectRow(1);
    list.DeleteSelectedRows();
    EXPECT_EQ(Paths(), QStringList({"/v/a.avi", "/v/c.avi"}));
    list.AddSourceFile("/v/b.avi");
    EXPECT_EQ(list.RowCount(), 3);

    list.Clear();
    list.AddSourceFile("/v/a.avi");
    EXPECT_EQ(Paths(), QStringList({"/v/a.avi"}));

    // Rows removed straight on the model (not through SourceList) are seen too.
    list.AddSourceFile("/v/b.avi");
    ASSERT_TRUE(list.Rows()->removeRows(0, 1));
    list.AddSourceFile("/v/a.avi");
    list.AddSourceFile("/v/b.avi");
    EXPECT_EQ(Paths(), QStringList({"/v/b.avi", "/v/a.avi"}));
}

TEST_F(SourceListTest, DeleteWithNothingSelectedKeepsAll)
{
    AddAll({"/v/a.avi", "/v/b.avi"});
    tree.clearSelection();
    list.DeleteSelectedRows();
    EXPECT_EQ(list.RowCount(), 2);
}

TEST_F(SourceListTest, DropAddsLocalFilesInOrderAndPassesFoldersOnAsNames)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Movies");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/v/3.mkv"), QUrl::fromLocalFile("/v/1.avi"),
                  QUrl(QStringLiteral("https://example.org/x.avi")), QUrl::fromLocalFile(dir.path() + "/Movies"),
                  QUrl::fromLocalFile("/v/2.mp4")});
    list.AddDropped(&data);
    EXPECT_EQ(Paths(), QStringList({"/v/3.mkv", "/v/1.avi", "/v/2.mp4"}));
}

TEST_F(SourceListTest, WindowTakesDropsThroughItsEvents)
{
    QWidget window;
    list.AcceptDropsOn(&window);
    EXPECT_TRUE(window.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/v/a.avi"), QUrl::fromLocalFile("/v/b.ogg")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(Paths(), QStringList({"/v/a.avi", "/v/b.ogg"}));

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
        {0, true, {"/v/a.avi", "/v/b.avi", "/v/c.avi"}, 0},  // top row up: nothing
        {2, false, {"/v/a.avi", "/v/b.avi", "/v/c.avi"}, 2}, // last row down: nothing
        {1, true, {"/v/b.avi", "/v/a.avi", "/v/c.avi"}, 0},
        {1, false, {"/v/a.avi", "/v/c.avi", "/v/b.avi"}, 2},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddAll({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
        list.Rows()->SetTimes(1, "00:00:05", "00:01:00"); // the times travel with the path
        list.SelectRow(c.selected);
        c.up ? list.MoveSelectedRowUp() : list.MoveSelectedRowDown();
        EXPECT_EQ(Paths(), c.expected) << c.selected << c.up;
        EXPECT_EQ(list.SelectedRow(), c.selectedAfter);
        const int b = c.expected.indexOf("/v/b.avi");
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
    list.AddSourceFile("/v/a.avi");
    EXPECT_EQ(list.RowCount(), 3);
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
        {"row added", [this] { list.AddSourceFile("/v/d.avi"); }, false},
        {"row selected", [this] { list.SelectRow(1); }, false},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddAll({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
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
        for (int i = 0; i < c.rows; ++i) list.AddSourceFile(QString("/v/%1.avi").arg(i));
        platform::AskedQuestions().clear();
        platform::QueueAnswer(c.answer);
        EXPECT_EQ(list.ClearAll(nullptr, "Clear the list?"), c.answer == QMessageBox::Ok);
        EXPECT_EQ(platform::AskedQuestions(), QStringList({"Clear the list?"}));
        EXPECT_EQ(list.RowCount(), c.rowsAfter);
    }
}

TEST_F(SourceListTest, OpenFileDialogAddsSupportedNamesInOrder)
{
    sources::QueueOpenFileAnswer({"/v/b.avi", "/v/x.txt", "/v/a.mp4", "/v/b.avi"});
    list.AddFromOpenDialog(nullptr);
    EXPECT_EQ(Paths(), QStringList({"/v/b.avi", "/v/a.mp4"}));
    sources::QueueOpenFileAnswer({}); // cancelled
    list.AddFromOpenDialog(nullptr);
    EXPECT_EQ(list.RowCount(), 2);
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
    sources::QueueOpenFileAnswer({other.path() + "/a.mp4"});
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
    EXPECT_EQ(entries[0].description, "Support files");
    EXPECT_EQ(entries[0].patterns, QString::fromLatin1(sources::SupportedExtensions));
    EXPECT_EQ(entries[0].patterns.split(';').size(), 44);
    EXPECT_EQ(entries[9].description, "Raw H264 Files (*.h261;*.h264)");
    EXPECT_EQ(entries[9].patterns, "*.h261;*.h264");
    EXPECT_EQ(entries[16].description, "Monkey's Audio Files (*.ape;*.cue)");
    EXPECT_EQ(entries[21].description, "Sony MTS Files (*.mts)");
    EXPECT_EQ(entries[22].description, "All files (*.*)");
    EXPECT_EQ(entries[22].patterns, "*.*");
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
