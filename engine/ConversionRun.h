#pragma once
// The conversion run without a window: it walks a snapshot of the source list, one encoder at
// a time, and for each row decides the output name, builds the encoder's command line, starts
// the encoder through a console runner, follows its progress, judges how it ended and gives the
// output its name. What it does is reported as events, row by row; the main window shows them,
// and so can any other front end.
//
// The run works on what it was given when it started: rows added, removed or moved in the list
// meanwhile change nothing of it. Nothing that goes wrong with one row (an alias, the wrapper
// script, starting the encoder, the encoder's failure, the final rename) ends the run: that row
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
using ResolveOutputFn = std::function<std::string(const std::string& output, const std::string& source,
                                                  const std::string& earlierSource)>;

// Everything the run needs, taken when it starts.
struct RunSnapshot
{
    std::vector<RunRow> Rows;
    std::string OutputFolder;      // as the user chose it, with or without a trailing "/"
    EncoderCommandInputs Command;  // the settings panel's values, the profile's format and extension
    std::string StatusPattern;     // the language's progress text, one "%s" for "n/total"
    ResolveOutputFn ResolveOutput;
    // The number of rows the list shows now, for the progress text; none: the snapshot's.
    std::function<int()> ListRowCount;
};

// How one row ended.
struct RowResult
{
    RowVerdict Verdict;
    std::string Source;      // the row's path
    std::string OutputPath;  // converted: the file written; stopped: the "(partial)" file, or ""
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
    // RowEnded (skipped, or failed before the encoder started) or Command, EncoderStatus(true),
    // Output and Progress for each piece, EncoderStatus(false), RowEnded. Finished comes once,
    // after the last row or after a stop.
    std::function<void(int row)> OnRowStarting;
    std::function<void(int row, const std::string& commandLine)> OnCommand;
    std::function<void(bool running)> OnEncoderStatus;
    std::function<void(int row, const std::string& piece)> OnOutput;
    std::function<void(int row, const ProgressDisplay& shown)> OnProgress;
    std::function<void(int row, const RowResult& result)> OnRowEnded;
    std::function<void()> OnFinished;

    // Starts the run and begins its first row at once (up to the start of its encoder).
    // Throws std::logic_error while a run is active.
    void Start(RunSnapshot snapshot);
    // The user's stop: the running encoder is told to finish what it has (its output becomes
    // the row's "(partial)" file), and no further row starts.
    void Stop();
    // As Stop, for a front end that is going away: after the current row's end is handled,
    // nothing more is reported but Finished.
    void Abort();

    bool Active() const { return m_active; }
    // True once Stop or Abort was called during the current or last run.
    bool StopRequested() const { return m_stopRequested; }
    const RunSnapshot& Snapshot() const { return m_snapshot; }
    const std::vector<RowResult>& Results() const { return m_results; }
    // The row whose encoder runs now, or -1.
    int CurrentRow() const { return m_current; }
    TConsoleIO* Runner() const { return m_runner; }

private:
    void BeginRow(int row);
    void QueueRow(int row);
    void OnReceive(const std::string& piece, bool errorStream);
    void OnStatus(bool running);
    void EndRow(int row, RowResult result);
    void FinishEncoderRow();
    void Finish();

    TConsoleIO* m_runner;
    RunSnapshot m_snapshot;
    OutputFolders m_folders;
    TFFMpeg m_ffmpeg;
    ProgressParser m_progress;
    std::vector<RowResult> m_results;
    std::map<std::string, std::string> m_writtenFrom; // long output -> source, this run
    bool m_active = false;
    bool m_stopRequested = false;
    bool m_aborted = false;

    // The row whose encoder runs.
    int m_current = -1;
    std::string m_target;      // the file the encoder writes
    std::string m_resolved;    // the name it is to get
    std::string m_longOutput;  // the name the user asked for
    bool m_replace = false;    // the user chose to overwrite an existing file
    std::string m_errorTail;   // the end of the encoder's error stream
};

} // namespace engine
