// The conversion run: Convert walks the source list, one encoder process per file, shows the
// encoder's progress, and reports at the end which files did not convert.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AppForms.h"
#include "RowPaths.h"
#include "TfrmCommon.h"
#include "TfrmUnSupportFormat.h"

#include "console/TConsoleIO.h"
#include "engine/EncoderCommand.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "profiles/TSettingsPanel.h"
#include "sources/OutputPaths.h"
#include "sources/SourceList.h"

#include <QComboBox>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The settings boxes as they stand now; the user may have typed into the editable ones.
engine::SettingsBoxes BoxTexts(const profiles::SettingsBoxes& b)
{
    const auto text = [](const QComboBox* box) { return platform::ToSystemBytes(box->currentText()); };
    engine::SettingsBoxes t;
    t.VideoCodec = text(b.ComboBoxVideoCodec);
    t.VideoBitrate = text(b.comboBoxVideoBitrate);
    t.FrameRate = text(b.comboBoxFrameRate);
    t.VideoSize = text(b.comboBoxVideoSize);
    t.Aspect = text(b.ComboBoxAspect);
    t.AudioCodec = text(b.ComboBoxAudioCodec);
    t.AudioBitrate = text(b.comboBoxAudioBitrate);
    t.SampleRate = text(b.comboBoxSampleRate);
    t.Channel = text(b.comboBoxChannel);
    return t;
}

// A file failed when its encoder said so (a non-zero exit status) or was ended by a signal;
// a file the user stopped keeps what was converted and counts as converted.
bool EncoderFailed(const TConsoleIO& runner, bool stoppedByUser)
{
    if (stoppedByUser) return false;
    switch (runner.LastEnd()) {
    case TProcessEnd::Exited: return runner.LastExitCode() != 0;
    case TProcessEnd::NotEnded: return false;
    default: return true; // killed, crashed, or an end nobody can vouch for
    }
}

} // namespace

void TfrmMain::ConnectRun()
{
    m_consoleIO = std::make_unique<TConsoleIO>();
    ConsoleIO = m_consoleIO.get();
    ConsoleIO->OnReceiveOutput = [this](TConsoleIO*, const std::string& text) { ConsoleIOReceiveOutput(text); };
    ConsoleIO->OnReceiveError = [this](TConsoleIO*, const std::string& text) { ConsoleIOReceiveError(text); };
    ConsoleIO->OnProcessStatusChange = [this](TConsoleIO*, bool running) { ConsoleIOProcessStatusChange(running); };
    ConsoleIO->TerminateCommand = "quit";
    // The encoder's output arrives a line at a time, cut at LF alone.
    ConsoleIO->SplitMode = smSplitchar;
    ConsoleIO->SplitChar = '\n';

    TimerRunTime = new QTimer(this);
    TimerRunTime->setInterval(1000);
    connect(TimerRunTime, &QTimer::timeout, this, [this] { platform::Guarded([this] { TimerRunTimeTimer(); }); });
    connect(m_ui->ActionConvertNow, &QAction::triggered, this,
            [this] { platform::Guarded([this] { ActionConvertNowExecute(); }); });
}

void TfrmMain::ActionConvertNowExecute()
{
    if (m_closing || Sources->RowCount() == 0) return;
    if (ConsoleIO->IsRunning())
        StopConversion();
    else if (!m_converting) // between two files the run is still on the stack: never start a second one
        ConvertAll();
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
            w->TimerRunTime->stop();
        }
    } scope(this);

    DeleteLogFile();
    const OutputFolders folders = OutputFoldersFor(platform::ToSystemBytes(m_ui->editOutputFolder->text()));
    const int rowCount = Sources->RowCount(); // rows dropped in during the run wait for the next one
    std::string failedExtensions;

    for (int row = 0; row < rowCount; ++row) {
        if (!ContinueRun) { // stopped: end without a report
            ContinueRun = true;
            ResetStatus();
            return;
        }
        if (row >= Sources->RowCount()) break; // the list lost rows under the run

        RunTicks = 0;
        TimerRunTime->start();
        Progress.Reset();
        Sources->SelectRow(row);

        const RowPaths paths = RowPathsFor(platform::ToSystemBytes(Sources->PathAt(row)), folders, CurrentExtension());
        const std::string startText = platform::ToSystemBytes(Sources->StartAt(row));
        const std::string durationText = platform::ToSystemBytes(Sources->DurationAt(row));

        // The question is about the file the user gets, under its long name.
        const bool existed = sources::IsExistingFile(paths.LongOutput);
        const std::string resolved = ResolveOutputPath(paths.LongOutput);
        if (m_closing) return;
        if (resolved.empty()) { // skipped: no encoder, no rename, no judgement
            TimerRunTime->stop();
            continue;
        }
        const bool overwriteChosen = existed && resolved == paths.LongOutput;
        const std::string target = EncoderTargetFor(paths, resolved);

        engine::EncoderCommandInputs inputs;
        inputs.Boxes = BoxTexts(SettingsPanel->Boxes());
        inputs.CurrentFormat = CurrentFormat();
        inputs.CurrentExtension = CurrentExtension();
        inputs.VideoEnabled = VideoProfile.VideoEnabled();
        inputs.ProgramDir = frmCommon->ProgramDir;
        const std::string command =
            engine::BuildEncoderCommand(FFMpeg, inputs, paths.ShortSource, target, startText, durationText);
        if (frmCommon->LogFileEnabled()) AppendToLogFile(command);

        ConsoleIO->Start(command, {}, false);
        WaitForEncoder();
        TimerRunTime->stop();

        if (m_closing || ConsoleIO->IsRunning()) {
            // The window closed (or the program is ending) under the run: the close handling
            // has stopped the encoder, emptied the list and released the shared context. Make
            // sure the encoder is gone, give a finished output its name without replacing
            // anything, and start nothing more.
            if (ConsoleIO->IsRunning()) ConsoleIO->Stop();
            MoveOutputToResolved(target, resolved, false);
            return;
        }

        const bool stoppedByUser = !ContinueRun;
        const bool failed = EncoderFailed(*ConsoleIO, stoppedByUser);
        // A rename that fails leaves the output under the encoder's name; nothing is lost.
        MoveOutputToResolved(target, resolved, overwriteChosen && !failed);
        if (failed) failedExtensions += platform::ExtensionOf(paths.ShortSource) + ",";
    }

    ResetStatus();
    ContinueRun = true;

    if (!failedExtensions.empty()) {
        failedExtensions.pop_back(); // the trailing ","
        frmUnSupportFormat->ExtensionList = failedExtensions;
        frmUnSupportFormat->show();
        frmUnSupportFormat->raise();
        return;
    }
    const QString question = Texts.msgFolderView + QStringLiteral("\n\n") + Texts.msgFinishInfo;
    if (platform::Ask(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon) == QMessageBox::Yes)
        OpenOutputFolder(folders.Long);
}

void TfrmMain::WaitForEncoder()
{
    // The runner's end event quits this loop (ConsoleIOProcessStatusChange). Progress, ticks,
    // the lock and unlock of the window and the user's Stop are all handled in here, and the
    // process sleeps between them. The loop also returns when the application is ending, with
    // the encoder possibly still running; the caller looks at that.
    if (!ConsoleIO->IsRunning()) return;
    QEventLoop loop;
    m_waitLoop = &loop;
    loop.exec();
    m_waitLoop = nullptr;
}

void TfrmMain::StopConversion()
{
    ContinueRun = false;
    ResetStatus();
    try {
        ConsoleIO->SendCommand("q");
    } catch (const std::runtime_error&) {
        // The encoder has closed its input, as it does while it ends; Stop sees to the rest.
    }
    ConsoleIO->Stop();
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

void TfrmMain::ConsoleIOProcessStatusChange(bool isRunning)
{
    SetControlsEnabled(!isRunning);
    if (!isRunning && m_waitLoop) m_waitLoop->quit();
}

void TfrmMain::ConsoleIOReceiveOutput(const std::string& text)
{
    // After the close handling there is no shared context and nothing to log to.
    if (frmCommon && frmCommon->LogFileEnabled()) AppendToLogFile(text);
    UpdateProgress(text);
}

void TfrmMain::ConsoleIOReceiveError(const std::string& text)
{
    if (frmCommon && frmCommon->LogFileEnabled()) AppendToLogFile(text);
    UpdateProgress(text);
}

void TfrmMain::UpdateProgress(const std::string& piece)
{
    const int selected = Sources->SelectedRow();
    if (selected < 0) return;
    engine::ProgressRow row;
    row.Path = platform::ToSystemBytes(Sources->PathAt(selected));
    row.StartText = platform::ToSystemBytes(Sources->StartAt(selected));
    row.DurationText = platform::ToSystemBytes(Sources->DurationAt(selected));
    row.Index = selected;
    row.Count = Sources->RowCount();
    const auto shown = Progress.Update(piece, row, platform::ToSystemBytes(Texts.msgStatusRun));
    if (!shown) return;
    m_ui->progressBarCurrent->setValue(shown->Percent);
    const QString status = platform::FromSystemBytes(shown->Status);
    m_ui->labelCurrentInfo->setText(status);
    m_ui->labelCurrentInfo->setToolTip(status);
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
