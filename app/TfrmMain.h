#pragma once
// The main window: the source list, the progress, the output format and its settings, the
// output folder and the Convert button. Handlers stay thin: they read the controls, call the
// logic in the libraries and write the result back. The handlers of each concern live in a
// file of their own (TfrmMain*.cpp).
#include "LanguageLoader.h"

#include "engine/BatchProgress.h"
#include "engine/ProgressParser.h"
#include "engine/TFFMpeg.h"
#include "profiles/TVideoProfile.h"
#include "sources/OverwritePolicy.h"

#include <QElapsedTimer>
#include <QMainWindow>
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
} // namespace engine
namespace profiles {
class TFormatList;
class TSettingsPanel;
} // namespace profiles
namespace skin {
class TsuiSkinEngine;
}
namespace sources {
class SourceList;
class SourceItemEditor;
} // namespace sources
class QEventLoop;
class QAction;
class QMenu;
class QTimer;
class TConsoleIO;
class DesktopNotification;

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

    // ---- conversion run and progress (TfrmMainRun.cpp): a front over engine::ConversionRun,
    // which does the work; these handlers show what it reports.
    TConsoleIO* ConsoleIO = nullptr;
    engine::ConversionRun* Run = nullptr;
    engine::TFFMpeg FFMpeg;
    engine::ProgressParser Progress;
    QTimer* TimerRunTime = nullptr;
    bool ContinueRun = true;
    int RunTicks = 0;
    void ActionConvertNowExecute();
    void ConvertAll();
    void StopConversion();
    void SetControlsEnabled(bool enabled);
    void ConsoleIOProcessStatusChange(bool isRunning);
    // Shows the progress the run reports for its row `row`.
    void UpdateProgress(int row, const engine::ProgressDisplay& shown);
    // Reads a piece of encoder text for the selected row with Progress, and shows it.
    void UpdateProgress(const std::string& piece);
    void TimerRunTimeTimer();
    void ResetStatus();
    void OpenOutputFolder(const std::string& folder);
    void DeleteLogFile();
    void AppendToLogFile(const std::string& text);
    // ---- several conversions at once (TfrmMainBatch.cpp): the whole batch's progress, the
    // list's menu for one row, the notification at the end.
    engine::BatchProgress Batch;
    QTimer* TimerBatch = nullptr;      // the batch's share and time left, every second
    QAction* ActionStopRow = nullptr;  // "Stop This File", for a converting row
    QAction* ActionLeaveOut = nullptr; // "Leave Out of This Run", for a waiting row
    QMenu* PopupMenuRunRow = nullptr;  // the list's menu while a run goes on
    // Sends the end-of-run notification; made at the first end when none was set.
    DesktopNotification* Notifier = nullptr;
    void ActionStopRowExecute();
    void ActionLeaveOutExecute();
    // The list's menu for the row at `pos` (viewport coordinates).
    void ShowListMenu(const QPoint& pos);
    void ShowBatchProgress();
    // The run row shown in the list's row `listRow` now, or -1.
    int RunRowOfListRow(int listRow);
    // True while ConvertAll walks the list.
    bool Converting() const { return m_converting; }
    // True once the close handling has run.
    bool Closing() const { return m_closing; }

    // ---- skins (TfrmMainSkins.cpp)
    skin::TsuiSkinEngine* suiSkinEngine = nullptr;
    void N_SkinClick(int number); // N_Skin1Click ... N_Skin18Click
    void WMApplySkin(int number);

    // ---- settings in the Skin and Tools menus (TfrmMainSettings.cpp)
    void N_LanguageClick(int languageId); // N_LanguageChinese (1), N_LanguageEnglish (2)
    void N_KeepLogClick();
    // Tools -> Conversions at Once: `jobs` encoders at once, 0 for Automatic; written to
    // config.ini and applied to a run that is under way.
    void N_ParallelJobsClick(int jobs);
    // Encoders at once as config.ini [setting] parallelJobs says: a number, "auto" or 0 for
    // Automatic (engine::AutomaticJobs); 1 when the key is missing or holds something else.
    int ConfiguredJobs() const;
    // Marks the current skin, the chosen language and the log setting as config.ini has them.
    void ShowSettingsInMenus();

    // ---- help, links and update (TfrmMainHelp.cpp)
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
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    void ConnectBatch();
    void ConnectSkins();
    void ConnectSettings();
    void ConnectHelp();

    // run (TfrmMainRun.cpp)
    engine::RunSnapshot TakeRunSnapshot();
    void ReportRun();
    // The list row that holds the run's row `row` now, or -1 (removed, or the window closed).
    int ListRowOfRunRow(int row);
    void RunRowStarting(int row);
    void RunRowEnded(int row, const engine::RowResult& result);
    void ShowRowState(int row, const engine::RowResult& result);
    QString RowStateText(const engine::RowResult& result) const;
    QString RowStateReason(const engine::RowResult& result) const;
    void ShowStatus(const QString& status);
    void StartBatchDisplay(const engine::RunSnapshot& snapshot);
    void EndBatchDisplay();
    void NotifyRunEnd();
    QString BatchStatusText() const;
    QEventLoop* m_runLoop = nullptr;
    QElapsedTimer m_batchClock;
    QString m_titleBeforeRun;
    int m_menuRunRow = -1;          // the run row the list's menu was opened on
    std::vector<int> m_runListRows; // where each run row was last seen in the list
    QString m_overwriteText;        // what the file-exists question says of its file

    std::unique_ptr<Ui::TfrmMain> m_ui;
    // Owns ConsoleIO (run, TfrmMainRun.cpp). A member declared after m_ui rather than a child
    // object, so it is released before the widgets and the form that its last status event
    // (fired on release, with a child still held) updates.
    std::unique_ptr<TConsoleIO> m_consoleIO;
    // Declared after the runner, so it is released first and takes its handlers off the
    // runner before the runner's last status event.
    std::unique_ptr<engine::ConversionRun> m_run;
    bool m_converting = false;
    bool m_closing = false; // the close handling has run: a run in progress must end quietly
    bool m_shownOnce = false;
};

// The main window of the process; null before it is created.
extern TfrmMain* frmMain;
