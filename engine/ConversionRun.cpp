#include "ConversionRun.h"

#include "RowCommand.h"

#include "console/TConsoleIO.h"
#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/OutputPaths.h"
#include "platform/WorkingFile.h"

#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace engine {
namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

RowResult FailedRow(const std::string& source, FailureKind kind, const std::string& reason)
{
    RowResult r;
    r.Source = source;
    r.Verdict.State = RowState::Failed;
    r.Verdict.Kind = kind;
    r.Verdict.Reason = reason;
    return r;
}

} // namespace

ConversionRun::ConversionRun(TConsoleIO* runner, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
{
    // The encoder ends on "quit" as on "q", and its output comes a line at a time, cut at LF.
    m_runner->TerminateCommand = "quit";
    m_runner->SplitMode = smSplitchar;
    m_runner->SplitChar = '\n';
    m_runner->OnReceiveOutput = [this](TConsoleIO*, const std::string& text) { OnReceive(text, false); };
    m_runner->OnReceiveError = [this](TConsoleIO*, const std::string& text) { OnReceive(text, true); };
    m_runner->OnProcessStatusChange = [this](TConsoleIO*, bool running) { OnStatus(running); };
}

ConversionRun::~ConversionRun()
{
    // The runner may outlive the run; its last events must not reach a run that is gone.
    m_runner->OnReceiveOutput = nullptr;
    m_runner->OnReceiveError = nullptr;
    m_runner->OnProcessStatusChange = nullptr;
}

void ConversionRun::Start(RunSnapshot snapshot)
{
    if (m_active) throw std::logic_error("A conversion run is under way already");
    m_snapshot = std::move(snapshot);
    m_results.assign(m_snapshot.Rows.size(), RowResult{});
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        m_results[i].Verdict.State = RowState::Waiting;
        m_results[i].Source = m_snapshot.Rows[i].Path;
    }
    m_writtenFrom.clear();
    m_stopRequested = false;
    m_aborted = false;
    m_current = -1;
    m_folders = OutputFoldersFor(m_snapshot.OutputFolder);
    m_active = true;
    BeginRow(0);
}

void ConversionRun::Stop()
{
    if (!m_active) return;
    m_stopRequested = true;
    if (!m_runner->IsRunning()) return; // between two rows: the next one sees the stop
    try {
        m_runner->SendCommand("q");
    } catch (const std::runtime_error&) {
        // The encoder has closed its input, as it does while it ends; Stop sees to the rest.
    }
    m_runner->Stop();
}

void ConversionRun::Abort()
{
    if (!m_active) return;
    m_aborted = true;
    Stop();
}

void ConversionRun::QueueRow(int row)
{
    // Through the event loop, so a question asked for the next row (a modal dialog) never
    // runs inside the runner's end event.
    QMetaObject::invokeMethod(this, [this, row] { BeginRow(row); }, Qt::QueuedConnection);
}

void ConversionRun::BeginRow(int row)
{
    if (!m_active) return;
    if (m_stopRequested || row >= static_cast<int>(m_snapshot.Rows.size())) {
        Finish();
        return;
    }
    const RunRow& source = m_snapshot.Rows[row];
    if (OnRowStarting) OnRowStarting(row);
    try {
        const RowPaths paths = RowPathsFor(source.Path, m_folders, m_snapshot.Command.CurrentExtension);
        if (paths.ShortSource.empty()) {
            EndRow(row, FailedRow(source.Path, platform::FileExists(source.Path) ? FailureKind::Other : FailureKind::Input,
                                  platform::FileExists(source.Path)
                                      ? "cannot hand the file to the encoder: no alias could be made for its name"
                                      : "cannot open input " + source.Path + ": the file is not there any more"));
            QueueRow(row + 1);
            return;
        }
        const auto earlier = m_writtenFrom.find(paths.LongOutput);
        const std::string earlierSource = earlier == m_writtenFrom.end() ? std::string() : earlier->second;
        std::string resolved;
        if (m_snapshot.ResolveOutput)
            resolved = m_snapshot.ResolveOutput(paths.LongOutput, source.Path, earlierSource);
        else
            resolved = platform::IsExistingFile(paths.LongOutput) ? std::string() : paths.LongOutput;
        if (m_aborted) { // the front end went away while the question was open
            Finish();
            return;
        }
        if (resolved.empty()) {
            RowResult skipped;
            skipped.Source = source.Path;
            skipped.Verdict.State = RowState::Skipped;
            skipped.OutputPath = paths.LongOutput;
            EndRow(row, skipped);
            QueueRow(row + 1);
            return;
        }

        m_replace = resolved == paths.LongOutput && platform::IsExistingFile(resolved);
        m_target = EncoderTargetFor(paths);
        m_resolved = resolved;
        m_longOutput = paths.LongOutput;
        const std::string command =
            RowCommandLine(m_ffmpeg, m_snapshot.Command, paths, source.StartText, source.DurationText);
        if (OnCommand) OnCommand(row, command);

        m_current = row;
        m_errorTail.clear();
        m_progress.Reset();
        m_results[row].Verdict.State = RowState::Converting;
        try {
            m_runner->Start(command, {}, false);
        } catch (const std::exception& e) {
            m_current = -1;
            throw std::runtime_error(std::string("the encoder could not be started: ") + e.what());
        }
    } catch (const std::exception& e) {
        EndRow(row, FailedRow(source.Path, FailureKind::Other, e.what()));
        QueueRow(row + 1);
    }
}

void ConversionRun::OnReceive(const std::string& piece, bool errorStream)
{
    const int row = m_current;
    if (row < 0) return;
    if (errorStream) AppendBounded(m_errorTail, piece);
    if (OnOutput) OnOutput(row, piece);

    const RunRow& source = m_snapshot.Rows[row];
    ProgressRow shownRow;
    shownRow.Path = source.Path;
    shownRow.StartText = source.StartText;
    shownRow.DurationText = source.DurationText;
    shownRow.Index = row;
    shownRow.Count = m_snapshot.ListRowCount ? m_snapshot.ListRowCount() : static_cast<int>(m_snapshot.Rows.size());
    const auto shown = m_progress.Update(piece, shownRow, m_snapshot.StatusPattern);
    if (shown && OnProgress) OnProgress(row, *shown);
}

void ConversionRun::OnStatus(bool running)
{
    if (OnEncoderStatus) OnEncoderStatus(running);
    if (!running && m_current >= 0) FinishEncoderRow();
}

void ConversionRun::FinishEncoderRow()
{
    const int row = m_current;
    m_current = -1;
    const RunRow& source = m_snapshot.Rows[row];

    RowResult result;
    result.Source = source.Path;
    result.Verdict = JudgeEncoderEnd(EncoderEndOf(*m_runner), m_stopRequested, m_errorTail);

    // An encoder ended by a signal had no chance to remove its working file, which holds a
    // file without its end, playable by nothing. Its name follows from the target and the
    // encoder's process id; the next encoder in that folder would remove it too, but the user
    // should not see it meanwhile.
    const TProcessEnd end = m_runner->LastEnd();
    if ((end == TProcessEnd::Killed || end == TProcessEnd::Crashed) && m_runner->LastProcessId() > 0)
        platform::RemoveWorkingFile(platform::EncoderWorkingFileName(m_target, m_runner->LastProcessId()));

    if (result.Verdict.State == RowState::Converted) {
        if (!Exists(m_target)) {
            result = FailedRow(source.Path, FailureKind::Other,
                               "the encoder reported success but wrote no file " + m_target);
        } else if (const int err = MoveOutputToResolved(m_target, m_resolved, m_replace); err != 0) {
            result = FailedRow(source.Path, FailureKind::Output,
                               "the converted file could not be named " + m_resolved + ": " + std::strerror(err)
                                   + "; it is kept as " + m_target);
        } else {
            result.OutputPath = m_resolved;
            m_writtenFrom[m_longOutput] = source.Path;
        }
    } else if (Exists(m_target)) {
        // What a stopped (or cut-off) encoder finished writing is playable, but it is not the
        // file: it never takes the final name, so nobody, and no later run, mistakes it for one.
        const std::string partial = PartialOutputPath(m_longOutput);
        if (platform::RenameNoReplace(m_target, partial) == 0) result.OutputPath = partial;
        else result.OutputPath = m_target;
    }
    if (result.Verdict.State == RowState::Stopped) {
        ProgressRow span;
        span.StartText = source.StartText;
        span.DurationText = source.DurationText;
        result.ReachedSeconds = m_progress.CurrentSeconds();
        result.SpanSeconds = m_progress.SpanSeconds(span);
    }
    EndRow(row, result);
    if (m_aborted)
        Finish();
    else
        QueueRow(row + 1);
}

void ConversionRun::EndRow(int row, RowResult result)
{
    m_results[row] = std::move(result);
    if (OnRowEnded) OnRowEnded(row, m_results[row]);
}

void ConversionRun::Finish()
{
    if (!m_active) return;
    m_active = false;
    m_current = -1;
    if (OnFinished) OnFinished();
}

} // namespace engine
