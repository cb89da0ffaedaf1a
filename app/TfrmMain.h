#pragma once
// The main window: the source list, the progress, the output format and its settings, the
// output folder and the Convert button. Handlers stay thin: they read the controls, call the
// logic in the libraries and write the result back. The run (RunView), the settings menus
// (SettingsMenus), the Help menu (HelpLinks) and the window's size and place (WindowPlacement)
// are objects of their own, handed what they need as the window makes them; the window keeps
// the handler names that menus, buttons and tests call, each forwarding to its object. The
// handlers of each concern live in a file of their own (TfrmMain*.cpp).
#include "LanguageLoader.h"

#include "profiles/TVideoProfile.h"
#include "sources/OverwritePolicy.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmMain;
}
namespace engine {
class ConversionRun;
struct RowResult;
struct RunSnapshot;
struct EncoderCommandInputs;
} // namespace engine
namespace profiles {
class TFormatList;
class TSettingsPanel;
} // namespace profiles
namespace sources {
class SourceList;
class SourceItemEditor;
} // namespace sources
class QAction;
class QMenu;
class QTimer;
class TConsoleIO;
class DesktopNotification;
class HelpLinks;
class ListSession;
class RunView;
class SizeLimitBox;
class SettingsMenus;
class WindowPlacement;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the creation handling (FormCreate) as the window is made.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain* ui() const { return m_ui.get(); }
    QMenu* PopupMenuList = nullptr; // the source list's pop-up menu

    // ---- lifecycle (TfrmMain.cpp)
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormClose();
    bool FirstPaintDone = false;

    // ---- language (TfrmMainLanguage.cpp)
    void LoadLanguage(const std::string& languageFile);
    TLanguageTexts Texts; // StringStartCaption, msgStatusRun, ...

    // ---- source list and output folder (TfrmMainSources.cpp)
    sources::SourceList* Sources = nullptr;
    sources::SourceItemEditor* ItemEditor = nullptr;
    // Finds each row's length, size and picture in the background; none without the shared
    // context (the encoder's folder).
    class SourceLooker* Looker = nullptr;
    sources::OverwritePolicy Overwrite;
    void ActionFileAddExecute();
    void ActionFileBatchAddExecute();
    // The files and folders named on the command line ("Open with", `corvane FILE...`): files
    // are added as the open-file dialog adds them, folders are scanned with their subfolders.
    // Relative names are taken from the current folder; the arguments are path bytes.
    void AddStartupArguments(const std::vector<std::string>& arguments);
    // Size, place and maximised state of the window in config.ini ([window]).
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    void ActionFileDeleteExecute();
    void ActionFileClearAllExecute();
    void ActionFileMoveUpExecute();
    void ActionFileMoveDownExecute();
    // The preview of the selected row with the current profile and settings.
    void ActionPreviewExecute();
    void AddSourceFile(const QString& path);
    void ActionSetDirectoryExecute();
    void LoadOutputFolder();
    // The path to write for `candidate`, or "" to skip the file (asks when it exists).
    std::string ResolveOutputPath(const std::string& candidate);
    int RememberedChoice() const { return Overwrite.RememberedChoice(); }

    // ---- profiles and settings panel (TfrmMainProfiles.cpp)
    profiles::TVideoProfile VideoProfile;
    std::unique_ptr<profiles::TSettingsPanel> SettingsPanel;
    std::unique_ptr<profiles::TFormatList> FormatList;
    void ActionLoadProfileExecute();
    void ActionChangeProfileExecute();
    std::string CurrentFormat() const;
    std::string CurrentExtension() const;

    // ---- conversion run and progress (RunView): the run decides, the window shows it. These
    // keep the handler names the menus and buttons call.
    void ActionConvertNowExecute();
    void ConvertAll();
    void StopConversion();
    void SetControlsEnabled(bool enabled);
    // Reads a piece of encoder text for the selected row, and shows it.
    void UpdateProgress(const std::string& piece);
    void ResetStatus();
    void OpenOutputFolder(const std::string& folder);
    void DeleteLogFile();
    void AppendToLogFile(const std::string& text);
    void ActionStopRowExecute();
    void ActionLeaveOutExecute();
    // The list's menu for the row at `pos` (viewport coordinates).
    void ShowListMenu(const QPoint& pos);
    RunView* Runs() const { return m_runView.get(); }
    TConsoleIO* ConsoleIO() const;
    engine::ConversionRun* Run() const;
    // True while a run goes on.
    bool Converting() const;
    bool ContinueRun() const;
    QAction* ActionStopRow() const;
    QAction* ActionLeaveOut() const;
    QMenu* PopupMenuRunRow() const;
    DesktopNotification*& Notifier();
    // True once the close handling has run.
    bool Closing() const { return m_closing; }
    // The close that comes is a termination signal's (a logout, a shutdown): the run is kept
    // for the next start instead of stopped.
    void SetClosingOnSignal() { m_closingOnSignal = true; }

    // ---- the list from one session to the next (ListSession, TfrmMainSession.cpp)
    // At the first show: the kept list, its profile and output folder come back, and from then
    // on every change is kept.
    void RestoreList();
    // After the first paint, when the last run was cut short (Corvane killed or crashed): asks
    // whether to convert the files it left, and converts them or shows them as not converted.
    // Tests answer in advance with platform::QueueAnswer.
    void OfferToContinueRun();
    ListSession* Session() const { return m_session.get(); }

    // ---- the Skin menu and the settings in the Tools menu (SettingsMenus, TfrmMainSettings.cpp)
    void N_SkinClick(int number); // N_Skin1Click ... N_Skin18Click
    void WMApplySkin(int number);
    void N_LanguageClick(int languageId); // N_LanguageChinese (1), N_LanguageEnglish (2)
    void N_KeepLogClick();
    // Tools -> Conversions at Once: `jobs` encoders at once, 0 for Automatic.
    void N_ParallelJobsClick(int jobs);
    // Encoders at once as config.ini says.
    int ConfiguredJobs() const;
    void ShowSettingsInMenus();

    // ---- help, links and update (HelpLinks, TfrmMainHelp.cpp)
    void N_LocalHelpClick();
    void N_HomePageClick();
    void N_SupportClick();
    void N_FeedBackClick();
    void N_UpdateClick();
    void N_ProductClick(int number); // N_Product1Click ... N_Product7Click
    void ActionExitExecute();
    // The address the other-products entry `number` opens.
    std::string ProductUrl(int number) const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Lays the designed form out so that resizing grows the list and keeps the panel below it.
    void ArrangeForResizing();
    void BindActions();
    // Runs `handler` when `action` fires, its exceptions going to the error box.
    void ConnectAction(QAction* action, void (TfrmMain::*handler)());
    void ConnectSources();
    void ConnectProfiles();
    void ConnectRun();
    void ConnectPreview();
    // The profile and the settings as they stand now, for the encoder.
    engine::EncoderCommandInputs CommandInputsNow() const;
    // Makes the objects the window is made of, handing them what they need of the shared
    // context.
    void MakeParts();

    std::unique_ptr<Ui::TfrmMain> m_ui;
    // The kept list: before m_runView, which tells it of runs until it is gone.
    std::unique_ptr<ListSession> m_session;
    bool m_closingOnSignal = false;
    std::vector<int> m_unfinishedRows; // what the last session's cut-short run left, until asked
    // The window's parts: after m_ui, as they hold its widgets; before m_runView, which asks
    // the settings menus for the conversions at once, so that they outlive it.
    std::unique_ptr<WindowPlacement> m_placement;
    std::unique_ptr<SettingsMenus> m_settingsMenus;
    std::unique_ptr<HelpLinks> m_helpLinks;
    // The run and what the window shows of it. Declared after m_ui, so it is released before
    // the widgets and the form that its runner's last status event (fired on release, with a
    // child still held) would update.
    std::unique_ptr<RunView> m_runView;
    std::unique_ptr<SizeLimitBox> m_sizeLimit;
    class TfrmPreview* m_preview = nullptr; // made when first asked for
    QString m_overwriteText; // what the file-exists question says of its file
    std::function<void()> m_overwriteAsking; // told just before the question is put
    bool m_closing = false; // the close handling has run: a run in progress must end quietly
    bool m_shownOnce = false;
};

// The main window of the process; null before it is created.
extern TfrmMain* frmMain;
