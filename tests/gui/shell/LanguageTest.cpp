/*
 * Loads language files into the started windows and checks what reaches the widgets and texts. A
 * file with only the main caption blanks every other text. Section and key names match without
 * regard to case, and quotes and blanks around values are dropped. The Chinese file shows through
 * the main window, both folder dialogs, the format list and the open-file dialog, and the start
 * caption agrees with the convert action. Two tests start no window: they read the shipped files
 * as bytes, checking that both hold the same keys and every key LanguageKeys lists, that en.ini is
 * ASCII and that gb.ini survives a GBK round trip.
 */
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/LanguageLoader.h"
#include "app/TfrmCommon.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmMain.h"
#include "app/TfrmUnSupportFormat.h"
#include "app/ui_TfrmMain.h"

#include "sources/OpenFileDialog.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"

#include "platform/CodePage.h"
#include "platform/Desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Adds nothing to ShellFixture; it names the suite and is the base of the parameterized suite
// below.
class LanguageTest : public ShellFixture
{
};

// Texts missing from the loaded file come out empty instead of keeping the previous language's
// words. The application title stays empty as well, so it is not taken from the caption.
TEST_F(LanguageTest, AFileWithOnlyTheCaptionEmptiesEverythingElse)
{
    Start();
    WriteFile("only.ini", "[frmMain]\r\nCaption=Just a title\r\n");
    frmMain->LoadLanguage(programDir + "only.ini");
    EXPECT_EQ(frmMain->windowTitle(), "Just a title");
    EXPECT_EQ(platform::ApplicationTitle(), "");
    EXPECT_EQ(frmMain->ui()->ActionFileAdd->text(), "");
    EXPECT_EQ(frmMain->ui()->buttonAdd->text(), "");
    EXPECT_EQ(frmMain->ui()->GroupBoxFormat->title(), "");
    EXPECT_EQ(frmMain->ui()->listViewFiles->model()->headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(frmMain->ui()->N_Skin->title(), "");
    EXPECT_EQ(frmMain->Texts.msgClearAll, "");
    EXPECT_EQ(frmMain->Texts.StringStopCaption, "");
    EXPECT_EQ(frmHelpDialog->windowTitle(), "");
    EXPECT_EQ(frmHelpDialog->findChild<QLabel*>("LabelWelcom")->text(), "");
    EXPECT_EQ(frmUnSupportFormat->UnsupportedPattern, "");
}

struct SpellingCase
{
    const char* name;
    const char* file;
    const char* title;
};

// Each instance writes its SpellingCase file and checks only the resulting window title.
class LanguageSpellingTest : public LanguageTest, public ::testing::WithParamInterface<SpellingCase>
{
};

TEST_P(LanguageSpellingTest, IniRulesApply)
{
    Start();
    WriteFile("t.ini", GetParam().file);
    frmMain->LoadLanguage(programDir + "t.ini");
    EXPECT_EQ(frmMain->windowTitle(), GetParam().title);
}

// Files use "\n" alone; capitals checks case-blind section and key names, quoted checks stripped
// double quotes, blanks checks trimming, so "  Spaced  " becomes "Spaced". The name lambda makes
// each case's name the test suffix, e.g. IniRulesApply/quoted.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageSpellingTest,
                         ::testing::Values(SpellingCase{"capitals", "[FRMMAIN]\nCAPTION=Big\n", "Big"},
                                           SpellingCase{"quoted", "[frmMain]\nCaption=\"Quoted title\"\n",
                                                        "Quoted title"},
                                           SpellingCase{"blanks", "[frmMain]\n  Caption =  Spaced  \n", "Spaced"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageTest, ChineseFileReadsAsChineseOnAUtf8Desktop)
{
    // The decoding of the language file's bytes depends on this codeset, so the test stops instead
    // of reporting wrong characters.
    ASSERT_EQ(platform::SystemCodeset(), "UTF-8") << "the suite runs under C.UTF-8";
    // language=1 selects the Chinese file, the same value the screens driver writes for gb.
    WriteConfig("[common]\nlanguage=1\n");
    Start();
    frmMain->LoadLanguage(frmCommon->LanguageFile);
    EXPECT_EQ(frmMain->ui()->ActionFileAdd->text(), QString::fromUtf8("添加"));
    EXPECT_EQ(frmMain->ui()->GroupBoxFormat->title(), QString::fromUtf8("输出格式"));
    EXPECT_EQ(platform::ApplicationTitle(), QString::fromUtf8("Corvane 视频转换器"));
    EXPECT_TRUE(frmMain->Texts.msgStatusRun.contains("%s"));
    // The folder picker inside both folder dialogs, its places and its messages too.
    for (QWidget* dialog : {static_cast<QWidget*>(FrmDirectory), static_cast<QWidget*>(FrmBatchAdd)}) {
        // Both dialogs are checked because each holds its own folder picker, found by object name.
        EXPECT_EQ(dialog->findChild<QCheckBox*>("checkBoxShowHidden")->text(), QString::fromUtf8("显示隐藏文件夹"));
        EXPECT_EQ(dialog->findChild<QPushButton*>("buttonNewFolder")->text(), QString::fromUtf8("新建文件夹"));
        EXPECT_EQ(dialog->findChild<QListWidget*>("listPlaces")->item(0)->text(), QString::fromUtf8("主文件夹"));
        // The not-found message is read as a dynamic property and must keep its "%s" placeholder.
        const QString notFound = dialog->findChild<QObject*>("folderChooser")->property("msgFolderNotFound").toString();
        EXPECT_TRUE(notFound.startsWith(QString::fromUtf8("文件夹")) && notFound.contains("%s"))
            << notFound.toStdString();
    }
    // The formats carry the names the language gives them, the extension after each.
    QStringList formats;
    for (int i = 0; i < frmMain->ui()->ComboBoxFormatSelect->count(); ++i)
        formats << frmMain->ui()->ComboBoxFormatSelect->itemText(i);
    // Each label is the language's name for the format followed directly by the extension in
    // parentheses.
    for (const char* label : {"MP4 视频 (MPEG-4)，用于播放器(*.mp4)", "MP4 视频 (H.265/HEVC)(*.mp4)",
                              "FLAC 无损音频(*.flac)", "Opus 音频(*.opus)"})
        EXPECT_TRUE(formats.contains(QString::fromUtf8(label)))
            << label << " not in " << formats.join(", ").toStdString();
    // The product name is the main window's caption, as bytes of the file.
    EXPECT_EQ(platform::DecodeBytes(QByteArray::fromStdString(frmCommon->ReadProductName()), "GBK"),
              frmMain->windowTitle());
}

// The open-file dialog's title and every filter's name are in the interface's language; the
// first filter names the files Corvane reads.
TEST_F(LanguageTest, OpenFileDialogSpeaksTheLanguage)
{
    WriteConfig("[common]\nlanguage=1\n");
    Start();
    frmMain->LoadLanguage(frmCommon->LanguageFile);
    // An empty answer cancels the dialog, and the title and filters it was opened with stay
    // recorded for the checks below.
    sources::QueueOpenFileAnswer({}); // Add, then Cancel
    frmMain->ui()->ActionFileAdd->trigger();
    EXPECT_EQ(sources::LastOpenFileDialogTitle(), QString::fromUtf8("打开视频文件"));
    // 23 is the number of filters; the real dialog's type list must show the same count.
    ASSERT_EQ(sources::LastOpenFileDialogFilters().size(), 23);
    EXPECT_TRUE(sources::LastOpenFileDialogFilters()[0].startsWith(QString::fromUtf8("支持的文件 (")));

    QFileDialog dialog;
    sources::SetUpOpenFileDialog(dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打开视频文件"));
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 23);
    const TLanguageSource chinese = LoadLanguageSource(frmCommon->LanguageFile);
    const QStringList keys = sources::OpenFileDialogTextKeys();
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // The keys are offset by one against the combo: entry i matches key i + 1.
    for (int i = 0; i < types->count(); ++i) {
        SCOPED_TRACE(keys[i + 1].toStdString());
        EXPECT_EQ(types->itemText(i), LanguageText(chinese, "OpenFileDialog", keys[i + 1].toLatin1().constData()));
        // Requiring a Han character catches an English fallback, even when the key lookup would
        // match.
        EXPECT_TRUE(types->itemText(i).contains(han)) << types->itemText(i).toStdString();
    }

    // Loading English afterwards must change the dialog's title and first filter name.
    frmMain->LoadLanguage(programDir + "language/en.ini");
    EXPECT_EQ(sources::OpenFileDialogTitle(), "Open video files");
    EXPECT_EQ(sources::OpenFileFilterEntries()[0].description, "Supported files");
}

TEST_F(LanguageTest, StartCaptionAndConvertActionAgree)
{
    Start();
    // The start caption, the convert action, the button and the ready status line must agree in
    // each shipped file.
    for (const char* file : {"language/en.ini", "language/gb.ini"}) {
        frmMain->LoadLanguage(programDir + file);
        EXPECT_EQ(frmMain->ui()->ActionConvertNow->text(), frmMain->Texts.StringStartCaption) << file;
        EXPECT_EQ(frmMain->ui()->buttonConvert->text(), frmMain->Texts.StringStartCaption) << file;
        EXPECT_FALSE(frmMain->Texts.StringStopCaption.isEmpty()) << file;
        EXPECT_EQ(frmMain->ui()->labelCurrentInfo->text(), frmMain->Texts.msgStatusReady) << file;
        EXPECT_EQ(frmMain->ui()->labelCurrentInfo->toolTip(), frmMain->Texts.msgStatusReady) << file;
    }
}

// Sections and keys of a shipped file, read from the file itself (names compared without
// regard to case, as the loader finds them).
std::map<std::string, std::set<std::string>> KeysOf(const std::string& path)
{
    // Example: "[FrmMain]\r\nCaption=x" gives {"frmmain": {"caption"}}; keys before any section
    // fall under "", and blanks around a key are kept.
    std::ifstream in(path, std::ios::binary);
    std::map<std::string, std::set<std::string>> keys;
    std::string line, section;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[') {
            // Without a closing bracket, find gives npos and the substring runs to the end of the
            // line.
            section = lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos) keys[section].insert(lower(line.substr(0, eq)));
    }
    return keys;
}

TEST(LanguageFiles, BothShippedFilesHoldTheSameKeysAndEveryKeyTheLoaderReads)
{
    const auto en = KeysOf(CORVANE_SOURCE_DIR "/resources/language/en.ini");
    const auto gb = KeysOf(CORVANE_SOURCE_DIR "/resources/language/gb.ini");
    // The maps are compared whole, so a section or key present in only one file fails.
    EXPECT_EQ(en, gb);
    // Each pair LanguageKeys lists is lowercased the same way before it is looked up.
    for (const auto& [section, key] : LanguageKeys()) {
        std::string s = section, k = key;
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(en.count(s) && en.at(s).count(k)) << section << "/" << key << " missing in en.ini";
        EXPECT_TRUE(gb.count(s) && gb.at(s).count(k)) << section << "/" << key << " missing in gb.ini";
    }
}

TEST(LanguageFiles, EnglishIsAsciiAndChineseIsValidGbk)
{
    std::ifstream en(CORVANE_SOURCE_DIR "/resources/language/en.ini", std::ios::binary);
    std::stringstream e;
    e << en.rdbuf();
    // Every byte must be below 0x80, so any non-ASCII character in en.ini fails.
    for (unsigned char c : e.str()) EXPECT_LT(c, 0x80);
    std::ifstream gb(CORVANE_SOURCE_DIR "/resources/language/gb.ini", std::ios::binary);
    std::stringstream g;
    g << gb.rdbuf();
    // Decoding and encoding again gives the same bytes only when every sequence was valid GBK.
    const QByteArray bytes = QByteArray::fromStdString(g.str());
    EXPECT_EQ(platform::EncodeText(platform::DecodeBytes(bytes, "GBK"), "GBK"), bytes);
}

} // namespace
