/*
 * Checks that TfrmCommon, built on a program folder, takes its file paths and web addresses from
 * config.ini there. The parameterised test writes a [common] language value, or no file at all,
 * and expects the Chinese language file, splash bitmap and addresses only in the cases marked
 * chinese. Another test writes a [web] section and expects the site and support addresses to come
 * from it. A third rewrites [setting] keys after construction, so the help-dialog and log-file
 * flags must read the file again on each call.
 */
#include "app/TfrmCommon.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

struct LanguageCase
{
    const char* name;
    // With a null value the test writes no config.ini at all, so the constructor runs on an empty
    // folder.
    const char* value; // nullptr: no key at all
    bool chinese;
};

class InitContextTest : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(InitContextTest, LanguageChoosesFilesAndAddresses)
{
    QTemporaryDir prog;
    // The trailing slash lets every expected path be written as dir plus a bare file name.
    const std::string dir = prog.path().toStdString() + "/";
    // The temporary stream is flushed and closed at the end of this statement, before the
    // constructor reads the file.
    if (GetParam().value) std::ofstream(dir + "config.ini") << "[common]\nlanguage=" << GetParam().value << "\n";
    TfrmCommon common(dir);
    EXPECT_EQ(common.ProgramDir, dir);
    EXPECT_EQ(common.ConfigFile, dir + "config.ini");
    if (GetParam().chinese) {
        EXPECT_EQ(common.LanguageFile, dir + "language/gb.ini");
        EXPECT_EQ(common.SplashFile, dir + "splash-gb.bmp");
        EXPECT_EQ(common.FeedbackUrl, "https://www.corvane.cn/contactus.htm");
        EXPECT_EQ(common.SupportUrl, "mailto:support@corvane.cn");
    } else {
        EXPECT_EQ(common.LanguageFile, dir + "language/en.ini");
        EXPECT_EQ(common.SplashFile, dir + "splash-en.bmp");
        EXPECT_EQ(common.FeedbackUrl, "https://www.corvane.com/feedback.htm");
        EXPECT_EQ(common.SupportUrl, "mailto:support@corvane.com");
    }
    // Both languages share the same four page paths; only the site in front of them changes.
    const std::string site = GetParam().chinese ? "https://www.corvane.cn" : "https://www.corvane.com";
    EXPECT_EQ(common.HomePageUrl, site + "/");
    EXPECT_EQ(common.HelpPageUrl, site + "/help-corvane.php");
    EXPECT_EQ(common.CodecsPageUrl, site + "/codecs.php");
    EXPECT_EQ(common.BugReportUrl, site + "/bug_report_submit.php");
}

// Only "1" and "0x1" choose Chinese, so the value is read as a number that accepts a hex prefix
// and must equal 1. "2", "7", "0", "x" and a missing key all give English. The lambda names each
// case by its name field, which gtest requires to be a plain identifier.
INSTANTIATE_TEST_SUITE_P(Cases, InitContextTest,
                         ::testing::Values(LanguageCase{"one", "1", true}, LanguageCase{"two", "2", false},
                                           LanguageCase{"zero", "0", false}, LanguageCase{"seven", "7", false},
                                           LanguageCase{"garbage", "x", false}, LanguageCase{"hex_one", "0x1", true},
                                           LanguageCase{"missing", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InitContext, SiteAddressesComeFromTheWebSection)
{
    QTemporaryDir prog;
    const std::string dir = prog.path().toStdString() + "/";
    // With no language key the English entries apply. The site already ends in "/", so
    // "bug_report_submit.php" is appended without another slash, and the support address gets
    // "mailto:" put in front of it.
    std::ofstream(dir + "config.ini") << "[web]\nenglishSite=http://127.0.0.1:8123/\nenglishSupport=help@example.org\n";
    TfrmCommon common(dir);
    EXPECT_EQ(common.BugReportUrl, "http://127.0.0.1:8123/bug_report_submit.php");
    EXPECT_EQ(common.SupportUrl, "mailto:help@example.org");
}

TEST(InitContext, FlagsCountOnlyWhenExactlyOne)
{
    QTemporaryDir prog;
    const std::string dir = prog.path().toStdString() + "/";
    TfrmCommon common(dir);
    EXPECT_TRUE(common.HelpDialogEnabled()); // no file: default 1
    EXPECT_FALSE(common.LogFileEnabled());
    // With "2" and "5" both flags are off, so any number other than 1 disables a flag.
    platform::WriteIniString(common.ConfigFile, "setting", "displayHelpDialog", "2");
    platform::WriteIniString(common.ConfigFile, "setting", "logfile", "5");
    EXPECT_FALSE(common.HelpDialogEnabled());
    EXPECT_FALSE(common.LogFileEnabled());
    // An unreadable "x" gives the default 1 again and turns the help dialog back on, while "1"
    // turns the log file on.
    platform::WriteIniString(common.ConfigFile, "setting", "displayHelpDialog", "x");
    platform::WriteIniString(common.ConfigFile, "setting", "logfile", "1");
    EXPECT_TRUE(common.HelpDialogEnabled());
    EXPECT_TRUE(common.LogFileEnabled());
}

} // namespace
