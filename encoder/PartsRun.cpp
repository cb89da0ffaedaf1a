#include "PartsRun.h"

#include "CodecChoice.h"
#include "CommandLine.h"
#include "EncoderError.h"
#include "InputSource.h"
#include "OutputCheck.h"
#include "OutputFile.h"
#include "PartChild.h"
#include "PartsJoin.h"
#include "PartsJournal.h"
#include "RunControl.h"
#include "StderrWriter.h"
#include "StreamPipeline.h"
#include "Transcoder.h"
#include "platform/AppPaths.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <numeric>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace encoder {
namespace {

// Containers whose pieces read back and join exactly, checked by the tests; any other is
// converted in one piece.
const std::set<std::string>& JoinableFormats()
{
    static const std::set<std::string> formats{"mp4", "mov", "3gp", "3g2", "ipod", "matroska", "webm", "avi"};
    return formats;
}

// What the children are not given as it is: the output, the range, the streams, the rate and
// the share of threads are set for each piece; -parts and its settings are the conductor's.
const std::set<std::string>& ConductorOptions()
{
    static const std::set<std::string> names{"y",  "ss", "t",        "parts",        "part_seconds", "part_workers",
                                             "vn", "an", "r",        "vframes",      "threads",      "part_restart"};
    return names;
}

std::string WhyNotInParts(const EncoderOptions& o, const AVOutputFormat* format)
{
    if (o.disableVideo) return "there are no pictures to convert (-vn)";
    if (o.pass) return "a conversion in two passes is made in one piece";
    if (!o.target.empty()) return "a -target conversion is made in one piece";
    if (o.loop || o.readAtNativeRate) return "-loop and -re are made in one piece";
    if (o.maxVideoFrames > 0) return "-vframes is made in one piece";
    if (!o.maps.empty()) return "-map is made in one piece";
    if (!format) return "the output format is not known";
    if (!JoinableFormats().count(format->name))
        return std::string("the ") + format->name + " format is not joined from parts";
    return {};
}

// How many output pictures make one part at `rate` for parts of about `seconds`. Every part
// starts on the output's picture grid, and its start and length go to its encoder in whole
// microseconds (the unit -ss and -t take): at a rate such as 30000/1001 only every third
// picture falls on one, so the count is a multiple of that step (600 pictures, 20.02 s). A rate
// whose step is far longer than a part gets parts of up to six times the length (2997/100, the
// profiles' "29.97", falls on a whole microsecond every 100 s); 0 when even that does not fit.
int64_t PartPictures(AVRational rate, int seconds)
{
    if (rate.num <= 0 || rate.den <= 0) return 0;
    const int64_t step = rate.num / std::gcd(int64_t{rate.num}, int64_t{AV_TIME_BASE} * rate.den);
    const int64_t wanted = std::max<int64_t>(1, llround(seconds * av_q2d(rate)));
    const int64_t pictures = std::max<int64_t>(1, (wanted + step / 2) / step) * step;
    return pictures <= 6 * wanted ? pictures : 0;
}

// The progress line of a child: "ffmpeg_release_time=S=ffmpeg_release_time".
bool PositionOf(const std::string& line, int64_t& us)
{
    static const std::string mark = "ffmpeg_release_time=";
    if (line.rfind(mark, 0) != 0) return false;
    us = static_cast<int64_t>(std::strtod(line.c_str() + mark.size(), nullptr) * 1e6 + 0.5);
    return true;
}

// Whether the process that started us has gone. The parent-death signal comes when the
// parent's thread that started us ends, which may be a moment before what ParentGone looks at
// shows it; it is asked again for a short while before the answer is no.
bool ParentGoneSoon(const RunControl& control)
{
    for (int i = 0; i < 20; ++i) {
        if (control.ParentGone()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class Conductor
{
public:
    Conductor(const std::vector<std::string>& args, const EncoderOptions& o, RunControl& control, InputSource& input,
              int videoStream, bool hasSound, const AVOutputFormat* format)
        : m_options(o), m_control(control), m_input(input), m_journal(o.partsFolder), m_hasSound(hasSound)
    {
        const AVCodec* codec = ChosenEncoder(o.videoCodec, format, AVMEDIA_TYPE_VIDEO);
        m_rate = StreamPipeline::VideoRate(codec, o, input.context(), input.context()->streams[videoStream]);
        m_partPictures = PartPictures(m_rate, o.partSeconds);
        m_extension = platform::ExtensionOf(o.output);
        m_extension = m_extension.size() > 1 ? m_extension.substr(1) : std::string(format->name);
        m_base = WithoutOutputOptions(args, ConductorOptions());
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int threads = o.threads > 0 ? o.threads : static_cast<int>(cores);
        m_threadsEach = o.partWorkers > 1 || o.threads > 0 ? std::max(1, threads / o.partWorkers) : 0;
        if (input.duration() != AV_NOPTS_VALUE) {
            m_knownEnd = input.duration();
            if (o.duration) m_knownEnd = std::min(m_knownEnd, o.start.value_or(0) + *o.duration);
        }
    }

    int Run();

private:
    int64_t PictureTime(int64_t pictures) const { return av_rescale_q(pictures, av_inv_q(m_rate), AV_TIME_BASE_Q); }
    std::string Header() const;
    std::vector<std::string> ChildArgs(int piece) const;
    void Start(int piece);
    void Wait();
    void Ended(PartChild& child, int status);
    void StopChildren(int signal);
    void StopSoundOnceItCoversThePictures();
    int Finish();
    void ReportPosition();

    const EncoderOptions& m_options;
    RunControl& m_control;
    InputSource& m_input;
    PartsJournal m_journal;
    bool m_hasSound;
    AVRational m_rate{25, 1};
    int64_t m_partPictures = 1;
    std::string m_extension;
    std::vector<std::string> m_base;
    int m_threadsEach = 0;
    int64_t m_knownEnd = AV_NOPTS_VALUE;
    int64_t m_reported = 0; // the position last told

    std::vector<std::unique_ptr<PartChild>> m_children;
    int m_lastPart = INT32_MAX;              // the part that reaches the end, once known
    std::map<int, int64_t> m_cutParts;       // parts ended early by a stop or damage: pictures
    int m_failure = 0;                       // the exit status of a piece that failed
    std::string m_failureText;               // and its error line
    bool m_damaged = false;                  // a part kept what it read before damage
    bool m_cutSound = false;                 // the sound, ended early by a stop
    bool m_stopSeen = false;
    bool m_soundTold = false; // the sound was told to stop
    std::chrono::steady_clock::time_point m_stopTime;
    bool m_keep = false;
};

std::string Conductor::Header() const
{
    // The settings are the children's arguments; the version of the libraries goes in too, since
    // another encoder build may not continue a part's pictures seamlessly.
    std::string job;
    for (const std::string& a : m_base) job += a + '\0';
    job += m_extension + '\0' + LIBAVCODEC_IDENT + '\0' + FilterSeconds(m_options.start.value_or(0)) + '\0'
           + (m_options.duration ? FilterSeconds(*m_options.duration) : "-") + '\0' + (m_options.disableAudio ? "an" : "");
    return "corvane-parts 1\njob " + DigestText(job) + "\nrate " + std::to_string(m_rate.num) + "/"
           + std::to_string(m_rate.den) + " part " + std::to_string(m_partPictures) + "\n";
}

std::vector<std::string> Conductor::ChildArgs(int piece) const
{
    std::vector<std::string> a = m_base;
    // The chapters go into the joined output alone: in a piece an MP4 would carry them as a
    // track of its own, which the join does not expect.
    a.insert(a.end(), {"-map_chapters", "-1"});
    if (m_threadsEach > 0) a.insert(a.end(), {"-threads", std::to_string(m_threadsEach)});
    if (piece == 0) {
        if (m_options.start) a.insert(a.end(), {"-ss", FilterSeconds(*m_options.start)});
        if (m_options.duration) a.insert(a.end(), {"-t", FilterSeconds(*m_options.duration)});
        a.insert(a.end(), {"-vn", "-y", m_journal.SoundPath(m_extension)});
        return a;
    }
    // Every part starts on the output's picture grid, counted from the start of the range.
    const int64_t start = m_options.start.value_or(0) + PictureTime((piece - 1) * m_partPictures);
    int64_t length = PictureTime(m_partPictures);
    if (m_options.duration) length = std::min(length, m_options.start.value_or(0) + *m_options.duration - start);
    a.insert(a.end(), {"-ss", FilterSeconds(start), "-t", FilterSeconds(length), "-vframes", std::to_string(m_partPictures), "-r",
                       std::to_string(m_rate.num) + "/" + std::to_string(m_rate.den), "-an", "-y",
                       m_journal.PartPath(piece, m_extension)});
    return a;
}

void Conductor::Start(int piece)
{
    const std::string output = piece == 0 ? m_journal.SoundPath(m_extension) : m_journal.PartPath(piece, m_extension);
    m_children.push_back(std::make_unique<PartChild>(piece, ChildArgs(piece), output));
}

void Conductor::ReportPosition()
{
    int64_t done = 0;
    for (const auto& [number, pictures] : m_journal.Parts()) done += PictureTime(pictures);
    for (const auto& c : m_children)
        if (c->piece() > 0) done += c->position;
    // Only pictures move the position: the sound's piece ending first must not read as
    // progress (a stop at "the first progress" would then find nothing converted).
    if (done <= m_reported) return;
    m_reported = done;
    WriteStderrLine(TimeMarker(done));
}

void Conductor::StopSoundOnceItCoversThePictures()
{
    auto sound = std::find_if(m_children.begin(), m_children.end(), [](const auto& c) { return c->piece() == 0; });
    if (sound == m_children.end() || m_soundTold) return;
    const bool picturesRunning =
        std::any_of(m_children.begin(), m_children.end(), [](const auto& c) { return c->piece() > 0; });
    int64_t pictures = 0;
    for (int part = 1; part <= m_lastPart; ++part) {
        const auto whole = m_journal.Parts().find(part);
        const auto cut = m_cutParts.find(part);
        if (whole != m_journal.Parts().end()) {
            pictures += whole->second;
            continue;
        }
        if (cut != m_cutParts.end()) pictures += cut->second;
        break;
    }
    const bool covered = !picturesRunning && (*sound)->position >= PictureTime(pictures);
    // Bounded: a stop must end soon even when the sound is slow.
    if (covered || std::chrono::steady_clock::now() - m_stopTime > std::chrono::milliseconds(1500)) {
        (*sound)->Signal(SIGTERM);
        m_soundTold = true;
    }
}

void Conductor::StopChildren(int signal)
{
    for (const auto& c : m_children) c->Signal(signal);
}

void Conductor::Ended(PartChild& child, int status)
{
    const int piece = child.piece();
    const bool written = platform::FileExists(child.output());
    if (piece > m_lastPart) {
        // Beyond the end, found meanwhile by an earlier part: not needed, however it ended.
        ::unlink(child.output().c_str());
        return;
    }
    if (status == ExitOk || status == ExitShort) {
        if (piece == 0) {
            m_journal.RecordSound();
            return;
        }
        const int64_t pictures = PicturesIn(child.output());
        if (pictures < 0) {
            m_failure = ExitOutput;
            m_failureText = "the converted part " + child.output() + " cannot be read back";
            return;
        }
        if (pictures == 0) {
            ::unlink(child.output().c_str());
            m_lastPart = std::min(m_lastPart, piece - 1);
            return;
        }
        m_journal.RecordPart(piece, pictures);
        if (pictures < m_partPictures) m_lastPart = std::min(m_lastPart, piece);
        return;
    }
    if (status == ExitSignal && m_stopSeen) {
        if (piece == 0 && written) m_cutSound = true;
        if (piece > 0 && written) {
            const int64_t pictures = PicturesIn(child.output());
            if (pictures > 0) m_cutParts[piece] = pictures;
        }
        return;
    }
    if (m_stopSeen && m_keep) return; // ended at once by "keep"
    if (status == ExitInput && piece > 1 && !written) {
        // Nothing at all could be read from here on: the input ends before its header says.
        m_lastPart = std::min(m_lastPart, piece - 1);
        return;
    }
    if (!m_failure) m_failureText = child.lastError;
    if (status == ExitInput && piece > 0 && written && !m_failure) {
        // Damage ended the reading inside this part; what came before it is kept, as in one piece.
        const int64_t pictures = PicturesIn(child.output());
        if (pictures > 0) {
            m_cutParts[piece] = pictures;
            m_lastPart = std::min(m_lastPart, piece);
            m_damaged = true;
            m_failure = status;
            return;
        }
    }
    if (!m_failure) m_failure = status == 0 ? ExitBadOptions : status;
}

void Conductor::Wait()
{
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_control.SetStopWatcher([wake] {
        const uint64_t one = 1;
        if (::write(wake, &one, sizeof one) < 0) {
        }
    });
    int next = 1;
    bool soundStarted = m_journal.SoundDone() || !m_hasSound;
    for (;;) {
        if (m_control.StopRequested() && !m_stopSeen) {
            m_stopSeen = true;
            // A stop that comes because whoever started us is gone keeps the parts: nobody
            // waits for an output now, and the converter that comes back continues from them.
            // Only a signal brings that news ("q" comes from a living converter).
            m_keep = m_control.KeepRequested() || (m_control.StoppedBySignal() && ParentGoneSoon(m_control));
            m_stopTime = std::chrono::steady_clock::now();
            // The sound goes on until it covers the pictures (it runs far faster than they do):
            // a partial output must not fall silent before its pictures end.
            for (const auto& c : m_children)
                if (m_keep || c->piece() > 0) c->Signal(m_keep ? SIGKILL : SIGTERM);
        }
        if (m_stopSeen && !m_keep) StopSoundOnceItCoversThePictures();
        const bool starting = !m_stopSeen && !m_failure;
        // The sound runs beside the pictures: it takes a thread, where the pictures take all.
        if (starting && !soundStarted) {
            Start(0);
            soundStarted = true;
        }
        auto partsRunning = [&] {
            return std::count_if(m_children.begin(), m_children.end(), [](const auto& c) { return c->piece() > 0; });
        };
        while (starting && partsRunning() < m_options.partWorkers && next <= m_lastPart) {
            const int piece = next++;
            if (m_journal.Parts().count(piece)) {
                if (m_journal.Parts().at(piece) < m_partPictures) m_lastPart = std::min(m_lastPart, piece);
                continue;
            }
            const int64_t start = m_options.start.value_or(0) + PictureTime((piece - 1) * m_partPictures);
            if (m_knownEnd != AV_NOPTS_VALUE && start >= m_knownEnd && piece > 1) {
                m_lastPart = std::min(m_lastPart, piece - 1);
                break;
            }
            Start(piece);
        }
        if (m_children.empty()) break;

        std::vector<pollfd> fds{{wake, POLLIN, 0}};
        for (const auto& c : m_children) fds.push_back({c->errorFd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), m_stopSeen ? 50 : 1000) < 0 && errno != EINTR) break;
        uint64_t drained;
        while (::read(wake, &drained, sizeof drained) > 0) {
        }
        bool moved = false;
        for (size_t i = 0; i < m_children.size();) {
            PartChild& child = *m_children[i];
            std::vector<std::string> lines;
            const bool open = child.ReadLines(lines);
            for (const std::string& line : lines) {
                int64_t us = 0;
                if (PositionOf(line, us)) {
                    child.position = us;
                    moved = true;
                } else if (line.rfind("warning: ", 0) == 0) {
                    WriteStderrLine(line);
                } else if (line.rfind("error: ", 0) == 0) {
                    child.lastError = line.substr(7);
                }
            }
            if (open) {
                ++i;
                continue;
            }
            const int status = child.Wait();
            Ended(child, status);
            if (m_failure && !m_damaged) StopChildren(SIGKILL);
            // Parts beyond the last one are not needed.
            for (const auto& other : m_children)
                if (other->piece() > m_lastPart) other->Signal(SIGKILL);
            m_children.erase(m_children.begin() + static_cast<long>(i));
            moved = true;
        }
        if (moved && !m_stopSeen) ReportPosition();
    }
    m_control.SetStopWatcher(nullptr);
    ::close(wake);
}

int Conductor::Run()
{
    const std::string why = m_journal.Open(Header(), [&] {
        struct stat st
        {
        };
        ::stat(m_options.input.c_str(), &st);
        return "source " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "."
               + std::to_string(st.st_mtim.tv_nsec) + "\n";
    }(), m_options.partRestart);
    if (!why.empty())
        WriteStderrLine("note: " + why + " (" + m_options.input + "); its conversion starts over");
    m_journal.RemoveStrays(m_extension);
    if (!m_journal.Parts().empty() || m_journal.SoundDone()) {
        int64_t done = 0;
        for (const auto& [number, pictures] : m_journal.Parts()) done += PictureTime(pictures);
        WriteStderrLine("resuming: " + std::to_string(m_journal.Parts().size()) + " finished part(s), "
                        + FormatClock(done) + " of pictures, found in " + m_journal.folder());
    }
    WriteStderrLine("Output: " + m_options.output + ", made in parts of " + std::to_string(m_partPictures)
                    + " pictures in " + m_journal.folder());
    Wait();
    return Finish();
}

int Conductor::Finish()
{
    const std::string folder = m_journal.folder();
    if (m_keep) {
        m_journal.RemoveStrays(m_extension);
        WriteStderrLine("stopped; the " + std::to_string(m_journal.Parts().size())
                        + " finished part(s) are kept in " + folder + " and the same conversion continues from them");
        return ExitKept;
    }
    if (m_failure && !m_damaged) {
        m_journal.RemoveStrays(m_extension);
        throw EncoderError((m_failureText.empty() ? "a part of the conversion failed" : m_failureText)
                               + "; the finished parts stay in " + folder
                               + " and the same conversion started again continues from them",
                           static_cast<ExitStatus>(m_failure));
    }
    // The parts in order, up to the first one missing or cut short.
    std::vector<PicturePart> pieces;
    int64_t pictures = 0;
    for (int part = 1; part <= m_lastPart; ++part) {
        const auto whole = m_journal.Parts().find(part);
        const auto cut = m_cutParts.find(part);
        if (whole == m_journal.Parts().end() && cut == m_cutParts.end()) break;
        pieces.push_back({m_journal.PartPath(part, m_extension), pictures});
        pictures += whole != m_journal.Parts().end() ? whole->second : cut->second;
        if (whole == m_journal.Parts().end() || whole->second < m_partPictures) break;
    }
    const bool soundThere = m_hasSound && (m_journal.SoundDone() || m_cutSound);
    if (pieces.empty() || (m_hasSound && !soundThere)) {
        m_journal.RemoveAll();
        if (m_stopSeen) {
            WriteStderrLine("stopped on request before anything was converted; nothing was written");
            return m_control.StoppedBySignal() ? ExitSignal : ExitOk;
        }
        throw EncoderError(m_failureText.empty() ? "nothing was converted from " + m_input.path() : m_failureText,
                           m_failure ? static_cast<ExitStatus>(m_failure) : ExitInput);
    }
    const bool cut = m_stopSeen || m_damaged;
    OutputFile output(m_options.output, m_options.outputFormat, m_options.overwrite);
    JoinParts(pieces, m_rate, soundThere ? m_journal.SoundPath(m_extension) : std::string(), cut, output,
              [&] { output.WriteHeaderFor(m_options, m_input.context(), m_input.startTime()); });
    // The format outlives the output's context, which finishing it frees.
    const AVOutputFormat* format = output.context()->oformat;
    output.Finish(!m_damaged);
    m_journal.RemoveAll();
    WriteStderrLine(TimeMarker(output.Position()));
    WriteStderrLine("Done: " + FormatClock(output.Position()) + " of output, "
                    + std::to_string((output.BytesWritten() + 512) / 1024) + " kB, joined from "
                    + std::to_string(pieces.size()) + " part(s)");
    if (m_damaged)
        throw EncoderError(m_failureText.empty() ? "the input is damaged; what was converted up to there is kept"
                                                 : m_failureText,
                           ExitInput);
    if (m_stopSeen) {
        WriteStderrLine("stopped on request; the output holds what was converted until then");
        return m_control.StoppedBySignal() ? ExitSignal : ExitOk;
    }
    const std::string shortness =
        ShortOutputWarning(m_input.duration(), m_input.startTime(), m_options, output.Position(), m_input.path());
    if (!shortness.empty()) {
        WriteStderrLine(shortness);
        return ExitShort;
    }
    if (!OutputCheckApplies(m_options)) return ExitOk;
    return VerifyOutput(m_options, format, true);
}

} // namespace

int RunInParts(const std::vector<std::string>& args, const EncoderOptions& options, RunControl& control)
{
    const AVOutputFormat* format = OutputFormatOf(options);
    std::string why = WhyNotInParts(options, format);
    std::unique_ptr<InputSource> input;
    int video = -1;
    bool sound = false;
    bool shortRange = false;
    if (why.empty()) {
        const AVIOInterruptCB interrupt{
            [](void* opaque) { return static_cast<RunControl*>(opaque)->StopRequested() ? 1 : 0; }, &control};
        input = std::make_unique<InputSource>(options, &interrupt);
        for (int index : input->SelectStreams(options, format)) {
            const AVMediaType type = input->context()->streams[index]->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO) video = index;
            if (type == AVMEDIA_TYPE_AUDIO) sound = true;
        }
        if (video < 0) why = "the input has no pictures to convert";
        int64_t partLength = 0;
        if (why.empty()) {
            const AVRational rate =
                StreamPipeline::VideoRate(ChosenEncoder(options.videoCodec, format, AVMEDIA_TYPE_VIDEO), options,
                                          input->context(), input->context()->streams[video]);
            const int64_t pictures = PartPictures(rate, options.partSeconds);
            partLength = av_rescale_q(pictures, av_inv_q(rate), AV_TIME_BASE_Q);
            if (pictures == 0)
                why = "its frame rate " + std::to_string(rate.num) + "/" + std::to_string(rate.den)
                      + " puts no picture on a whole microsecond for minutes";
        }
        // A range of under two parts gains nothing from parts and would pay their start-ups.
        const int64_t length = ClaimedLength(input->duration(), input->startTime(), options);
        shortRange = why.empty() && length != AV_NOPTS_VALUE && length < 2 * partLength;
        if (shortRange) why = "it is shorter than two parts";
        if (why.empty() && !(input->context()->pb && (input->context()->pb->seekable & AVIO_SEEKABLE_NORMAL)))
            why = "the input can't be read from the middle";
    }
    if (!why.empty()) {
        input.reset();
        // A short file is made in one piece as a matter of course; the other reasons are news.
        if (!shortRange) WriteStderrLine("note: converting in one piece: " + why);
        Transcoder transcoder(options);
        transcoder.SetExitAfterRun(true);
        return transcoder.Run(control);
    }
    for (const std::string& line : input->Describe()) WriteStderrLine(line);
    if (input->duration() != AV_NOPTS_VALUE) WriteStderrLine(DurationMarker(input->duration()));
    control.EnterRunning();
    Conductor conductor(args, options, control, *input, video, sound, format);
    return conductor.Run();
}

} // namespace encoder
