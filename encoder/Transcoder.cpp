#include "Transcoder.h"

#include "CoverPicture.h"
#include "InputSource.h"
#include "OutputCheck.h"
#include "OutputFile.h"
#include "RunControl.h"
#include "StderrWriter.h"
#include "StreamPipeline.h"
#include "Target.h"
#include "TimestampRepair.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>

namespace encoder {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMarkerInterval = std::chrono::milliseconds(250);
constexpr auto kStopTick = std::chrono::milliseconds(20);
// Only an input that claims at least this much is checked for an output far shorter than it.
constexpr int64_t kShortCheckFrom = 2 * AV_TIME_BASE;
// How far the video may run past the content it was made from (the last picture's length,
// rounding) and how much of it may go missing (pictures the frame rate conversion drops
// where timestamps step back within the repair's tolerance) before the run is a failure.
constexpr int64_t kRunawayMargin = 2 * AV_TIME_BASE;
constexpr int64_t kLossAllowed = AV_TIME_BASE;
constexpr int kJumpWarnings = 5;

void CheckNotSameFile(const std::string& input, const std::string& output)
{
    struct stat in
    {
    }, out{};
    if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev
        && in.st_ino == out.st_ino)
        throw EncoderError("the output " + output + " is the input file itself; choose another output name",
                           ExitBadOptions);
}

class Demuxer
{
public:
    Demuxer(AVFormatContext* input, const std::string& path, const EncoderOptions& options, int64_t inputStart,
            std::map<int, StreamPipeline*> streams, TimestampRepair& repair, RunControl& control)
        : m_input(input), m_path(path), m_options(options), m_inputStart(inputStart), m_streams(std::move(streams)),
          m_repair(repair), m_control(control)
    {}

    void Run()
    {
        try {
            Read();
        } catch (const EncoderError& e) {
            m_control.Fail(e);
        } catch (const std::bad_alloc&) {
            m_control.Fail(EncoderError("out of memory while reading the input", ExitBadOptions));
        }
        for (auto& [index, pipeline] : m_streams) {
            if (m_control.StopRequested())
                pipeline->packets().CloseAndDiscard();
            else
                pipeline->packets().Close();
        }
    }

private:
    void Read()
    {
        if (m_options.start && *m_options.start > 0) {
            int64_t target = *m_options.start + m_inputStart - m_options.inputTimeOffset;
            if (target > 0 && avformat_seek_file(m_input, -1, INT64_MIN, target, target, 0) < 0)
                WriteStderrLine("warning: cannot seek in " + m_path + "; reading from the start up to "
                                + FormatClock(*m_options.start));
        }
        const Clock::time_point begin = Clock::now();
        PacketPtr packet = MakePacket();
        while (!m_control.StopRequested() && !m_control.Failed()) {
            int err = av_read_frame(m_input, packet.get());
            if (err == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (err == AVERROR_EOF) break;
            if (err == AVERROR_EXIT && m_control.StopRequested()) break; // a stop ended the read
            if (err < 0) {
                // Damage at the very end of a file (a cut-off last packet) ends the input; damage
                // anywhere else would silently lose the rest of it, so that is a failure.
                if (m_input->pb && (avio_feof(m_input->pb) || m_input->pb->eof_reached)) {
                    WriteStderrLine("warning: the input ends with damaged data (" + AvErrorText(err) + ")");
                    break;
                }
                const std::string reason = "cannot read input " + m_path + ": " + AvFailureReason(err);
                if (m_queued == 0) throw EncoderError(reason, ExitInput);
                // What was read up to the damage converts as usual and is kept; the run still
                // fails, so that the file is not taken for the whole source.
                const int64_t readEnd = m_repair.ReadEnd();
                const std::string where =
                    readEnd == AV_NOPTS_VALUE ? std::string() : " after " + FormatClock(std::max<int64_t>(readEnd - m_inputStart, 0));
                m_damage = EncoderError(reason + where, ExitInput);
                WriteStderrLine("warning: " + reason + where + "; finishing the output with what was read");
                break;
            }
            auto it = m_streams.find(packet->stream_index);
            if (it == m_streams.end()) {
                av_packet_unref(packet.get());
                continue;
            }
            AVStream* st = m_input->streams[packet->stream_index];
            if (int64_t jump = m_repair.Repair(packet.get(), st)) {
                if (m_repair.Repairs() <= kJumpWarnings)
                    WriteStderrLine("warning: the timestamps of input stream " + std::to_string(packet->stream_index)
                                    + " jump " + (jump > 0 ? "ahead" : "back") + " by "
                                    + FormatClock(jump > 0 ? jump : -jump) + "; the output continues without the gap");
            }
            if (m_options.hexDump) av_pkt_dump2(stderr, packet.get(), 1, st);
            if (m_options.readAtNativeRate && packet->dts != AV_NOPTS_VALUE) {
                int64_t due = av_rescale_q(packet->dts, st->time_base, AV_TIME_BASE_Q) - m_inputStart
                              - m_options.start.value_or(0);
                auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
                if (due > elapsed) {
                    // At most a second per packet, in short naps so that a stop is seen at once.
                    const auto until =
                        Clock::now() + std::chrono::microseconds(std::min<int64_t>(due - elapsed, 1000000));
                    for (auto now = Clock::now(); now < until && !m_control.StopRequested() && !m_control.Failed();
                         now = Clock::now())
                        std::this_thread::sleep_for(
                            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
                }
            }
            PacketPtr queued = MakePacket();
            av_packet_move_ref(queued.get(), packet.get());
            ++m_queued;
            if (!it->second->packets().Push(std::move(queued))) {
                // That stream has its whole range; stop reading when every stream has.
                bool all = true;
                for (auto& [index, pipeline] : m_streams) all = all && pipeline->packets().Aborted();
                if (all) break;
            }
        }
    }

public:
    // A read failure past the start: the output is finished with what came before it.
    const std::optional<EncoderError>& Damage() const { return m_damage; }

private:
    AVFormatContext* m_input;
    std::string m_path;
    int64_t m_queued = 0;
    std::optional<EncoderError> m_damage;
    const EncoderOptions& m_options;
    int64_t m_inputStart;
    std::map<int, StreamPipeline*> m_streams;
    TimestampRepair& m_repair;
    RunControl& m_control;
};


std::string RunawayMessage(const std::string& path, int64_t output, int64_t content)
{
    return "the timestamps of " + path + " cannot be followed: its video would run to " + FormatClock(output) + " from "
           + FormatClock(std::max<int64_t>(content, 0)) + " of content; the input is damaged";
}

// Video is where content can run away (the frame rate conversion repeats pictures to fill
// time) or go missing (it drops pictures that go back in time); sound is timed by counting
// its samples and cannot do either. Runaway video is pictures repeated without end and is
// thrown away (this throws); video with pictures missing is what could be converted, kept
// under the failure this returns.
std::optional<EncoderError> CheckVideoFollowsContent(const std::vector<std::unique_ptr<StreamPipeline>>& pipelines,
                                                     const OutputFile& output, const TimestampRepair& repair,
                                                     int64_t inputStart, const EncoderOptions& o,
                                                     const std::string& path)
{
    std::optional<EncoderError> loss;
    for (const auto& p : pipelines) {
        if (p->type() != AVMEDIA_TYPE_VIDEO) continue;
        int64_t contentEnd = repair.StreamEnd(p->inputIndex());
        if (contentEnd == AV_NOPTS_VALUE) continue;
        int64_t expected = OutputTimeOf(contentEnd, inputStart, o);
        int64_t produced = output.StreamEnd(p->outputIndex());
        if (produced > expected + kRunawayMargin)
            throw EncoderError(RunawayMessage(path, produced, expected), ExitInput);
        // A picture count asked for (-vframes) ends the video before the content does.
        if (produced < expected - kLossAllowed && !loss && o.maxVideoFrames == 0)
            loss = EncoderError("only " + FormatClock(std::max<int64_t>(produced, 0)) + " of the "
                                    + FormatClock(expected) + " of video in " + path
                                    + " could be converted; the input is damaged (pictures that cannot be "
                                      "decoded, or timestamps that cannot be followed)",
                                ExitInput);
    }
    return loss;
}

} // namespace

int64_t ClaimedLength(int64_t inputDuration, int64_t inputStart, const EncoderOptions& o)
{
    if (inputDuration == AV_NOPTS_VALUE || inputDuration <= 0) return AV_NOPTS_VALUE;
    // A picture count (-vframes) ends the output where it will; the input's length says nothing.
    if (o.maxVideoFrames > 0) return AV_NOPTS_VALUE;
    int64_t length = inputDuration - std::max<int64_t>(inputStart, 0) - o.start.value_or(0);
    if (o.duration) length = std::min(length, *o.duration);
    return length;
}

namespace {

// Returns the time the last marker showed.
int64_t ReportDone(const OutputFile& output, Clock::time_point started, const EncoderOptions& options)
{
    const bool benchmark = options.benchmark;
    const int64_t shown = ShownProgress(options, output.Position());
    WriteStderrLine(TimeMarker(shown));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "Done: %s of output, %lld kB, in %.2f s (%.1fx)",
                  FormatClock(output.Position()).c_str(), static_cast<long long>((output.BytesWritten() + 512) / 1024),
                  seconds, seconds > 0 ? output.Position() / 1e6 / seconds : 0.0);
    WriteStderrLine(summary);
    if (!benchmark) return shown;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char bench[160];
    std::snprintf(bench, sizeof bench, "bench: utime=%.3fs stime=%.3fs rtime=%.3fs maxrss=%ldkB",
                  usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                  usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, seconds, usage.ru_maxrss);
    WriteStderrLine(bench);
    return shown;
}

int StopStatus(const RunControl& control) { return control.StoppedBySignal() ? ExitSignal : ExitOk; }

constexpr const char* kNothingConverted = "stopped on request before anything was converted; nothing was written";

// A stop that the stages did not obey in time: a codec library holds a thread (a flush that
// takes seconds, or never returns). The output is finished with what reached it and the
// process ends here, leaving those threads to the kernel; returning would wait for them.
// The threads left behind may be many (the AV1 encoder runs dozens) and keep every core busy;
// the thread that finishes the output must not wait its turn behind them. Lowering another
// thread's priority needs no privilege.
void YieldTheOtherThreads()
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* entry = ::readdir(tasks)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid > 0 && tid != self) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
    }
    ::closedir(tasks);
}

[[noreturn]] void EndLeavingStages(OutputFile& output, const RunControl& control, Clock::time_point started,
                                   const EncoderOptions& options)
{
    output.Seal();
    YieldTheOtherThreads();
    if (output.PacketsWritten() == 0) {
        output.Abandon();
        WriteStderrLine(kNothingConverted);
        std::_Exit(StopStatus(control));
    }
    try {
        output.Finish();
    } catch (const EncoderError& e) {
        output.Abandon();
        WriteStderrLine(std::string("error: ") + e.what());
        std::_Exit(e.exitStatus());
    }
    ReportDone(output, started, options);
    WriteStderrLine("stopped on request; the encoder did not finish in time, so the output holds what was "
                    "written until then");
    std::_Exit(StopStatus(control));
}

} // namespace

int Transcoder::Run(RunControl& control)
{
    const Clock::time_point started = Clock::now();
    const AVIOInterruptCB interrupt{
        [](void* opaque) { return static_cast<RunControl*>(opaque)->StopRequested() ? 1 : 0; }, &control};
    InputSource input(m_options, &interrupt);
    for (const std::string& line : input.Describe()) WriteStderrLine(line);
    if (input.duration() != AV_NOPTS_VALUE && !m_options.repeatRun) WriteStderrLine(DurationMarker(input.duration()));

    ApplyTarget(m_options, input.videoFrameRate());
    if (m_options.start && input.duration() != AV_NOPTS_VALUE && *m_options.start >= input.duration())
        throw EncoderError("the start time " + FormatClock(*m_options.start) + " lies beyond the end of the input ("
                               + FormatClock(input.duration()) + ")",
                           ExitBadOptions);
    CheckNotSameFile(input.path(), m_options.output);
    CheckNotSameFile(m_options.input, m_options.output);

    std::unique_ptr<OutputFile> outputFile;
    control.DuringStart([&] {
        outputFile = std::make_unique<OutputFile>(m_options.output, m_options.outputFormat, m_options.overwrite);
        control.SetWorkingFile(outputFile->workingPath());
    });
    OutputFile& output = *outputFile;
    AVFormatContext* oc = output.context();
    // The format outlives the output's context, which finishing it frees.
    const AVOutputFormat* format = oc->oformat;
    std::vector<int> selected = input.SelectStreams(m_options, oc->oformat);

    std::vector<std::unique_ptr<StreamPipeline>> pipelines;
    std::map<int, StreamPipeline*> byInput;
    for (int index : selected) {
        StreamPipeline::Setup setup;
        setup.input = input.context();
        setup.streamIndex = index;
        setup.options = &m_options;
        setup.quarterTurnsLeft = input.quarterTurnsLeft();
        setup.inputStart = input.startTime();
        setup.output = &output;
        pipelines.push_back(std::make_unique<StreamPipeline>(setup));
        if (m_exitAfterRun) pipelines.back()->LeaveCodecsAtEnd();
        byInput[index] = pipelines.back().get();
    }

    const CoverPicture cover(input.context(), output, m_options);
    output.WriteHeaderFor(m_options, input.context(), input.startTime());
    cover.Write(output);

    WriteStderrLine("Output: " + m_options.output + " (" + oc->oformat->name + ")");
    for (const auto& p : pipelines) WriteStderrLine(p->Description());
    if (cover.found()) WriteStderrLine("  cover picture: copied");

    control.SetAbortHook([&pipelines] {
        for (const auto& p : pipelines) p->Abort();
    });
    TimestampRepair repair;
    Demuxer demuxer(input.context(), input.path(), m_options, input.startTime(), byInput, repair, control);
    control.EnterRunning();
    for (const auto& p : pipelines) p->Start(control);

    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread worker([&] {
        demuxer.Run();
        for (const auto& p : pipelines) p->Join();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    control.SetStopWatcher([&] {
        std::lock_guard<std::mutex> lock(doneMutex);
        doneChanged.notify_all();
    });
    bool stopHandled = false;
    Clock::time_point lastMarker = Clock::now();
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        while (!done) {
            doneChanged.wait_for(lock, control.StopRequested() ? kStopTick : kMarkerInterval,
                                 [&] { return done || (control.StopRequested() && !stopHandled); });
            if (done) break;
            if (control.StopRequested() && !stopHandled) {
                // Release a reader that waits on a full queue; the stages then drain and finish.
                for (const auto& p : pipelines) p->packets().CloseAndDiscard();
                stopHandled = true;
                // This thread keeps the deadline: it must get a core when it wakes, however
                // many threads a codec keeps busy. The others keep their shares among themselves.
                if (m_exitAfterRun) YieldTheOtherThreads();
            }
            if (m_exitAfterRun && control.StopOverdue(RunControl::kStageGrace)) {
                lock.unlock();
                EndLeavingStages(output, control, started, m_options);
            }
            // A safety net behind the repair: video that outruns everything read so far is
            // pictures repeated without end. While the reader is still before the range (-ss
            // lands on the key frame before it), what was read ends before the output's start.
            if (int64_t readEnd = repair.ReadEnd(); readEnd != AV_NOPTS_VALUE && !control.Failed()) {
                int64_t limit =
                    std::max<int64_t>(0, OutputTimeOf(readEnd, input.startTime(), m_options)) + kRunawayMargin;
                for (const auto& p : pipelines) {
                    int64_t produced = output.StreamEnd(p->outputIndex());
                    if (p->type() == AVMEDIA_TYPE_VIDEO && produced > limit)
                        control.Fail(
                            EncoderError(RunawayMessage(input.path(), produced, limit - kRunawayMargin), ExitInput));
                }
            }
            // The wait may wake a hair early; a marker a tick early is as good as one on time.
            if (Clock::now() - lastMarker >= kMarkerInterval - kStopTick) {
                m_lastShown = ShownProgress(m_options, output.Position());
                WriteStderrLine(TimeMarker(m_lastShown));
                lastMarker = Clock::now();
            }
        }
    }
    worker.join();
    control.SetStopWatcher(nullptr);
    control.SetAbortHook(nullptr);
    // What a codec's own threads still do after a stop is thrown away; finishing the output
    // comes first.
    if (control.StopRequested() && m_exitAfterRun) YieldTheOtherThreads();

    if (auto error = control.Error()) throw *error;
    if (control.StopRequested() && output.PacketsWritten() == 0) {
        output.Abandon();
        WriteStderrLine(kNothingConverted);
        return StopStatus(control);
    }
    int64_t frames = 0;
    for (const auto& p : pipelines) {
        frames += p->FramesEncoded();
        if (p->type() == AVMEDIA_TYPE_VIDEO) m_videoBytes += p->BytesEncoded();
    }
    if (frames == 0 && !control.StopRequested())
        throw EncoderError("nothing was converted: no picture or sound could be decoded from " + input.path()
                               + " in the chosen range (the file may be cut short or damaged)",
                           ExitInput);
    std::optional<EncoderError> kept = demuxer.Damage();
    // A first pass writes statistics, not pictures (libvpx gives no packets in it at all).
    if (!control.StopRequested() && m_options.pass != 1) {
        std::optional<EncoderError> loss =
            CheckVideoFollowsContent(pipelines, output, repair, input.startTime(), m_options, input.path());
        if (!kept) kept = loss;
    }

    if (kept) {
        // A failed conversion never takes the place of a file that is there already: whatever
        // was under the output name stays, and the part is dropped. (The converter's output name
        // is a fresh working name, so there the part is always kept.)
        try {
            output.Finish(false);
        } catch (const EncoderError& e) {
            throw EncoderError(std::string(kept->what()) + "; what was converted up to there is not kept (" + e.what()
                                   + ")",
                               static_cast<ExitStatus>(kept->exitStatus()));
        }
        kept = EncoderError(std::string(kept->what()) + "; what was converted up to there is kept", static_cast<ExitStatus>(kept->exitStatus()));
    } else {
        output.Finish();
    }
    m_lastShown = ReportDone(output, started, m_options);
    for (const auto& p : pipelines) WriteStderrLine(p->Summary());
    if (control.StopRequested()) WriteStderrLine("stopped on request; the output holds what was converted until then");
    // Converted work is kept in place under the failure: the converter names it as partial.
    if (kept) throw *kept;
    if (control.StopRequested()) return StopStatus(control);
    // A timeline with its jumps closed is shorter than the header says on purpose (and says so).
    if (repair.Repairs() == 0) {
        const std::string shortness = ShortOutputWarning(input.duration(), input.startTime(), m_options,
                                                         output.Position(), input.path());
        if (!shortness.empty()) {
            WriteStderrLine(shortness);
            return ExitShort;
        }
    }
    m_lengthKnown = repair.Repairs() == 0;
    if (!OutputCheckApplies(m_options)) return ExitOk;
    return VerifyOutput(m_options, format, m_lengthKnown);
}

std::string ShortOutputWarning(int64_t inputDuration, int64_t inputStart, const EncoderOptions& o,
                               int64_t outputLength, const std::string& path)
{
    const int64_t claimed = ClaimedLength(inputDuration, inputStart, o);
    if (claimed == AV_NOPTS_VALUE || claimed < kShortCheckFrom || outputLength * 2 >= claimed) return {};
    return "warning: the output holds only " + FormatClock(outputLength) + " of the " + FormatClock(claimed) + " that "
           + path + " says it lasts; the rest could not be read (the file is cut short, damaged or gives a wrong length)";
}

} // namespace encoder
