#include "OutputCheck.h"

#include "CodecChoice.h"
#include "EncoderError.h"
#include "FilterChain.h"
#include "InputSource.h"
#include "Libav.h"
#include "Orientation.h"
#include "PictureSampler.h"
#include "StderrWriter.h"

#include <algorithm>
#include <libavutil/intreadwrite.h>
#include <cstdio>
#include <initializer_list>
#include <sys/stat.h>

namespace encoder {
namespace {

// Five pictures spread over the output find a picture gone wrong from some point on (a broken
// join, a filter that stopped working) at the cost of five seeks; each look decodes one group
// of pictures in the source and in the output.
constexpr int kSamples = 5;
// Below this a sampled picture is not the source's any more: an encoding at the lowest sizes and
// rates the profiles offer still scores far above it, a wrong, green or grey picture far below.
constexpr double kSsimFloor = 0.5;
// The sound may start this far from the picture before lips and voices visibly part; one sound
// frame more, as an encoder's first frame may be its start-up delay, which a player plays as
// near silence just before the content.
constexpr int64_t kSoundStepAllowed = 40000;
// An output with sound may run longer than its source by the sound encoder's start-up delay and
// the filling of its last frame, about two of its frames where the container marks neither (MP3
// in AVI, WMA); never less than this.
constexpr int64_t kSoundFrameSlack = 50000;

struct Span
{
    int64_t start = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    bool known() const { return start != AV_NOPTS_VALUE; }
    void Add(int64_t from, int64_t to)
    {
        start = known() ? std::min(start, from) : from;
        end = end == AV_NOPTS_VALUE ? to : std::max(end, to);
    }
};

int64_t Micro(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

bool IsPicture(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Sound encoders prime their first frame and fill their last; the container marks those samples
// to be dropped on playing (MP3's encoder delay, Opus's pre-skip) and they are no part of the length.
void TrimCodecPadding(const AVPacket& packet, int sampleRate, int64_t& from, int64_t& to)
{
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 8 || sampleRate <= 0) return;
    from += av_rescale(AV_RL32(skip), AV_TIME_BASE, sampleRate);
    to -= av_rescale(AV_RL32(skip + 4), AV_TIME_BASE, sampleRate);
}

// The output as read back: its picture and sound streams and the time each one covers, from
// every packet's timestamps (demuxing only, no decoding), not from what a header claims.
struct ReadBack
{
    InputFormatPtr file;
    int video = -1, sound = -1;
    Span videoSpan, soundSpan;
    int64_t soundFrame = 0; // the length of the first sound packet
    std::string failure;

    explicit ReadBack(const std::string& path)
    {
        AVFormatContext* raw = nullptr;
        int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (err >= 0) file.reset(raw);
        if (err >= 0) err = avformat_find_stream_info(raw, nullptr);
        if (err < 0) {
            failure = "the output cannot be read back (" + AvFailureReason(err) + ")";
            return;
        }
        for (unsigned i = 0; i < raw->nb_streams; ++i) {
            const AVStream* st = raw->streams[i];
            if (video < 0 && IsPicture(st)) video = static_cast<int>(i);
            if (sound < 0 && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) sound = static_cast<int>(i);
        }
        PacketPtr packet = MakePacket();
        while (av_read_frame(raw, packet.get()) >= 0) {
            const int index = packet->stream_index;
            const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if ((index == video || index == sound) && ts != AV_NOPTS_VALUE) {
                const AVRational tb = raw->streams[index]->time_base;
                int64_t from = Micro(ts, tb), to = Micro(ts + packet->duration, tb);
                if (index == sound) TrimCodecPadding(*packet, raw->streams[index]->codecpar->sample_rate, from, to);
                if (index == sound && soundFrame == 0) soundFrame = std::max<int64_t>(to - from, 0);
                (index == video ? videoSpan : soundSpan).Add(from, to);
            }
            av_packet_unref(packet.get());
        }
    }

    Span Whole() const
    {
        Span whole = videoSpan;
        if (soundSpan.known()) whole.Add(soundSpan.start, soundSpan.end);
        return whole;
    }
};

int64_t StreamStart(const InputSource& input, int index)
{
    const AVStream* st = input.context()->streams[index];
    return st->start_time != AV_NOPTS_VALUE ? Micro(st->start_time, st->time_base) : input.startTime();
}

// The length the job asks for: what the converted `streams` of the source last from its start
// (each stream's own length, which leaves out a stream the job drops), less the start (-ss), at
// most the duration (-t). Unknown for a picture count (-vframes), and where the file gives no
// length of its own for a stream: the file's length then counts streams the job drops (Matroska's
// subtitles that run on) or is the time of its end (FLV headers), and would call sound outputs
// of such files wrong.
int64_t AskedLength(const InputSource& input, const EncoderOptions& o, std::initializer_list<int> streams)
{
    if (o.maxVideoFrames > 0) return AV_NOPTS_VALUE;
    // ASF states its streams' lengths from its header, the preroll counted in: a sound stream
    // that starts 0.39 s in claims to end 0.39 s after its last sample. Its lengths say nothing
    // to measure by; the pictures and streams are still checked.
    if (std::string(input.context()->iformat->name) == "asf") return AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    for (int index : streams) {
        if (index < 0) continue;
        const AVStream* st = input.context()->streams[index];
        if (st->duration == AV_NOPTS_VALUE || st->duration <= 0) {
            end = AV_NOPTS_VALUE;
            break;
        }
        const int64_t streamEnd = StreamStart(input, index) + Micro(st->duration, st->time_base);
        end = end == AV_NOPTS_VALUE ? streamEnd : std::max(end, streamEnd);
    }
    if (end == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    int64_t length = end - input.startTime();
    length -= o.start.value_or(0);
    if (o.duration) length = std::min(length, *o.duration);
    return std::max<int64_t>(length, 0);
}

int64_t PictureLength(const AVFormatContext* file, int index)
{
    if (index < 0) return 0;
    const AVRational rate = file->streams[index]->avg_frame_rate.num > 0 ? file->streams[index]->avg_frame_rate
                                                                        : file->streams[index]->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;
}

std::string Seconds(int64_t us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", us / 1e6);
    return text;
}

// Where on the source's timeline the output's time 0 lies: its start, moved by -itsoffset and -ss.
int64_t SourceOrigin(const InputSource& input, const EncoderOptions& o)
{
    return input.startTime() - o.inputTimeOffset + o.start.value_or(0);
}

// Sound that starts later or earlier than the picture does in the source keeps that step; any
// other step between them is sound out of sync.
std::string SoundStep(const InputSource& input, const EncoderOptions& o, const ReadBack& out, int video, int sound)
{
    const int64_t origin = SourceOrigin(input, o);
    const int64_t asked = std::max<int64_t>(StreamStart(input, sound) - origin, 0)
                          - std::max<int64_t>(StreamStart(input, video) - origin, 0);
    const int64_t found = out.soundSpan.start - out.videoSpan.start;
    if (std::llabs(found - asked) <= kSoundStepAllowed + out.soundFrame) return {};
    return "the sound starts " + Seconds(std::llabs(found - asked)) + (found > asked ? " after" : " before")
           + " the picture, which it does not in the source";
}

// The likeness of the output's pictures to the source's at a few moments. The source picture is
// brought to the output's through the conversion's own geometry (upright, crop, turns, size,
// bars) and compared in grey on the picture area alone: bars are flat on both sides, and
// counting them would raise the score of a wrong picture the more the profile letterboxes.
// Comparing at the output's size rather than scaling the output back keeps the job's own
// scaling out of the score's doubts: what is measured is what the user got.
std::string ComparePictures(InputSource& input, const EncoderOptions& o, const ReadBack& out, int video,
                            std::optional<double>& lowest)
{
    AVFormatContext* file = out.file.get();
    const AVCodecParameters* par = file->streams[out.video]->codecpar;
    const AVCodecParameters* sourcePar = input.context()->streams[video]->codecpar;
    VideoChain geometry;
    ApplyPictureGeometry(geometry, o, OrientationOf(input.context()->streams[video]), sourcePar->width,
                         sourcePar->height, input.quarterTurnsLeft());
    const std::string reference = VideoFilterDescription(geometry) + ",scale=w=" + std::to_string(par->width)
                                  + ":h=" + std::to_string(par->height) + ":flags=bicubic,format=gray";
    const int x = std::clamp(o.padLeft, 0, par->width), y = std::clamp(o.padTop, 0, par->height);
    const int w = par->width - x - std::clamp(o.padRight, 0, par->width - x);
    const int h = par->height - y - std::clamp(o.padBottom, 0, par->height - y);

    PictureSampler outputPictures(file, out.video, o.threads);
    PictureSampler sourcePictures(input.context(), video, o.threads);
    const int64_t origin = std::max(StreamStart(input, video), SourceOrigin(input, o));
    const int64_t span = out.videoSpan.end - out.videoSpan.start;
    // One picture unlike the source's is not yet a wrong output: the two decoders may part on
    // one picture (an interlaced source's fields, a picture of an open group decoded from
    // another start). Two are: a wrong, cut or frozen picture misses at every moment after it.
    std::string firstUnlike;
    int unlike = 0;
    std::optional<double> lowestLike;
    for (int i = 0; i < kSamples; ++i) {
        const int64_t moment = out.videoSpan.start + span * (2 * i + 1) / (2 * kSamples);
        PictureSampler::Around shown = outputPictures.At(moment);
        const AVFrame* picture = shown.before ? shown.before.get() : shown.after.get();
        if (!picture) return "no picture can be decoded from the output at " + FormatClock(moment - out.videoSpan.start);
        const int64_t at = (shown.before ? shown.beforeTime : shown.afterTime) - out.videoSpan.start;
        // The output's picture shows the source's that began by then; rounding to the output's
        // rate may show the next one instead, so either counts.
        PictureSampler::Around source = sourcePictures.At(origin + at);
        if (!source.before && !source.after) continue; // the source fails here, not the output
        const FramePtr grey = FilteredGrey(picture, "format=gray");
        double best = 0;
        for (const FramePtr* candidate : {&source.before, &source.after})
            if (*candidate) best = std::max(best, GreySsim(grey.get(), FilteredGrey(candidate->get(), reference).get(), x, y, w, h));
        if (best >= kSsimFloor) {
            lowestLike = lowestLike ? std::min(*lowestLike, best) : best;
            continue;
        }
        lowest = lowest ? std::min(*lowest, best) : best;
        if (++unlike == 1) {
            char score[16];
            std::snprintf(score, sizeof score, "%.3f", best);
            firstUnlike = "the picture at " + FormatClock(at) + " is unlike the source's (SSIM " + score + ")";
        }
    }
    if (unlike >= 2) return firstUnlike;
    lowest = lowestLike ? lowestLike : lowest;
    return {};
}

} // namespace

bool OutputCheckApplies(const EncoderOptions& options) { return options.maxVideoFrames != 1 && !options.checkLater; }

OutputFindings CheckOutput(const EncoderOptions& o, const AVOutputFormat* format, bool lengthKnown)
{
    OutputFindings findings;
    InputSource input(o);
    int video = -1, sound = -1;
    for (int index : input.SelectStreams(o, format)) {
        const AVStream* st = input.context()->streams[index];
        if (IsPicture(st) && video < 0) video = index;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && sound < 0) sound = index;
    }
    const ReadBack out(o.output);
    if (!out.failure.empty()) {
        findings.suspicion = out.failure;
        return findings;
    }
    if (video >= 0 && (out.video < 0 || !out.videoSpan.known())) {
        findings.suspicion = "the output has no picture, though the source has one and the job keeps it";
        return findings;
    }
    if (sound >= 0 && (out.sound < 0 || !out.soundSpan.known())) {
        findings.suspicion = "the output has no sound, though the source has sound and the job keeps it";
        return findings;
    }
    const int64_t asked = lengthKnown ? AskedLength(input, o, {video, sound}) : AV_NOPTS_VALUE;
    const Span whole = out.Whole();
    if (asked != AV_NOPTS_VALUE && whole.known()) {
        // One picture either way (the output's or the source's, whichever is longer), one more
        // because a stream's stated length is itself an estimate to a picture (MPEG streams state
        // none and are measured), and the sound encoder's own frames.
        int64_t allowed =
            2 * std::max(PictureLength(out.file.get(), out.video), PictureLength(input.context(), video));
        if (out.sound >= 0) allowed += std::max(kSoundFrameSlack, 2 * out.soundFrame);
        const int64_t length = whole.end - whole.start;
        // The source's picture alone counts too, where the source gives its length: a file whose
        // sound claims a start it does not have (ASF sound frames without a time) lasts longer as
        // a whole than any of its streams, and ASF keeps one time per piece of a picture, so its
        // pictures' times read back short of their end. Either measure of the output against
        // either of the source is an output as asked; one cut short or of another length misses all.
        const int64_t askedPicture = AskedLength(input, o, {video});
        // What a user loses is an output cut short; one a little longer than a cut or damaged
        // source states for itself (its own length is then an estimate) holds all that was asked.
        bool asAsked = false;
        for (const int64_t wanted : {asked, askedPicture})
            for (const Span& span : {whole, out.videoSpan}) {
                if (wanted == AV_NOPTS_VALUE || !span.known()) continue;
                const int64_t over = span.end - span.start - wanted;
                asAsked = asAsked || (over >= -allowed && over <= allowed + wanted / 20);
            }
        if (!asAsked) {
            findings.suspicion = "the output lasts " + FormatClock(length) + " where " + FormatClock(asked)
                                 + " of the source were asked for";
            return findings;
        }
    }
    // AVI keeps no time for the first sound sample: the conversion writes a late start of the
    // sound as silence, which only decoding it would show.
    const bool soundTimed = std::string(out.file->iformat->name) != "avi";
    if (video >= 0 && sound >= 0 && soundTimed) {
        findings.suspicion = SoundStep(input, o, out, video, sound);
        if (!findings.suspicion.empty()) return findings;
    }
    if (video >= 0) findings.suspicion = ComparePictures(input, o, out, video, findings.ssim);
    return findings;
}

int VerifyOutput(const EncoderOptions& options, const AVOutputFormat* format, bool lengthKnown)
{
    OutputFindings findings;
    try {
        findings = CheckOutput(options, format, lengthKnown);
    } catch (const EncoderError& e) {
        // The conversion ended well; a check that cannot be made (a picture that cannot be
        // decoded, a source gone meanwhile) leaves the output in doubt, not failed.
        findings.suspicion = std::string("the output could not be checked: ") + e.what();
    }
    if (!findings.suspicion.empty()) {
        WriteStderrLine("suspicious: " + findings.suspicion);
        return ExitSuspicious;
    }
    char line[48] = "verified";
    if (findings.ssim) std::snprintf(line, sizeof line, "verified: ssim=%.3f", *findings.ssim);
    WriteStderrLine(line);
    return ExitOk;
}

int VerifyExistingOutput(const EncoderOptions& options)
{
    struct stat st
    {};
    if (::stat(options.output.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EncoderError("there is no output " + options.output + " to check; convert first, then check it",
                           ExitOutput);
    const AVOutputFormat* format = OutputFormatOf(options);
    if (!format)
        throw EncoderError("cannot tell the format of " + options.output + " from its name; give it with -f",
                           ExitBadOptions);
    if (!OutputCheckApplies(options)) {
        WriteStderrLine("verified: a single picture is not checked");
        return ExitOk;
    }
    return VerifyOutput(options, format, true);
}

} // namespace encoder
