#include "BatchReport.h"

#include "platform/CodePage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace batch {
namespace {

QString Shown(const std::string& bytes) { return platform::FromSystemBytes(bytes); }

std::string JsonLine(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

} // namespace

std::string VerdictName(engine::RowState state)
{
    switch (state) {
    case engine::RowState::Converted: return "converted";
    case engine::RowState::Skipped: return "skipped";
    case engine::RowState::Stopped: return "stopped";
    default: return "failed";
    }
}

BatchReport::BatchReport(Style style, bool quiet, std::FILE* out, bool terminal)
    : m_style(style), m_quiet(quiet), m_out(out), m_terminal(terminal)
{}

void BatchReport::Line(const std::string& text)
{
    ClearProgress();
    std::fprintf(m_out, "%s\n", text.c_str());
    DrawProgress();
    std::fflush(m_out);
}

void BatchReport::ClearProgress()
{
    if (m_drawnLines == 0) return;
    // Up to the block's first line, and clear from there to the end of the screen.
    std::fprintf(m_out, "\033[%dA\r\033[J", m_drawnLines);
    m_drawnLines = 0;
}

void BatchReport::DrawProgress()
{
    if (m_style != Style::Text || m_quiet || !m_terminal) return;
    for (const auto& [row, state] : m_running) {
        std::fprintf(m_out, "%3d%%  %s\n", std::max(0, state.first), state.second.c_str());
        ++m_drawnLines;
    }
}

void BatchReport::Started(int row, const std::string& source)
{
    m_running[row] = {-1, Shown(source).toStdString()};
    if (m_style == Style::Json) {
        Line(JsonLine({{"event", "started"}, {"row", row + 1}, {"file", Shown(source)}}));
    } else if (!m_quiet && !m_terminal) {
        Line("converting " + Shown(source).toStdString());
    } else if (!m_quiet) {
        ClearProgress();
        DrawProgress();
        std::fflush(m_out);
    }
}

void BatchReport::Progress(int row, const std::string& source, int percent)
{
    auto running = m_running.find(row);
    if (running == m_running.end() || running->second.first == percent) return;
    running->second.first = percent;
    if (m_style == Style::Json) {
        Line(JsonLine({{"event", "progress"}, {"row", row + 1}, {"file", Shown(source)}, {"percent", percent}}));
    } else if (!m_quiet && m_terminal) {
        ClearProgress();
        DrawProgress();
        std::fflush(m_out);
    }
}

void BatchReport::Ended(int row, const std::string& source, const engine::RowVerdict& verdict,
                        const std::string& output)
{
    m_running.erase(row);
    switch (verdict.State) {
    case engine::RowState::Converted: ++m_counts.converted; break;
    case engine::RowState::Skipped: ++m_counts.skipped; break;
    case engine::RowState::Stopped: ++m_counts.stopped; break;
    default: ++m_counts.failed; break;
    }
    const std::string name = VerdictName(verdict.State);
    if (m_style == Style::Json) {
        QJsonObject o{
            {"event", "ended"}, {"row", row + 1}, {"file", Shown(source)}, {"verdict", QString::fromStdString(name)}};
        if (!output.empty()) o.insert("output", Shown(output));
        if (!verdict.Reason.empty()) o.insert("reason", Shown(verdict.Reason));
        Line(JsonLine(o));
        return;
    }
    const std::string file = Shown(source).toStdString();
    if (verdict.State == engine::RowState::Failed)
        Line("failed     " + file + ": " + Shown(verdict.Reason).toStdString());
    else if (!m_quiet)
        Line((name + std::string(11 - std::min<std::size_t>(name.size(), 10), ' ')).substr(0, 11) + file
             + (output.empty() ? "" : " -> " + Shown(output).toStdString()));
}

void BatchReport::Command(const std::string& source, const std::string& commandLine)
{
    if (m_style == Style::Json)
        Line(JsonLine({{"event", "command"}, {"file", Shown(source)}, {"command", Shown(commandLine)}}));
    else
        Line(commandLine);
}

void BatchReport::Summary(int exitStatus)
{
    m_running.clear();
    if (m_style == Style::Json) {
        Line(JsonLine({{"event", "summary"},
                       {"converted", m_counts.converted},
                       {"skipped", m_counts.skipped},
                       {"failed", m_counts.failed},
                       {"stopped", m_counts.stopped},
                       {"exit", exitStatus}}));
        return;
    }
    Line(std::to_string(m_counts.converted) + " converted, " + std::to_string(m_counts.skipped) + " skipped, "
         + std::to_string(m_counts.failed) + " failed"
         + (m_counts.stopped ? ", " + std::to_string(m_counts.stopped) + " stopped" : std::string()));
}

} // namespace batch
