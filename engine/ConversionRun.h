#pragma once
// The conversion run without a window: it walks a snapshot of the source list, up to Jobs()
// encoders at a time (one by default), and for each row decides the output name, builds the
// encoder's command line, starts the encoder through a console runner of its own, follows its
// progress, judges how it ended and gives the output its name. Rows start in list order. What
// it does is reported as events, row by row; the main window shows them, and so can any other
// front end.
//
// The run works on what it was given when it started: rows added, removed or moved in the list
// meanwhile change nothing of it. Nothing that goes wrong with one row (a source that is gone,
// starting the encoder, the encoder's failure, the final rename) ends the run: that row
// fails with its reason and the run goes on with the next.
#include "EncoderCommand.h"
#include "ProgressParser.h"
#include "RowPaths.h"
#include "RowVerdict.h"
#include "TFFMpeg.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sys/types.h>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class TConsoleIO;

namespace engine {

// One row as the run takes it.
struct RunRow
{
    std::string Path;         // the source's exact bytes, as the file system names it
    std::string StartText;    // HH:MM:SS
    std::string DurationText; // HH:MM:SS; "" for up to the end of the file
    std::uint64_t Id = 0;     // the caller's name for the row, handed back in every event
};

// Asked before a row's encoder starts, with the name the user is to get: returns the path to
// write (that name, or a free one in the same folder) or "" to skip the file. `earlierSource`
// is the source that was converted to the same name earlier in this run ("" when none), so a
// question can tell two sources of one name apart. Without it every output is written as named
// when nothing is there and skipped when something is.
using ResolveOutputFn =
    std::function<std::string(const std::string& output, const std::string& source, const std::string& earlierSource)>;

// Everything the run needs, taken when it starts.
struct RunSnapshot
{
    std::vector<RunRow> Rows;
    std::string OutputFolder;     // as the user chose it, with or without a trailing "/"
    EncoderCommandInputs Command; // the settings panel's values, the profile's format and extension
    std::string StatusPattern;    // the language's progress text, one "%s" for "n/total"
    ResolveOutputFn ResolveOutput;
    // The number of rows the list shows now, for the progress text; none: the snapshot's.
    std::function<int()> ListRowCount;
    // Encoders at once when the run starts (SetJobs changes it later); below 1 counts as 1.
    int Jobs = 1;
    // The processors the encoders share, for their thread budget; 0: as the system says.
    int Processors = 0;
};

// The processors of this machine as the system offers them to this process (at least 1).
int ProcessorCount();
// "Automatic" encoders at once: the processors, at most 16.
int AutomaticJobs();
// The threads each encoder is told to use when `jobs` run at once on `processors`: 0 (the
// encoder's own default, and no option on its command line) for a single job, else
// processors / jobs, at least 1.
int ThreadBudget(int processors, int jobs);

// How one row ended.
struct RowResult
{
    RowVerdict Verdict;
    std::string Source;              // the row's path
    std::string OutputPath;          // converted, short: the file written; stopped: the "(partial)" file, or ""
    std::int64_t ReachedSeconds = 0; // stopped: how far the encoder got
    std::int64_t SpanSeconds = 0;    // stopped: of how much
};

class ConversionRun : public QObject
{
    Q_OBJECT
public:
    // The run drives `runner` (not owned), sets it up for the encoder and takes over its
    // events while it lives.
    explicit ConversionRun(TConsoleIO* runner, QObject* parent = nullptr);
    ~ConversionRun() override;

    // Events, on the main thread, in this order for each row: RowStarting, then either
    // RowEnded (skipped, or failed before the encoder started) or Command, Output and Progress
    // for each piece, RowEnded. EncoderStatus(true) comes when the first encoder starts and
    // EncoderStatus(false) when the last one running has ended (with one job: around each
    // row's encoder, before its RowEnded). Finished comes once, after the last row or after a
    // stop, when no encoder runs any more; just before it, after a stop, each row that never
    // began gets RowEnded as not started. A row that the user left out of the run gets RowEnded
    // alone, at once.
    std::function<void(int row)> OnRowStarting;
    std::function<void(int row, const std::string& commandLine)> OnCommand;
    std::function<void(bool running)> OnEncoderStatus;
    std::function<void(int row, const std::string& piece)> OnOutput;
    std::function<void(int row, const ProgressDisplay& shown)> OnProgress;
    std::function<void(int row, const RowResult& result)> OnRowEnded;
    std::function<void()> OnFinished;

    // Starts the run and begins its first rows at once (up to the start of their encoders).
    // Throws std::logic_error while a run is active.
    void Start(RunSnapshot snapshot);
    // The user's stop: every running encoder is told to finish what it has (its output becomes
    // the row's "(partial)" file), and no further row starts.
    void Stop();
    // Stops as Stop does, but the encoders that convert in parts keep their finished parts for
    // the next run instead of making partial outputs of them (their rows end Kept).
    void Keep();
    // As Stop, for a front end that is going away: after the running rows' ends are handled,
    // nothing more is reported but Finished.
    // With `keep`, the running encoders keep their finished parts for the next run (Keep), and
    // the rows that did not start stay waiting.
    void Abort(bool keep = false);
    // Stops the encoder of one converting row as Stop would; the other rows go on and the next
    // waiting row takes its place. False when the row's encoder does not run.
    bool StopRow(int row);
    // Takes a waiting row out of this run: it never starts, and is reported as left out.
    // False when the row is not waiting (it has started, or ended).
    bool LeaveOut(int row);

    // Encoders at once; takes effect at once: a higher number starts more waiting rows, a lower
    // one lets the running rows finish and starts none until fewer than it run.
    void SetJobs(int jobs);
    int Jobs() const { return m_jobs; }
    // True when more than one encoder may have run at once during the current or last run, so
    // that what they wrote has to be told apart.
    bool Parallel() const { return m_parallel; }

    bool Active() const { return m_active; }
    // True once Stop or Abort was called during the current or last run.
    bool StopRequested() const { return m_stopRequested; }
    const RunSnapshot& Snapshot() const { return m_snapshot; }
    const std::vector<RowResult>& Results() const { return m_results; }
    // The first row (in list order) whose encoder runs now, or -1.
    int CurrentRow() const;
    // The rows whose encoders run now, in list order.
    std::vector<int> ConvertingRows() const;
    int RunningEncoders() const;
    // The runner given at construction; the run makes one more of its own for each further
    // encoder it runs at once.
    TConsoleIO* Runner() const { return m_runner; }
    // The runner of the row's encoder, or null when none runs for it.
    TConsoleIO* RunnerOfRow(int row) const;
    // The length of the range a converting row converts, once known (else 0).
    std::int64_t RowSpanSeconds(int row) const;
    // The working file a converting row's encoder writes, "" before it has one.
    std::string RowTarget(int row) const;

private:
    // One encoder's place: its runner and the row it converts.
    struct Slot
    {
        TConsoleIO* Runner = nullptr;
        std::unique_ptr<TConsoleIO> Owned; // the run's own runners, for slots past the first
        int Index = 0;
        int Row = -1;           // the row whose encoder runs, or -1
        std::string Target;     // the file the encoder writes
        std::string Resolved;   // the name it is to get
        std::string LongOutput; // the name the user asked for
        bool Replace = false;   // the user chose to overwrite an existing file
        bool StopAsked = false; // this row alone was stopped
        bool Probing = false;   // the source is being probed; the encoder starts after
        std::string ErrorTail;  // the end of the encoder's error stream
        ProgressParser Progress;
    };
    enum class Begun {
        Started,
        Ended,
        Wait
    };

    // Starts rows while fewer encoders than Jobs() run, in list order; one question at a time.
    void Fill();
    void QueueFill();
    Begun BeginRow(int row, Slot& slot);
    // Builds the row's command and starts its encoder; throws when it can't start.
    void StartEncoder(Slot& slot, int row, const EncoderCommandInputs& inputs, const RowPaths& paths,
                      const SourceShape* shape);
    // The probe for the aspect "auto" runs beside the event loop; its answer comes back here.
    void ProbeInBackground(Slot& slot, int row, const EncoderCommandInputs& inputs, const RowPaths& paths);
    void ContinueAfterProbe(int slotIndex, int row, const EncoderCommandInputs& inputs, const RowPaths& paths,
                            const std::optional<SourceShape>& shape);
    Slot& FreeSlot();
    void ConnectSlot(Slot& slot);
    void OnReceive(Slot& slot, const std::string& piece, bool errorStream);
    void OnStatus(Slot& slot, bool running);
    void EndRow(int row, RowResult result);
    void FinishEncoderRow(Slot& slot);
    void Finish();
    bool OutputClaimed(const std::string& longOutput) const;
    // Why `resolved` may not be written by row `row`, or "": it is one of the run's sources, or a
    // file another row wrote earlier in this run.
    std::string ProtectedOutput(const std::string& resolved) const;
    void StopSlot(Slot& slot);
    void StopWith(const std::string& command);

    TConsoleIO* m_runner;
    RunSnapshot m_snapshot;
    OutputFolders m_folders;
    TFFMpeg m_ffmpeg;
    std::vector<RowResult> m_results;
    std::map<std::string, std::string> m_writtenFrom; // long output -> source, this run
    std::map<std::string, std::string> m_written;     // file written -> source, this run
    std::set<std::pair<dev_t, ino_t>> m_sourceFiles;  // the run's sources, as the file system knows them
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_jobs = 1;
    int m_next = 0;    // the first row not yet begun
    int m_running = 0; // encoders running
    // Read and cleared on the main thread only: an answer from a probe that outlived the run
    // finds it false and is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_asking = false; // a row's output question is open
    bool m_fillQueued = false;
    bool m_parallel = false;
    bool m_active = false;
    bool m_stopRequested = false;
    bool m_aborted = false;
};

} // namespace engine
