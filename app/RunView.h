#pragma once
// What the main window shows of a conversion run: the Convert/Stop button, the locked controls,
// the current file's bar and status line, the whole batch's share and time left, each row's
// state, the list's menu for one row, the encoder log, the summary at the end and the desktop
// notification. The run itself (engine::ConversionRun) decides everything; this only follows its
// events, so Convert returns at once and the window never waits inside a handler.
#include "LanguageLoader.h"

#include "engine/BatchProgress.h"
#include "engine/EncoderCommand.h"
#include "engine/ProgressParser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ui {
class TfrmMain;
}
namespace engine {
class ConversionRun;
class RunSummary;
struct RowResult;
struct RunSnapshot;
} // namespace engine
namespace profiles {
class TSettingsPanel;
}
namespace sources {
class SourceList;
}
class DesktopNotification;
class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class TConsoleIO;

// What the run view is handed by the window it belongs to.
struct RunViewContext
{
    QMainWindow* Window = nullptr; // owner of the questions, the title, the notification's click
    Ui::TfrmMain* Form = nullptr;
    sources::SourceList* Sources = nullptr;
    profiles::TSettingsPanel* Settings = nullptr;
    const TLanguageTexts* Texts = nullptr;
    // The panel's settings, the profile's format and extension, the program folder.
    std::function<engine::EncoderCommandInputs()> CommandInputs;
    // Encoders at once as the settings say.
    std::function<int()> Jobs;
    // The path to write for `output`, or "" to skip it; `question` is what the file-exists
    // question says of the file, and `asking` is called just before that question is put (it
    // is not when the answer needs no question).
    std::function<std::string(const std::string& output, const QString& question, std::function<void()> asking)>
        ResolveOutput;
    // The encoder log: its path, and whether entries are to be written now.
    std::function<std::string()> LogFile;
    std::function<bool()> LogEnabled;
    // Hands the failed files' extensions and the text of the failures to the unsupported-format
    // dialog, for sources whose format is real but has no decoder.
    std::function<void(const std::string& extensions, const std::string& failedFiles)> ShowUnsupported;
    // Told when a run starts (true) and when it has ended (false), so that a run cut short by a
    // crash can be offered again at the next start.
    std::function<void(bool active)> RunActive;
};

class RunView : public QObject
{
    Q_OBJECT
public:
    explicit RunView(RunViewContext context, QObject* parent = nullptr);
    ~RunView() override;

    // The Convert button: stops a run under way, else starts one (nothing with an empty list).
    void ConvertOrStop();
    // Starts a run over the list as it is now and returns at once; the run's events do the rest.
    void ConvertAll();
    // Starts a run over the rows at `listRows` only (the rows an earlier session left
    // unconverted); the other rows keep what they show.
    void ConvertRows(const std::vector<int>& listRows);
    // The user's stop: the running files are kept as "(partial)", nothing further starts.
    void StopConversion();
    // Stops the run keeping each file's finished parts for the next run (their rows end "kept").
    void StopAndKeep();
    // The window is going away: the running files are stopped and get their "(partial)" names
    // (waited for a bounded time), nothing is reported.
    // With `keep` they keep their finished parts for the next start instead (a logout).
    void Abort(bool keep = false);
    // A change of the encoders at once applies to a run under way.
    void ApplyJobs();

    void SetControlsEnabled(bool enabled);
    void ResetStatus();
    // Shows a piece of encoder text for the selected row, as the status line and bar read it.
    void UpdateProgress(const std::string& piece);
    void DeleteLogFile();
    void AppendToLogFile(const std::string& text);
    void OpenOutputFolder(const std::string& folder);

    // The list's menu for the row at `pos` (viewport coordinates): during a run, the one that
    // stops a row or leaves it out; otherwise the list's own.
    void ShowListMenu(const QPoint& pos, QMenu* listMenu);
    void ActionStopRowExecute();
    void ActionLeaveOutExecute();

    TConsoleIO* Runner() const { return m_runner.get(); }
    engine::ConversionRun* Run() const { return m_run.get(); }
    bool Converting() const;
    bool ContinueRun() const { return m_continueRun; }
    QAction* ActionStopRow() const { return m_actionStopRow; }
    QAction* ActionLeaveOut() const { return m_actionLeaveOut; }
    QAction* ActionStopKeep() const { return m_actionStopKeep; }
    QMenu* PopupMenuRunRow() const { return m_popupMenuRunRow; }
    // Sends the end-of-run notification; made at the first end when none was set.
    DesktopNotification*& Notifier() { return m_notifier; }

    // The end-of-run summary in the interface's language: the counts, then each failed, short,
    // stopped, left-out and not-started file under its heading, a failed or short one with its
    // reason.
    QString SummaryText(const engine::RunSummary& summary) const;
    // The text a row's state column shows for `result`, and its reason (the tooltip).
    QString RowStateText(const engine::RowResult& result) const;
    QString RowStateReason(const engine::RowResult& result) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    engine::RunSnapshot TakeRunSnapshot(const std::vector<int>& listRows);
    void StartRun(const std::vector<int>& listRows);
    void RunFinished();
    void ReportRun(const engine::RunSummary& summary);
    int ListRowOfRunRow(int row);
    int RunRowOfListRow(int listRow) const;
    void RunRowStarting(int row);
    void RunRowEnded(int row, const engine::RowResult& result);
    void ShowRowState(int row, const engine::RowResult& result);
    void ShowProgress(int row, const engine::ProgressDisplay& shown);
    // The row's state "converting (percent)", with the working file its encoder writes.
    void ShowConverting(int row, const std::string& percent);
    // The row's state while the file-exists question about its output is open.
    void ShowAskingAboutOutput(int row);
    // A finished run's share of the batch leaves the progress box.
    void ClearBatchDisplay();
    void ShowStatus(const QString& status);
    // msgStatusReady, followed by how many files the list holds and their length in all.
    QString ReadyText() const;
    void StartBatchDisplay(const engine::RunSnapshot& snapshot);
    void EndBatchDisplay();
    void ShowBatchProgress();
    QString BatchStatusText() const;
    void NotifyRunEnd(const engine::RunSummary& summary);
    QString Format(const QString& pattern, const std::vector<std::string>& arguments) const;

    RunViewContext m_context;
    const TLanguageTexts& m_texts;
    bool m_showingReady = false; // the status line reads ReadyText
    Ui::TfrmMain* m_ui;
    sources::SourceList* m_sources;
    std::unique_ptr<TConsoleIO> m_runner;
    std::unique_ptr<engine::ConversionRun> m_run; // after the runner: it lets go of it first
    engine::ProgressParser m_progress;            // the selected row's, for UpdateProgress
    engine::BatchProgress m_batch;
    QTimer* m_timerBatch = nullptr; // the batch's share and time left, every second
    QAction* m_actionStopRow = nullptr;
    QAction* m_actionLeaveOut = nullptr;
    QAction* m_actionStopKeep = nullptr;
    QMenu* m_popupMenuRunRow = nullptr;
    DesktopNotification* m_notifier = nullptr;
    QElapsedTimer m_batchClock;
    QString m_titleBeforeRun;
    int m_menuRunRow = -1;          // the run row the list's menu was opened on
    int m_startingRow = -1;         // the run row whose output is being decided
    std::set<int> m_shownConverting; // the run rows the list shows as converting
    std::vector<int> m_runListRows; // where each run row was last seen in the list
    bool m_continueRun = true;
    bool m_aborted = false;
};
