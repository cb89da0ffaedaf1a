#include "TfrmCommon.h"

#include "BugReport.h"
#include "LanguageLoader.h"

#include "app/skin/SkinOperations.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QPointer>
#include <stdexcept>

#include <QCoreApplication>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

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
constexpr SiteDefaults kChinese{"chineseSite", "https://www.corvane.cn", "chineseSupport", "support@corvane.cn",
                                "/contactus.htm"};
constexpr SiteDefaults kEnglish{"englishSite", "https://www.corvane.com", "englishSupport", "support@corvane.com",
                                "/feedback.htm"};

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
    ProgramDir = platform::WithTrailingSlash(programDir);
    ConfigFile = platform::SettingsDirFor(ProgramDir) + "config.ini";
    // A settings file that exists but can't be read is left alone (IniFile refuses to write
    // over it) and the user is told why the settings are the defaults.
    const std::string unreadable = platform::IniFileUnreadableReason(ConfigFile);
    SettingsProblem = unreadable.empty() ? std::string() : platform::UnreadableIniMessage(ConfigFile, unreadable);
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

bool TfrmCommon::LogFileEnabled() const { return platform::ReadIniInt(ConfigFile, "setting", "logfile", 0) == 1; }

std::string TfrmCommon::LogFile() const { return platform::DirectoryOf(ConfigFile) + "logFile.txt"; }

std::string TfrmCommon::ReadProductName() const
{
    return LoadLanguageSource(LanguageFile).Texts.Read("frmMain", "caption", "");
}

void TfrmCommon::OpenUrl(const std::string& address)
{
    platform::OpenAddress(QString::fromUtf8(address.c_str()));
}

void TfrmCommon::OpenHomePage() const { OpenUrl(HomePageUrl); }
void TfrmCommon::OpenSupport() const { OpenUrl(SupportUrl); }
void TfrmCommon::OpenFeedback() const { OpenUrl(FeedbackUrl); }
void TfrmCommon::OpenHelpPage() const { OpenUrl(HelpPageUrl); }

int TfrmCommon::ReadSkinNumber() const { return skin::ReadSkinNumber(ConfigFile); }
void TfrmCommon::SaveSkinNumber(int number) const { skin::SaveSkinNumber(ConfigFile, number); }
void TfrmCommon::ApplySkin(skin::TsuiSkinEngine& engine, int number) const
{
    skin::ApplySkin(engine, ProgramDir, number);
}
void TfrmCommon::LoadSkinFile(skin::TsuiSkinEngine& engine, const QString& path) const
{
    skin::LoadSkinFile(engine, path);
}

std::string TfrmCommon::UpdaterPath() const { return ProgramDir + "update.EXE"; }

bool TfrmCommon::UpdaterAvailable() const
{
    struct stat st
    {
    };
    const std::string path = UpdaterPath();
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void TfrmCommon::StartUpdater() const
{
    // The outcome is not examined: the updater takes over from here.
    QProcess::startDetached(QString::fromLocal8Bit(UpdaterPath().c_str()), {},
                            QString::fromLocal8Bit(ProgramDir.c_str()));
    // Every event loop ends, a run's nested one included; the windows are destroyed on the
    // way out and the runner stops its child as it is released.
    QCoreApplication::exit(0);
}

void TfrmCommon::OpenCodecsPage(const std::string& extensionList) const
{
    // The list comes from file names: encoded, it can't add parameters or a fragment to the
    // address. The commas between extensions stay readable.
    const QByteArray list = QByteArray::fromStdString(extensionList).toPercentEncoding(",");
    OpenUrl(CodecsPageUrl + "?format=" + list.toStdString());
}

void TfrmCommon::SendBugReport(const std::string& userName, const std::string& userEmail, const std::string& orderId,
                               const std::string& debugInfo, QWidget* parent) const
{
    // Read now, so an edited language file shows in the report. The language has its own
    // encoding; the report goes out in the locale's charset like every other field.
    const TLanguageSource language = LoadLanguageSource(LanguageFile);
    const QString product = LanguageText(language, "frmMain", "caption");
    const std::string body = bugreport::BuildFormBody(
        bugreport::ReportFields(userName, userEmail, orderId, debugInfo, platform::ToSystemBytes(product)));
    const QPointer<QWidget> owner(parent);

    // Nothing of this object is used past the wait: the main window may close meanwhile.
    const bugreport::PostResult result = bugreport::PostForm(QString::fromUtf8(BugReportUrl.c_str()),
                                                             QByteArray::fromStdString(body), BugReportTimeoutMs);
    if (!result.ok) throw std::runtime_error(result.error.toLocal8Bit().toStdString());
    platform::Ask(owner.data(), platform::FromSystemBytes(bugreport::AnswerText(result.body)), QMessageBox::Ok,
                  QMessageBox::Information);
}
