/*
 * Tests of the main window's lifecycle, each starting from a config.ini written before Start().
 * They cover which remembered profile index the first show selects and applies, and that hiding
 * and showing again repeats none of that work. They also cover when the non-modal welcome dialog
 * appears, how its check box writes the setting, what the help and update items open, and what
 * closing saves and stops. Each test follows the same order: WriteConfig, then Start, then usually
 * ShowAndPaint, because the checked first-show effects happen only after the first paint.
 */
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmHelpDialog.h"
#include "app/ui_TfrmMain.h"

#include "console/TConsoleIO.h"
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "profiles/ProfileFolder.h"
#include "profiles/TFormatList.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class LifecycleTest : public ShellFixture
{
protected:
    // Counts the profile files in programDir's profile folder, which the tests take as the number
    // of entries in the format combo box.
    int ProfileCount() { return static_cast<int>(profiles::ProfilePaths(programDir + "profile/").size()); }
    // Fails the test at once if no paint arrives, since every check that follows relies on the
    // first-paint handling having run.
    void ShowAndPaint()
    {
        frmMain->show();
        ASSERT_TRUE(WaitForFirstPaint()) << "the window was never painted";
    }
};

// One case of the stored combo index: how it is derived from the profile count, and which index
// the first show is expected to end on.
struct IndexCase
{
    const char* name;
    int offsetFromCount; // stored index = count + offset; INT_MIN stores -1
    int expectedIndex;   // -1: none; -2: the last entry
};

class RememberedIndexTest : public LifecycleTest, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(RememberedIndexTest, FirstShowSelectsAndAppliesTheRememberedEntry)
{
    const int count = ProfileCount();
    // More than two entries keep index 0, index 1 or 2 and the last index distinct from one
    // another.
    ASSERT_GT(count, 2);
    // With 5 profiles: offset 0 stores 5, one past the end, and expects 0; offset -1 stores 4, and
    // the expected -2 resolves to 4; INT_MIN stores -1.
    const int stored = GetParam().offsetFromCount == INT_MIN ? -1 : count + GetParam().offsetFromCount;
    WriteConfig("[setting]\niComboxFormatIndex=" + std::to_string(stored) + "\ndisplayHelpDialog=0\n");
    Start();
    // Read before the first show, so the nothing-selected case can prove the first paint left the
    // applied profile unchanged.
    const std::string firstExtension = frmMain->CurrentExtension(); // applied at creation
    ShowAndPaint();
    const int expected = GetParam().expectedIndex == -2 ? count - 1 : GetParam().expectedIndex;
    EXPECT_EQ(frmMain->ui()->ComboBoxFormatSelect->currentIndex(), expected);
    if (expected == -1) {
        EXPECT_EQ(frmMain->CurrentExtension(), firstExtension);
    } else {
        // The settings panel shows the profile of the entry that ended up selected.
        const QString label = frmMain->ui()->ComboBoxFormatSelect->currentText();
        // Each combo label ends in "(*.ext)", so this ties the selected entry to the profile that
        // was actually applied.
        EXPECT_TRUE(label.endsWith("(*." + QString::fromStdString(frmMain->CurrentExtension()) + ")"))
            << label.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberedIndexTest,
                         ::testing::Values(IndexCase{"count_gives_first", 0, 0},
                                           IndexCase{"count_minus_one_gives_last", -1, -2},
                                           IndexCase{"minus_one_selects_none", INT_MIN, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The title and index set between the two shows must survive the second show, which shows that
// first-show handling runs only once.
TEST_F(LifecycleTest, HidingAndShowingAgainRepeatsNothing)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    ShowAndPaint();
    EXPECT_TRUE(frmMain->FirstPaintDone);
    frmMain->setWindowTitle("changed");
    frmMain->ui()->ComboBoxFormatSelect->setCurrentIndex(1);
    frmMain->hide();
    ShowAndPaint();
    EXPECT_EQ(frmMain->windowTitle(), "changed");
    EXPECT_EQ(frmMain->ui()->ComboBoxFormatSelect->currentIndex(), 1);
}

struct HelpCase
{
    const char* name;
    const char* setting; // nullptr: no key
    bool shown;
};

class WelcomeDialogTest : public LifecycleTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(WelcomeDialogTest, FirstPaintShowsItOnlyWhenEnabled)
{
    // A nullptr setting writes no config at all, so the key is missing. Per the cases below, "1",
    // a missing key and unparsable text show the dialog, while "0" and "2" do not.
    if (GetParam().setting) WriteConfig(std::string("[setting]\ndisplayHelpDialog=") + GetParam().setting + "\n");
    Start();
    ShowAndPaint();
    EXPECT_EQ(frmHelpDialog->isVisible(), GetParam().shown);
    // The dialog is expected to be non-modal in every case, whether shown or not.
    EXPECT_FALSE(frmHelpDialog->isModal());
}

INSTANTIATE_TEST_SUITE_P(Cases, WelcomeDialogTest,
                         ::testing::Values(HelpCase{"zero", "0", false}, HelpCase{"one", "1", true},
                                           HelpCase{"two", "2", false}, HelpCase{"missing", nullptr, true},
                                           HelpCase{"garbage", "x", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No config is written, so the welcome dialog is up after the first paint. Clicking 6 pixels in at
// half height hits the box itself. Reading the key right after each click shows the setting is
// written on toggle, not when the dialog closes.
TEST_F(LifecycleTest, WelcomeCheckBoxWritesAtOnce)
{
    Start();
    ShowAndPaint();
    auto* box = frmHelpDialog->ui()->CheckBoxDontDisplay;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(ReadConfigKey("setting", "displayHelpDialog"), "0");
    QTest::mouseClick(frmHelpDialog->ui()->ButtonNo, Qt::LeftButton);
    EXPECT_FALSE(frmHelpDialog->isVisible());
    EXPECT_EQ(ReadConfigKey("setting", "displayHelpDialog"), "0");

    frmHelpDialog->show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(ReadConfigKey("setting", "displayHelpDialog"), "1");
    QTest::mouseClick(frmHelpDialog->ui()->ButtonYes, Qt::LeftButton);
    EXPECT_FALSE(frmHelpDialog->isVisible());
    ASSERT_EQ(openedAddresses.size(), 1);
    EXPECT_EQ(openedAddresses[0], "https://www.corvane.com/help-corvane.php");
}

TEST_F(LifecycleTest, HelpMenuOpensTheAddressesOfTheLanguageSet)
{
    // language=1 selects the other address set. Each trigger records exactly one address, in
    // trigger order.
    WriteConfig("[common]\nlanguage=1\n[setting]\ndisplayHelpDialog=0\n");
    Start();
    frmMain->ui()->N_LocalHelp->trigger();
    frmMain->ui()->N_HomePage->trigger();
    frmMain->ui()->N_Support->trigger();
    frmMain->ui()->N_FeedBack->trigger();
    frmMain->ui()->N_Product3->trigger();
    EXPECT_EQ(openedAddresses, QStringList({"https://www.corvane.cn/help-corvane.php", "https://www.corvane.cn/",
                                            "mailto:support@corvane.cn", "https://www.corvane.cn/contactus.htm",
                                            "https://www.corvane.cn/video-joiner.htm"}));
}

// The sleep keeps the encoder's process running, so close must actively end it. Closing is also
// expected to release the shared context at once, empty the file list and save index 2.
TEST_F(LifecycleTest, CloseWritesTheIndexAndStopsTheEncoder)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    ShowAndPaint();
    frmMain->ui()->ComboBoxFormatSelect->setCurrentIndex(2);
    frmMain->ConsoleIO()->Start("/bin/sleep 30");
    ASSERT_TRUE(frmMain->ConsoleIO()->IsRunning());
    WriteFile("a.avi", "x");
    frmMain->Sources->AddSourceFile(QString::fromStdString(programDir + "a.avi"));
    ASSERT_EQ(frmMain->Sources->RowCount(), 1);

    frmMain->close();
    EXPECT_EQ(frmCommon, nullptr); // released by the close handling
    QElapsedTimer t;
    t.start();
    while (frmMain->ConsoleIO()->IsRunning() && t.elapsed() < 5000) QTest::qWait(20);
    EXPECT_FALSE(frmMain->ConsoleIO()->IsRunning());
    EXPECT_EQ(frmMain->ui()->listViewFiles->model()->rowCount(), 0);
    EXPECT_EQ(ReadConfigKey("setting", "iComboxFormatIndex"), "2");
}

TEST_F(LifecycleTest, CloseWithNothingSelectedWritesMinusOne)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\niComboxFormatIndex=-1\n");
    Start();
    ShowAndPaint();
    frmMain->close();
    EXPECT_EQ(ReadConfigKey("setting", "iComboxFormatIndex"), "-1");
}

// The updater is a shell script made executable with mode 0755, and it touches the marker file
// when it runs. The trigger is queued with singleShot(0) so it fires inside exec(). A return of 0
// means the program ended itself; 99 means the guard fired.
TEST_F(LifecycleTest, WithAnUpdaterCheckForUpdatesStartsItAndEndsWithoutTheCloseHandling)
{
    const std::string marker = programDir + "updater-ran";
    WriteFile("update.EXE", "#!/bin/sh\ntouch '" + marker + "'\n");
    chmod((programDir + "update.EXE").c_str(), 0755);
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    ShowAndPaint();
    frmMain->ui()->ComboBoxFormatSelect->setCurrentIndex(1);
    QTimer::singleShot(0, [] { frmMain->ui()->N_Update->trigger(); });
    QTimer::singleShot(10000, [] { QApplication::exit(99); }); // a guard, should never fire
    EXPECT_EQ(QApplication::exec(), 0);
    // No close handling: the index was not saved and the shared context is still there.
    EXPECT_EQ(ReadConfigKey("setting", "iComboxFormatIndex"), "<missing>");
    EXPECT_NE(frmCommon, nullptr);
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    QElapsedTimer t;
    t.start();
    while (!platform::FileExists(marker) && t.elapsed() < 5000) QTest::qWait(20);
    EXPECT_TRUE(platform::FileExists(marker));
}

struct NoUpdaterCase
{
    const char* name;
    const char* updaterMode; // nullptr: no update.EXE; else the file's mode, e.g. "0644"
    QMessageBox::StandardButton answer;
    bool opensHomePage;
};

class NoUpdaterTest : public LifecycleTest, public ::testing::WithParamInterface<NoUpdaterCase>
{
};

// Where no updater ships (a distribution's package), the item says where updates come from
// and the program, with its list, stays.
TEST_P(NoUpdaterTest, CheckForUpdatesExplainsAndKeepsTheProgram)
{
    if (GetParam().updaterMode) {
        WriteFile("update.EXE", "#!/bin/sh\nexit 0\n");
        // The mode string is parsed in base 8. "0644" gives read and write but no execute bit,
        // which the case expects to count as having no updater.
        chmod((programDir + "update.EXE").c_str(), std::stoi(GetParam().updaterMode, nullptr, 8));
    }
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    ShowAndPaint();
    const std::string clip = programDir + "clip.avi";
    WriteFile("clip.avi", "x");
    frmMain->AddSourceFile(QString::fromStdString(clip));
    ASSERT_EQ(frmMain->Sources->RowCount(), 1);
    // Clears any questions asked during startup, so only the one asked by the update item is
    // counted. QueueAnswer supplies the reply to it.
    platform::AskedQuestions().clear();
    platform::QueueAnswer(GetParam().answer);
    QTimer::singleShot(0, [] { frmMain->ui()->N_Update->trigger(); });
    // Getting 7 back from exec() after 300 ms means the program was still running and nothing had
    // ended the loop before then.
    QTimer::singleShot(300, [] { QApplication::exit(7); }); // still running: it was not ended
    EXPECT_EQ(QApplication::exec(), 7) << "the program ended";
    ASSERT_NE(frmMain, nullptr);
    EXPECT_EQ(frmMain->Sources->RowCount(), 1);
    EXPECT_NE(frmCommon, nullptr);
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_EQ(platform::AskedQuestions().front(), frmMain->Texts.msgUpdateFromPackage);
    EXPECT_FALSE(frmMain->Texts.msgUpdateFromPackage.isEmpty());
    if (GetParam().opensHomePage)
        EXPECT_EQ(openedAddresses, QStringList{QString::fromStdString(frmCommon->HomePageUrl)});
    else
        EXPECT_TRUE(openedAddresses.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoUpdaterTest,
                         ::testing::Values(NoUpdaterCase{"none_yes_opens_home_page", nullptr, QMessageBox::Yes, true},
                                           NoUpdaterCase{"none_no_opens_nothing", nullptr, QMessageBox::No, false},
                                           NoUpdaterCase{"not_executable_counts_as_none", "0644", QMessageBox::No,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The window's size and place are kept in config.ini at close and used at the next show, as
// they are while they fit the screen (the offscreen one is 800x800); a place off every screen is
// not used.
TEST_F(LifecycleTest, WindowSizeAndPlaceAreRemembered)
{
    // The stored size and place fit inside the 800x800 offscreen screen, so they are expected to
    // be used exactly as written.
    WriteConfig("[setting]\ndisplayHelpDialog=0\n[window]\nwidth=700\nheight=660\nleft=40\ntop=30\n");
    Start();
    ShowAndPaint();
    EXPECT_EQ(frmMain->size(), QSize(700, 660));
    EXPECT_EQ(frmMain->pos(), QPoint(40, 30));
    frmMain->resize(650, 700);
    frmMain->move(60, 50);
    // Lets the resize and move take effect before close reads the geometry back and saves it.
    QApplication::processEvents();
    frmMain->close();
    EXPECT_EQ(ReadConfigKey("window", "width"), "650");
    EXPECT_EQ(ReadConfigKey("window", "height"), "700");
    EXPECT_EQ(ReadConfigKey("window", "left"), "60");
    EXPECT_EQ(ReadConfigKey("window", "top"), "50");
}

TEST_F(LifecycleTest, APlaceOffEveryScreenIsNotUsed)
{
    // Left and top of -30000 lie off every screen. The size is still expected to be used, but the
    // frame's center is expected to land inside the primary screen's available area.
    WriteConfig("[setting]\ndisplayHelpDialog=0\n[window]\nwidth=700\nheight=700\nleft=-30000\ntop=-30000\n");
    Start();
    ShowAndPaint();
    EXPECT_EQ(frmMain->size(), QSize(700, 700));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frmMain->frameGeometry().center()));
}
