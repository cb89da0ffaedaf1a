/*
 * Renders the conversion run's events for corvane-batch, either as plain text or as one compact
 * JSON object per line. Started, Progress and Ended keep m_running, the files now converting with
 * their last percent. In text style on a terminal, the progress block is drawn from m_running
 * below the finished lines: each Line erases the block, writes its text and redraws the block.
 * Every write goes through Put, which keeps the first error and writes nothing after it. Flush
 * reports that error once through OnWriteFailed.
 */
#include "BatchReport.h"

#include "platform/CodePage.h"
#include "platform/ShellWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace batch {
namespace {

QString Shown(const std::string& bytes) { return platform::FromSystemBytes(bytes); }

// A path in a JSON event: the text under `key`, and where the name is not UTF-8 (so the text
// had to stand in for bytes it cannot hold), its exact bytes in base64 under key + "_bytes",
// for a script that must find the file again.
void InsertPath(QJsonObject& o, const QString& key, const std::string& path)
{
    o.insert(key, Shown(path));
    // A valid UTF-8 name gets only the text; any other name also gets the base64 of its raw bytes,
    // taken unchanged from the std::string.
    if (!platform::IsValidUtf8(path))
        o.insert(key + "_bytes", QString::fromLatin1(QByteArray::fromStdString(path).toBase64()));
}

// Takes the object by value, so an event can be built inline from a braced list and returned with
// the path added.
QJsonObject WithPath(QJsonObject o, const QString& key, const std::string& path)
{
    InsertPath(o, key, path);
    return o;
}

// A converted file's check, for its plain line: " (verified, SSIM 0.987)", " (verified)" or "".
std::string CheckText(const engine::RowVerdict& verdict)
{
    if (!verdict.Verified) return {};
    if (!verdict.Ssim) return " (verified)";
    // snprintf cuts any text past the 40 bytes instead of overrunning the buffer. An SSIM of
    // 0.98712 prints as " (verified, SSIM 0.987)".
    char text[40];
    std::snprintf(text, sizeof text, " (verified, SSIM %.3f)", *verdict.Ssim);
    return text;
}

std::string JsonLine(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// A plain line about one file: its verdict in a column of its own, then the file.
std::string FileLine(engine::RowState state, const std::string& source)
{
    std::string name = VerdictName(state);
    std::replace(name.begin(), name.end(), '_', ' ');
    // Pads the verdict to 11 columns, the length of "not started", with at least one blank.
    // "converted" (9) gets two blanks and "not started" (11) gets one.
    return name + std::string(name.size() < 11 ? 11 - name.size() : 1, ' ') + PlainText(source);
}

} // namespace

// Decodes the bytes in the locale's character set first, then escapes control characters in the
// result.
std::string PlainText(const std::string& bytes) { return platform::ControlsEscaped(Shown(bytes).toStdString()); }

std::string VerdictName(engine::RowState state)
{
    switch (state) {
    case engine::RowState::Converted: return "converted";
    case engine::RowState::Short: return "short";
    case engine::RowState::Suspicious: return "suspicious";
    case engine::RowState::Skipped: return "skipped";
    case engine::RowState::Stopped: return "stopped";
    case engine::RowState::LeftOut: return "left_out";
    case engine::RowState::NotStarted: return "not_started";
    case engine::RowState::Kept: return "kept";
    // Failed, and any state not listed above, is named "failed".
    default: return "failed";
    }
}

std::string FailureKindName(engine::FailureKind kind)
{
    switch (kind) {
    case engine::FailureKind::Input: return "input";
    case engine::FailureKind::NotMedia: return "not_media";
    case engine::FailureKind::Output: return "output";
    case engine::FailureKind::Options: return "options";
    // Any kind not listed above is named "other".
    default: return "other";
    }
}

BatchReport::BatchReport(Style style, bool quiet, std::FILE* out, bool terminal)
    : m_style(style), m_quiet(quiet), m_out(out), m_terminal(terminal)
{}

void BatchReport::Line(const std::string& text)
{
    // The block is taken off before the line and put back after it, so finished lines stay above
    // the live ones.
    ClearProgress();
    Put(text + "\n");
    DrawProgress();
    Flush();
}

void BatchReport::Put(const std::string& text)
{
    if (m_writeError != 0) return;
    // A short write stores errno, or EIO when errno is 0. Once an error is stored, Put writes
    // nothing more.
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size()) m_writeError = errno != 0 ? errno : EIO;
}

void BatchReport::Flush()
{
    // A failed fflush counts as well. m_failureTold limits OnWriteFailed to one call, made by the
    // first Flush that finds an error, whether fwrite or fflush raised it.
    if (m_writeError == 0 && std::fflush(m_out) != 0) m_writeError = errno != 0 ? errno : EIO;
    if (m_writeError == 0 || m_failureTold) return;
    m_failureTold = true;
    if (OnWriteFailed) OnWriteFailed(m_writeError);
}

void BatchReport::ClearProgress()
{
    if (m_drawnLines == 0) return;
    // Up to the block's first line, and clear from there to the end of the screen.
    Put("\033[" + std::to_string(m_drawnLines) + "A\r\033[J");
    // With the count back at 0, the next ClearProgress erases nothing until DrawProgress has drawn
    // lines again.
    m_drawnLines = 0;
}

void BatchReport::DrawProgress()
{
    // Only text style on a terminal without --quiet draws a block. In any other mode m_drawnLines
    // stays 0 and ClearProgress does nothing.
    if (m_style != Style::Text || m_quiet || !m_terminal) return;
    for (const auto& [row, state] : m_running) {
        // A file with no percent yet holds -1, which is shown as 0%. The percent is right-aligned
        // in four columns: 7 gives "  7%" and 100 gives "100%".
        const std::string percent = std::to_string(std::max(0, state.first)) + "%";
        Put(std::string(percent.size() < 4 ? 4 - percent.size() : 0, ' ') + percent + "  " + state.second + "\n");
        ++m_drawnLines;
    }
}

void BatchReport::Started(int row, const std::string& source)
{
    // m_running is filled in every style, because Progress looks rows up there. Starting at -1
    // makes the first Progress, even one of 0, differ from the stored value, so it is shown.
    m_running[row] = {-1, PlainText(source)};
    if (m_style == Style::Json) {
        Line(JsonLine(WithPath({{"event", "started"}, {"row", row + 1}}, "file", source)));
    } else if (!m_quiet && !m_terminal) {
        Line("converting " + PlainText(source));
    } else if (!m_quiet) {
        ClearProgress();
        DrawProgress();
        Flush();
    }
}

void BatchReport::Progress(int row, const std::string& source, int percent)
{
    auto running = m_running.find(row);
    // A row that never started or has already ended is ignored, and so is a repeat of the last
    // percent, so no JSON event or redraw is made without a change. Plain output off a terminal
    // shows no progress.
    if (running == m_running.end() || running->second.first == percent) return;
    running->second.first = percent;
    if (m_style == Style::Json) {
        Line(JsonLine(WithPath({{"event", "progress"}, {"row", row + 1}, {"percent", percent}}, "file", source)));
    } else if (!m_quiet && m_terminal) {
        ClearProgress();
        DrawProgress();
        Flush();
    }
}

void BatchReport::Ended(int row, const std::string& source, const engine::RowVerdict& verdict,
                        const std::string& output)
{
    // The row is erased first, so the Line below redraws the block without this file. A row that
    // is not running, such as -1, erases nothing.
    m_running.erase(row);
    const std::string name = VerdictName(verdict.State);
    if (m_style == Style::Json) {
        QJsonObject o{{"event", "ended"}, {"row", row + 1}, {"verdict", QString::fromStdString(name)}};
        InsertPath(o, "file", source);
        if (!output.empty()) InsertPath(o, "output", output);
        // "reason" is added for any verdict that has one, and a suspicious file's reason is
        // repeated under "suspicious".
        if (!verdict.Reason.empty()) o.insert("reason", Shown(verdict.Reason));
        if (verdict.State == engine::RowState::Failed)
            o.insert("kind", QString::fromStdString(FailureKindName(verdict.Kind)));
        if (verdict.State == engine::RowState::Suspicious) o.insert("suspicious", Shown(verdict.Reason));
        if (verdict.Verified) o.insert("verified", true);
        if (verdict.Ssim) o.insert("ssim", *verdict.Ssim);
        Line(JsonLine(o));
        return;
    }
    // A short or suspicious file is there, but not the whole source or not as asked: the user
    // hears of it as of a failure, --quiet or not.
    if (verdict.State == engine::RowState::Failed)
        Line(FileLine(verdict.State, source) + ": " + PlainText(verdict.Reason));
    else if (verdict.State == engine::RowState::Short || verdict.State == engine::RowState::Suspicious)
        Line(FileLine(verdict.State, source) + " -> " + PlainText(output) + ": " + PlainText(verdict.Reason));
    else if (!m_quiet)
        Line(FileLine(verdict.State, source) + (output.empty() ? "" : " -> " + PlainText(output)) + CheckText(verdict));
}

void BatchReport::Command(const std::string& source, const std::string& commandLine)
{
    // In JSON the command line goes out as locale text, and only the file gets the base64
    // fallback.
    if (m_style == Style::Json)
        Line(JsonLine(WithPath({{"event", "command"}, {"command", Shown(commandLine)}}, "file", source)));
    else
        // The line's own bytes, not the locale's text: a name that is not UTF-8 must reach sh as
        // it is. Only control bytes are written out.
        Line(platform::ControlsEscaped(commandLine));
}

void BatchReport::Summary(const engine::RunSummary& summary, int exitStatus)
{
    using engine::RowState;
    // Emptied so that no progress block is drawn again after the summary.
    m_running.clear();
    if (m_style == Style::Json) {
        QJsonArray files;
        for (const engine::RunSummary::Entry& e : summary.Entries()) {
            // Every entry is listed. A failed one adds reason and kind, a short or suspicious one
            // adds reason and output, and a stopped one adds reached_seconds and span_seconds as
            // qint64, plus output when there is one.
            QJsonObject f{{"row", e.Row + 1}, {"verdict", QString::fromStdString(VerdictName(e.State))}};
            InsertPath(f, "file", e.Source);
            if (e.State == RowState::Failed) {
                f.insert("reason", Shown(e.Reason));
                f.insert("kind", QString::fromStdString(FailureKindName(e.Kind)));
            }
            if (e.State == RowState::Short || e.State == RowState::Suspicious) {
                f.insert("reason", Shown(e.Reason));
                InsertPath(f, "output", e.OutputPath);
            }
            if (e.State == RowState::Stopped) {
                f.insert("reached_seconds", static_cast<qint64>(e.ReachedSeconds));
                f.insert("span_seconds", static_cast<qint64>(e.SpanSeconds));
                if (!e.OutputPath.empty()) InsertPath(f, "output", e.OutputPath);
            }
            files.append(f);
        }
        QJsonObject event({{"event", "summary"},
                       {"converted", summary.Count(RowState::Converted)},
                       {"short", summary.Count(RowState::Short)},
                       {"suspicious", summary.Count(RowState::Suspicious)},
                       {"verified", summary.Verified()},
                       {"skipped", summary.Count(RowState::Skipped)},
                       {"failed", summary.Count(RowState::Failed)},
                       {"stopped", summary.Count(RowState::Stopped)},
                       {"left_out", summary.Count(RowState::LeftOut)},
                       {"not_started", summary.Count(RowState::NotStarted)},
                       {"kept", summary.Count(RowState::Kept)},
                       {"files", files},
                       {"exit", exitStatus}});
        // lowest_ssim is added only when the summary has a value for it.
        if (summary.LowestSsim()) event.insert("lowest_ssim", *summary.LowestSsim());
        Line(JsonLine(event));
        return;
    }
    // The failed, short and stopped files had their lines as they ended; these never had one.
    if (!m_quiet)
        for (const engine::RunSummary::Entry& e : summary.Entries())
            if (e.State == RowState::NotStarted || e.State == RowState::LeftOut) Line(FileLine(e.State, e.Source));
    // The counts line is printed even under --quiet.
    Line(summary.CountsText());
}

} // namespace batch
