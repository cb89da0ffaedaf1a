#pragma once
// What corvane-batch prints: plain lines, a live progress line per running file on a terminal
// (a block of lines below the finished files' lines, redrawn in place), or one JSON object per
// line for each event and a summary at the end.
#include "engine/RowVerdict.h"
#include "engine/RunSummary.h"

#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <string>

namespace batch {

class BatchReport
{
public:
    enum class Style {
        Text,
        Json
    };
    // `out` takes events and the summary; `terminal` makes progress a line rewritten in place.
    BatchReport(Style style, bool quiet, std::FILE* out, bool terminal);

    void Started(int row, const std::string& source);
    void Progress(int row, const std::string& source, int percent);
    // `verdict.Reason` says why a file failed or came out short; `output` is the file written
    // (or kept).
    void Ended(int row, const std::string& source, const engine::RowVerdict& verdict, const std::string& output);
    void Command(const std::string& source, const std::string& commandLine); // --dry-run
    // The run's end: the files it never reported (not started, left out) on lines of their own,
    // then the counts; in JSON one "summary" event with the counts and every file to tell.
    void Summary(const engine::RunSummary& summary, int exitStatus);

    // Called once, with errno, the first time a write to `out` fails (the reader closed the
    // pipe, a full disk); from then on the report writes nothing more to `out`.
    std::function<void(int error)> OnWriteFailed;
    bool WriteFailed() const { return m_writeError != 0; }

private:
    void Line(const std::string& text);
    void ClearProgress();
    void DrawProgress();
    // Every write to `out` goes through Put, so the first error is kept with its errno.
    void Put(const std::string& text);
    // Hands what was put on to `out`, and tells OnWriteFailed of the first error.
    void Flush();

    Style m_style;
    bool m_quiet;
    std::FILE* m_out;
    bool m_terminal;
    int m_writeError = 0;       // errno of the first failed write; nothing is written after it
    bool m_failureTold = false; // OnWriteFailed has been called
    int m_drawnLines = 0;                                 // progress lines on the terminal now
    std::map<int, std::pair<int, std::string>> m_running; // row -> percent, file, in row order
};

// A name, reason or message as a plain line shows it: in the locale's character set, with
// control characters written out (platform::ControlsEscaped), so a file name can't move the
// cursor, clear the screen or start a line of its own.
std::string PlainText(const std::string& bytes);

// A verdict's name in the JSON events: converted, short, skipped, failed, stopped, left_out or
// not_started (in plain lines with a space for the underscore).
std::string VerdictName(engine::RowState state);
// A failure's kind in the JSON events: input, not_media, output, options or other.
std::string FailureKindName(engine::FailureKind kind);

} // namespace batch
