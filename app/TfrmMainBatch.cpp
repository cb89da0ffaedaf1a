// Several conversions at once, as the window shows them: the whole batch's share and the time
// it still needs beside the current file's bar (and in the window title), the status line's
// counts, the list's menu that stops one row or leaves one out, and the desktop notification
// at the end of a run.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "DesktopNotification.h"
#include "TfrmCommon.h"

#include "engine/ConversionRun.h"
#include "engine/TimeText.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <cmath>

namespace {

// Fills `pattern` through engine::FormatTexts, which works on system bytes: the pattern goes to
// system bytes and the result comes back as a QString. The arguments must already be system-byte
// strings.
QString Format(const QString& pattern, const std::vector<std::string>& arguments)
{
    return platform::FromSystemBytes(engine::FormatTexts(platform::ToSystemBytes(pattern), arguments));
}

} // namespace

// Ticks once a second, 1000 ms, to refresh the batch display, with exceptions caught by Guarded.
// It also makes the row menu whose two actions act on the row last picked by ShowListMenu.
void TfrmMain::ConnectBatch()
{
    TimerBatch = new QTimer(this);
    TimerBatch->setInterval(1000);
    connect(TimerBatch, &QTimer::timeout, this, [this] { platform::Guarded([this] { ShowBatchProgress(); }); });

    ActionStopRow = new QAction(QStringLiteral("Stop This File"), this);
    ActionStopRow->setObjectName("ActionStopRow");
    ActionLeaveOut = new QAction(QStringLiteral("Leave Out of This Run"), this);
    ActionLeaveOut->setObjectName("ActionLeaveOut");
    ConnectAction(ActionStopRow, &TfrmMain::ActionStopRowExecute);
    ConnectAction(ActionLeaveOut, &TfrmMain::ActionLeaveOutExecute);
    PopupMenuRunRow = new QMenu(this);
    PopupMenuRunRow->setObjectName("PopupMenuRunRow");
    PopupMenuRunRow->addAction(ActionStopRow);
    PopupMenuRunRow->addAction(ActionLeaveOut);
    // The list is locked while an encoder runs, and a disabled widget handles no right click:
    // the viewport's menu request is taken before the widget would drop it.
    m_ui->listViewFiles->viewport()->installEventFilter(this);
}

// Only the list viewport's menu request, and only while a run is active, is taken here. Returning
// true keeps the widget from seeing it. Every other event goes on to the default handling.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && watched == m_ui->listViewFiles->viewport() && Run && Run->Active()) {
        ShowListMenu(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Maps a list row to its index in the run's snapshot by matching row ids with a linear search. It
// gives -1 when there is no run, when the row is out of range, or when the row's id is not among
// the run's rows.
int TfrmMain::RunRowOfListRow(int listRow)
{
    if (!Run || listRow < 0 || listRow >= Sources->RowCount()) return -1;
    const std::uint64_t id = Sources->RowIdAt(listRow);
    const auto& rows = Run->Snapshot().Rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Id == id) return static_cast<int>(i);
    return -1;
}

// With no active run this is the ordinary list menu. Otherwise the run row under the cursor is
// kept in m_menuRunRow for the two actions. Stop is enabled only for a Converting row that has a
// runner, and Leave Out only for a Waiting row. A click below the rows gives None, which disables
// both.
void TfrmMain::ShowListMenu(const QPoint& pos)
{
    QTreeView* list = m_ui->listViewFiles;
    if (!Run->Active()) {
        PopupMenuList->popup(list->viewport()->mapToGlobal(pos));
        return;
    }
    const QModelIndex at = list->indexAt(pos);
    m_menuRunRow = at.isValid() ? RunRowOfListRow(at.row()) : -1;
    const engine::RowState state = m_menuRunRow >= 0
                                       ? Run->Results()[static_cast<std::size_t>(m_menuRunRow)].Verdict.State
                                       : engine::RowState::None;
    ActionStopRow->setEnabled(state == engine::RowState::Converting && Run->RunnerOfRow(m_menuRunRow));
    ActionLeaveOut->setEnabled(state == engine::RowState::Waiting);
    PopupMenuRunRow->popup(list->viewport()->mapToGlobal(pos));
}

// Acts on the row picked when the menu opened. It does nothing if the run has ended since.
void TfrmMain::ActionStopRowExecute()
{
    if (Run->Active()) Run->StopRow(m_menuRunRow);
}

void TfrmMain::ActionLeaveOutExecute()
{
    if (Run->Active()) Run->LeaveOut(m_menuRunRow);
}

// A row with no duration text, or text that fails to parse, gets span 0, to be filled in when its
// encoder reports. The trimmed text gets ".0" appended before it is parsed. The title is kept so
// the progress can prefix it and EndBatchDisplay can put it back.
void TfrmMain::StartBatchDisplay(const engine::RunSnapshot& snapshot)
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
    Batch.Start(spans, 0);
    m_titleBeforeRun = windowTitle();
    TimerBatch->start();
    ShowBatchProgress();
}

// Stops the ticks, shows the final share, clears the time left and restores the title kept at the
// start, if one was kept.
void TfrmMain::EndBatchDisplay()
{
    TimerBatch->stop();
    m_ui->progressBarOverall->setValue(Batch.Percent());
    m_ui->labelTimeLeft->clear();
    if (!m_titleBeforeRun.isEmpty()) setWindowTitle(m_titleBeforeRun);
    m_titleBeforeRun.clear();
}

// Converted and Skipped count as done, Failed and Stopped as failed, and other states as neither.
// The pattern gets converting rows, all rows, done and failed, in that order.
QString TfrmMain::BatchStatusText() const
{
    int done = 0, failed = 0;
    for (const engine::RowResult& r : Run->Results()) {
        switch (r.Verdict.State) {
        case engine::RowState::Converted:
        case engine::RowState::Skipped: ++done; break;
        case engine::RowState::Failed:
        case engine::RowState::Stopped: ++failed; break;
        default: break;
        }
    }
    return Format(Texts.msgStatusBatch,
                  {std::to_string(Run->ConvertingRows().size()), std::to_string(Run->Results().size()),
                   std::to_string(done), std::to_string(failed)});
}

// Time left is rounded up to whole seconds, so 12.3 becomes 13, and the label is empty while Batch
// gives no estimate. The title becomes, for example, "42% - <title>" only while a run's title is
// kept.
void TfrmMain::ShowBatchProgress()
{
    const double now = static_cast<double>(m_batchClock.elapsed()) / 1000.0;
    const int percent = Batch.Percent();
    m_ui->progressBarOverall->setValue(percent);
    const auto left = Batch.SecondsLeft(now);
    m_ui->labelTimeLeft->setText(
        left ? Format(Texts.msgTimeLeft, {engine::SecondsToTimeText(static_cast<std::int64_t>(std::ceil(*left)))})
             : QString());
    if (!m_titleBeforeRun.isEmpty()) setWindowTitle(QStringLiteral("%1% - %2").arg(percent).arg(m_titleBeforeRun));
    // With one encoder the status line is the file's own, as it always was.
    if (Run->Active() && Run->Parallel()) ShowStatus(BatchStatusText());
}

// The notifier is made on first use and its click handler is set only once. A click brings the
// window back from minimised, then raises and activates it.
void TfrmMain::NotifyRunEnd()
{
    int converted = 0, skipped = 0, failed = 0;
    for (const engine::RowResult& r : Run->Results()) {
        if (r.Verdict.State == engine::RowState::Converted)
            ++converted;
        else if (r.Verdict.State == engine::RowState::Skipped)
            ++skipped;
        else if (r.Verdict.State == engine::RowState::Failed || r.Verdict.State == engine::RowState::Stopped)
            ++failed;
    }
    if (!Notifier) Notifier = new DesktopNotification(QDBusConnection::sessionBus(), this);
    if (!Notifier->OnClicked) {
        Notifier->OnClicked = [this] {
            if (isMinimized()) showNormal();
            raise();
            activateWindow();
        };
    }
    Notifier->Show(
        platform::ApplicationTitle(), Texts.msgNotifyTitle,
        Format(Texts.msgRunSummary, {std::to_string(converted), std::to_string(skipped), std::to_string(failed)}));
}
