// Start-up with odd files where Corvane expects its own: the window comes up within a few
// seconds, the user is told which file is wrong, and the windows have texts.
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/StartUp.h"
#include "app/TfrmCommon.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmMain.h"
#include "app/TfrmSplash.h"
#include "app/ui_TfrmMain.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "support/NoRootFileAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class StartUpTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The format list reads the profiles of the program folder.
        platform::SetProgramDirOverride(programDir);
        WriteConfig("[setting]\r\ndisplayHelpDialog=0\r\n");
    }
    void TearDown() override
    {
        delete frmSplash;
        frmSplash = nullptr;
        ShellFixture::TearDown();
    }
    // Runs the start-up sequence, returns how long the window took to come up, and lets the
    // event loop show what start-up held back.
    qint64 StartUpAndShow()
    {
        QElapsedTimer clock;
        clock.start();
        StartUp(programDir);
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(frmMain->isVisible());
        EXPECT_TRUE(WaitForFirstPaint()) << "the window was never painted";
        return elapsed;
    }
    // The messages that name `path`.
    QStringList MessagesAbout(const std::string& path) const
    {
        return errors.filter(QString::fromStdString('"' + path + '"'));
    }
    void ExpectEnglishTexts()
    {
        EXPECT_EQ(frmMain->windowTitle(), "Corvane");
        EXPECT_EQ(platform::ApplicationTitle(), "Corvane");
        EXPECT_EQ(frmMain->ui()->ActionFileAdd->text(), "Add");
        EXPECT_EQ(frmMain->ui()->buttonConvert->text(), "Convert");
        EXPECT_FALSE(frmMain->ui()->N_1->title().isEmpty());
        EXPECT_FALSE(frmMain->Texts.msgStatusRun.isEmpty());
        EXPECT_FALSE(frmHelpDialog->findChild<QLabel*>("LabelWelcom")->text().isEmpty());
        EXPECT_EQ(frmCommon->ReadProductName(), "Corvane");
    }
};

struct OddFile
{
    const char* name;
    const char* relative; // under the program folder
    const char* kind;     // "fifo", "zero", "folder", "missing", "garbage"
    const char* reason;   // part of the message
    bool languageFile;    // English texts expected
};

class OddFileTest : public StartUpTest, public ::testing::WithParamInterface<OddFile>
{
};

TEST_P(OddFileTest, WindowComesUpWithAClearMessage)
{
    const OddFile& c = GetParam();
    const std::string path = programDir + c.relative;
    fs::remove(path);
    const std::string kind = c.kind;
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == "zero") {
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    }
    if (kind == "folder") fs::create_directory(path);
    if (kind == "garbage") {
        std::string bytes;
        for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) % 251);
        WriteFile(c.relative, bytes);
    }

    EXPECT_LT(StartUpAndShow(), 5000);
    const QStringList about = MessagesAbout(path);
    ASSERT_EQ(about.size(), 1) << errors.join("\n").toStdString();
    EXPECT_TRUE(about.first().contains(c.reason)) << about.first().toStdString();
    if (c.languageFile) {
        EXPECT_TRUE(about.first().contains("English")) << about.first().toStdString();
        ExpectEnglishTexts();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddFileTest,
    ::testing::Values(OddFile{"fifo_profile", "profile/99-pipe.pf", "fifo", "named pipe", false},
                      OddFile{"dev_zero_profile", "profile/99-zero.pf", "zero", "device", false},
                      OddFile{"folder_named_like_the_language_file", "language/en.ini", "folder", "folder", true},
                      OddFile{"missing_language_file", "language/en.ini", "missing", "does not exist", true},
                      OddFile{"dev_zero_language_file", "language/en.ini", "zero", "device", true},
                      OddFile{"fifo_language_file", "language/en.ini", "fifo", "named pipe", true},
                      OddFile{"garbage_language_file", "language/en.ini", "garbage", "none of the texts", true},
                      OddFile{"fifo_skin", "skins/Silver.ssk", "fifo", "named pipe", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, TheLanguageFileIsOpenedOnceAtStartUp)
{
    // Every open of the file is counted by the kernel's file watch.
    const std::string file = programDir + "language/en.ini";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
    StartUpAndShow();
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ++opens;
    }
    close(watch);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(frmMain->ui()->ActionFileAdd->text(), "Add");
}

TEST_F(StartUpTest, AKeyWithAnEmptyValueGivesAnEmptyText)
{
    // Not a broken file: the key is there, its text is empty.
    WriteFile("language/en.ini", "[App]\r\nTitle=T\r\n[frmMain]\r\nCaption=\r\nActionFileAdd=Add it\r\n");
    StartUpAndShow();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(frmMain->windowTitle(), "");
    EXPECT_EQ(frmMain->ui()->ActionFileAdd->text(), "Add it");
    EXPECT_EQ(frmMain->ui()->ActionFileDelete->text(), "");
}

// File > Exit with the item editor open over the list: the program goes down without an
// undefined-behaviour or memory report (what the address-sanitizer build checks).
TEST_F(StartUpTest, FileExitWithTheItemEditorOpenEndsCleanly)
{
    StartUpAndShow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    WriteFile("a.avi", "x");
    frmMain->AddSourceFile(QString::fromStdString(programDir + "a.avi"));
    QTreeView* list = frmMain->ui()->listViewFiles;
    ASSERT_EQ(list->model()->rowCount(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QApplication::processEvents();
    EXPECT_TRUE(frmMain->ui()->GroupBoxEditItem->isVisible());
    frmMain->ui()->ActionExit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frmMain->isVisible());
    DestroyApplicationWindows();
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(StartUpTest, ASettingsFileThatCanNotBeReadKeepsItsBytesThroughAStartAndAClose)
{
    const std::string config = programDir + "config.ini";
    const std::string settings =
        "[common]\r\nlanguage=2\r\n[skin]\r\nskin=3\r\n[setting]\r\noutputFolder=/srv/videos\r\n"
        "iComboxFormatIndex=2\r\ndisplayHelpDialog=0\r\nlogfile=1\r\n[web]\r\nenglishSite=https://example.org\r\n";
    WriteConfig(settings);
    ASSERT_EQ(chmod(config.c_str(), 0200), 0);
    {
        testsupport::NoRootFileAccess noRoot;
        ASSERT_TRUE(noRoot.Effective());
        EXPECT_LT(StartUpAndShow(), 5000);
        frmMain->close();
        QApplication::processEvents();
    }
    struct stat st;
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0200u);
    chmod(config.c_str(), 0600);
    EXPECT_EQ(Slurp(config), settings);
    // Told at start-up (once, though the first show tries to store the output folder) and
    // again when the close could not store the format.
    const QStringList about = MessagesAbout(config);
    ASSERT_GE(about.size(), 1) << errors.join("\n").toStdString();
    EXPECT_LE(about.size(), 2) << errors.join("\n").toStdString();
    EXPECT_TRUE(about.first().contains("Permission denied")) << about.first().toStdString();
}

} // namespace
