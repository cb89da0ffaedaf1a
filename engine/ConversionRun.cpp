#include "ConversionRun.h"

#include "RowCommand.h"

#include "console/TConsoleIO.h"
#include "platform/AppPaths.h"
#include "platform/OutputPaths.h"
#include "platform/WorkingFile.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sched.h>
#include <thread>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

RowResult FailedRow(const std::string& source, FailureKind kind, const std::string& reason)
{
    RowResult r;
    r.Source = source;
    r.Verdict.State = RowState::Failed;
    r.Verdict.Kind = kind;
    r.Verdict.Reason = reason;
    return r;
}

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

int ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

int AutomaticJobs() { return std::min(ProcessorCount(), 16); }

int ThreadBudget(int processors, int jobs)
{
    if (jobs <= 1) return 0;
    return std::max(1, processors / jobs);
}

ConversionRun::ConversionRun(TConsoleIO* runner, QObject* parent) : QObject(parent), m_runner(runner)
{
    auto first = std::make_unique<Slot>();
    first->Runner = runner;
    ConnectSlot(*first);
    m_slots.push_back(std::move(first));
}

ConversionRun::~ConversionRun()
{
    *m_alive = false;
    // The runners may outlive the run (the first one is the caller's; the run's own ones end
    // with it and report that end): their last events must not reach a run that is gone.
    for (const auto& slot : m_slots) {
        slot->Runner->OnReceiveOutput = nullptr;
        slot->Runner->OnReceiveError = nullptr;
        slot->Runner->OnProcessStatusChange = nullptr;
    }
}

void ConversionRun::ConnectSlot(Slot& slot)
{
    TConsoleIO* runner = slot.Runner;
    // The encoder ends on "quit" as on "q", and its output comes a line at a time, cut at LF.
    runner->TerminateCommand = "quit";
    runner->SplitMode = smSplitchar;
    runner->SplitChar = '\n';
    if (runner != m_runner) { // the run's own runners stop as the caller's does
        runner->EnableKill = m_runner->EnableKill;
        runner->WaitTimeout = m_runner->WaitTimeout;
        runner->StopProcessOnFree = m_runner->StopProcessOnFree;
    }
    Slot* s = &slot;
    runner->OnReceiveOutput = [this, s](TConsoleIO*, const std::string& text) { OnReceive(*s, text, false); };
    runner->OnReceiveError = [this, s](TConsoleIO*, const std::string& text) { OnReceive(*s, text, true); };
    runner->OnProcessStatusChange = [this, s](TConsoleIO*, bool running) { OnStatus(*s, running); };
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
    m_written.clear();
    m_sourceFiles.clear();
    for (const RunRow& row : m_snapshot.Rows) {
        struct stat st
        {
        };
        if (::stat(row.Path.c_str(), &st) == 0) m_sourceFiles.emplace(st.st_dev, st.st_ino);
    }
    m_stopRequested = false;
    m_aborted = false;
    m_next = 0;
    m_jobs = std::max(1, m_snapshot.Jobs);
    m_parallel = m_jobs > 1;
    m_folders = OutputFoldersFor(m_snapshot.OutputFolder);
    m_active = true;
    Fill();
}

void ConversionRun::StopSlot(Slot& slot)
{
    if (!slot.Runner->IsRunning()) return;
    slot.Runner->Stop();
}

void ConversionRun::Stop() { StopWith("q"); }

void ConversionRun::Keep() { StopWith("keep"); }

void ConversionRun::StopWith(const std::string& command)
{
    if (!m_active) return;
    m_stopRequested = true;
    // Every encoder hears the command first, so they all wind down together; the runners' Stop
    // then follows up (and may wait for each in turn).
    for (const auto& slot : m_slots) {
        if (slot->Row < 0 || !slot->Runner->IsRunning()) continue;
        try {
            slot->Runner->SendCommand(command);
        } catch (const std::runtime_error&) {
            // The encoder has closed its input, as it does while it ends; Stop sees to the rest.
        }
    }
    for (const auto& slot : m_slots)
        if (slot->Row >= 0) StopSlot(*slot);
    // Between two rows (nothing runs) the next Fill sees the stop and ends the run.
}

void ConversionRun::Abort(bool keep)
{
    if (!m_active) return;
    m_aborted = true;
    StopWith(keep ? "keep" : "q");
}

bool ConversionRun::StopRow(int row)
{
    if (!m_active || row < 0) return false;
    for (const auto& slot : m_slots) {
        if (slot->Row == row && slot->Probing) { // its encoder has not started: it never will
            slot->StopAsked = true;
            return true;
        }
        if (slot->Row != row || !slot->Runner->IsRunning()) continue;
        slot->StopAsked = true;
        try {
            slot->Runner->SendCommand("q");
        } catch (const std::runtime_error&) {}
        StopSlot(*slot);
        return true;
    }
    return false;
}

bool ConversionRun::LeaveOut(int row)
{
    if (!m_active || row < m_next || row >= static_cast<int>(m_results.size())) return false;
    if (m_results[static_cast<std::size_t>(row)].Verdict.State != RowState::Waiting) return false;
    RowResult left;
    left.Source = m_snapshot.Rows[static_cast<std::size_t>(row)].Path;
    left.Verdict.State = RowState::LeftOut;
    EndRow(row, left);
    QueueFill(); // it may have been the row that waited, or the last one
    return true;
}

void ConversionRun::SetJobs(int jobs)
{
    m_jobs = std::max(1, jobs);
    if (!m_active) return;
    if (m_jobs > 1) m_parallel = true;
    QueueFill();
}

int ConversionRun::CurrentRow() const
{
    int first = -1;
    for (const auto& slot : m_slots)
        if (slot->Row >= 0 && (first < 0 || slot->Row < first)) first = slot->Row;
    return first;
}

std::vector<int> ConversionRun::ConvertingRows() const
{
    std::vector<int> rows;
    for (const auto& slot : m_slots)
        if (slot->Row >= 0) rows.push_back(slot->Row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ConversionRun::RunningEncoders() const { return m_running; }

TConsoleIO* ConversionRun::RunnerOfRow(int row) const
{
    for (const auto& slot : m_slots)
        if (row >= 0 && slot->Row == row) return slot->Runner;
    return nullptr;
}

std::string ConversionRun::RowTarget(int row) const
{
    for (const auto& slot : m_slots)
        if (row >= 0 && slot->Row == row) return slot->Target;
    return {};
}

std::int64_t ConversionRun::RowSpanSeconds(int row) const
{
    for (const auto& slot : m_slots) {
        if (row < 0 || slot->Row != row) continue;
        if (slot->Progress.TotalSeconds() == 0 && m_snapshot.Rows[static_cast<std::size_t>(row)].DurationText.empty())
            return 0;
        ProgressRow span;
        span.StartText = m_snapshot.Rows[static_cast<std::size_t>(row)].StartText;
        span.DurationText = m_snapshot.Rows[static_cast<std::size_t>(row)].DurationText;
        try {
            return std::max<std::int64_t>(0, slot->Progress.SpanSeconds(span));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::string ConversionRun::ProtectedOutput(const std::string& resolved) const
{
    if (resolved.empty()) return {};
    struct stat here
    {
    };
    if (::lstat(resolved.c_str(), &here) == 0) {
        // Writing through a link would land somewhere else, and a FIFO or device is no file to
        // replace. (A folder makes the final rename fail, which keeps the converted file.)
        const char* kind = S_ISLNK(here.st_mode)                              ? "a symbolic link"
                           : S_ISFIFO(here.st_mode)                           ? "a named pipe (FIFO)"
                           : S_ISCHR(here.st_mode) || S_ISBLK(here.st_mode)   ? "a device"
                           : S_ISSOCK(here.st_mode)                           ? "a socket"
                                                                              : nullptr;
        if (kind)
            return "the output name " + resolved + " is " + kind
                   + ", which Corvane never replaces; remove it or choose another output folder";
    }
    // Replacing a source with its own conversion would lose the original; replacing the file
    // another row of this run made would lose that one. Neither is a choice to ask about.
    struct stat st
    {
    };
    if (::stat(resolved.c_str(), &st) == 0 && m_sourceFiles.count({st.st_dev, st.st_ino}))
        return "the output " + resolved
               + " is one of the files this run converts; writing it would replace the source. Choose another "
                 "output folder";
    if (const auto earlier = m_written.find(resolved); earlier != m_written.end())
        return "the output " + resolved + " was converted from " + earlier->second
               + " earlier in this run; writing it again would replace that file. Rename one of the sources or "
                 "let the output be named automatically";
    return {};
}

bool ConversionRun::OutputClaimed(const std::string& longOutput) const
{
    for (const auto& slot : m_slots)
        if (slot->Row >= 0 && (slot->LongOutput == longOutput || slot->Resolved == longOutput)) return true;
    return false;
}

ConversionRun::Slot& ConversionRun::FreeSlot()
{
    for (const auto& slot : m_slots)
        if (slot->Row < 0 && !slot->Runner->IsRunning()) return *slot;
    auto slot = std::make_unique<Slot>();
    slot->Owned = std::make_unique<TConsoleIO>();
    slot->Runner = slot->Owned.get();
    slot->Index = static_cast<int>(m_slots.size());
    ConnectSlot(*slot);
    m_slots.push_back(std::move(slot));
    return *m_slots.back();
}

void ConversionRun::QueueFill()
{
    // Through the event loop, so a question asked for the next row (a modal dialog) never
    // runs inside a runner's end event.
    if (m_fillQueued) return;
    m_fillQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fillQueued = false;
            Fill();
        },
        Qt::QueuedConnection);
}

void ConversionRun::Fill()
{
    // One question at a time: the rows after the one asked about wait for its answer (a
    // row's end while the question is open comes back here and finds it open).
    if (!m_active || m_asking) return;
    const int rowCount = static_cast<int>(m_snapshot.Rows.size());
    while (!m_stopRequested && static_cast<int>(ConvertingRows().size()) < m_jobs) {
        while (m_next < rowCount && m_results[static_cast<std::size_t>(m_next)].Verdict.State == RowState::LeftOut)
            ++m_next;
        if (m_next >= rowCount) break;
        const Begun begun = BeginRow(m_next, FreeSlot());
        if (!m_active) return;
        if (begun == Begun::Wait) return; // a running row's end fills again
        if (begun == Begun::Ended) {
            // As one row at a time always did: the next row begins from the event loop.
            if (!m_aborted) {
                QueueFill();
                return;
            }
            break;
        }
    }
    if (ConvertingRows().empty() && (m_stopRequested || m_next >= rowCount)) Finish();
}

ConversionRun::Begun ConversionRun::BeginRow(int row, Slot& slot)
{
    const RunRow& source = m_snapshot.Rows[row];
    RowPaths paths;
    std::string pathsError;
    try {
        paths = RowPathsFor(source.Path, m_folders, m_snapshot.Command.CurrentExtension);
    } catch (const std::exception& e) {
        pathsError = e.what();
    }
    // Two rows of one output name never convert at once (they would share a working file, and
    // the later one's question must see what the earlier one wrote): it waits for that row.
    if (pathsError.empty() && OutputClaimed(paths.LongOutput)) return Begun::Wait;
    m_next = row + 1;

    if (OnRowStarting) OnRowStarting(row);
    try {
        if (!pathsError.empty()) throw std::runtime_error(pathsError);
        if (!platform::FileExists(source.Path)) {
            EndRow(row, FailedRow(source.Path, FailureKind::Input,
                                  "cannot open input " + source.Path + ": the file is not there any more"));
            return Begun::Ended;
        }
        const auto earlier = m_writtenFrom.find(paths.LongOutput);
        const std::string earlierSource = earlier == m_writtenFrom.end() ? std::string() : earlier->second;
        std::string resolved;
        if (m_snapshot.ResolveOutput) {
            struct Asking
            {
                bool& flag;
                explicit Asking(bool& f) : flag(f) { flag = true; }
                ~Asking() { flag = false; }
            } asking(m_asking);
            resolved = m_snapshot.ResolveOutput(paths.LongOutput, source.Path, earlierSource);
        } else {
            resolved = platform::IsExistingFile(paths.LongOutput) ? std::string() : paths.LongOutput;
        }
        if (m_aborted) return Begun::Ended; // the front end went away while the question was open
        if (const std::string why = ProtectedOutput(resolved); !why.empty()) {
            EndRow(row, FailedRow(source.Path, FailureKind::Output, why));
            return Begun::Ended;
        }
        if (resolved.empty()) {
            RowResult skipped;
            skipped.Source = source.Path;
            skipped.Verdict.State = RowState::Skipped;
            skipped.OutputPath = paths.LongOutput;
            EndRow(row, skipped);
            return Begun::Ended;
        }

        // Each encoder's thread budget follows the number of encoders at the moment it starts.
        EncoderCommandInputs inputs = m_snapshot.Command;
        inputs.Threads = ThreadBudget(m_snapshot.Processors > 0 ? m_snapshot.Processors : ProcessorCount(), m_jobs);

        slot.Replace = resolved == paths.LongOutput && platform::IsExistingFile(resolved);
        slot.Target = EncoderTargetFor(paths);
        slot.Resolved = resolved;
        slot.LongOutput = paths.LongOutput;
        slot.Row = row;
        slot.StopAsked = false;
        slot.ErrorTail.clear();
        slot.Progress.Reset();
        m_results[row].Verdict.State = RowState::Converting;
        if (UsesSourceShape(inputs))
            ProbeInBackground(slot, row, inputs, paths);
        else
            StartEncoder(slot, row, inputs, paths, nullptr);
        return Begun::Started;
    } catch (const std::exception& e) {
        EndRow(row, FailedRow(source.Path, FailureKind::Other, e.what()));
        return Begun::Ended;
    }
}

void ConversionRun::StartEncoder(Slot& slot, int row, const EncoderCommandInputs& inputs, const RowPaths& paths,
                                 const SourceShape* shape)
{
    const RunRow& source = m_snapshot.Rows[row];
    EncoderJob job;
    try {
        job = RowJob(m_ffmpeg, inputs, paths, slot.Target, source.StartText, source.DurationText, shape);
    } catch (const std::exception&) {
        slot.Row = -1; // the row ends without an encoder
        throw;
    }
    if (OnCommand) OnCommand(row, job.CommandLine());
    try {
        slot.Runner->Start(job.Argv());
    } catch (const std::exception& e) {
        slot.Row = -1;
        throw std::runtime_error(std::string("the encoder could not be started: ") + e.what());
    }
}

void ConversionRun::ProbeInBackground(Slot& slot, int row, const EncoderCommandInputs& inputs, const RowPaths& paths)
{
    // A probe takes a few tenths of a second (mostly the encoder's start-up) and may take
    // seconds on a slow disk: it runs on a thread of its own so that the window never stops
    // for it, and the row's encoder starts when its answer is back on the main thread.
    slot.Probing = true;
    QCoreApplication* app = QCoreApplication::instance();
    std::thread([this, alive = m_alive, app, index = slot.Index, row, inputs, paths] {
        const std::optional<SourceShape> shape = ProbeSource(inputs.ProgramDir, paths.LongSource);
        QMetaObject::invokeMethod(
            app,
            [this, alive, index, row, inputs, paths, shape] {
                if (*alive) ContinueAfterProbe(index, row, inputs, paths, shape);
            },
            Qt::QueuedConnection);
    }).detach();
}

void ConversionRun::ContinueAfterProbe(int slotIndex, int row, const EncoderCommandInputs& inputs,
                                       const RowPaths& paths, const std::optional<SourceShape>& shape)
{
    Slot& slot = *m_slots[static_cast<std::size_t>(slotIndex)];
    if (!m_active || slot.Row != row || !slot.Probing) return;
    slot.Probing = false;
    const RunRow& source = m_snapshot.Rows[row];
    if (m_stopRequested || slot.StopAsked) {
        // Stopped before its encoder started: nothing of it was converted, nothing written.
        slot.Row = -1;
        slot.LongOutput.clear();
        slot.Resolved.clear();
        RowResult stopped;
        stopped.Source = source.Path;
        stopped.Verdict.State = RowState::Stopped;
        EndRow(row, stopped);
    } else {
        try {
            StartEncoder(slot, row, inputs, paths, shape ? &*shape : nullptr);
            return;
        } catch (const std::exception& e) {
            slot.Row = -1;
            slot.LongOutput.clear();
            slot.Resolved.clear();
            EndRow(row, FailedRow(source.Path, FailureKind::Other, e.what()));
        }
    }
    if (m_aborted) {
        if (ConvertingRows().empty() && !m_asking) Finish();
    } else {
        QueueFill();
    }
}

void ConversionRun::OnReceive(Slot& slot, const std::string& piece, bool errorStream)
{
    const int row = slot.Row;
    if (row < 0) return;
    if (errorStream) AppendBounded(slot.ErrorTail, piece);
    if (OnOutput) OnOutput(row, piece);

    const RunRow& source = m_snapshot.Rows[row];
    ProgressRow shownRow;
    shownRow.Path = source.Path;
    shownRow.StartText = source.StartText;
    shownRow.DurationText = source.DurationText;
    shownRow.Index = row;
    shownRow.Count = m_snapshot.ListRowCount ? m_snapshot.ListRowCount() : static_cast<int>(m_snapshot.Rows.size());
    const auto shown = slot.Progress.Update(piece, shownRow, m_snapshot.StatusPattern);
    if (shown && OnProgress) OnProgress(row, *shown);
}

void ConversionRun::OnStatus(Slot& slot, bool running)
{
    // The front end hears of the first encoder's start and of the last one's end; with one
    // encoder at a time that is each encoder's start and end.
    if (running) {
        if (++m_running == 1 && OnEncoderStatus) OnEncoderStatus(true);
        return;
    }
    if (m_running > 0 && --m_running == 0 && OnEncoderStatus) OnEncoderStatus(false);
    if (slot.Row >= 0) FinishEncoderRow(slot);
}

void ConversionRun::FinishEncoderRow(Slot& slot)
{
    const int row = slot.Row;
    slot.Row = -1;
    const RunRow& source = m_snapshot.Rows[row];
    TConsoleIO& runner = *slot.Runner;

    RowResult result;
    result.Source = source.Path;
    result.Verdict = JudgeEncoderEnd(EncoderEndOf(runner), m_stopRequested || slot.StopAsked, slot.ErrorTail);
    // The encoder names the file it writes, the working name; the user knows the file by the
    // name it was to get.
    result.Verdict.Reason = ReplacedAll(result.Verdict.Reason, slot.Target, slot.Resolved);

    // An encoder ended by a signal had no chance to remove its working file, which holds a
    // file without its end, playable by nothing. Its name follows from the target and the
    // encoder's process id; the next encoder in that folder would remove it too, but the user
    // should not see it meanwhile.
    const TProcessEnd end = runner.LastEnd();
    if ((end == TProcessEnd::Killed || end == TProcessEnd::Crashed) && runner.LastProcessId() > 0)
        platform::RemoveWorkingFile(platform::EncoderWorkingFileName(slot.Target, runner.LastProcessId()));

    // A short file is as complete as a converted one, only shorter than its source claims, and a
    // suspicious one is kept for the user to judge: they take their final name, and no later row
    // of this run may replace them.
    if (result.Verdict.State == RowState::Converted || result.Verdict.State == RowState::Short
        || result.Verdict.State == RowState::Suspicious) {
        if (!platform::NameTaken(slot.Target)) {
            result = FailedRow(source.Path, FailureKind::Other,
                               "the encoder reported success but wrote no file " + slot.Resolved);
        } else if (const int err = MoveOutputToResolved(slot.Target, slot.Resolved, slot.Replace); err != 0) {
            result = FailedRow(source.Path, FailureKind::Output,
                               "the converted file could not be named " + slot.Resolved + ": " + std::strerror(err)
                                   + "; it is kept as " + slot.Target);
        } else {
            result.OutputPath = slot.Resolved;
            m_writtenFrom[slot.LongOutput] = source.Path;
            m_written[slot.Resolved] = source.Path;
        }
    } else if (platform::NameTaken(slot.Target)) {
        // What a stopped (or cut-off) encoder finished writing is playable, but it is not the
        // file: it never takes the final name, so nobody, and no later run, mistakes it for one.
        const std::string partial = PartialOutputPath(slot.LongOutput);
        if (platform::RenameNoReplace(slot.Target, partial) == 0)
            result.OutputPath = partial;
        else
            result.OutputPath = slot.Target;
    }
    if (result.Verdict.State == RowState::Stopped) {
        ProgressRow span;
        span.StartText = source.StartText;
        span.DurationText = source.DurationText;
        result.ReachedSeconds = slot.Progress.CurrentSeconds();
        result.SpanSeconds = slot.Progress.SpanSeconds(span);
    }
    slot.LongOutput.clear();
    slot.Resolved.clear();
    EndRow(row, result);
    if (m_aborted) {
        if (ConvertingRows().empty() && !m_asking) Finish();
    } else {
        QueueFill();
    }
}

void ConversionRun::EndRow(int row, RowResult result)
{
    m_results[row] = std::move(result);
    if (OnRowEnded) OnRowEnded(row, m_results[row]);
}

void ConversionRun::Finish()
{
    if (!m_active) return;
    // A stopped run never reached its remaining rows: they are told as not started, so no row
    // is left looking as if it still waited its turn.
    if (!m_aborted) {
        for (std::size_t row = 0; row < m_results.size(); ++row) {
            if (m_results[row].Verdict.State != RowState::Waiting) continue;
            RowResult notStarted;
            notStarted.Source = m_snapshot.Rows[row].Path;
            notStarted.Verdict.State = RowState::NotStarted;
            EndRow(static_cast<int>(row), notStarted);
        }
    }
    m_active = false;
    if (OnFinished) OnFinished();
}

} // namespace engine
