// The conversion run: Convert walks the source list, one encoder process per file, shows the
// encoder's progress, and reports at the end which files did not convert.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AppForms.h"
#include "TfrmCommon.h"
#include "TfrmUnSupportFormat.h"

#include "console/TConsoleIO.h"
#include "engine/ConversionRun.h"
#include "engine/EncoderCommand.h"
#include "engine/TimeText.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "profiles/TSettingsPanel.h"
#include "sources/SourceList.h"

#include <QComboBox>
#include <QLabel>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

QString Format(const QString& pattern, const std::vector<std::string>& arguments)
{
    return platform::FromSystemBytes(engine::FormatTexts(platform::ToSystemBytes(pattern), arguments));
}

QString Shown(const std::string& path) { return platform::FromSystemBytes(path); }

// Waits for a stopped run to hand in its last row while the program is going away, so the
// cut-off output still gets its "(partial)" name; bounded, in case the encoder won't end.
void WaitForTheRunToEnd(engine::ConversionRun& run)
{
    if (!run.Active()) return;
    // Not a QEventLoop: once the application has been told to quit (its last window closed,
    // or a signal), a new event loop returns at once. Handling the events directly still
    // works, and sleeps until one comes; the timer wakes the wait at its limit.
    constexpr int kLimitMs = 3000;
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kLimitMs);
    while (run.Active() && waited.elapsed() < kLimitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void TfrmMain::ConnectRun()
{
    m_consoleIO = std::make_unique<TConsoleIO>();
    ConsoleIO = m_consoleIO.get();
    m_run = std::make_unique<engine::ConversionRun>(ConsoleIO);
    Run = m_run.get();
    Run->OnRowStarting = [this](int row) { RunRowStarting(row); };
    // One log for every encoder: when several may run at once, each entry starts with its row's
    // number so the lines of different files can be told apart.
    const auto log = [this](int row, const std::string& text) {
        // After the close handling there is no shared context and nothing to log to.
        if (!frmCommon || !frmCommon->LogFileEnabled()) return;
        AppendToLogFile(Run->Parallel() ? "[" + std::to_string(row + 1) + "] " + text : text);
    };
    Run->OnCommand = log;
    Run->OnEncoderStatus = [this](bool running) { ConsoleIOProcessStatusChange(running); };
    Run->OnOutput = log;
    Run->OnProgress = [this](int row, const engine::ProgressDisplay& shown) { UpdateProgress(row, shown); };
    Run->OnRowEnded = [this](int row, const engine::RowResult& result) { RunRowEnded(row, result); };
    Run->OnFinished = [this] {
        if (m_runLoop) m_runLoop->quit();
    };

    TimerRunTime = new QTimer(this);
    TimerRunTime->setInterval(1000);
    connect(TimerRunTime, &QTimer::timeout, this, [this] { platform::Guarded([this] { TimerRunTimeTimer(); }); });
    connect(m_ui->ActionConvertNow, &QAction::triggered, this,
            [this] { platform::Guarded([this] { ActionConvertNowExecute(); }); });
}

void TfrmMain::ActionConvertNowExecute()
{
    if (m_closing || Sources->RowCount() == 0) return;
    if (Run->Active())
        StopConversion();
    else if (!m_converting)
        ConvertAll();
}

engine::RunSnapshot TfrmMain::TakeRunSnapshot()
{
    engine::RunSnapshot snapshot;
    const int rowCount = Sources->RowCount(); // rows dropped in during the run wait for the next one
    snapshot.Rows.reserve(static_cast<std::size_t>(rowCount));
    m_runListRows.assign(static_cast<std::size_t>(rowCount), 0);
    for (int row = 0; row < rowCount; ++row) {
        engine::RunRow r;
        r.Path = Sources->PathBytesAt(row);
        r.StartText = platform::ToSystemBytes(Sources->StartAt(row));
        r.DurationText = platform::ToSystemBytes(Sources->DurationAt(row));
        r.Id = Sources->RowIdAt(row);
        snapshot.Rows.push_back(std::move(r));
        m_runListRows[static_cast<std::size_t>(row)] = row;
    }
    snapshot.OutputFolder = platform::PathBytesOf(m_ui->editOutputFolder->text());
    // The boxes as they stand now; the user may have typed into the editable ones.
    snapshot.Command.Boxes = profiles::SelectedTexts(SettingsPanel->CurrentSettings());
    snapshot.Command.CurrentFormat = CurrentFormat();
    snapshot.Command.CurrentExtension = CurrentExtension();
    snapshot.Command.VideoEnabled = VideoProfile.VideoEnabled();
    snapshot.Command.ProgramDir = frmCommon->ProgramDir;
    snapshot.StatusPattern = platform::ToSystemBytes(Texts.msgStatusRun);
    snapshot.ResolveOutput = [this](const std::string& output, const std::string& source,
                                    const std::string& earlierSource) {
        QString text = Format(Texts.msgOverWriteFile, {platform::ToSystemBytes(Shown(output))});
        if (!earlierSource.empty())
            text += u'\n'
                    + Format(Texts.msgOverWriteSameName,
                             {platform::ToSystemBytes(Shown(earlierSource)), platform::ToSystemBytes(Shown(source))});
        m_overwriteText = text;
        return ResolveOutputPath(output);
    };
    snapshot.ListRowCount = [this] { return Sources->RowCount(); };
    snapshot.Jobs = ConfiguredJobs();
    return snapshot;
}

void TfrmMain::ConvertAll()
{
    // Whatever way the run ends (its end, a stop, an error raised inside it), the flag and the
    // timer must not outlive it.
    struct RunScope
    {
        TfrmMain* w;
        explicit RunScope(TfrmMain* window) : w(window) { w->m_converting = true; }
        ~RunScope()
        {
            w->m_converting = false;
            if (w->TimerRunTime) w->TimerRunTime->stop();
            if (w->TimerBatch) w->TimerBatch->stop();
        }
    } scope(this);

    DeleteLogFile();
    Sources->ClearStates();
    engine::RunSnapshot snapshot = TakeRunSnapshot();
    StartBatchDisplay(snapshot);
    Run->Start(std::move(snapshot));
    for (int row = 0; row < static_cast<int>(Run->Results().size()); ++row)
        if (Run->Results()[static_cast<std::size_t>(row)].Verdict.State == engine::RowState::Waiting)
            ShowRowState(row, Run->Results()[static_cast<std::size_t>(row)]);

    // The run's end quits this loop. Progress, ticks, the lock and unlock of the window, the
    // file-exists questions and the user's Stop are all handled in here, and the process
    // sleeps between them. The loop also returns when the application is ending.
    if (Run->Active()) {
        QEventLoop loop;
        m_runLoop = &loop;
        loop.exec();
        m_runLoop = nullptr;
    }
    if (Run->Active()) {
        // The program is ending under the run: stop the encoder and let the cut-off file get
        // its "(partial)" name; no report.
        Run->Abort();
        WaitForTheRunToEnd(*Run);
        return;
    }
    if (m_closing) return; // the close handling has stopped the run; the list is gone

    EndBatchDisplay();
    ResetStatus();
    ContinueRun = true;
    NotifyRunEnd();
    ReportRun();
}

void TfrmMain::ReportRun()
{
    // A run stopped before its last row ends without a report.
    const auto& results = Run->Results();
    if (Run->StopRequested() && !results.empty() && results.back().Verdict.State == engine::RowState::Waiting) return;

    int converted = 0, skipped = 0, failed = 0;
    bool inputFailed = false;
    std::string extensions;
    QStringList lines;
    for (const engine::RowResult& r : results) {
        switch (r.Verdict.State) {
        case engine::RowState::Converted: ++converted; continue;
        case engine::RowState::Skipped: ++skipped; continue;
        case engine::RowState::Failed:
        case engine::RowState::Stopped: break;
        default: continue;
        }
        ++failed;
        lines << Shown(r.Source) + QStringLiteral(": ") + RowStateReason(r);
        if (r.Verdict.Kind == engine::FailureKind::Input) {
            inputFailed = true;
            extensions += platform::ExtensionOf(r.Source) + ",";
        }
    }
    const QString summary =
        Format(Texts.msgRunSummary, {std::to_string(converted), std::to_string(skipped), std::to_string(failed)});

    if (inputFailed) {
        extensions.pop_back(); // the trailing ","
        frmUnSupportFormat->ExtensionList = extensions;
        frmUnSupportFormat->FailedFiles =
            platform::ToSystemBytes(summary + u'\n' + Texts.msgFailedFiles + u'\n' + lines.join(u'\n'));
        frmUnSupportFormat->show();
        frmUnSupportFormat->raise();
        return;
    }
    if (failed > 0) {
        const QString text = summary + QStringLiteral("\n\n") + Texts.msgFailedFiles + u'\n' + lines.join(u'\n');
        if (converted == 0) {
            platform::Ask(this, text, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        if (platform::Ask(this, text + QStringLiteral("\n\n") + Texts.msgFinishInfo, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Warning)
            == QMessageBox::Yes)
            OpenOutputFolder(Run->Snapshot().OutputFolder);
        return;
    }
    const QString head = skipped == 0 ? Texts.msgFolderView : summary;
    if (platform::Ask(this, head + QStringLiteral("\n\n") + Texts.msgFinishInfo, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::NoIcon)
        == QMessageBox::Yes)
        OpenOutputFolder(Run->Snapshot().OutputFolder);
}

int TfrmMain::ListRowOfRunRow(int row)
{
    if (m_closing || row < 0 || row >= static_cast<int>(m_runListRows.size())) return -1;
    int& hint = m_runListRows[static_cast<std::size_t>(row)];
    hint = Sources->RowOfId(Run->Snapshot().Rows[static_cast<std::size_t>(row)].Id, hint);
    return hint;
}

void TfrmMain::RunRowStarting(int row)
{
    RunTicks = 0;
    TimerRunTime->start();
    Progress.Reset();
    const int listRow = ListRowOfRunRow(row);
    if (listRow < 0) return;
    // With several rows converting, the selection stays the user's (the list's menu acts on
    // the row clicked).
    if (!Run->Parallel()) Sources->SelectRow(listRow);
    Sources->SetRowState(listRow, Format(Texts.msgStateConverting, {"0%"}));
}

void TfrmMain::RunRowEnded(int row, const engine::RowResult& result)
{
    if (Run->ConvertingRows().empty()) TimerRunTime->stop();
    ShowRowState(row, result);
    Batch.EndRow(row, result.Verdict.State == engine::RowState::Converted);
    ShowBatchProgress();
}

QString TfrmMain::RowStateText(const engine::RowResult& r) const
{
    switch (r.Verdict.State) {
    case engine::RowState::Waiting: return Texts.msgStateWaiting;
    case engine::RowState::Converting: return Format(Texts.msgStateConverting, {"0%"});
    case engine::RowState::Converted: return Texts.msgStateConverted;
    case engine::RowState::Failed: return Texts.msgStateFailed;
    case engine::RowState::Skipped: return Texts.msgStateSkipped;
    case engine::RowState::Stopped:
        return Format(Texts.msgStateStopped,
                      {engine::SecondsToTimeText(r.ReachedSeconds), engine::SecondsToTimeText(r.SpanSeconds)});
    case engine::RowState::LeftOut: return Texts.msgStateLeftOut;
    default: return {};
    }
}

QString TfrmMain::RowStateReason(const engine::RowResult& r) const
{
    switch (r.Verdict.State) {
    case engine::RowState::Failed: return platform::FromSystemBytes(r.Verdict.Reason);
    case engine::RowState::Stopped:
        return r.OutputPath.empty() ? RowStateText(r) : RowStateText(r) + QStringLiteral(" → ") + Shown(r.OutputPath);
    case engine::RowState::Converted:
    case engine::RowState::Skipped: return Shown(r.OutputPath);
    default: return {};
    }
}

void TfrmMain::ShowRowState(int row, const engine::RowResult& result)
{
    const int listRow = ListRowOfRunRow(row);
    if (listRow >= 0) Sources->SetRowState(listRow, RowStateText(result), RowStateReason(result));
}

void TfrmMain::StopConversion()
{
    ContinueRun = false;
    ResetStatus();
    Run->Stop();
}

void TfrmMain::SetControlsEnabled(bool enabled)
{
    const profiles::SettingsBoxes& b = SettingsPanel->Boxes();
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->listViewFiles, m_ui->buttonAdd, m_ui->buttonDelete, m_ui->buttonClearAll, m_ui->buttonMoveUp,
             m_ui->buttonMoveDown, m_ui->ComboBoxFormatSelect, b.ComboBoxVideoCodec, b.comboBoxVideoBitrate,
             b.comboBoxFrameRate, b.comboBoxVideoSize, b.ComboBoxAudioCodec, b.comboBoxAudioBitrate,
             b.comboBoxSampleRate, b.comboBoxChannel, b.ComboBoxAspect})
        w->setEnabled(enabled);
    for (QAction* a : {m_ui->ActionFileAdd, m_ui->ActionFileDelete, m_ui->ActionFileClearAll, m_ui->ActionFileMoveUp,
                       m_ui->ActionFileMoveDown, m_ui->ActionSetDirectory, m_ui->ActionFileBatchAdd})
        a->setEnabled(enabled);
    m_ui->editOutputFolder->setEnabled(enabled);
    m_ui->BitBtnOutput->setEnabled(enabled);
    m_ui->ActionConvertNow->setText(enabled ? Texts.StringStartCaption : Texts.StringStopCaption);
}

void TfrmMain::ConsoleIOProcessStatusChange(bool isRunning) { SetControlsEnabled(!isRunning); }

void TfrmMain::UpdateProgress(int row, const engine::ProgressDisplay& shown)
{
    Batch.SetSpan(row, static_cast<double>(Run->RowSpanSeconds(row)));
    Batch.SetDone(row, shown.Percent / 100.0);
    if (!Run->Parallel()) {
        m_ui->progressBarCurrent->setValue(shown.Percent);
        ShowStatus(platform::FromSystemBytes(shown.Status));
    } else {
        // The bar follows the first row still converting; the status line counts the rows (a
        // row that has just started counts from its first piece on).
        if (row == Run->CurrentRow()) {
            m_ui->progressBarCurrent->setValue(shown.Percent);
            m_ui->progressBarCurrent->setToolTip(platform::FromSystemBytes(shown.Status));
        }
        ShowStatus(BatchStatusText());
    }
    const int listRow = ListRowOfRunRow(row);
    if (listRow >= 0)
        Sources->SetRowState(listRow, Format(Texts.msgStateConverting, {std::to_string(shown.Percent) + "%"}));
}

void TfrmMain::UpdateProgress(const std::string& piece)
{
    const int selected = Sources->SelectedRow();
    if (selected < 0) return;
    engine::ProgressRow row;
    row.Path = Sources->PathBytesAt(selected);
    row.StartText = platform::ToSystemBytes(Sources->StartAt(selected));
    row.DurationText = platform::ToSystemBytes(Sources->DurationAt(selected));
    row.Index = selected;
    row.Count = Sources->RowCount();
    const auto shown = Progress.Update(piece, row, platform::ToSystemBytes(Texts.msgStatusRun));
    if (!shown) return;
    m_ui->progressBarCurrent->setValue(shown->Percent);
    ShowStatus(platform::FromSystemBytes(shown->Status));
}

void TfrmMain::ShowStatus(const QString& status)
{
    // A long path loses its middle, so the file name at its end stays visible.
    QLabel* label = m_ui->labelCurrentInfo;
    label->setText(label->fontMetrics().elidedText(status, Qt::ElideMiddle, std::max(label->width(), 40)));
    label->setToolTip(status);
}

void TfrmMain::TimerRunTimeTimer() { ++RunTicks; }

void TfrmMain::ResetStatus()
{
    m_ui->labelCurrentInfo->setText(Texts.msgStatusReady);
    m_ui->labelCurrentInfo->setToolTip(Texts.msgStatusReady);
    m_ui->progressBarCurrent->setValue(0);
}

void TfrmMain::OpenOutputFolder(const std::string& folder) { platform::OpenAddress(platform::FromSystemBytes(folder)); }

void TfrmMain::DeleteLogFile()
{
    if (!frmCommon) return;
    const std::string log = frmCommon->LogFile();
    if (::unlink(log.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Cannot delete the encoder log " + log + ": " + std::strerror(errno));
}

void TfrmMain::AppendToLogFile(const std::string& text)
{
    if (!frmCommon) return;
    const std::string log = frmCommon->LogFile();
    // Opened and closed for every entry, so the log is complete whenever someone reads it.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("Cannot write the encoder log " + log + ": " + std::strerror(errno));
    const std::string entry = text + "\r\n";
    std::size_t done = 0;
    int err = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) throw std::runtime_error("Cannot write the encoder log " + log + ": " + std::strerror(err));
}
