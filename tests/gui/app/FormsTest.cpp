// The forms carry every control under the name the code and the language files use, and the
// fixed captions and entries the window designs give them.
#include "app/TfrmCommon.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmMain.h"
#include "app/TfrmUnSupportFormat.h"

#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// These have static storage because QApplication keeps referring to argc and argv for as long as
// it exists.
int argc = 1;
char arg0[] = "forms";
char* argv[] = {arg0, nullptr};

// Every test in the suite shares one QApplication and one TfrmCommon, because a process may hold
// only one QApplication.
class FormsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        app = new QApplication(argc, argv);
        // Without a shared context the window finds no profiles; the error goes here instead
        // of a modal box that nobody would answer.
        SwallowErrors();
        programDir = new QTemporaryDir;
        // frmCommon is not a member of this fixture. The suite points it at a TfrmCommon over an
        // empty temporary folder, so no config.ini exists there.
        frmCommon = new TfrmCommon(programDir->path().toStdString());
    }
    static void SwallowErrors()
    {
        // The hook drops every message it receives.
        platform::SetErrorHook([](const QString&) {});
    }
    // The seams are reset after every test: each one swallows the errors again.
    void SetUp() override { SwallowErrors(); }
    // frmCommon is deleted before the folder it reads from, and the QApplication goes last, after
    // every widget is gone.
    static void TearDownTestSuite()
    {
        delete frmCommon;
        // Setting it back to null keeps a freed object from staying reachable between suites.
        frmCommon = nullptr;
        delete programDir;
        delete app;
    }
    static QApplication* app;
    static QTemporaryDir* programDir;
};
QApplication* FormsTest::app = nullptr;
QTemporaryDir* FormsTest::programDir = nullptr;

TEST_F(FormsTest, MainWindowHasEveryNamedControl)
{
    TfrmMain w;
    // findChild compares objectName exactly, so these names must match the forms letter for
    // letter, odd spellings included.
    for (const char* name : {"listViewFiles",
                             "GroupBoxEditItem",
                             "groupBoxButtons",
                             "buttonAdd",
                             "buttonDelete",
                             "buttonClearAll",
                             "buttonMoveUp",
                             "buttonMoveDown",
                             "groupBoxStatus",
                             "labelCurrentDecrption",
                             "labelCurrentProgress",
                             "labelCurrentInfo",
                             "progressBarCurrent",
                             "GroupBoxFormat",
                             "ComboBoxFormatSelect",
                             "groupBoxSettings",
                             "GroupBoxSettingsVideo",
                             "GroupBoxSettingsAudio",
                             "ComboBoxVideoCodec",
                             "comboBoxVideoBitrate",
                             "comboBoxFrameRate",
                             "comboBoxVideoSize",
                             "ComboBoxAspect",
                             "ComboBoxAudioCodec",
                             "comboBoxAudioBitrate",
                             "comboBoxSampleRate",
                             "comboBoxChannel",
                             "labelVideoCodec",
                             "labelVideoBitrate",
                             "labelFrameRate",
                             "labelVideoSize",
                             "LabelVideoAspect",
                             "labelAudioCodec",
                             "labelAudioBitrate",
                             "labelSampleRate",
                             "labelChannel",
                             "groupBoxOutput",
                             "labelOutput",
                             "editOutputFolder",
                             "BitBtnOutput",
                             "buttonConvert",
                             "LabelEditItemFile",
                             "LabelEditItemFileName",
                             "LabelFileStartTime",
                             "MaskEditFileStartTime",
                             "LabelFileDuration",
                             "MaskEditItemFileDuration",
                             "LabelEditItemMinutes",
                             "ButtonEditItemOK",
                             "ButtonEditItemCancel"}) {
        // Streaming the name makes a failure report which control is missing.
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    }
    for (const char* name :
         {"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete", "ActionFileClearAll", "ActionFileMoveUp",
          "ActionFileMoveDown", "ActionConvertNow", "ActionExit", "ActionSetDirectory", "N_LocalHelp", "N_HomePage",
          "N_Support", "N_FeedBack", "N_Update"}) {
        EXPECT_NE(w.findChild<QAction*>(name), nullptr) << name;
    }
    // The skin and product entries must exist under numbered names, N_Skin1 to N_Skin18 and
    // N_Product1 to N_Product7.
    for (int i = 1; i <= 18; ++i) EXPECT_NE(w.findChild<QAction*>(QString("N_Skin%1").arg(i)), nullptr) << i;
    for (int i = 1; i <= 7; ++i) EXPECT_NE(w.findChild<QAction*>(QString("N_Product%1").arg(i)), nullptr) << i;
}

TEST_F(FormsTest, MainWindowCompositionDetails)
{
    TfrmMain w;
    auto* list = w.findChild<QTreeView*>("listViewFiles");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->columnCount(), 6); // path, start, duration, state, length, size
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // isVisibleTo(&w) judges visibility relative to w, so the hidden state can be checked without
    // showing the window.
    EXPECT_FALSE(w.findChild<QWidget*>("GroupBoxEditItem")->isVisibleTo(&w));
    EXPECT_FALSE(w.findChild<QWidget*>("ComboBoxVideoCodec")->isVisibleTo(&w));
    EXPECT_FALSE(w.findChild<QWidget*>("ComboBoxAudioCodec")->isVisibleTo(&w));
    EXPECT_TRUE(w.findChild<QLineEdit*>("editOutputFolder")->isReadOnly());
    auto* aspect = w.findChild<QComboBox*>("ComboBoxAspect");
    // An ASSERT is used here so that itemText(3) is never read from a shorter list.
    ASSERT_EQ(aspect->count(), 4);
    EXPECT_EQ(aspect->itemText(0), "auto");
    EXPECT_EQ(aspect->itemText(3), "16:10");
    EXPECT_EQ(aspect->currentText(), "auto");
    EXPECT_EQ(w.findChild<QLineEdit*>("MaskEditItemFileDuration")->text(), "00:00:00");

    // The File menu's order, separators included.
    QStringList file;
    // Separators are recorded as "-", so a single comparison covers both the order of the entries
    // and where the separators sit.
    for (QAction* a : w.findChild<QMenu*>("N_1")->actions()) file << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(file,
              QStringList({"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete", "ActionFileClearAll", "-",
                           "ActionFileMoveUp", "ActionFileMoveDown", "-", "ActionConvertNow", "ActionStopKeep", "-",
                           "ActionExit"}));
    QStringList popup;
    // The pop-up repeats the File menu's editing entries but ends with ActionPreview, while
    // ActionStopKeep appears only in the File menu.
    for (QAction* a : w.PopupMenuList->actions()) popup << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(popup, QStringList({"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete", "ActionFileClearAll", "-",
                                  "ActionFileMoveUp", "ActionFileMoveDown", "-", "ActionPreview"}));
    QStringList bar;
    // The top-level entries are compared by the object names of the menus they open.
    for (QAction* a : w.menuBar()->actions()) bar << a->menu()->objectName();
    EXPECT_EQ(bar, QStringList({"N_1", "N_Skin", "N_Tools", "N_Help"}));
}

// Resizing gives the list the extra width and height; the panel below it (buttons, progress,
// format, settings, output folder) keeps its designed size and stays whole, Convert below it.
// Smaller than designed (a small or strongly scaled screen), the list keeps a few rows and the
// panel scrolls instead of being squeezed, with Convert still in view.
TEST_F(FormsTest, ResizingGrowsTheListAndKeepsThePanel)
{
    TfrmMain w;
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    w.show();
    // Painted, and fitted onto the screen once after that: what follows sizes it at will.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.FirstPaintDone; }));
    QApplication::processEvents();
    const QSize designed = w.size();
    QWidget* list = w.findChild<QWidget*>("listViewFiles");
    QWidget* settings = w.findChild<QWidget*>("groupBoxSettings");
    QWidget* convert = w.findChild<QWidget*>("buttonConvert");
    auto* scroll = w.findChild<QScrollArea*>("panelScroll");
    ASSERT_NE(scroll, nullptr);
    const QSize listDesigned = list->size(), settingsBefore = settings->size(), convertBefore = convert->size();
    // At its designed size the panel must fit without a vertical scroll bar.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the designed window scrolls its panel";
    // A part counts as in view only when its rectangle, mapped into w, lies inside the window and
    // none of it is clipped or covered.
    const auto inView = [&w](QWidget* part) {
        const QRect at(part->mapTo(&w, QPoint(0, 0)), part->size());
        return QRect(QPoint(0, 0), w.size()).contains(at) && part->visibleRegion() == QRegion(part->rect());
    };

    // A size well above the design must give the list more than 400 px of extra width and more
    // than 100 px of extra height.
    w.resize(1100, 800);
    QApplication::processEvents();
    const QSize listAt1100 = list->size();
    EXPECT_GT(listAt1100.width(), listDesigned.width() + 400);
    EXPECT_GT(listAt1100.height(), listDesigned.height() + 100);
    w.resize(1200, 900);
    QApplication::processEvents();
    ASSERT_EQ(w.size(), QSize(1200, 900));
    // Every pixel more goes to the list.
    EXPECT_EQ(list->size(), listAt1100 + QSize(100, 100));
    EXPECT_EQ(settings->size(), settingsBefore);
    EXPECT_EQ(convert->size(), convertBefore);
    for (QWidget* part : {settings, convert, w.findChild<QWidget*>("groupBoxOutput")}) {
        EXPECT_TRUE(inView(part)) << part->objectName().toStdString();
        // Each part's top must lie at or below the list's bottom edge.
        EXPECT_GT(part->mapTo(&w, QPoint(0, 0)).y(), list->mapTo(&w, QPoint(0, list->height())).y() - 1)
            << part->objectName().toStdString();
    }
    // The file column takes the list's extra width.
    EXPECT_GT(static_cast<QTreeView*>(list)->header()->sectionSize(0), sources::SourceList::kPathWidth + 500);

    // This shrinks the window to two thirds of its designed height, for example 600 to 400, with
    // the designed width kept.
    w.resize(designed.width(), designed.height() * 2 / 3);
    QApplication::processEvents();
    ASSERT_LT(w.height(), designed.height());
    // The list must keep at least four text lines of height while the panel scrolls.
    EXPECT_GE(list->height(), 4 * list->fontMetrics().height());
    EXPECT_EQ(settings->size(), settingsBefore);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(inView(convert));
    EXPECT_EQ(convert->size(), convertBefore);
}

TEST_F(FormsTest, DialogsHaveTheirControls)
{
    // The dialogs are built but never shown; findChild works on them all the same.
    TfrmHelpDialog help;
    for (const char* name : {"LabelWelcom", "LabelIntroduction", "ButtonYes", "ButtonNo", "CheckBoxDontDisplay"})
        EXPECT_NE(help.findChild<QWidget*>(name), nullptr) << name;
    TfrmUnSupportFormat uns;
    for (const char* name :
         {"GroupBoxNotice", "LabelUnSupportFormat", "ButtonDownloadCodecs", "ButtonCancel", "LabelErrorMsg",
          "LabelUserName", "EditUserName", "LabelUserEmail", "EditUserEmail", "LabelOrderID", "EditOrderID",
          "LabelOrderIDNotice", "RichEditErrorMsg", "ButtonSendErrorReport"})
        EXPECT_NE(uns.findChild<QWidget*>(name), nullptr) << name;
    // Neither dialog is modal when it is constructed.
    EXPECT_FALSE(help.isModal());
    EXPECT_FALSE(uns.isModal());
}

} // namespace
