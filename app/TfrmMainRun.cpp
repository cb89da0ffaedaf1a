// The conversion run as the window's handlers reach it: each forwards to the run view, which
// follows the run's events.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AppForms.h"
#include "ListSession.h"
#include "RunView.h"
#include "SizeLimitBox.h"
#include "TfrmCommon.h"
#include "TfrmUnSupportFormat.h"

#include "engine/ConversionRun.h"
#include "engine/ProgressParser.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "profiles/TSettingsPanel.h"

#include <QScopeGuard>

// A snapshot taken at call time. MaxSizeBytes is 0 when there is no size limit box or its value
// has no size.
engine::EncoderCommandInputs TfrmMain::CommandInputsNow() const
{
    engine::EncoderCommandInputs in;
    // The boxes as they stand now; the user may have typed into the editable ones.
    in.Boxes = profiles::SelectedTexts(SettingsPanel->CurrentSettings());
    in.CurrentFormat = CurrentFormat();
    in.CurrentExtension = CurrentExtension();
    in.VideoEnabled = VideoProfile.VideoEnabled();
    in.FrameIsLimit = VideoProfile.FrameIsLimit();
    in.ProgramDir = frmCommon ? frmCommon->ProgramDir : std::string();
    in.MaxSizeBytes = m_sizeLimit ? m_sizeLimit->Bytes().value_or(0) : 0;
    return in;
}

// The context gives the run view callbacks rather than values, so each one reads the window's
// state at the moment the run asks.
void TfrmMain::ConnectRun()
{
    RunViewContext context;
    context.Window = this;
    context.Form = m_ui.get();
    context.Sources = Sources;
    context.Settings = SettingsPanel.get();
    context.Texts = &Texts;
    context.CommandInputs = [this] {
        engine::EncoderCommandInputs in = CommandInputsNow();
        // Video is converted in parts, so a crash, a kill or a logout costs at most a part.
        in.InParts = true;
        return in;
    };
    context.Jobs = [this] { return ConfiguredJobs(); };
    // The question and the asking callback are held only while ResolveOutputPath runs. The scope
    // guard clears the callback even when the call throws, so a later prompt cannot reach a stale
    // callback.
    context.ResolveOutput = [this](const std::string& output, const QString& question, std::function<void()> asking) {
        m_overwriteText = question;
        m_overwriteAsking = std::move(asking);
        const auto done = qScopeGuard([this] { m_overwriteAsking = nullptr; });
        return ResolveOutputPath(output);
    };
    // After the close handling there is no shared context and nothing to log to.
    context.LogFile = [] { return frmCommon ? frmCommon->LogFile() : std::string(); };
    // False once the shared context is gone, so nothing is logged after the close handling.
    context.LogEnabled = [] { return frmCommon && frmCommon->LogFileEnabled(); };
    context.ShowUnsupported = [](const std::string& extensions, const std::string& failedFiles) {
        frmUnSupportFormat->ExtensionList = extensions;
        frmUnSupportFormat->FailedFiles = failedFiles;
        frmUnSupportFormat->show();
        frmUnSupportFormat->raise();
    };
    // Passes the run's start and end to the size limit box and the kept list, each only if it
    // exists.
    context.RunActive = [this](bool active) {
        if (m_sizeLimit) m_sizeLimit->SetRunActive(active);
        if (m_session) m_session->RunActive(active);
    };
    m_runView = std::make_unique<RunView>(std::move(context));
    connect(m_ui->ActionConvertNow, &QAction::triggered, this,
            [this] { platform::Guarded([this] { ActionConvertNowExecute(); }); });
}

// Ignored once the close handling has run. The size limit is checked only when a run would start,
// so Stop still works while converting. A limit that gives no size shows a warning and moves focus
// to its box.
void TfrmMain::ActionConvertNowExecute()
{
    if (m_closing) return;
    if (!m_runView->Converting() && !m_sizeLimit->Bytes()) {
        // Said before anything starts, so no file fails for it.
        const std::string text = engine::FormatTexts(platform::ToSystemBytes(Texts.msgSizeLimitInvalid),
                                                     {platform::ToSystemBytes(m_sizeLimit->Text())});
        platform::Ask(this, platform::FromSystemBytes(text), QMessageBox::Ok, QMessageBox::Warning);
        m_ui->ComboBoxSizeLimit->setFocus();
        return;
    }
    m_runView->ConvertOrStop();
}
void TfrmMain::ConvertAll() { m_runView->ConvertAll(); }
void TfrmMain::StopConversion() { m_runView->StopConversion(); }
void TfrmMain::SetControlsEnabled(bool enabled) { m_runView->SetControlsEnabled(enabled); }
void TfrmMain::UpdateProgress(const std::string& piece) { m_runView->UpdateProgress(piece); }
void TfrmMain::ResetStatus() { m_runView->ResetStatus(); }
void TfrmMain::OpenOutputFolder(const std::string& folder) { m_runView->OpenOutputFolder(folder); }
void TfrmMain::DeleteLogFile() { m_runView->DeleteLogFile(); }
void TfrmMain::AppendToLogFile(const std::string& text) { m_runView->AppendToLogFile(text); }
void TfrmMain::ActionStopRowExecute() { m_runView->ActionStopRowExecute(); }
void TfrmMain::ActionLeaveOutExecute() { m_runView->ActionLeaveOutExecute(); }
// The list's own menu is handed over for use when no run is active.
void TfrmMain::ShowListMenu(const QPoint& pos) { m_runView->ShowListMenu(pos, PopupMenuList); }
TConsoleIO* TfrmMain::ConsoleIO() const { return m_runView->Runner(); }
engine::ConversionRun* TfrmMain::Run() const { return m_runView->Run(); }
bool TfrmMain::Converting() const { return m_runView->Converting(); }
bool TfrmMain::ContinueRun() const { return m_runView->ContinueRun(); }
QAction* TfrmMain::ActionStopRow() const { return m_runView->ActionStopRow(); }
QAction* TfrmMain::ActionLeaveOut() const { return m_runView->ActionLeaveOut(); }
QMenu* TfrmMain::PopupMenuRunRow() const { return m_runView->PopupMenuRunRow(); }
// Returned by reference so a caller can make the notifier in place.
DesktopNotification*& TfrmMain::Notifier() { return m_runView->Notifier(); }
