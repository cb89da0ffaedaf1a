#include "BatchRun.h"

#include "console/TConsoleIO.h"
#include "engine/QualitySteps.h"
#include "engine/RowCommand.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/OutputPaths.h"
#include "profiles/ProfileSettings.h"
#include "profiles/ProfileFolder.h"
#include "sources/FolderScan.h"
#include "sources/Intake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace batch {
namespace {

using profiles::Setting;

// The format list's label of a profile.
std::string LabelOf(const profiles::TVideoProfile& p) { return p.ProfileName() + "(*." + p.Extension() + ")"; }

const char* OptionOf(Setting s)
{
    switch (s) {
    case Setting::VideoBitrate: return "--video-bitrate";
    case Setting::FrameRate: return "--frame-rate";
    case Setting::VideoSize: return "--size";
    case Setting::Aspect: return "--aspect";
    case Setting::AudioBitrate: return "--audio-bitrate";
    case Setting::SampleRate: return "--sample-rate";
    case Setting::Channels: return "--channels";
    case Setting::Quality: return "--quality";
    default: return "";
    }
}

// The rows as lines, each column as wide as its widest text (counted in characters) and two
// blanks apart; the last column is not padded. Texts are shown as a terminal takes them.
std::vector<std::string> AlignedColumns(const std::vector<std::vector<std::string>>& rows)
{
    const auto width = [](const std::string& text) {
        std::size_t n = 0;
        for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // UTF-8 lead bytes
        return n;
    };
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], width(platform::ControlsEscaped(row[i])));
        }
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string text = platform::ControlsEscaped(row[i]);
            line += text;
            if (i + 1 < row.size()) line += std::string(widths[i] - width(text) + 2, ' ');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

BatchRun::BatchRun(BatchOptions options, BatchReport& report, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_report(report)
{
    // Standard output gone (`| head -1` has read its line, a full disk): nobody learns what
    // the run does any more, so it stops as on Ctrl+C and leaves its outputs finished or
    // "(partial)". Queued: the failed write may be inside one of the run's own events.
    m_report.OnWriteFailed = [this](int error) {
        std::fprintf(stderr,
                     "corvane-batch: cannot write to standard output (%s), so the run stops; give it an "
                     "output that takes everything it writes (a reader that reads to the end, a disk with room)\n",
                     std::strerror(error));
        QMetaObject::invokeMethod(
            this, [this] { StopRun(); }, Qt::QueuedConnection);
    };
}

BatchRun::~BatchRun() = default;

std::vector<std::string> BatchRun::ProfileList()
{
    const std::string folder = profiles::DefaultProfileFolder();
    std::vector<std::vector<std::string>> table{
        {"PROFILE", "FORMAT", "VIDEO", "SIZE", "KBIT/S", "QUALITY", "FPS", "AUDIO", "KBIT/S", "HZ", "CH", "NAME"}};
    std::vector<std::string> unreadable;
    profiles::TVideoProfile p;
    for (const std::string& path : profiles::ProfilePaths(folder)) {
        const std::string stem = profiles::ProfileStem(path);
        try {
            p.LoadFromFile(path);
        } catch (const std::exception& e) {
            unreadable.push_back(platform::ControlsEscaped(stem + ": " + e.what()));
            continue;
        }
        // What the window's panel starts from, and what a run without settings options uses.
        const engine::SettingsBoxes b = profiles::SelectedTexts(profiles::ProfileSettings(p));
        std::string size = engine::BareFrameSize(b.VideoSize);
        if (p.FrameIsLimit() && !size.empty() && size != "auto") size = "<=" + size;
        const auto video = [&p](const std::string& text) { return p.VideoEnabled() ? text : std::string("-"); };
        // The step a conversion takes unless told otherwise; "-" converts by the bitrate alone.
        const std::string quality = b.Quality.empty() ? "-" : b.Quality;
        table.push_back({stem, p.ContainerFormat(), video(b.VideoCodec), video(size), video(b.VideoBitrate),
                         video(quality), video(b.FrameRate), b.AudioCodec, b.AudioBitrate, b.SampleRate, b.Channel,
                         LabelOf(p)});
    }
    std::vector<std::string> lines{"Profiles in " + platform::ControlsEscaped(folder)
                                   + " (choose one with -p and its PROFILE or its NAME):"};
    for (std::string& line : AlignedColumns(table)) lines.push_back(std::move(line));
    for (const std::string& line : unreadable) lines.push_back("unreadable: " + line);
    return lines;
}

std::string BatchRun::FindProfileFile() const
{
    const std::string& wanted = m_options.Profile;
    // A name may hold a '/' ("iPod / iPhone(*.mp4)"), so only a file or a ".pf" ending makes a path.
    if (IsRegularFile(wanted)) return wanted;
    if (wanted.size() > 3 && wanted.compare(wanted.size() - 3, 3, ".pf") == 0)
        throw UsageError("no profile file " + wanted + "; give the path of a .pf file or a profile's name");
    profiles::TVideoProfile p;
    for (const std::string& path : profiles::ProfilePaths(profiles::DefaultProfileFolder())) {
        try {
            p.LoadFromFile(path);
        } catch (const std::exception&) {
            continue; // an unreadable profile is not the one asked for; --list-profiles shows it
        }
        const std::string stem = profiles::ProfileStem(path);
        if (wanted == LabelOf(p) || wanted == p.ProfileName() || wanted == stem) return path;
    }
    throw UsageError("no profile \"" + wanted + "\" in " + profiles::DefaultProfileFolder()
                     + "; corvane-batch --list-profiles shows the names");
}

engine::SettingsBoxes BatchRun::ChosenSettings() const
{
    profiles::ProfileSettings settings(m_profile);
    std::map<Setting, std::string> chosen = m_options.Settings;
    profiles::SettingChoices& quality = settings[Setting::Quality];
    const auto step = chosen.find(Setting::Quality);
    if (step != chosen.end() && quality.Entries.empty()) {
        // "bitrate" is what a profile without steps does anyway; a step it can't give.
        if (step->second != engine::kQualityByBitrate)
            throw UsageError("--quality " + step->second + ": the profile " + m_profile.ProfileName()
                             + " has no quality steps; choose a bitrate with --video-bitrate");
        chosen.erase(step);
    } else if (chosen.count(Setting::VideoBitrate) && !quality.Entries.empty()) {
        // A bitrate asked for means converting by it: with no --quality it says so by itself,
        // beside a step it would be ignored.
        if (step == chosen.end())
            chosen[Setting::Quality] = std::string(engine::kQualityByBitrate);
        else if (profiles::QualityReplacesBitrate(step->second))
            throw UsageError("--video-bitrate " + chosen[Setting::VideoBitrate] + " and --quality " + step->second
                             + " exclude each other: the quality step replaces the bitrate; give --quality bitrate "
                               "or leave --video-bitrate out");
    }
    for (const auto& [setting, text] : chosen) {
        profiles::SettingChoices& choices = settings[setting];
        if (!choices.Enabled)
            throw UsageError(std::string(OptionOf(setting)) + ": the profile " + m_profile.ProfileName()
                             + " fixes this setting");
        const auto accepted = choices.Accept(text);
        if (!accepted) {
            std::string offered;
            for (const std::string& e : choices.Entries) offered += (offered.empty() ? "" : ", ") + e;
            throw UsageError(std::string(OptionOf(setting)) + " " + text + ": the profile " + m_profile.ProfileName()
                             + " offers " + offered);
        }
        choices.Selected = *accepted;
    }
    return profiles::SelectedTexts(settings);
}

void BatchRun::CollectInputs()
{
    std::uint64_t id = 0;
    const auto add = [&](const std::string& path) {
        engine::RunRow row;
        row.Path = path;
        row.StartText = m_options.StartText.empty() ? "00:00:00" : m_options.StartText;
        row.DurationText = m_options.DurationText;
        row.Id = ++id;
        m_snapshot.Rows.push_back(std::move(row));
    };
    // The window's rule, so both programs take the same files from the same folder. What a
    // folder scan turns away is passed over as the window passes over what the typed extension
    // leaves out; a file named on purpose is worth a word.
    for (const std::string& input : m_options.Inputs) {
        if (platform::DirectoryExists(input)) {
            sources::ScanFolder(input, m_options.Recursive, m_options.Extension, [&](const std::string& path) {
                if (sources::Intake::Check(path) == sources::Intake::Verdict::Taken) add(path);
                return true;
            });
        } else if (!platform::FileExists(input)) {
            throw UsageError("no file or folder " + input);
        } else if (const auto verdict = sources::Intake::Check(input); verdict != sources::Intake::Verdict::Taken) {
            std::fprintf(stderr, "corvane-batch: not converting %s: %s\n", platform::ControlsEscaped(input).c_str(),
                         sources::Intake::Reason(verdict));
        } else {
            add(input);
        }
    }
}

void BatchRun::Prepare()
{
    try {
        m_profile.LoadFromFile(FindProfileFile());
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        throw UsageError(std::string("cannot read the profile: ") + e.what());
    }
    if (!platform::DirectoryExists(m_options.OutputFolder))
        throw UsageError("no output folder " + m_options.OutputFolder
                         + "; make it first or choose another with --output");
    m_snapshot.OutputFolder = m_options.OutputFolder;
    m_snapshot.Command.Boxes = ChosenSettings();
    m_snapshot.Command.CurrentFormat = m_profile.ContainerFormat();
    m_snapshot.Command.CurrentExtension = m_profile.Extension();
    m_snapshot.Command.VideoEnabled = m_profile.VideoEnabled();
    m_snapshot.Command.FrameIsLimit = m_profile.FrameIsLimit();
    m_snapshot.Command.ProgramDir = platform::ProgramDir();
    m_snapshot.Command.InParts = true;
    m_snapshot.Command.PartWorkers = m_options.Split;
    m_snapshot.Command.RestartParts = !m_options.Resume;
    if (m_options.MaxSizeBytes > 0 && !m_profile.VideoEnabled())
        throw UsageError("--max-size is for video profiles, and " + m_options.Profile
                         + " makes sound only; choose its audio bitrate with --audio-bitrate instead");
    m_snapshot.Command.MaxSizeBytes = m_options.MaxSizeBytes;
    m_snapshot.StatusPattern = "%s";
    m_snapshot.Jobs = m_options.Jobs > 0 ? m_options.Jobs : engine::AutomaticJobs();
    m_snapshot.ResolveOutput = [this](const std::string& output, const std::string& source, const std::string&) {
        return ResolveOutput(output, source);
    };
    CollectInputs();
}

std::string BatchRun::ResolveOutput(const std::string& output, const std::string& source)
{
    if (!platform::IsExistingFile(output)) return output;
    switch (m_options.WhenExists) {
    case IfExists::Overwrite: return output;
    case IfExists::Rename: return platform::MakeUniqueFileName(output);
    case IfExists::Fail: m_refusedExisting.insert(source); return {};
    case IfExists::Skip: break;
    }
    return {};
}

int BatchRun::DryRun()
{
    const engine::OutputFolders folders = engine::OutputFoldersFor(m_snapshot.OutputFolder);
    engine::TFFMpeg ffmpeg;
    // As the run tells each encoder: its share of the processors when several run at once.
    engine::EncoderCommandInputs inputs = m_snapshot.Command;
    inputs.Threads = engine::ThreadBudget(engine::ProcessorCount(), m_snapshot.Jobs);
    int status = 0;
    for (const engine::RunRow& row : m_snapshot.Rows) {
        if (m_report.WriteFailed()) break; // nobody reads the lines any more
        try {
            const engine::RowPaths paths = engine::RowPathsFor(row.Path, folders, m_snapshot.Command.CurrentExtension);
            if (ResolveOutput(paths.LongOutput, row.Path).empty()) continue; // kept as it is
            const engine::EncoderJob job =
                engine::RowJob(ffmpeg, inputs, paths, engine::EncoderTargetFor(paths), row.StartText, row.DurationText);
            m_report.Command(row.Path, job.CommandLine());
        } catch (const std::exception& e) {
            m_report.Ended(-1, row.Path, {engine::RowState::Failed, engine::FailureKind::Other, e.what()}, {});
            status = 1;
        }
    }
    return m_refusedExisting.empty() && !m_report.WriteFailed() ? status : 1;
}

void BatchRun::Start(std::function<void(int)> onFinished)
{
    m_runner = std::make_unique<TConsoleIO>();
    m_run = std::make_unique<engine::ConversionRun>(m_runner.get());
    // A file is told as converting once its encoder starts: one skipped, or failed before
    // that, is told by its end alone.
    m_run->OnCommand = [this](int row, const std::string&) { m_report.Started(row, m_snapshot.Rows[row].Path); };
    m_run->OnProgress = [this](int row, const engine::ProgressDisplay& shown) {
        m_report.Progress(row, m_snapshot.Rows[row].Path, shown.Percent);
    };
    m_run->OnRowEnded = [this](int row, const engine::RowResult& result) {
        const engine::RowResult judged = Judged(result);
        m_report.Ended(row, judged.Source, judged.Verdict, judged.OutputPath);
    };
    m_run->OnFinished = [this, onFinished] {
        std::vector<engine::RowResult> results;
        for (const engine::RowResult& r : m_run->Results()) results.push_back(Judged(r));
        const engine::RunSummary summary(results);
        m_report.Summary(summary, ExitStatus(summary));
        // Again: the summary may be the write that finds standard output gone.
        if (onFinished) onFinished(ExitStatus(summary));
    };
    m_run->Start(m_snapshot);
}

void BatchRun::Interrupt()
{
    m_interrupted = true;
    StopRun();
}

void BatchRun::StopRun()
{
    if (m_run) m_run->Stop();
}

engine::RowResult BatchRun::Judged(const engine::RowResult& result) const
{
    engine::RowResult judged = result;
    if (result.Verdict.State == engine::RowState::Skipped && m_refusedExisting.count(result.Source)) {
        judged.Verdict = {engine::RowState::Failed, engine::FailureKind::Output,
                          result.OutputPath + " exists already (--if-exists fail)"};
    }
    return judged;
}

int BatchRun::ExitStatus(const engine::RunSummary& summary) const
{
    if (m_interrupted) return 130;
    if (summary.AnyFailed() || m_report.WriteFailed()) return 1;
    // Every file is there, but a script that goes on as if all converted whole (deleting the
    // sources, say) must not take a short or suspicious one for its source: a status of its own.
    return summary.AnyShort() || summary.AnySuspicious() ? kExitShort : 0;
}

} // namespace batch
