#include "TfrmCommon.h"

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

TfrmCommon* frmCommon = nullptr;

namespace {
// The sites' base addresses and support mailboxes are settings so that a test (or a mirror)
// can point them elsewhere; the defaults use https, since the error report carries the
// user's e-mail address and the encoder log.
struct SiteDefaults
{
    const char* siteKey;
    const char* siteDefault;
    const char* mailKey;
    const char* mailDefault;
    const char* feedbackPath;
};
constexpr SiteDefaults kChinese{"chineseSite", "https://www.corvane.cn", "chineseSupport", "support@corvane.cn", "/contactus.htm"};
constexpr SiteDefaults kEnglish{"englishSite", "https://www.corvane.com", "englishSupport", "support@corvane.com", "/feedback.htm"};

std::string WithoutTrailingSlash(std::string s)
{
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}
} // namespace

TfrmCommon::TfrmCommon(const std::string& programDir)
{
    InitContext(programDir.empty() ? platform::ProgramDir() : programDir);
}

void TfrmCommon::InitContext(const std::string& programDir)
{
    ProgramDir = programDir;
    if (ProgramDir.empty() || ProgramDir.back() != '/') ProgramDir += '/';
    ConfigFile = platform::SettingsDirFor(ProgramDir) + "config.ini";
    LanguageId = platform::ReadIniInt(ConfigFile, "common", "language", 2);

    const bool chinese = LanguageId == 1;
    const SiteDefaults& site = chinese ? kChinese : kEnglish;
    LanguageFile = ProgramDir + (chinese ? "language/gb.ini" : "language/en.ini");
    SplashFile = ProgramDir + (chinese ? "splash-gb.bmp" : "splash-en.bmp");

    SiteUrl = WithoutTrailingSlash(platform::ReadIniString(ConfigFile, "web", site.siteKey, site.siteDefault));
    const std::string mail = platform::ReadIniString(ConfigFile, "web", site.mailKey, site.mailDefault);
    HomePageUrl = SiteUrl + "/";
    SupportUrl = "mailto:" + mail;
    FeedbackUrl = SiteUrl + site.feedbackPath;
    HelpPageUrl = SiteUrl + "/help-corvane.php";
    CodecsPageUrl = SiteUrl + "/codecs.php";
    BugReportUrl = SiteUrl + "/bug_report_submit.php";
}

bool TfrmCommon::HelpDialogEnabled() const
{
    return platform::ReadIniInt(ConfigFile, "setting", "displayHelpDialog", 1) == 1;
}

bool TfrmCommon::LogFileEnabled() const
{
    return platform::ReadIniInt(ConfigFile, "setting", "logfile", 0) == 1;
}

std::string TfrmCommon::LogFile() const
{
    return platform::DirectoryOf(ConfigFile) + "logFile.txt";
}

std::string TfrmCommon::ReadProductName() const
{
    return platform::ReadIniString(LanguageFile, "frmMain", "caption", "");
}

void TfrmCommon::OpenUrl(const std::string& address) const
{
    platform::OpenAddress(QString::fromUtf8(address.c_str()));
}

void TfrmCommon::OpenHomePage() const { OpenUrl(HomePageUrl); }
void TfrmCommon::OpenSupport() const { OpenUrl(SupportUrl); }
void TfrmCommon::OpenFeedback() const { OpenUrl(FeedbackUrl); }
void TfrmCommon::OpenHelpPage() const { OpenUrl(HelpPageUrl); }
