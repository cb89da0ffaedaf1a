#include "SizeLimit.h"

#include "CodecChoice.h"
#include "EncoderError.h"
#include "InputSource.h"
#include "OutputCheck.h"
#include "RunControl.h"
#include "StderrWriter.h"
#include "Transcoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace encoder {
namespace {

// Attempts at the final pass before the run gives up on an output that keeps coming out over
// the limit.
constexpr int kAttempts = 3;
// Bits per pixel below which a picture is mush: codecs of the last decade get by on far less
// than those before them.
constexpr double kLeastBitsPerPixelModern = 0.01;
constexpr double kLeastBitsPerPixelOlder = 0.03;
constexpr int64_t kLeastVideoBitrate = 24000;
// What a container spends besides the streams: an index entry or a header per packet, and a
// little for its own headers.
constexpr double kContainerBytesPerPacket = 12;
constexpr double kContainerBytes = 16 * 1024;
constexpr double kAudioPacketsPerSecond = 50;
// When nothing says how fast the sound is, it is counted at what most profiles give it.
constexpr int64_t kSoundBitrateUnsaid = 128000;

bool IsModern(const std::string& codec)
{
    static const std::set<std::string> modern{"libx264", "libx265", "libvpx-vp9", "libsvtav1", "libaom-av1", "librav1e"};
    return modern.count(codec) > 0;
}

// The share of the run's progress the first pass shows: it leaves out the sound and
// libx264's first pass runs at a fast setting.
constexpr double kFirstPassShare = 0.35;

int64_t FileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::string Megabytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", bytes / 1e6);
    return text;
}

std::string Kbits(int64_t bitrate) { return std::to_string((bitrate + 500) / 1000) + " kbit/s"; }

// The folder beside the output where the passes keep their statistics and the first pass its
// throw-away output. Named after the output, so that one left by a killed run is cleared by
// the next conversion to the same name; removed, with what it holds, when the run ends.
class PassFolder
{
public:
    explicit PassFolder(const std::string& output)
    {
        const std::size_t slash = output.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
        m_path = folder + "." + name + ".passes";
        Clear();
        if (::mkdir(m_path.c_str(), 0700) != 0)
            throw EncoderError("cannot make the folder " + m_path + " for the passes of a size limit: "
                                   + std::strerror(errno) + "; check that the output folder can be written",
                               ExitOutput);
    }
    ~PassFolder() { Clear(); }
    PassFolder(const PassFolder&) = delete;
    PassFolder& operator=(const PassFolder&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    // Only what the passes wrote is in it; nothing in it is a folder.
    void Clear() const
    {
        DIR* dir = ::opendir(m_path.c_str());
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink(File(name).c_str());
        }
        ::closedir(dir);
        ::rmdir(m_path.c_str());
    }

    std::string m_path;
};

// The output's extension, for the first pass's throw-away file.
std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot);
}

// What the range holds: its length, and the pixels per second of its pictures as they come
// out. Read before anything is encoded.
struct RangeFacts
{
    double lengthSeconds = 0;
    double pixelsPerSecond = 0;
    bool hasSound = false;
    std::string videoCodec;
    const AVOutputFormat* format = nullptr;
};

RangeFacts ReadRange(const EncoderOptions& options, RunControl& control)
{
    const AVIOInterruptCB interrupt{
        [](void* opaque) { return static_cast<RunControl*>(opaque)->StopRequested() ? 1 : 0; }, &control};
    InputSource input(options, &interrupt);
    const AVOutputFormat* format = OutputFormatOf(options);
    if (!format)
        throw EncoderError("the output format of " + options.output + " is not known; give it with -f", ExitBadOptions);
    RangeFacts facts;
    facts.format = format;
    const int64_t length = ClaimedLength(input.duration(), input.startTime(), options);
    if (length == AV_NOPTS_VALUE || length <= 0)
        throw EncoderError(input.path() + " does not say how long it is, so no bitrate can be worked out for a size "
                               "limit; convert it without one",
                           ExitInput);
    facts.lengthSeconds = length / 1e6;
    int video = -1;
    for (int index : input.SelectStreams(options, format)) {
        const AVMediaType type = input.context()->streams[index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) video = index;
        if (type == AVMEDIA_TYPE_AUDIO) facts.hasSound = true;
    }
    if (video < 0)
        throw EncoderError("a size limit is for a video output, and " + input.path()
                               + " gives no pictures to convert; convert it without -max_size",
                           ExitBadOptions);
    facts.videoCodec = ChosenEncoder(options.videoCodec, format, AVMEDIA_TYPE_VIDEO)->name;
    const AVCodecParameters* par = input.context()->streams[video]->codecpar;
    const double width = options.width > 0 ? options.width : par->width;
    const double height = options.height > 0 ? options.height : par->height;
    const double rate = options.frameRate.valid() ? static_cast<double>(options.frameRate.num) / options.frameRate.den
                                                  : input.videoFrameRate();
    facts.pixelsPerSecond = width * height * (rate > 0 ? rate : 25);
    return facts;
}

} // namespace

bool HasTwoPasses(const std::string& videoCodec)
{
    // libx264 keeps its statistics in a file of its own, libvpx in the codec's stats text. The
    // libraries' own MPEG-4 family can take a second pass too, but one asked for less than its
    // coarsest quantizer gives frees its rate control twice when it refuses (FFmpeg 5.1), a
    // crash; they, libx265 and SVT-AV1 (which take no statistics through the libraries) get
    // the attempts alone.
    static const std::set<std::string> twoPass{"libx264", "libvpx", "libvpx-vp9"};
    return twoPass.count(videoCodec) > 0;
}

SizeBudget PlanSize(int64_t limitBytes, double lengthSeconds, int64_t audioBitrate, double pixelsPerSecond,
                    const std::string& videoCodec)
{
    SizeBudget b;
    b.lengthSeconds = std::max(lengthSeconds, 0.04);
    b.audioBitrate = audioBitrate;
    const double fps = 30; // for the container's count of packets; the exact rate hardly matters
    const double containerBytes =
        kContainerBytes + kContainerBytesPerPacket * b.lengthSeconds * (fps + (audioBitrate > 0 ? kAudioPacketsPerSecond : 0));
    const double soundBytes = audioBitrate / 8.0 * b.lengthSeconds;
    b.otherBytes = soundBytes + containerBytes;
    const double videoBytes = limitBytes * kSizeAim - b.otherBytes;
    b.videoBitrate = videoBytes > 0 ? static_cast<int64_t>(videoBytes * 8 / b.lengthSeconds) : 0;
    const double bitsPerPixel = IsModern(videoCodec) ? kLeastBitsPerPixelModern : kLeastBitsPerPixelOlder;
    b.leastVideoBitrate = std::max<int64_t>(kLeastVideoBitrate, std::llround(pixelsPerSecond * bitsPerPixel));
    b.leastBytes = static_cast<int64_t>(std::ceil((b.leastVideoBitrate / 8.0 * b.lengthSeconds + b.otherBytes) / kSizeAim));
    return b;
}

int64_t CorrectedVideoBitrate(int64_t limitBytes, int64_t videoBitrate, int64_t outputBytes, int64_t videoBytes)
{
    // The sound's rate is fixed and the container's share follows the packet count: what is not
    // video hardly moves between attempts, so the video takes the whole correction. The sound
    // is measured, not estimated: an encoder gives a plain tone far less than its rate.
    const double others = static_cast<double>(outputBytes - videoBytes);
    const double wanted = limitBytes * kSizeAim - others;
    if (videoBytes <= 0 || wanted <= 0) return videoBitrate / 2;
    return static_cast<int64_t>(videoBitrate * (wanted / videoBytes));
}

int RunWithinSize(EncoderOptions options, RunControl& control)
{
    if (options.pass)
        throw EncoderError("-max_size makes passes of its own; leave out -pass", ExitBadOptions);
    if (options.disableVideo)
        throw EncoderError("a size limit is for a video output; leave out -max_size with -vn", ExitBadOptions);
    if (options.maxVideoFrames > 0)
        throw EncoderError("-max_size and -vframes can't be used together: a picture count sets no length to share "
                           "the bytes over",
                           ExitBadOptions);
    // A constant quality or a fixed quantizer would override the bitrate the limit works out.
    const auto quality = [](const std::pair<std::string, std::string>& o) { return o.first == "crf"; };
    if (options.qscale || std::any_of(options.videoCodecOptions.begin(), options.videoCodecOptions.end(), quality)) {
        WriteStderrLine("note: the size limit sets the video's bitrate; -crf and -qscale are left out");
        options.qscale.reset();
        options.videoCodecOptions.erase(
            std::remove_if(options.videoCodecOptions.begin(), options.videoCodecOptions.end(), quality),
            options.videoCodecOptions.end());
    }
    if (!options.partsFolder.empty()) {
        WriteStderrLine("note: converting in one piece: a conversion under a size limit is made in one piece");
        options.partsFolder.clear();
    }
    const int64_t limit = options.maxSizeBytes;
    const RangeFacts range = ReadRange(options, control);
    const int64_t soundRate =
        range.hasSound && !options.disableAudio ? (options.audioBitrate > 0 ? options.audioBitrate : kSoundBitrateUnsaid) : 0;
    const SizeBudget budget = PlanSize(limit, range.lengthSeconds, soundRate, range.pixelsPerSecond, range.videoCodec);
    if (budget.videoBitrate < budget.leastVideoBitrate)
        throw EncoderError(Megabytes(limit) + " is too small for " + FormatClock(static_cast<int64_t>(range.lengthSeconds * 1e6))
                               + " of " + options.input + ": the pictures would get "
                               + Kbits(std::max<int64_t>(budget.videoBitrate, 0)) + " and need at least "
                               + Kbits(budget.leastVideoBitrate) + "; allow at least " + Megabytes(budget.leastBytes)
                               + ", or choose a smaller frame size or a shorter range",
                           ExitBadOptions);

    const bool twoPasses = HasTwoPasses(range.videoCodec);
    PassFolder folder(options.output);
    options.maxSizeBytes = 0;
    // Only the attempt that is kept is read back.
    options.checkLater = true;
    options.progressLength = static_cast<int64_t>(range.lengthSeconds * 1e6);
    int64_t videoBitrate = budget.videoBitrate;
    WriteStderrLine("size limit: " + Megabytes(limit) + " for " + FormatClock(options.progressLength) + "; the video gets "
                    + Kbits(videoBitrate) + (twoPasses ? ", in two passes" : ""));
    if (twoPasses) {
        EncoderOptions first = options;
        first.pass = 1;
        first.passLogFile = folder.File("pass");
        first.videoBitrate = videoBitrate;
        first.disableAudio = true;
        first.copyChapters = false;
        first.output = folder.File("first" + ExtensionOf(options.output));
        first.outputFormat = range.format->name;
        first.overwrite = true;
        first.progressWeight = kFirstPassShare;
        Transcoder firstPass(first);
        const int status = firstPass.Run(control);
        if (control.StopRequested()) {
            WriteStderrLine("stopped on request during the first pass; nothing was written");
            return status;
        }
        options.pass = 2;
        options.passLogFile = first.passLogFile;
        options.progressFrom = kFirstPassShare;
        options.progressWeight = 1 - kFirstPassShare;
        options.repeatRun = true;
        options.progressFloor = firstPass.LastShownProgress();
    }
    int64_t bytesBefore = 0; // of the attempt before, 0 for none
    for (int attempt = 1;; ++attempt) {
        options.videoBitrate = videoBitrate;
        Transcoder transcoder(options);
        const int status = transcoder.Run(control);
        if (control.StopRequested() || status != ExitOk) return status;
        const int64_t bytes = FileSize(options.output);
        if (bytes < 0)
            throw EncoderError("cannot read the size of " + options.output + ": " + std::strerror(errno), ExitOutput);
        const bool over = bytes > limit;
        const bool farUnder = bytes < static_cast<int64_t>(limit * kSizeFloor);
        const auto kept = [&](const std::string& note) {
            WriteStderrLine("size limit: " + Megabytes(bytes) + " of " + Megabytes(limit) + note);
            options.checkLater = false;
            return OutputCheckApplies(options) ? VerifyOutput(options, range.format, transcoder.LengthKnown()) : ExitOk;
        };
        if (!over && !farUnder) return kept("");
        const int64_t next = CorrectedVideoBitrate(limit, videoBitrate, bytes, transcoder.VideoBytes());
        // Pictures that need fewer bits than they are offered come out small whatever the rate:
        // a rate that hardly moves, or a raise that gained nothing, is not tried again.
        const bool gainedNothing = bytesBefore > 0 && bytes < bytesBefore + bytesBefore / 50;
        const bool worthAnother = over || (next > videoBitrate * 102 / 100 && !gainedNothing);
        bytesBefore = bytes;
        if (attempt >= kAttempts || !worthAnother) {
            if (!over) return kept(" (the pictures need no more)");
            ::unlink(options.output.c_str());
            throw EncoderError("the output of " + options.input + " came out at " + Megabytes(bytes) + " after "
                                   + std::to_string(attempt) + " attempts, over the limit of " + Megabytes(limit)
                                   + "; nothing was kept. Allow more, or choose a smaller frame size",
                               ExitBadOptions);
        }
        WriteStderrLine("size limit: the output came out at " + Megabytes(bytes) + (over ? ", over " : ", well under ")
                        + Megabytes(limit) + "; converting again with the video at " + Kbits(next));
        videoBitrate = std::max<int64_t>(next, 1000);
        options.overwrite = true;
        options.repeatRun = true;
        options.progressFloor = std::max(options.progressFloor, transcoder.LastShownProgress());
    }
}

} // namespace encoder
