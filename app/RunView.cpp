#include "RunView.h"
#include "ui_TfrmMain.h"

#include "DesktopNotification.h"

#include "console/TConsoleIO.h"
#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"
#include "engine/TimeText.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "profiles/TSettingsPanel.h"
#include "sources/SourceList.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

QString Shown(const std::string& path) { return platform::FromSystemBytes(path); }

// A reason as the user reads it: a sentence in the interface's language, then the encoder's own
// words, where it gave any, as the detail.
QString WithDetail(const QString& sentence, const std::string& detail)
{
    return detail.empty() ? sentence : sentence + QStringLiteral(" (") + Shown(detail) + u')';
}

// Waits for a stopped run to hand in its last rows while the window is going away, so the
// cut-off outputs still get their "(partial)" names; bounded, in case an encoder won't end.
// Not a QEventLoop: once the application has been told to quit, a new event loop returns at
// once; handling the events directly still works, and sleeps until one comes.
void WaitForTheRunToEnd(engine::ConversionRun& run)
{
    if (!run.Active()) return;
    constexpr int kLimitMs = 3000;
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kLimitMs);
    while (run.Active() && waited.elapsed() < kLimitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

RunView::RunView(RunViewContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_texts(*m_context.Texts), m_ui(m_context.Form),
      m_sources(m_context.Sources), m_runner(std::make_unique<TConsoleIO>())
{
    m_runner->EnableKill = true;
    m_runner->StopProcessOnFree = true;
    // An encoder that converts in parts stops its part encoders (half a second each at most)
    // and then joins what they made into the "(partial)" file; it gets the time for that
    // before it is killed.
    m_runner->WaitTimeout = 3000;
    m_run = std::make_unique<engine::ConversionRun>(m_runner.get());
    m_run->OnRowStarting = [this](int row) { RunRowStarting(row); };
    // One log for every encoder: when several may run at once, each entry starts with its row's
    // number so the lines of different files can be told apart.
    const auto log = [this](int row, const std::string& text) {
        if (m_aborted || !m_context.LogEnabled || !m_context.LogEnabled()) return;
        AppendToLogFile(m_run->Parallel() ? "[" + std::to_string(row + 1) + "] " + text : text);
    };
    m_run->OnCommand = [this, log](int row, const std::string& commandLine) {
        log(row, commandLine);
        // The working file is known now: the list keeps it, so that a start after a crash
        // finds what this encoder left.
        if (!m_aborted) ShowConverting(row, "0%");
    };
    m_run->OnOutput = log;
    m_run->OnEncoderStatus = [this](bool running) {
        if (!m_aborted) SetControlsEnabled(!running);
    };
    m_run->OnProgress = [this](int row, const engine::ProgressDisplay& shown) { ShowProgress(row, shown); };
    m_run->OnRowEnded = [this](int row, const engine::RowResult& result) { RunRowEnded(row, result); };
    m_run->OnFinished = [this] { platform::Guarded([this] { RunFinished(); }); };

    m_timerBatch = new QTimer(this);
    m_timerBatch->setInterval(1000);
    connect(m_timerBatch, &QTimer::timeout, this, [this] { platform::Guarded([this] { ShowBatchProgress(); }); });

    QMainWindow* window = m_context.Window;
    m_actionStopRow = new QAction(QStringLiteral("Stop This File"), window);
    m_actionStopRow->setObjectName("ActionStopRow");
    m_actionLeaveOut = new QAction(QStringLiteral("Leave Out of This Run"), window);
    m_actionLeaveOut->setObjectName("ActionLeaveOut");
    connect(m_actionStopRow, &QAction::triggered, this,
            [this] { platform::Guarded([this] { ActionStopRowExecute(); }); });
    connect(m_actionLeaveOut, &QAction::triggered, this,
            [this] { platform::Guarded([this] { ActionLeaveOutExecute(); }); });
    // Beside the stop that keeps what was converted as "(partial)" files: a stop that keeps the
    // finished parts of each file for the next run, which continues where it stopped.
    m_actionStopKeep = new QAction(QStringLiteral("Stop and Keep for Later"), window);
    m_actionStopKeep->setObjectName("ActionStopKeep");
    m_actionStopKeep->setEnabled(false);
    connect(m_actionStopKeep, &QAction::triggered, this, [this] { platform::Guarded([this] { StopAndKeep(); }); });
    // Under Convert (which reads Stop during a run), before the separator above Exit.
    const QList<QAction*> fileMenu = m_ui->N_1->actions();
    const qsizetype exit = fileMenu.indexOf(m_ui->ActionExit);
    m_ui->N_1->insertAction(exit > 0 ? fileMenu[exit - 1] : m_ui->ActionExit, m_actionStopKeep);
    m_popupMenuRunRow = new QMenu(window);
    m_popupMenuRunRow->setObjectName("PopupMenuRunRow");
    m_popupMenuRunRow->addAction(m_actionStopRow);
    m_popupMenuRunRow->addAction(m_actionLeaveOut);
    m_popupMenuRunRow->addSeparator();
    m_popupMenuRunRow->addAction(m_actionStopKeep);
    // The list is locked while an encoder runs, and a disabled widget handles no right click:
    // the viewport's menu request is taken before the widget would drop it.
    m_ui->listViewFiles->viewport()->installEventFilter(this);

    // A finished run's share stays beside the list it was made of; a new list (emptied, or
    // given rows once the run is over) starts from nothing.
    QAbstractItemModel* rows = m_sources->Rows();
    const auto listChanged = [this](bool added) {
        if (!m_aborted && !m_run->Active() && (added || m_sources->RowCount() == 0)) ClearBatchDisplay();
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this, [listChanged] { listChanged(true); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [listChanged] { listChanged(false); });
    connect(rows, &QAbstractItemModel::modelReset, this, [listChanged] { listChanged(false); });
    // The ready line tells how long the list is in all, as the files' lengths come in.
    const auto totalChanged = [this] {
        if (m_showingReady && !m_aborted && !m_run->Active()) ResetStatus();
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this, totalChanged);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, totalChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, totalChanged);
    connect(rows, &QAbstractItemModel::dataChanged, this, [totalChanged](const QModelIndex&, const QModelIndex& to) {
        if (to.column() >= sources::SourceRows::LengthColumn) totalChanged();
    });
}

QString RunView::ReadyText() const
{
    const int count = m_sources->RowCount();
    if (count == 0 || m_texts.msgListTotal.isEmpty()) return m_texts.msgStatusReady;
    double seconds = 0;
    for (int row = 0; row < count; ++row) seconds += std::max(m_sources->Rows()->At(row).LengthSeconds, 0.0);
    return m_texts.msgStatusReady + u' '
           + Format(m_texts.msgListTotal,
                    {std::to_string(count), engine::SecondsToTimeText(static_cast<std::int64_t>(std::floor(seconds)))});
}

RunView::~RunView()
{
    // The run goes before the runner it drives (members go in reverse order); nothing it still
    // reports may reach a window that is going away.
    m_aborted = true;
}

QString RunView::Format(const QString& pattern, const std::vector<std::string>& arguments) const
{
    return platform::FromSystemBytes(engine::FormatTexts(platform::ToSystemBytes(pattern), arguments));
}

bool RunView::Converting() const { return m_run->Active(); }

void RunView::ConvertOrStop()
{
    if (m_aborted || m_sources->RowCount() == 0) return;
    if (m_run->Active())
        StopConversion();
    else
        ConvertAll();
}

engine::RunSnapshot RunView::TakeRunSnapshot(const std::vector<int>& listRows)
{
    engine::RunSnapshot snapshot;
    snapshot.Rows.reserve(listRows.size());
    m_runListRows.assign(listRows.size(), 0);
    for (std::size_t i = 0; i < listRows.size(); ++i) {
        const int row = listRows[i];
        engine::RunRow r;
        r.Path = m_sources->PathBytesAt(row);
        r.StartText = platform::ToSystemBytes(m_sources->StartAt(row));
        r.DurationText = platform::ToSystemBytes(m_sources->DurationAt(row));
        r.Id = m_sources->RowIdAt(row);
        snapshot.Rows.push_back(std::move(r));
        m_runListRows[i] = row;
    }
    snapshot.OutputFolder = platform::PathBytesOf(m_ui->editOutputFolder->text());
    snapshot.Command = m_context.CommandInputs();
    snapshot.StatusPattern = platform::ToSystemBytes(m_texts.msgStatusRun);
    snapshot.ResolveOutput = [this](const std::string& output, const std::string& source,
                                    const std::string& earlierSource) {
        QString text = Format(m_texts.msgOverWriteFile, {output});
        if (!earlierSource.empty()) text += u'\n' + Format(m_texts.msgOverWriteSameName, {earlierSource, source});
        // The row waits on the question while it is open, and converts once it is answered.
        const int row = m_startingRow;
        bool asked = false;
        const std::string resolved = m_context.ResolveOutput(output, text, [this, row, &asked] {
            asked = true;
            ShowAskingAboutOutput(row);
        });
        if (asked && !resolved.empty() && !m_aborted) ShowConverting(row, "0%");
        return resolved;
    };
    snapshot.ListRowCount = [this] { return m_sources->RowCount(); };
    snapshot.Jobs = m_context.Jobs();
    return snapshot;
}

void RunView::ConvertAll()
{
    m_sources->ClearStates();
    // Rows dropped in during the run wait for the next one.
    std::vector<int> rows(static_cast<std::size_t>(m_sources->RowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    StartRun(rows);
}

void RunView::ConvertRows(const std::vector<int>& listRows)
{
    std::vector<int> rows;
    for (int row : listRows)
        if (row >= 0 && row < m_sources->RowCount()) rows.push_back(row);
    if (m_aborted || m_run->Active() || rows.empty()) return;
    StartRun(rows);
}

void RunView::StartRun(const std::vector<int>& listRows)
{
    DeleteLogFile();
    m_continueRun = true;
    if (m_context.RunActive) m_context.RunActive(true);
    engine::RunSnapshot snapshot = TakeRunSnapshot(listRows);
    m_shownConverting.clear();
    StartBatchDisplay(snapshot);
    m_run->Start(std::move(snapshot));
    for (int row = 0; row < static_cast<int>(m_run->Results().size()); ++row)
        if (m_run->Results()[static_cast<std::size_t>(row)].Verdict.State == engine::RowState::Waiting)
            ShowRowState(row, m_run->Results()[static_cast<std::size_t>(row)]);
    // The run goes on from the event loop; RunFinished reports its end.
}

void RunView::StopConversion()
{
    m_continueRun = false;
    ResetStatus();
    m_run->Stop();
}

void RunView::StopAndKeep()
{
    if (!m_run->Active()) return;
    m_continueRun = false;
    ResetStatus();
    m_run->Keep();
}

void RunView::Abort(bool keep)
{
    m_aborted = true;
    m_timerBatch->stop();
    m_run->Abort(keep);
    WaitForTheRunToEnd(*m_run);
    if (m_runner->IsRunning()) m_runner->Stop(); // a child started outside a run
}

void RunView::ApplyJobs()
{
    if (m_run->Active()) m_run->SetJobs(m_context.Jobs());
}

void RunView::RunFinished()
{
    EndBatchDisplay();
    if (m_context.RunActive) m_context.RunActive(false);
    if (m_aborted) return; // the window is going away: nothing to show it on
    ResetStatus();
    SetControlsEnabled(true);
    m_continueRun = true;
    const engine::RunSummary summary(m_run->Results());
    NotifyRunEnd(summary);
    ReportRun(summary);
}

QString RunView::SummaryText(const engine::RunSummary& summary) const
{
    using engine::RowState;
    QString text = Format(m_texts.msgRunSummary, {std::to_string(summary.Count(RowState::Converted)),
                                                  std::to_string(summary.Count(RowState::Skipped)),
                                                  std::to_string(summary.Count(RowState::Failed))});
    const std::pair<RowState, const QString*> more[] = {{RowState::Short, &m_texts.msgSummaryShort},
                                                        {RowState::Suspicious, &m_texts.msgSummarySuspicious},
                                                        {RowState::Stopped, &m_texts.msgSummaryStopped},
                                                        {RowState::LeftOut, &m_texts.msgSummaryLeftOut},
                                                        {RowState::NotStarted, &m_texts.msgSummaryNotStarted},
                                                        {RowState::Kept, &m_texts.msgSummaryKept}};
    for (const auto& [state, pattern] : more)
        if (summary.Count(state) > 0) text += u' ' + Format(*pattern, {std::to_string(summary.Count(state))});
    // Each group of files the user has to hear about, under its heading.
    const std::pair<RowState, const QString*> groups[] = {{RowState::Failed, &m_texts.msgFailedFiles},
                                                          {RowState::Short, &m_texts.msgShortFiles},
                                                          {RowState::Suspicious, &m_texts.msgSuspiciousFiles},
                                                          {RowState::Stopped, &m_texts.msgStoppedFiles},
                                                          {RowState::LeftOut, &m_texts.msgLeftOutFiles},
                                                          {RowState::NotStarted, &m_texts.msgNotStartedFiles},
                                                          {RowState::Kept, &m_texts.msgKeptFiles}};
    for (const auto& [state, heading] : groups) {
        QStringList lines;
        for (const engine::RunSummary::Entry& e : summary.Entries()) {
            if (e.State != state) continue;
            engine::RowResult r;
            r.Source = e.Source;
            r.Verdict.State = e.State;
            r.Verdict.Kind = e.Kind;
            r.Verdict.Reason = e.Reason;
            r.OutputPath = e.OutputPath;
            r.ReachedSeconds = e.ReachedSeconds;
            r.SpanSeconds = e.SpanSeconds;
            const bool told = state == RowState::Failed || state == RowState::Short || state == RowState::Suspicious
                              || state == RowState::Stopped;
            const QString reason = told ? RowStateReason(r) : QString();
            lines << Shown(e.Source) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        }
        if (!lines.isEmpty()) text += QStringLiteral("\n\n") + *heading + u'\n' + lines.join(u'\n');
    }
    return text;
}

void RunView::ReportRun(const engine::RunSummary& summary)
{
    using engine::RowState;
    // Sources whose format is real but has no decoder go to the dialog that offers decoders; a
    // file that is no media at all is only named in the summary.
    std::string extensions;
    for (const engine::RunSummary::Entry& e : summary.Entries())
        if (e.State == RowState::Failed && e.Kind == engine::FailureKind::Input)
            extensions += platform::ExtensionOf(e.Source) + ",";
    const QString text = SummaryText(summary);
    if (!extensions.empty()) {
        extensions.pop_back(); // the trailing ","
        m_context.ShowUnsupported(extensions, platform::ToSystemBytes(text));
        return;
    }
    QWidget* owner = m_context.Window;
    const auto openFolder = [&](const QString& head, QMessageBox::Icon icon) {
        if (platform::Ask(owner, head + QStringLiteral("\n\n") + m_texts.msgFinishInfo,
                          QMessageBox::Yes | QMessageBox::No, icon)
            == QMessageBox::Yes)
            OpenOutputFolder(m_run->Snapshot().OutputFolder);
    };
    // A short or suspicious file is there to open, but the user must not take it for the whole
    // source or for a sound conversion.
    const QMessageBox::Icon icon = summary.AnyFailed() || summary.AnyShort() || summary.AnySuspicious()
                                       ? QMessageBox::Warning
                                       : QMessageBox::NoIcon;
    if (summary.Complete()) {
        // Every file there: the short line when all converted, the counts when some were kept.
        const bool plain = summary.Count(RowState::Skipped) == 0 && summary.Count(RowState::LeftOut) == 0;
        openFolder(plain ? m_texts.msgFolderView : text, QMessageBox::NoIcon);
    } else if (summary.Count(RowState::Converted) + summary.Count(RowState::Short)
                   + summary.Count(RowState::Suspicious)
               == 0) {
        platform::Ask(owner, text, QMessageBox::Ok, icon);
    } else {
        openFolder(text, icon);
    }
}

int RunView::ListRowOfRunRow(int row)
{
    if (m_aborted || row < 0 || row >= static_cast<int>(m_runListRows.size())) return -1;
    int& hint = m_runListRows[static_cast<std::size_t>(row)];
    hint = m_sources->RowOfId(m_run->Snapshot().Rows[static_cast<std::size_t>(row)].Id, hint);
    return hint;
}

int RunView::RunRowOfListRow(int listRow) const
{
    if (listRow < 0 || listRow >= m_sources->RowCount()) return -1;
    const std::uint64_t id = m_sources->RowIdAt(listRow);
    const auto& rows = m_run->Snapshot().Rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Id == id) return static_cast<int>(i);
    return -1;
}

void RunView::RunRowStarting(int row)
{
    m_progress.Reset();
    m_startingRow = row;
    const int listRow = ListRowOfRunRow(row);
    if (listRow < 0) return;
    // With several rows converting, the selection stays the user's (the list's menu acts on
    // the row clicked).
    if (!m_run->Parallel()) m_sources->SelectRow(listRow);
    ShowConverting(row, "0%");
}

void RunView::RunRowEnded(int row, const engine::RowResult& result)
{
    if (m_aborted) return;
    ShowRowState(row, result);
    m_batch.EndRow(row, result.Verdict.State);
    ShowBatchProgress();
}

QString RunView::RowStateText(const engine::RowResult& r) const
{
    switch (r.Verdict.State) {
    case engine::RowState::Waiting: return m_texts.msgStateWaiting;
    case engine::RowState::Converting: return Format(m_texts.msgStateConverting, {"0%"});
    case engine::RowState::Converted:
        // A file the encoder read back and found as asked says so, with the likeness of its
        // pictures to the source's.
        if (r.Verdict.Ssim) return Format(m_texts.msgStateVerifiedSsim, {QString::number(*r.Verdict.Ssim, 'f', 3).toStdString()});
        return r.Verdict.Verified ? m_texts.msgStateVerified : m_texts.msgStateConverted;
    case engine::RowState::Short: return m_texts.msgStateShort;
    case engine::RowState::Suspicious: return Format(m_texts.msgStateSuspicious, {r.Verdict.Reason});
    case engine::RowState::Failed: return m_texts.msgStateFailed;
    case engine::RowState::Skipped: return m_texts.msgStateSkipped;
    case engine::RowState::Stopped:
        return Format(m_texts.msgStateStopped,
                      {engine::SecondsToTimeText(r.ReachedSeconds), engine::SecondsToTimeText(r.SpanSeconds)});
    case engine::RowState::LeftOut: return m_texts.msgStateLeftOut;
    case engine::RowState::NotStarted: return m_texts.msgStateNotStarted;
    case engine::RowState::Kept: return m_texts.msgStateKept;
    default: return {};
    }
}

QString RunView::RowStateReason(const engine::RowResult& r) const
{
    switch (r.Verdict.State) {
    case engine::RowState::Failed: {
        // A sentence in the interface's language naming the user's file; the encoder's own words
        // follow as the detail, except for a file that is no media at all, where they add nothing.
        const std::string name = platform::FileNameOf(r.Source);
        const QString* lead = &m_texts.msgReasonOther;
        switch (r.Verdict.Kind) {
        case engine::FailureKind::NotMedia: return Format(m_texts.msgReasonNotMedia, {name});
        case engine::FailureKind::Input: lead = &m_texts.msgReasonInput; break;
        case engine::FailureKind::Output: lead = &m_texts.msgReasonOutput; break;
        case engine::FailureKind::Options: lead = &m_texts.msgReasonOptions; break;
        default: break;
        }
        return WithDetail(Format(*lead, {name}), r.Verdict.Reason);
    }
    case engine::RowState::Short:
        // The encoder's words say how much of how much the file holds.
        return WithDetail(Format(m_texts.msgReasonShort, {platform::FileNameOf(r.Source)}), r.Verdict.Reason);
    case engine::RowState::Suspicious:
        // The encoder's words say what the output lacks; the sentence says where it is kept.
        return WithDetail(Format(m_texts.msgReasonSuspicious, {platform::FileNameOf(r.Source)}), r.Verdict.Reason);
    case engine::RowState::Stopped:
        return r.OutputPath.empty() ? RowStateText(r) : RowStateText(r) + QStringLiteral(" → ") + Shown(r.OutputPath);
    case engine::RowState::Converted:
    case engine::RowState::Skipped: return Shown(r.OutputPath);
    default: return {};
    }
}

void RunView::ShowRowState(int row, const engine::RowResult& result)
{
    m_shownConverting.erase(row);
    const int listRow = ListRowOfRunRow(row);
    if (listRow >= 0)
        m_sources->SetRowState(listRow, RowStateText(result), RowStateReason(result),
                               static_cast<int>(result.Verdict.State), QByteArray::fromStdString(result.OutputPath));
}

void RunView::SetControlsEnabled(bool enabled)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->listViewFiles, m_ui->buttonAdd, m_ui->buttonDelete, m_ui->buttonClearAll,
                                         m_ui->buttonMoveUp, m_ui->buttonMoveDown, m_ui->ComboBoxFormatSelect})
        w->setEnabled(enabled);
    // The panel knows which boxes a quality step leaves disabled.
    m_context.Settings->SetAllEnabled(enabled);
    for (QAction* a : {m_ui->ActionFileAdd, m_ui->ActionFileDelete, m_ui->ActionFileClearAll, m_ui->ActionFileMoveUp,
                       m_ui->ActionFileMoveDown, m_ui->ActionSetDirectory, m_ui->ActionFileBatchAdd})
        a->setEnabled(enabled);
    m_ui->editOutputFolder->setEnabled(enabled);
    m_ui->BitBtnOutput->setEnabled(enabled);
    m_ui->ActionConvertNow->setText(enabled ? m_texts.StringStartCaption : m_texts.StringStopCaption);
    m_actionStopKeep->setEnabled(!enabled);
}

void RunView::ShowProgress(int row, const engine::ProgressDisplay& shown)
{
    m_batch.SetSpan(row, static_cast<double>(m_run->RowSpanSeconds(row)));
    m_batch.SetDone(row, shown.Percent / 100.0);
    if (!m_run->Parallel()) {
        m_ui->progressBarCurrent->setValue(shown.Percent);
        ShowStatus(platform::FromSystemBytes(shown.Status));
    } else {
        // The bar follows the first row still converting; the status line counts the rows (a
        // row that has just started counts from its first piece on).
        if (row == m_run->CurrentRow()) {
            m_ui->progressBarCurrent->setValue(shown.Percent);
            m_ui->progressBarCurrent->setToolTip(platform::FromSystemBytes(shown.Status));
        }
    }
    ShowConverting(row, std::to_string(shown.Percent) + "%");
}

void RunView::ShowConverting(int row, const std::string& percent)
{
    m_shownConverting.insert(row);
    const int listRow = ListRowOfRunRow(row);
    if (listRow >= 0)
        m_sources->SetRowState(listRow, Format(m_texts.msgStateConverting, {percent}), QString(),
                               static_cast<int>(engine::RowState::Converting),
                               QByteArray::fromStdString(m_run->RowTarget(row)));
    // Several rows at once: the status line counts them as the list shows them.
    if (m_run->Active() && m_run->Parallel()) ShowStatus(BatchStatusText());
}

void RunView::ShowAskingAboutOutput(int row)
{
    m_shownConverting.erase(row);
    const int listRow = ListRowOfRunRow(row);
    if (listRow >= 0)
        m_sources->SetRowState(listRow, m_texts.msgStateFileExists, QString(),
                               static_cast<int>(engine::RowState::Waiting));
    if (m_run->Active() && m_run->Parallel()) ShowStatus(BatchStatusText());
}

void RunView::UpdateProgress(const std::string& piece)
{
    const int selected = m_sources->SelectedRow();
    if (selected < 0) return;
    engine::ProgressRow row;
    row.Path = m_sources->PathBytesAt(selected);
    row.StartText = platform::ToSystemBytes(m_sources->StartAt(selected));
    row.DurationText = platform::ToSystemBytes(m_sources->DurationAt(selected));
    row.Index = selected;
    row.Count = m_sources->RowCount();
    const auto shown = m_progress.Update(piece, row, platform::ToSystemBytes(m_texts.msgStatusRun));
    if (!shown) return;
    m_ui->progressBarCurrent->setValue(shown->Percent);
    ShowStatus(platform::FromSystemBytes(shown->Status));
}

void RunView::ShowStatus(const QString& status)
{
    m_showingReady = false;
    // A long path loses its middle, so the file name at its end stays visible.
    QLabel* label = m_ui->labelCurrentInfo;
    label->setText(label->fontMetrics().elidedText(status, Qt::ElideMiddle, std::max(label->width(), 40)));
    label->setToolTip(status);
}

void RunView::ResetStatus()
{
    const QString ready = ReadyText();
    m_ui->labelCurrentInfo->setText(ready);
    m_ui->labelCurrentInfo->setToolTip(ready);
    m_showingReady = true;
    m_ui->progressBarCurrent->setValue(0);
}

void RunView::OpenOutputFolder(const std::string& folder) { platform::OpenAddress(platform::FromSystemBytes(folder)); }

void RunView::DeleteLogFile()
{
    const std::string log = m_context.LogFile ? m_context.LogFile() : std::string();
    if (log.empty()) return;
    if (::unlink(log.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Cannot delete the encoder log " + log + ": " + std::strerror(errno));
}

void RunView::AppendToLogFile(const std::string& text)
{
    const std::string log = m_context.LogFile ? m_context.LogFile() : std::string();
    if (log.empty()) return;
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

bool RunView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && watched == m_ui->listViewFiles->viewport() && m_run->Active()) {
        ShowListMenu(static_cast<QContextMenuEvent*>(event)->pos(), nullptr);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RunView::ShowListMenu(const QPoint& pos, QMenu* listMenu)
{
    QTreeView* list = m_ui->listViewFiles;
    if (!m_run->Active()) {
        if (listMenu) listMenu->popup(list->viewport()->mapToGlobal(pos));
        return;
    }
    const QModelIndex at = list->indexAt(pos);
    m_menuRunRow = at.isValid() ? RunRowOfListRow(at.row()) : -1;
    const engine::RowState state = m_menuRunRow >= 0
                                       ? m_run->Results()[static_cast<std::size_t>(m_menuRunRow)].Verdict.State
                                       : engine::RowState::None;
    m_actionStopRow->setEnabled(state == engine::RowState::Converting && m_run->RunnerOfRow(m_menuRunRow));
    m_actionLeaveOut->setEnabled(state == engine::RowState::Waiting);
    m_popupMenuRunRow->popup(list->viewport()->mapToGlobal(pos));
}

void RunView::ActionStopRowExecute()
{
    if (m_run->Active()) m_run->StopRow(m_menuRunRow);
}

void RunView::ActionLeaveOutExecute()
{
    if (m_run->Active()) m_run->LeaveOut(m_menuRunRow);
}

void RunView::StartBatchDisplay(const engine::RunSnapshot& snapshot)
{
    // A trimmed row's span is known now; a whole file's comes when its encoder tells it.
    std::vector<double> spans;
    for (const engine::RunRow& row : snapshot.Rows) {
        double span = 0;
        try {
            if (!engine::TrimText(row.DurationText).empty())
                span = static_cast<double>(engine::TimeTextToSeconds(engine::TrimText(row.DurationText) + ".0"));
        } catch (const std::exception&) {}
        spans.push_back(span);
    }
    m_batchClock.start();
    m_batch.Start(spans, 0);
    m_titleBeforeRun = m_context.Window->windowTitle();
    m_timerBatch->start();
    ShowBatchProgress();
}

void RunView::ClearBatchDisplay()
{
    m_ui->progressBarOverall->setValue(0);
    m_ui->labelTimeLeft->clear();
}

void RunView::EndBatchDisplay()
{
    m_timerBatch->stop();
    if (m_aborted) return;
    // The share really done: after a stop it may be less than the bar showed while the run went
    // on (which never goes back, and learns long files' lengths late).
    m_ui->progressBarOverall->setValue(m_batch.DonePercent());
    m_ui->labelTimeLeft->clear();
    if (!m_titleBeforeRun.isEmpty()) m_context.Window->setWindowTitle(m_titleBeforeRun);
    m_titleBeforeRun.clear();
}

QString RunView::BatchStatusText() const
{
    // Counted as the rows stand now (a summary would take the running ones for stopped); the
    // converting ones as the list shows them.
    int done = 0, failed = 0;
    for (const engine::RowResult& r : m_run->Results()) {
        const engine::RowState state = r.Verdict.State;
        if (state == engine::RowState::Converted || state == engine::RowState::Short
            || state == engine::RowState::Suspicious
            || state == engine::RowState::Skipped)
            ++done;
        if (state == engine::RowState::Failed || state == engine::RowState::Stopped) ++failed;
    }
    return Format(m_texts.msgStatusBatch,
                  {std::to_string(m_shownConverting.size()), std::to_string(m_run->Results().size()),
                   std::to_string(done), std::to_string(failed)});
}

void RunView::ShowBatchProgress()
{
    const double now = static_cast<double>(m_batchClock.elapsed()) / 1000.0;
    const int percent = m_batch.Percent();
    m_ui->progressBarOverall->setValue(percent);
    const auto left = m_batch.SecondsLeft(now);
    m_ui->labelTimeLeft->setText(
        left ? Format(m_texts.msgTimeLeft, {engine::SecondsToTimeText(static_cast<std::int64_t>(std::ceil(*left)))})
             : QString());
    if (!m_titleBeforeRun.isEmpty())
        m_context.Window->setWindowTitle(QStringLiteral("%1% - %2").arg(percent).arg(m_titleBeforeRun));
    // With one encoder the status line is the file's own, as it always was.
    if (m_run->Active() && m_run->Parallel()) ShowStatus(BatchStatusText());
}

void RunView::NotifyRunEnd(const engine::RunSummary& summary)
{
    if (!m_notifier) m_notifier = new DesktopNotification(QDBusConnection::sessionBus(), this);
    if (!m_notifier->OnClicked) {
        QMainWindow* window = m_context.Window;
        m_notifier->OnClicked = [window] {
            if (window->isMinimized()) window->showNormal();
            window->raise();
            window->activateWindow();
        };
    }
    // The first paragraph of the summary: its counts.
    const QString text = SummaryText(summary);
    m_notifier->Show(platform::ApplicationTitle(), m_texts.msgNotifyTitle, text.section(QStringLiteral("\n\n"), 0, 0));
}
