#include "InputSource.h"

#include "EncoderError.h"
#include "ScriptReader.h"
#include "StderrWriter.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>
#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace encoder {
namespace {

// The reader the libraries would pick for the start of `path`, and how sure they are; with
// `byName`, the file's extension counts as it does when a file is opened.
std::pair<const AVInputFormat*, int> ProbeStart(const std::string& path, bool byName)
{
    constexpr std::size_t kProbeBytes = 256 * 1024;
    std::vector<unsigned char> buffer(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {nullptr, -1};
    const std::size_t got = std::fread(buffer.data(), 1, kProbeBytes, f);
    std::fclose(f);
    AVProbeData probe{};
    probe.filename = byName ? path.c_str() : "";
    probe.buf = buffer.data();
    probe.buf_size = static_cast<int>(got);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    return {format, score};
}

// Whether any reader recognises the start of `path` by its content alone. The libraries' own
// failure ("invalid data") is the same for random bytes and for a real file cut short before
// its index; only the second is media, and only for it may the user look for a decoder or a
// better copy. The name is left out on purpose: a reader of the name's extension would
// otherwise always claim the file.
bool ContentLooksLikeMedia(const std::string& path)
{
    const auto [format, score] = ProbeStart(path, false);
    return score < 0 || (format && score >= AVPROBE_SCORE_RETRY); // unreadable: can't tell, not no media
}

// Readers that take their pictures and sound from other files or places than the one named: a
// playlist, a list of files, a manifest, a session description, a script. (A numbered picture
// sequence and a QuickTime file's references to other files are switched off by options.)
// A source is converted from the file the user named and nothing else, so a small text under a
// media name can never hand over some other file the program may read.
bool ReadsOtherFiles(const char* readerName)
{
    static const char* const kIndirect[] = {"hls", "applehttp", "dash", "concat", "imf", "sdp", "rtsp", "rtp",
                                            "sap", "lavfi", "vapoursynth", "avisynth", "bluray"};
    for (const char* indirect : kIndirect)
        if (av_match_name(indirect, readerName)) return true;
    return false;
}

// Every reader but those, as the comma-separated list the libraries take: the open refuses any
// other reader even when a closer look at the file than ours picks one.
const std::string& DirectReaders()
{
    static const std::string list = [] {
        std::string names;
        void* at = nullptr;
        while (const AVInputFormat* f = av_demuxer_iterate(&at)) {
            if (ReadsOtherFiles(f->name)) continue;
            if (!names.empty()) names += ',';
            names += f->name;
        }
        return names;
    }();
    return list;
}

std::string StatFailure(int err)
{
    switch (err) {
    case ENOENT: return "no such file";
    case EACCES: return "permission denied";
    case ENOTDIR: return "a folder in the path does not exist";
    default: return std::strerror(err);
    }
}

bool WantsVideo(const EncoderOptions& o, const AVOutputFormat* output)
{
    if (o.disableVideo) return false;
    if (!o.videoCodec.empty()) return true;
    // Audio containers (mp3, wav, amr, ...) carry no moving picture; an mp3's "video" codec is
    // only for cover art, which a conversion does not produce.
    return output->video_codec != AV_CODEC_ID_NONE && output->video_codec != AV_CODEC_ID_PNG
           && output->video_codec != AV_CODEC_ID_MJPEG;
}

// Only a file can be converted: a named pipe or a device would block the opening (where no
// stop reaches) or never end, and a folder holds nothing to read. Checked before any open.
// Returns the file's size.
off_t RequireRegularFile(const std::string& path, const std::string& origin)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        throw EncoderError("cannot open input " + path + origin + ": " + StatFailure(errno), ExitInput);
    const char* kind = S_ISDIR(st.st_mode) ? "it is a folder"
                       : S_ISFIFO(st.st_mode)
                           ? "it is a named pipe (FIFO), not a file; save what it carries to a file and convert that"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device, not a file"
                       : S_ISSOCK(st.st_mode)                       ? "it is a socket, not a file"
                       : !S_ISREG(st.st_mode)                       ? "it is not a regular file"
                                                                    : nullptr;
    if (kind) throw EncoderError("cannot open input " + path + origin + ": " + kind, ExitInput);
    return st.st_size;
}

// How a player ranks a stream's marks: the track the file names as the default first, then
// one that is not meant for the hearing or visually impaired.
int DispositionRank(const AVStream* st)
{
    return (st->disposition & AV_DISPOSITION_DEFAULT ? 2 : 0)
           + (st->disposition & (AV_DISPOSITION_HEARING_IMPAIRED | AV_DISPOSITION_VISUAL_IMPAIRED) ? 0 : 1);
}

// The stream of a type that a player would play: among those that can be decoded (a cover
// picture is no moving picture), the best-marked one; among equals, the one the library
// thinks best (the most frames found, the highest bit rate), else the first.
int BestStream(AVFormatContext* ic, AVMediaType type)
{
    auto usable = [ic, type](unsigned i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* p = st->codecpar;
        if (p->codec_type != type || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) return false;
        if (type == AVMEDIA_TYPE_AUDIO && (p->ch_layout.nb_channels <= 0 || p->sample_rate <= 0)) return false;
        return avcodec_find_decoder(p->codec_id) != nullptr;
    };
    int chosen = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (usable(i) && (chosen < 0 || DispositionRank(ic->streams[i]) > DispositionRank(ic->streams[chosen])))
            chosen = static_cast<int>(i);
    if (chosen < 0) {
        // Nothing this encoder can decode: the library's choice, which fails with a clear reason.
        int best = av_find_best_stream(ic, type, -1, -1, nullptr, 0);
        return best >= 0 && !(ic->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) ? best : -1;
    }
    int best = av_find_best_stream(ic, type, -1, -1, nullptr, 0);
    if (best >= 0 && usable(static_cast<unsigned>(best))
        && DispositionRank(ic->streams[best]) == DispositionRank(ic->streams[chosen]))
        return best;
    return chosen;
}

} // namespace

InputSource::InputSource(const EncoderOptions& options, const AVIOInterruptCB* interrupt) : m_path(options.input)
{
    m_quarterTurnsLeft = options.quarterTurnsLeft;
    bool fromScript = ScriptReader::IsScriptPath(options.input) && options.inputFormat.empty();
    if (fromScript) {
        RequireRegularFile(options.input, "");
        ScriptSource source = ScriptReader().ReadFile(options.input);
        m_path = source.path;
        m_quarterTurnsLeft = (m_quarterTurnsLeft + source.quarterTurnsLeft) % 4;
    }
    const std::string origin = fromScript ? " (named in " + options.input + ")" : std::string();

    if (RequireRegularFile(m_path, origin) == 0)
        throw EncoderError("cannot read input " + m_path + origin + ": the file is empty", ExitInput);

    const AVInputFormat* format = nullptr;
    if (!options.inputFormat.empty()) {
        format = av_find_input_format(options.inputFormat.c_str());
        if (!format) throw EncoderError("unknown input format '" + options.inputFormat + "' for -f", ExitBadOptions);
    }
    if (format && ReadsOtherFiles(format->name)) {
        throw EncoderError("the input format '" + options.inputFormat
                               + "' reads other files than the one named; Corvane converts only the file it is given",
                           ExitBadOptions);
    }
    AVDictionary* opts = nullptr;
    // The input is the local file named and nothing else: no network access, no reader that
    // follows a list to other files, no picture sequence made from a number in the name, no
    // external references of a QuickTime file.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", DirectReaders().c_str(), 0);
    av_dict_set(&opts, "pattern_type", "none", 0);
    av_dict_set(&opts, "enable_drefs", "0", 0);
    if (options.loop) av_dict_set(&opts, "loop", "1", 0);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) throw std::bad_alloc();
    if (interrupt) ctx->interrupt_callback = *interrupt;
    ClearLastLibavError();
    // "file:" keeps a name with a colon from being taken for a protocol.
    std::string url = "file:" + m_path;
    int err = avformat_open_input(&ctx, url.c_str(), format, &opts);
    bool loopUnused = options.loop && av_dict_get(opts, "loop", nullptr, 0);
    av_dict_free(&opts);
    // A reader whose reads a stop cut short may say so in its own words ("moov atom not found").
    if (err == AVERROR_EXIT || (err < 0 && interrupt && interrupt->callback(interrupt->opaque)))
        throw EncoderError("stopped on request while opening " + m_path + "; nothing was written", ExitSignal);
    if (err < 0 && !format) {
        // The reader list turned it away: say what the file is rather than "invalid argument".
        // Only a failed open looks again; a good one reads the file's start once.
        const auto [probed, score] = ProbeStart(m_path, true);
        if (probed && score > 0 && ReadsOtherFiles(probed->name))
            throw EncoderError("cannot read input " + m_path + origin + ": it is a list of other files ("
                                   + probed->long_name
                                   + "), and Corvane converts only the file it is given; convert the media files it "
                                     "names instead",
                               ExitInput);
    }
    if (err == AVERROR_INVALIDDATA && !ContentLooksLikeMedia(m_path))
        throw EncoderError("cannot read input " + m_path + origin + ": not a video or audio file this encoder can read",
                           ExitNotMedia);
    if (err < 0) throw EncoderError("cannot read input " + m_path + origin + ": " + AvFailureReason(err), ExitInput);
    m_context.reset(ctx);
    if (loopUnused)
        throw EncoderError("-loop works only for image inputs, and " + m_path + " is not one", ExitBadOptions);
    err = avformat_find_stream_info(ctx, nullptr);
    if (interrupt && interrupt->callback(interrupt->opaque))
        throw EncoderError("stopped on request while opening " + m_path + "; nothing was written", ExitSignal);
    if (err < 0) throw EncoderError("cannot read input " + m_path + origin + ": " + AvFailureReason(err), ExitInput);
    MeasureImplausibleFrameRate();
}

void InputSource::MeasureImplausibleFrameRate()
{
    // A container that states no average rate leaves the libraries to guess one from the finest
    // step its timestamps take; a file stored in milliseconds with a little jitter then reads as
    // 120 pictures a second where it holds 5, and "keep the source's rate" would repeat every
    // picture two dozen times. Only then is the rate measured from the first pictures' times.
    AVFormatContext* ic = m_context.get();
    const int index = BestStream(ic, AVMEDIA_TYPE_VIDEO);
    if (index < 0) return;
    AVStream* st = ic->streams[index];
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0) return;
    const AVRational guessed = av_guess_frame_rate(ic, st, nullptr);
    if (guessed.num <= 0 || guessed.den <= 0 || av_q2d(guessed) <= 60) return;
    if (!ic->pb || !(ic->pb->seekable & AVIO_SEEKABLE_NORMAL)) return; // no way back to the start

    constexpr int kPictures = 1000; // only packets are read, nothing decoded: a few milliseconds
    std::int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
    int seen = 0;
    AVPacket* packet = av_packet_alloc();
    if (!packet) throw std::bad_alloc();
    for (int reads = 0; seen < kPictures && reads < kPictures * 20 && av_read_frame(ic, packet) >= 0; ++reads) {
        if (packet->stream_index == index) {
            const std::int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE || t < first) first = t;
                if (last == AV_NOPTS_VALUE || t > last) last = t;
                ++seen;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Back to the start for the conversion, as the opening left it.
    const std::int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    if (avformat_seek_file(ic, -1, INT64_MIN, start, start, 0) < 0) av_seek_frame(ic, -1, start, AVSEEK_FLAG_BACKWARD);
    avformat_flush(ic);
    if (seen < 3 || last <= first) return;
    const double seconds = static_cast<double>(last - first) * av_q2d(st->time_base);
    const double measured = (seen - 1) / seconds;
    if (!(measured > 0) || measured >= av_q2d(guessed) * 0.8) return; // the guess was right after all
    const AVRational rate = av_d2q(measured, 1001000);
    st->avg_frame_rate = rate;
    st->r_frame_rate = rate;
}

int64_t InputSource::startTime() const
{
    int64_t s = m_context->start_time;
    return s == AV_NOPTS_VALUE ? 0 : s;
}

int64_t InputSource::duration() const { return m_context->duration > 0 ? m_context->duration : AV_NOPTS_VALUE; }

double InputSource::videoFrameRate() const
{
    int index = BestStream(m_context.get(), AVMEDIA_TYPE_VIDEO);
    if (index < 0) return 0;
    AVRational r = av_guess_frame_rate(m_context.get(), m_context->streams[index], nullptr);
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

std::vector<int> InputSource::SelectStreams(const EncoderOptions& o, const AVOutputFormat* output) const
{
    AVFormatContext* ic = m_context.get();
    std::vector<int> chosen;
    if (!o.maps.empty()) {
        for (const StreamMapping& m : o.maps) {
            if (m.stream >= static_cast<int>(ic->nb_streams))
                throw EncoderError("-map 0:" + std::to_string(m.stream) + ": the input has only "
                                       + std::to_string(ic->nb_streams) + " streams",
                                   ExitBadOptions);
            AVMediaType type = ic->streams[m.stream]->codecpar->codec_type;
            if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
                throw EncoderError("-map 0:" + std::to_string(m.stream)
                                       + ": only video and audio streams can be converted",
                                   ExitBadOptions);
            if ((type == AVMEDIA_TYPE_VIDEO && o.disableVideo) || (type == AVMEDIA_TYPE_AUDIO && o.disableAudio))
                continue;
            chosen.push_back(m.stream);
        }
    } else {
        if (WantsVideo(o, output)) {
            int v = BestStream(ic, AVMEDIA_TYPE_VIDEO);
            if (v >= 0) chosen.push_back(v);
        }
        if (!o.disableAudio && output->audio_codec != AV_CODEC_ID_NONE) {
            int a = BestStream(ic, AVMEDIA_TYPE_AUDIO);
            if (a >= 0) chosen.push_back(a);
        }
    }
    if (chosen.empty()) {
        std::string what = o.disableVideo ? "audio" : o.disableAudio ? "video" : "video or audio";
        throw EncoderError("input " + m_path + " has no " + what + " stream to convert into " + output->name,
                           ExitInput);
    }
    return chosen;
}

std::vector<std::string> InputSource::Describe() const
{
    std::vector<std::string> lines;
    AVFormatContext* ic = m_context.get();
    std::string head = "Input: " + m_path + " (" + ic->iformat->name + ")";
    if (duration() != AV_NOPTS_VALUE) head += ", duration " + FormatClock(duration());
    if (ic->bit_rate > 0) head += ", " + std::to_string(ic->bit_rate / 1000) + " kb/s";
    lines.push_back(head);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecParameters* p = ic->streams[i]->codecpar;
        std::string s =
            "  stream " + std::to_string(i) + ": "
            + (av_get_media_type_string(p->codec_type) ? av_get_media_type_string(p->codec_type) : "unknown") + " "
            + avcodec_get_name(p->codec_id);
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            s += " " + std::to_string(p->width) + "x" + std::to_string(p->height);
            AVRational r = av_guess_frame_rate(ic, ic->streams[i], nullptr);
            if (r.num > 0 && r.den > 0) {
                char buf[32];
                std::snprintf(buf, sizeof buf, " %.3g fps", av_q2d(r));
                s += buf;
            }
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            s += " " + std::to_string(p->sample_rate) + " Hz " + std::to_string(p->ch_layout.nb_channels) + " channels";
        }
        lines.push_back(s);
    }
    return lines;
}

} // namespace encoder
