// Links on a desktop where nothing opens them: every place that hands an address or a folder to
// the desktop shows it in the one dialog that lets the user copy it. And Help -> About with the
// libraries the build runs on, asked of the real encoder.
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/TfrmAbout.h"
#include "app/TfrmCommon.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmMain.h"
#include "app/TfrmOpenAddress.h"
#include "app/TfrmUnSupportFormat.h"
#include "app/ui_TfrmAbout.h"
#include "app/ui_TfrmHelpDialog.h"
#include "app/ui_TfrmMain.h"
#include "app/ui_TfrmOpenAddress.h"

#include "platform/Desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// An environment variable set (or removed) for one test and put back after it.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class LinksTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The desktop itself, not the recorder: what it does is what this is about.
        platform::SetOpenAddressHook({});
        bin = programDir + "bin";
        fs::create_directory(bin);
    }

    // A desktop with no browser, mail program or file manager: nothing on PATH to open an
    // address with, and no browser named in the environment.
    std::vector<std::unique_ptr<EnvironmentVariable>> NoOpener()
    {
        std::vector<std::unique_ptr<EnvironmentVariable>> env;
        env.push_back(std::make_unique<EnvironmentVariable>("PATH", bin.c_str()));
        for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
            env.push_back(std::make_unique<EnvironmentVariable>(name, nullptr));
        return env;
    }

    // An xdg-open on PATH that ends with `status`, writing the address it was given to a file.
    void Opener(int status)
    {
        const std::string path = bin + "/xdg-open";
        std::ofstream(path) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << bin << "/opened'\n"
                            << (status ? "echo \"xdg-open: no method available for opening '$1'\" >&2\n" : "")
                            << "exit " << status << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string OpenerGot()
    {
        std::ifstream in(bin + "/opened");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static bool Shown() { return QTest::qWaitFor([] { return frmOpenAddress->isVisible(); }, 5000); }

    std::string bin;
};

struct LinkCase
{
    const char* name;
    std::function<void()> open;
    std::function<QString()> shown; // the text the dialog's field holds
    const char* line;               // the property of the line above it
};

// Every way out of the program, on a desktop that opens nothing: the dialog names the address
// (a mailbox without "mailto:") or the folder, under the line that fits it.
TEST_F(LinksTest, EveryPlaceShowsWhatNothingOpened)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    const auto env = NoOpener();
    const std::string folder = programDir + "out put";
    fs::create_directory(folder);
    const LinkCase cases[] = {
        {"help", [] { frmMain->ui()->N_LocalHelp->trigger(); },
         [] { return QString::fromStdString(frmCommon->HelpPageUrl); }, "msgNoBrowser"},
        {"welcome",
         [] {
             frmHelpDialog->show();
             QTest::mouseClick(frmHelpDialog->ui()->ButtonYes, Qt::LeftButton);
         },
         [] { return QString::fromStdString(frmCommon->HelpPageUrl); }, "msgNoBrowser"},
        {"support", [] { frmMain->ui()->N_Support->trigger(); }, [] { return QStringLiteral("support@corvane.com"); },
         "msgNoMailProgram"},
        {"product", [] { frmMain->ui()->N_Product2->trigger(); },
         [] { return QStringLiteral("https://www.corvane.com/audio-extractor.htm"); }, "msgNoBrowser"},
        {"decoders",
         [] {
             frmUnSupportFormat->ExtensionList = ".rm,.mkv";
             frmUnSupportFormat->ButtonDownloadCodecsClick();
         },
         [] { return QString::fromStdString(frmCommon->CodecsPageUrl) + "?format=.rm,.mkv"; }, "msgNoBrowser"},
        {"output folder", [&] { frmMain->OpenOutputFolder(folder); }, [&] { return QString::fromStdString(folder); },
         "msgNoFileManager"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        frmOpenAddress->hide();
        c.open();
        ASSERT_TRUE(Shown());
        EXPECT_EQ(frmOpenAddress->ui()->editAddress->text(), c.shown());
        EXPECT_EQ(frmOpenAddress->ui()->editAddress->selectedText(), c.shown());
        EXPECT_TRUE(frmOpenAddress->ui()->editAddress->isReadOnly());
        EXPECT_EQ(frmOpenAddress->ui()->labelMessage->text(), frmOpenAddress->property(c.line).toString());
        EXPECT_FALSE(frmOpenAddress->isModal());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Copy puts the address on the clipboard; Close hides the dialog, which then shows the next
// address nothing opened.
TEST_F(LinksTest, CopyAndClose)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    const auto env = NoOpener();
    frmMain->ui()->N_FeedBack->trigger();
    ASSERT_TRUE(Shown());
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(frmOpenAddress->ui()->buttonCopy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://www.corvane.com/feedback.htm");
    QTest::mouseClick(frmOpenAddress->ui()->buttonClose, Qt::LeftButton);
    EXPECT_FALSE(frmOpenAddress->isVisible());
    frmMain->ui()->N_HomePage->trigger();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(frmOpenAddress->ui()->editAddress->text(), "https://www.corvane.com/");
}

// With xdg-open installed, its exit status tells: one that gives up (as it does with no
// browser) brings the dialog; one that hands the address on does not. It gets the address
// as it is, a folder as its path.
TEST_F(LinksTest, XdgOpenGivingUpBringsTheDialog)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    const auto env = NoOpener();
    Opener(3);
    frmMain->ui()->N_HomePage->trigger();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(frmOpenAddress->ui()->editAddress->text(), "https://www.corvane.com/");
    EXPECT_EQ(OpenerGot(), "https://www.corvane.com/");

    frmOpenAddress->hide();
    Opener(0);
    const std::string folder = programDir + "done";
    fs::create_directory(folder);
    frmMain->OpenOutputFolder(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenerGot() == folder; }, 5000)) << OpenerGot();
    QTest::qWait(300); // its end reaches the event loop
    EXPECT_FALSE(frmOpenAddress->isVisible());
}

// In Chinese the dialog speaks Chinese.
TEST_F(LinksTest, ChineseTexts)
{
    WriteConfig("[common]\nlanguage=1\n[setting]\ndisplayHelpDialog=0\n");
    Start();
    frmMain->LoadLanguage(frmCommon->LanguageFile);
    const auto env = NoOpener();
    frmMain->ui()->N_LocalHelp->trigger();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(frmOpenAddress->windowTitle(), QString::fromUtf8("请手动打开"));
    EXPECT_TRUE(frmOpenAddress->ui()->labelMessage->text().startsWith(QString::fromUtf8("没有网页浏览器")));
    EXPECT_EQ(frmOpenAddress->ui()->buttonCopy->text(), QString::fromUtf8("复制(&C)"));
    EXPECT_EQ(frmMain->ui()->N_About->text(), QString::fromUtf8("关于 Corvane"));
}

class AboutTest : public ShellFixture
{
protected:
    // The encoder of the build beside the test's program folder.
    void WithEncoder() { fs::create_symlink(fs::path(CORVANE_BIN_DIR) / "roza9d.exe", programDir + "roza9d.exe"); }

    // Help -> About, and its table once the encoder's answer is in: name -> (version, licence).
    std::map<QString, std::pair<QString, QString>> ShowAbout()
    {
        frmMain->ui()->N_About->trigger();
        EXPECT_TRUE(frmAbout->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([] { return frmAbout->EncoderAnswered(); }, 10000));
        std::map<QString, std::pair<QString, QString>> rows;
        QTreeWidget* table = frmAbout->ui()->tableLibraries;
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = table->topLevelItem(i);
            rows[row->text(0)] = {row->text(1), row->text(2)};
        }
        return rows;
    }
};

// What Debian's ffmpeg command, built on the same libraries, says of them.
QString FfmpegVersionText()
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-version"});
    if (!ffmpeg.waitForFinished(10000)) return {};
    return QString::fromLocal8Bit(ffmpeg.readAllStandardOutput());
}

// The versions are those of the libraries installed, as ffmpeg reports them too; the licence
// is the one their build was configured under, and x264 and x265 are named when libavcodec
// carries them.
TEST_F(AboutTest, ListsTheLibrariesTheEncoderRunsOn)
{
    WithEncoder();
    Start();
    const auto rows = ShowAbout();
    EXPECT_EQ(frmAbout->ui()->labelVersion->text(), "Version " CORVANE_VERSION);
    EXPECT_FALSE(frmAbout->ui()->labelEncoderProblem->isVisible());
    ASSERT_TRUE(rows.count("Qt"));
    EXPECT_EQ(rows.at("Qt"), std::make_pair(QString(qVersion()), QStringLiteral("LGPL-3.0-only")));
    ASSERT_TRUE(rows.count("Nettle"));
    EXPECT_EQ(rows.at("Nettle").second, "LGPL-3.0-or-later");

    const QString ffmpeg = FfmpegVersionText();
    ASSERT_FALSE(ffmpeg.isEmpty()) << "the ffmpeg command is a test dependency";
    const bool gpl = ffmpeg.contains("--enable-gpl");
    for (const char* library :
         {"libavutil", "libavcodec", "libavformat", "libavfilter", "libswscale", "libswresample"}) {
        SCOPED_TRACE(library);
        ASSERT_TRUE(rows.count(library));
        // "libavcodec     59. 37.100 / 59. 37.100": the version built against, then the one running.
        const auto said = QRegularExpression(QStringLiteral("%1 +\\d+\\. *\\d+\\. *\\d+ / +(\\d+)\\. *(\\d+)\\. *(\\d+)")
                                                 .arg(library))
                              .match(ffmpeg);
        ASSERT_TRUE(said.hasMatch()) << ffmpeg.toStdString();
        EXPECT_EQ(rows.at(library).first, said.captured(1) + "." + said.captured(2) + "." + said.captured(3));
        EXPECT_TRUE(rows.at(library).second.startsWith(gpl ? "GPL-" : "LGPL-")) << rows.at(library).second.toStdString();
    }
    // FFmpeg's row names each licence of its libraries.
    for (const char* library : {"libavutil", "libavcodec"})
        EXPECT_TRUE(rows.at("FFmpeg").second.split(", ").contains(rows.at(library).second)) << library;
    EXPECT_TRUE(ffmpeg.contains("ffmpeg version " + rows.at("FFmpeg").first)) << rows.at("FFmpeg").first.toStdString();
    for (const auto& [encoder, name] : {std::pair{"--enable-libx264", "x264"}, std::pair{"--enable-libx265", "x265"}}) {
        EXPECT_EQ(rows.count(name), ffmpeg.contains(encoder) ? 1u : 0u) << name;
        if (rows.count(name)) EXPECT_EQ(rows.at(name).second, "GPL-2.0-or-later");
    }
    QTest::mouseClick(frmAbout->ui()->buttonClose, Qt::LeftButton);
    EXPECT_FALSE(frmAbout->isVisible());
}

// Without a working encoder the dialog still comes up, with the program's own libraries, and
// says which encoder did not answer and what to do.
TEST_F(AboutTest, SaysWhenTheEncoderDoesNotAnswer)
{
    Start();
    const auto rows = ShowAbout();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.count("Qt") && rows.count("Nettle"));
    const QString problem = frmAbout->ui()->labelEncoderProblem->text();
    EXPECT_TRUE(frmAbout->ui()->labelEncoderProblem->isVisible());
    EXPECT_TRUE(problem.contains(QString::fromStdString(programDir + "roza9d.exe"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains("Reinstall")) << problem.toStdString();
}

TEST_F(AboutTest, ChineseTexts)
{
    WithEncoder();
    WriteConfig("[common]\nlanguage=1\n");
    Start();
    frmMain->LoadLanguage(frmCommon->LanguageFile);
    ShowAbout();
    EXPECT_EQ(frmAbout->windowTitle(), QString::fromUtf8("关于 Corvane"));
    EXPECT_EQ(frmAbout->ui()->labelVersion->text(), QString::fromUtf8("版本 " CORVANE_VERSION));
    EXPECT_EQ(frmAbout->ui()->tableLibraries->headerItem()->text(0), QString::fromUtf8("程序库"));
    EXPECT_EQ(frmAbout->ui()->tableLibraries->headerItem()->text(2), QString::fromUtf8("许可证"));
}

} // namespace
