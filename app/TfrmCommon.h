#pragma once
// The shared context: created before every window, it fixes the interface language for the
// process, derives every path from the program directory and holds the web addresses of the
// language's site. Every window reaches it through `frmCommon`.
#include <QObject>
#include <string>

class QWidget;

namespace skin {
class TsuiSkinEngine;
}

class TfrmCommon : public QObject
{
    Q_OBJECT
public:
    // Runs InitContext for the given program directory (the executable's by default).
    explicit TfrmCommon(const std::string& programDir = {});

    std::string ProgramDir; // with a trailing "/"
    std::string ConfigFile; // config.ini in the settings folder
    int LanguageId = 2;     // 1 = Chinese, anything else = English
    std::string LanguageFile;
    std::string SplashFile;
    std::string HomePageUrl;
    std::string SupportUrl;
    std::string FeedbackUrl;
    std::string HelpPageUrl;
    std::string CodecsPageUrl;
    std::string BugReportUrl;
    // The site the address set lives on ("https://host"), for pages chosen elsewhere.
    std::string SiteUrl;

    void InitContext(const std::string& programDir);

    bool HelpDialogEnabled() const;
    bool LogFileEnabled() const;
    // The encoder log beside config.ini.
    std::string LogFile() const;
    // Key `caption` of section frmMain of the language file, read afresh at each call, empty
    // when missing; the built-in English one when the file can't be used, as the windows show.
    std::string ReadProductName() const;
    // Empty, or what the user is told at start-up about a config.ini that exists but can't
    // be read (it is then never written over).
    std::string SettingsProblem;

    static void OpenUrl(const std::string& address);
    void OpenHomePage() const;
    void OpenSupport() const;
    void OpenFeedback() const;
    void OpenHelpPage() const;

    // Opens the codec download page for an extension list such as ".rm,.mkv".
    void OpenCodecsPage(const std::string& extensionList) const;
    // Posts the error report (texts as bytes in the locale's charset) to BugReportUrl and shows
    // the site's answer in a message box over `parent`. A failed post throws std::runtime_error
    // with a message the user can act on, and nothing is shown, so the caller's window stays as
    // it was and the user can send again.
    void SendBugReport(const std::string& userName, const std::string& userEmail, const std::string& orderId,
                       const std::string& debugInfo, QWidget* parent = nullptr) const;
    // How long the error report waits for the site's answer.
    int BugReportTimeoutMs = 30000;

    // Skins: the stored number and applying a skin file to the engine.
    int ReadSkinNumber() const;
    void SaveSkinNumber(int number) const;
    void ApplySkin(skin::TsuiSkinEngine& engine, int number) const;
    void LoadSkinFile(skin::TsuiSkinEngine& engine, const QString& path) const;

    // The updater beside the program, and whether one ships there: a package of a Linux
    // distribution brings none, its updates come with the package.
    std::string UpdaterPath() const;
    bool UpdaterAvailable() const;
    // Starts "update.EXE" from the program directory and ends the program at once, without
    // the main window's close handling. Only called when UpdaterAvailable().
    void StartUpdater() const;
};

// The one shared context of the process; null before start-up step 2 and after the close.
extern TfrmCommon* frmCommon;
