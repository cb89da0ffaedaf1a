// Setting up one stream: decoder, encoder choice, filter graph and encoder, all checked
// before the first byte of output is written.
#include "StreamPipeline.h"

#include "CodecChoice.h"
#include "CodecDefaults.h"
#include "EncoderError.h"
#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cmath>
#include <ctime>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace encoder {
namespace {

// Small queues keep the streams close together, which bounds memory and keeps a file that is
// stopped midway from having much more sound than picture.
constexpr size_t kVideoPacketQueueSize = 24;
constexpr size_t kAudioPacketQueueSize = 48;
constexpr size_t kFrameQueueSize = 8;

// The input's name as the user gave it (it is opened as "file:NAME").
std::string InputName(const AVFormatContext* ic)
{
    // A null url gives an empty name. rfind with position 0 only tests for the prefix at the
    // start, so "file:clip.mp4" becomes "clip.mp4" and a name without the prefix comes back
    // unchanged.
    std::string url = ic->url ? ic->url : "";
    return url.rfind("file:", 0) == 0 ? url.substr(5) : url;
}

// Opening the input learns each stream's format by decoding a little of it. When that found
// no picture or sound (the first pictures come late, or the file ends after its header), the
// graph is built for the common format; the first frame that differs rebuilds it.
AVPixelFormat KnownOrCommon(AVPixelFormat f) { return f == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : f; }
AVSampleFormat KnownOrCommon(AVSampleFormat f) { return f == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : f; }

std::string CodecLongName(const AVCodec* c)
{
    // Gives the short name alone when the codec has no long name, and otherwise the short name
    // followed by the long one in parentheses, so error messages show both.
    return std::string(c->name) + (c->long_name ? std::string(" (") + c->long_name + ")" : std::string());
}

std::string LayoutName(const AVChannelLayout& layout)
{
    char buf[128] = {0};
    // Falls back to the channel count with a "c" suffix, for example "6c", when the layout cannot
    // be described.
    if (av_channel_layout_describe(&layout, buf, sizeof buf) < 0) return std::to_string(layout.nb_channels) + "c";
    return buf;
}

// Encoders that take only one sample rate and mono sound without saying so in their
// description; knowing it lets a conversion without -ar/-ac choose what works.
struct AudioLimits
{
    const char* encoder;
    // Accepted sample rates, ended by a 0 so the list can be walked the same way as
    // codec->supported_samplerates; there is room for one rate.
    int rates[2];
    int maxChannels;
};
constexpr AudioLimits kAudioLimits[] = {
    {"libopencore_amrnb", {8000, 0}, 1},
    {"libvo_amrwbenc", {16000, 0}, 1},
};

// Matches on the encoder's short name. It returns null for an encoder not in the table, which then
// gets only the limits from its own description.
const AudioLimits* LimitsOf(const AVCodec* codec)
{
    for (const AudioLimits& l : kAudioLimits)
        if (std::string(codec->name) == l.encoder) return &l;
    return nullptr;
}

std::string RateList(const int* rates)
{
    std::string s;
    // Walks up to the closing 0 and joins the rates with commas: {8000, 0} gives "8000".
    for (const int* r = rates; *r; ++r) s += (s.empty() ? "" : ", ") + std::to_string(*r);
    return s;
}

} // namespace

// Takes -r when it is given, and otherwise the rate guessed from the input; an unusable guess (a
// non-positive part, or above 240 per second) becomes 25. A codec with a fixed list of rates gets
// the nearest listed rate, except that an -r the list lacks is an error instead of being rounded
// silently.
AVRational StreamPipeline::VideoRate(const AVCodec* codec, const EncoderOptions& o, AVFormatContext* input,
                                     AVStream* stream)
{
    AVRational rate = o.frameRate.valid() ? AVRational{o.frameRate.num, o.frameRate.den}
                                          : av_guess_frame_rate(input, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240) rate = AVRational{25, 1};
    if (codec->supported_framerates) {
        // av_find_nearest_q_idx returns the index of the closest entry in the codec's list, which
        // ends with a zero entry.
        AVRational nearest = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
        if (o.frameRate.valid() && av_cmp_q(nearest, rate) != 0)
            throw EncoderError("the " + CodecLongName(codec) + " encoder cannot take the frame rate "
                                   + std::to_string(av_q2d(rate)).substr(0, 6)
                                   + " (-r): it takes standard rates such as 25 or 29.97",
                               ExitBadOptions);
        rate = nearest;
    }
    // MPEG-4 Part 2 and H.263 carry the time base in 16 bits.
    if (rate.num > 65535 || rate.den > 65535) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    return rate;
}

// All setup happens here, and any failure throws before the output gets a stream for this
// pipeline. The order matters. The graph needs the open decoder's format. The encoder takes its
// settings from the graph's sink. The output stream copies the parameters of the opened encoder.
StreamPipeline::StreamPipeline(const Setup& setup)
    : m_options(*setup.options), m_input(setup.input), m_inStream(setup.input->streams[setup.streamIndex]),
      m_inputIndex(setup.streamIndex), m_type(m_inStream->codecpar->codec_type), m_output(*setup.output),
      m_inputStart(setup.inputStart),
      m_packets(m_type == AVMEDIA_TYPE_VIDEO ? kVideoPacketQueueSize : kAudioPacketQueueSize), m_frames(kFrameQueueSize)
{
    OpenDecoder();
    const bool video = m_type == AVMEDIA_TYPE_VIDEO;
    const AVCodec* codec =
        ChosenEncoder(video ? m_options.videoCodec : m_options.audioCodec, m_output.context()->oformat, m_type);
    // Allocating with the chosen codec gives the context that codec's defaults and private
    // options, which the setup below changes before OpenEncoder.
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder) throw std::bad_alloc();
    if (video)
        SetupVideo(codec, setup.quarterTurnsLeft);
    else
        SetupAudio(codec);
    CreateOutputStream();
}

StreamPipeline::~StreamPipeline()
{
    // Abort and Join run before any member is released.
    Abort();
    Join();
    // With m_leaveCodecs set, the codec contexts are taken out of their owners without being
    // freed.
    if (m_leaveCodecs) {
        (void)m_encoder.release();
        (void)m_decoder.release();
    }
    av_channel_layout_uninit(&m_graphLayout);
    if (m_passLog) std::fclose(m_passLog);
    if (m_videoStats) std::fclose(m_videoStats);
}

// A header that names no codec and a codec with no decoder are reported apart, because only the
// first points to damage. A stream whose size, rate or channels are still unknown after opening is
// rejected here, not later when the graph is built.
void StreamPipeline::OpenDecoder()
{
    const AVCodecParameters* par = m_inStream->codecpar;
    const AVCodec* codec = PreferredDecoder(par->codec_id);
    const char* kind = m_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (par->codec_id == AV_CODEC_ID_NONE)
        throw EncoderError("cannot read input " + InputName(m_input) + ": the header of its " + kind + " stream "
                               + std::to_string(m_inputIndex) + " is damaged (it names no codec)",
                           ExitInput);
    if (!codec) {
        const char* name = avcodec_get_name(par->codec_id);
        throw EncoderError(std::string("no decoder for the ") + (m_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio")
                               + " codec " + name + " of stream " + std::to_string(m_inputIndex) + " of "
                               + InputName(m_input) + "; this file cannot be converted",
                           ExitInput);
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder) throw std::bad_alloc();
    int err = avcodec_parameters_to_context(m_decoder.get(), par);
    if (err < 0)
        throw EncoderError("cannot set up the " + std::string(codec->name) + " decoder: " + AvErrorText(err),
                           ExitInput);
    // Packets come in the stream's time base, and the decoder needs it to give its frames
    // timestamps in that base.
    m_decoder->pkt_timebase = m_inStream->time_base;
    m_decoder->framerate = av_guess_frame_rate(m_input, m_inStream, nullptr);
    m_decoder->thread_count = m_options.threads;
    m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : m_options.decoderOptions) av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    ClearLastLibavError();
    err = avcodec_open2(m_decoder.get(), codec, &opts);
    // avcodec_open2 leaves in the dictionary every option the decoder did not use, so any entry
    // left over means a name the decoder does not know.
    if (err >= 0 && av_dict_count(opts) > 0) {
        // An empty key with AV_DICT_IGNORE_SUFFIX returns the first entry, and a count above zero
        // means that entry exists.
        std::string unknown = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)->key;
        av_dict_free(&opts);
        throw EncoderError("the " + std::string(codec->name) + " decoder has no setting '" + unknown + "'",
                           ExitBadOptions);
    }
    av_dict_free(&opts);
    if (err < 0)
        throw EncoderError("cannot open the " + std::string(codec->name) + " decoder: " + AvFailureReason(err),
                           ExitInput);
    if (m_type == AVMEDIA_TYPE_VIDEO && (m_decoder->width <= 0 || m_decoder->height <= 0))
        throw EncoderError("cannot tell the picture size of video stream " + std::to_string(m_inputIndex) + " of "
                               + InputName(m_input) + "; the file may be damaged",
                           ExitInput);
    if (m_type == AVMEDIA_TYPE_AUDIO && (m_decoder->sample_rate <= 0 || m_decoder->ch_layout.nb_channels <= 0))
        throw EncoderError("cannot tell the sample rate or channels of audio stream " + std::to_string(m_inputIndex)
                               + " of " + InputName(m_input) + "; the file may be damaged",
                           ExitInput);
}

// Fills the video chain from the options and builds a first graph from the decoder's format. It
// then copies the graph's output size, pixel format, aspect and rate into the encoder before
// opening it, so the encoder takes exactly what the sink gives out.
void StreamPipeline::SetupVideo(const AVCodec* codec, int quarterTurnsLeft)
{
    const EncoderOptions& o = m_options;
    AVCodecContext* enc = m_encoder.get();
    const AVRational rate = VideoRate(codec, o, m_input, m_inStream);

    m_videoChain.trimStart = o.start;
    // The end is counted from the start of the file: -ss 10 -t 5 gives an end of 15, and without
    // -ss the end is the duration itself.
    if (o.duration) m_videoChain.trimEnd = o.start.value_or(0) + *o.duration;
    // With a negative input offset and no -ss, the chain still trims from 0, so frames shifted
    // before zero are dropped.
    if (!o.start && o.inputTimeOffset < 0) m_videoChain.trimStart = 0;
    m_videoChain.maxFrames = o.maxVideoFrames;
    m_videoChain.deinterlace = o.deinterlace;
    m_videoChain.frameRate = {rate.num, rate.den};
    const AVRational sourceRate = av_guess_frame_rate(m_input, m_inStream, nullptr);
    // True only when the source rate is known and lower than the output rate, for example a 24 per
    // second source encoded at 25.
    m_videoChain.rateLast = sourceRate.num > 0 && sourceRate.den > 0 && av_cmp_q(sourceRate, rate) < 0;
    // AVI has a mark for "the same picture again" (an empty chunk), which its muxer writes for
    // every picture time that gets no packet: a repeated picture is then neither encoded nor stored.
    m_repeatsByContainer = m_videoChain.rateLast && std::string(m_output.context()->oformat->name) == "avi";
    // Phone clips are stored sideways with a note on how to show them; the output stands
    // upright instead, and the crop and sizes the user chose apply to the upright picture.
    ApplyPictureGeometry(m_videoChain, o, OrientationOf(m_inStream), m_decoder->width, m_decoder->height,
                         quarterTurnsLeft);
    // Picks, from the encoder's formats, the one that loses least from the decoder's format (or
    // from yuv420p when that is unknown). Without a list, pixelFormats is left as it was.
    if (codec->pix_fmts) {
        AVPixelFormat best =
            avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, KnownOrCommon(m_decoder->pix_fmt), 0, nullptr);
        if (best != AV_PIX_FMT_NONE) m_videoChain.pixelFormats = {av_get_pix_fmt_name(best)};
    }
    // With nullptr, the graph's input is described from the decoder rather than from a decoded
    // frame.
    BuildGraph(nullptr);

    enc->width = av_buffersink_get_w(m_sink);
    enc->height = av_buffersink_get_h(m_sink);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(m_sink));
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(m_sink);
    enc->framerate = av_buffersink_get_frame_rate(m_sink);
    // A sink that reports no rate falls back to the chosen rate, so the time base below is never
    // the inverse of zero.
    if (enc->framerate.num <= 0) enc->framerate = rate;
    // One tick per picture: a rate of 25/1 gives a time base of 1/25.
    enc->time_base = av_inv_q(enc->framerate);
    if (o.videoBitrate > 0) enc->bit_rate = o.videoBitrate;
    // Checked after -b, so asking for no bitrate wins over a given one.
    if (o.noVideoBitrate) enc->bit_rate = 0;
    if (o.videoTag) enc->codec_tag = *o.videoTag;
    if (o.qscale) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA turns a quantizer into lambda units: -qscale 3 gives lround(3 * 118) = 354.
        enc->global_quality = static_cast<int>(std::lround(FF_QP2LAMBDA * *o.qscale));
    }
    if (o.intraOnly) enc->gop_size = 1;
    if (o.psnr) enc->flags |= AV_CODEC_FLAG_PSNR;
    if (o.pass > 0) {
        std::string prefix = o.passLogFile.empty() ? "ffmpeg2pass" : o.passLogFile;
        // The log number is the count of output streams made so far. That count is this stream's
        // index, because its own stream is only created after setup. For example, the second
        // stream with no -passlogfile uses ffmpeg2pass-1.log.
        m_passLogName = prefix + "-" + std::to_string(m_output.context()->nb_streams) + ".log";
        // libx264 reads and writes the statistics file itself through its stats option. For other
        // encoders, the first pass opens the log here for writing and the second pass reads the
        // whole file into stats_in.
        if (std::string(codec->name) == "libx264") {
            av_opt_set(enc->priv_data, "stats", m_passLogName.c_str(), 0);
            enc->flags |= o.pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
        } else if (o.pass == 1) {
            enc->flags |= AV_CODEC_FLAG_PASS1;
            m_passLog = std::fopen(m_passLogName.c_str(), "wbe");
            if (!m_passLog)
                throw EncoderError("cannot write the pass log " + m_passLogName + ": " + std::strerror(errno),
                                   ExitOutput);
        } else {
            enc->flags |= AV_CODEC_FLAG_PASS2;
            FILE* in = std::fopen(m_passLogName.c_str(), "rbe");
            if (!in)
                throw EncoderError("cannot read the pass log " + m_passLogName
                                       + " (run -pass 1 first): " + std::strerror(errno),
                                   ExitBadOptions);
            std::string stats;
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) stats.append(buf, n);
            std::fclose(in);
            // The encoder gets its own copy, allocated by libavutil, while the local string goes
            // out of scope.
            enc->stats_in = av_strdup(stats.c_str());
        }
    }
    if (o.videoStats) {
        char name[64];
        std::time_t now = std::time(nullptr);
        // The name holds the local wall-clock time, so each run writes a new file unless two runs
        // start in the same second.
        std::strftime(name, sizeof name, "vstats_%H%M%S.log", std::localtime(&now));
        m_videoStats = std::fopen(name, "we");
        if (!m_videoStats)
            throw EncoderError(std::string("cannot write the video statistics ") + name + ": " + std::strerror(errno),
                               ExitOutput);
    }
    ApplyCodecDefaults(enc, m_output.context()->oformat);
    // Runs after ApplyCodecDefaults, so when both set a value, the user's value is the one that
    // stays.
    ApplyEncoderOptions();
    if (o.highQuality) {
        // mbd is set only when this encoder has it, so for other encoders -hq is skipped instead
        // of failing the open.
        if (av_opt_find(enc, "mbd", nullptr, 0, AV_OPT_SEARCH_CHILDREN))
            av_opt_set(enc, "mbd", "rd", AV_OPT_SEARCH_CHILDREN);
    }
    OpenEncoder();
    // With pictures stored out of order (B-frames) the muxer's count of stored pictures no
    // longer says which picture time a gap belongs to: such an encoder gets every repeat.
    if (enc->has_b_frames) m_repeatsByContainer = false;
}

// Chooses the sample rate, channel layout and sample format the encoder takes, preferring -ar and
// -ac and then the input's values. A value the user gave that the encoder cannot take is an error;
// a value taken from the input moves to the nearest supported one.
void StreamPipeline::SetupAudio(const AVCodec* codec)
{
    const EncoderOptions& o = m_options;
    AVCodecContext* enc = m_encoder.get();

    const AudioLimits* limits = LimitsOf(codec);
    // The codec's own list wins, and the table applies only when the codec gives none; with
    // neither, any rate passes.
    const int* rates = codec->supported_samplerates ? codec->supported_samplerates : limits ? limits->rates : nullptr;
    int rate = o.sampleRate > 0 ? o.sampleRate : m_decoder->sample_rate;
    if (rates) {
        bool supported = false;
        int nearest = rates[0];
        for (const int* r = rates; *r; ++r) {
            if (*r == rate) supported = true;
            // Ties keep the earlier entry. For example, 44100 against 32000 and 48000 gives
            // distances of 12100 and 3900, so 48000 is chosen.
            if (std::abs(*r - rate) < std::abs(nearest - rate)) nearest = *r;
        }
        if (!supported && o.sampleRate > 0)
            throw EncoderError("the " + CodecLongName(codec) + " encoder cannot take the sample rate "
                                   + std::to_string(rate) + " Hz (-ar): it takes " + RateList(rates) + " Hz",
                               ExitBadOptions);
        if (!supported) rate = nearest;
    }

    AVChannelLayout layout{};
    int wanted = o.channels > 0 ? o.channels : m_decoder->ch_layout.nb_channels;
    // An input with more channels than the table allows is cut to mono without a message; only an
    // -ac asking for more is an error.
    if (limits && wanted > limits->maxChannels) {
        if (o.channels > 0)
            throw EncoderError("the " + CodecLongName(codec) + " encoder cannot take " + std::to_string(wanted)
                                   + " channels (-ac): it takes " + std::to_string(limits->maxChannels) + " (mono)",
                               ExitBadOptions);
        wanted = limits->maxChannels;
    }
    if (codec->ch_layouts) {
        const AVChannelLayout* match = nullptr;
        const AVChannelLayout* fallback = nullptr;
        // The list ends with an entry of zero channels. match is the first layout with exactly the
        // wanted count, and fallback is the largest layout not above that count: 6 wanted against
        // mono and stereo falls back to stereo.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (l->nb_channels == wanted && !match) match = l;
            if (l->nb_channels <= wanted && (!fallback || l->nb_channels > fallback->nb_channels)) fallback = l;
        }
        if (!match && o.channels > 0)
            throw EncoderError("the " + CodecLongName(codec) + " encoder cannot take " + std::to_string(wanted)
                                   + " channels (-ac): it takes " + LayoutName(codec->ch_layouts[0])
                                   + (codec->ch_layouts[1].nb_channels ? " and others" : std::string(" only")),
                               ExitBadOptions);
        // When even fallback is missing (every listed layout has more channels than wanted), the
        // first listed layout is used.
        av_channel_layout_copy(&layout, match ? match : fallback ? fallback : &codec->ch_layouts[0]);
    } else if (wanted != m_decoder->ch_layout.nb_channels || m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, wanted);
    } else {
        av_channel_layout_copy(&layout, &m_decoder->ch_layout);
    }

    AVSampleFormat format = KnownOrCommon(m_decoder->sample_fmt);
    if (codec->sample_fmts) {
        // Starts from the encoder's first format and switches only when the decoder's format is
        // listed too, which leaves the samples unconverted.
        format = codec->sample_fmts[0];
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == KnownOrCommon(m_decoder->sample_fmt)) format = *f;
    }

    m_audioChain.trimStart = o.start;
    if (o.duration) m_audioChain.trimEnd = o.start.value_or(0) + *o.duration;
    if (!o.start && o.inputTimeOffset < 0) m_audioChain.trimStart = 0;
    m_audioChain.sampleFormat = av_get_sample_fmt_name(format);
    m_audioChain.sampleRate = rate;
    m_audioChain.channelLayout = LayoutName(layout);
    av_channel_layout_uninit(&layout);
    BuildGraph(nullptr);

    enc->sample_rate = av_buffersink_get_sample_rate(m_sink);
    enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(m_sink));
    // Copies the sink's layout into the encoder context; the rate and format above come from the
    // same sink.
    int err = av_buffersink_get_ch_layout(m_sink, &enc->ch_layout);
    if (err < 0) throw EncoderError("cannot set up the audio channels: " + AvErrorText(err), ExitBadOptions);
    // One tick per sample, for example 1/48000.
    enc->time_base = AVRational{1, enc->sample_rate};
    if (o.audioBitrate > 0) enc->bit_rate = o.audioBitrate;
    for (const auto& [k, v] : o.audioCodecOptions) {
        // Any failure, including an unknown name, is reported with the library's error text; the
        // "no setting" message belongs to the video options only.
        int e = av_opt_set(enc, k.c_str(), v.c_str(), AV_OPT_SEARCH_CHILDREN);
        if (e < 0)
            throw EncoderError("the " + std::string(codec->name) + " encoder cannot take " + k + "=" + v + ": "
                                   + AvErrorText(e),
                               ExitBadOptions);
    }
    OpenEncoder();
    // Such an encoder refuses any frame but the last that is not exactly frame_size long, and
    // nothing in the graph's output lines up with that: frames follow the input's packets, and
    // a graph that ends (because the input changed its sound format midway) gives out a short
    // one. A queue in front of the encoder cuts every frame to size, across graphs.
    if (enc->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        m_fixedFrameSize = enc->frame_size;
        // Starts with room for two frames; av_audio_fifo_write enlarges the buffer when more is
        // queued.
        m_audioFifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 2 * enc->frame_size));
        if (!m_audioFifo) throw std::bad_alloc();
    }
}

// Sets each video option in list order, so a later duplicate overrides an earlier one. ApplyTarget
// puts its own settings at the front of the list, so the user's settings come after them.
// AV_OPT_SEARCH_CHILDREN also reaches the codec's private options.
void StreamPipeline::ApplyEncoderOptions()
{
    AVCodecContext* enc = m_encoder.get();
    for (const auto& [name, value] : m_options.videoCodecOptions) {
        int err = av_opt_set(enc, name.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
        if (err == AVERROR_OPTION_NOT_FOUND)
            throw EncoderError("the " + std::string(enc->codec->name) + " encoder has no setting '" + name
                                   + "'; leave that option out for this codec",
                               ExitBadOptions);
        if (err < 0)
            throw EncoderError("the " + std::string(enc->codec->name) + " encoder cannot take " + name + "=" + value
                                   + ": " + AvErrorText(err),
                               ExitBadOptions);
    }
}

void StreamPipeline::OpenEncoder()
{
    AVCodecContext* enc = m_encoder.get();
    // Containers that keep codec headers in the stream parameters ask for them once, in the global
    // header, instead of in the packets.
    if (m_output.context()->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (m_options.bitExact) enc->flags |= AV_CODEC_FLAG_BITEXACT;
    enc->thread_count = m_options.threads;
    enc->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    const AVCodec* codec = enc->codec; // a failed open clears it
    ClearLastLibavError();
    int err = avcodec_open2(enc, codec, nullptr);
    if (err < 0)
        throw EncoderError("the " + CodecLongName(codec) + " encoder refuses these settings: " + AvFailureReason(err),
                           ExitBadOptions);
    // Saved after the open, so it is the time base the opened encoder actually holds.
    m_encoderTimeBase = enc->time_base;
}

// Runs after OpenEncoder, so the parameters copied include whatever the open produced, such as a
// global header.
void StreamPipeline::CreateOutputStream()
{
    AVFormatContext* oc = m_output.context();
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st) throw std::bad_alloc();
    m_outIndex = st->index;
    int err = avcodec_parameters_from_context(st->codecpar, m_encoder.get());
    if (err < 0) throw EncoderError("cannot set up output stream: " + AvErrorText(err), ExitBadOptions);
    // This is only a request: the muxer may pick another time base when it writes the header.
    st->time_base = m_encoder->time_base;
    if (m_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = m_encoder->framerate;
        st->r_frame_rate = m_encoder->framerate;
        st->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    }
    if (m_inStream->metadata) av_dict_copy(&st->metadata, m_inStream->metadata, 0);
    // The pictures are already upright: a rotation carried over would turn them again.
    av_dict_set(&st->metadata, "rotate", nullptr, 0);
    // Setting a key to null deletes it, so these values are not copied from the input.
    av_dict_set(&st->metadata, "encoder", nullptr, 0);
    av_dict_set(&st->metadata, "handler_name", nullptr, 0);
}

// Builds a graph from the frame's format, or from the decoder's format when sample is null. It
// replaces the current graph only after the new one is configured, so on any failure the old
// graph, source and sink stay as they were. The m_graph fields record the input format the graph
// was built for.
void StreamPipeline::BuildGraph(const AVFrame* sample)
{
    const bool video = m_type == AVMEDIA_TYPE_VIDEO;
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) throw std::bad_alloc();
    graph->nb_threads = 1; // the graph runs on its own thread already; scaling stays cheap

    char args[512];
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    if (video) {
        int w = sample ? sample->width : m_decoder->width;
        int h = sample ? sample->height : m_decoder->height;
        int fmt = sample ? sample->format : KnownOrCommon(m_decoder->pix_fmt);
        AVRational sar = sample ? sample->sample_aspect_ratio : m_decoder->sample_aspect_ratio;
        // An unknown aspect becomes square pixels, so the buffer always gets a valid ratio.
        if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
        m_sourceTimeBase = m_inStream->time_base;
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", w, h, fmt,
                      m_sourceTimeBase.num, m_sourceTimeBase.den, sar.num, sar.den);
        m_graphWidth = w;
        m_graphHeight = h;
        m_graphFormat = fmt;
    } else {
        int rate = sample ? sample->sample_rate : m_decoder->sample_rate;
        int fmt = sample ? sample->format : KnownOrCommon(m_decoder->sample_fmt);
        AVChannelLayout layout{};
        // A frame that carries no channels falls back to the decoder's layout.
        if (sample && sample->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&layout, &sample->ch_layout);
        else
            av_channel_layout_copy(&layout, &m_decoder->ch_layout);
        // An unspecified order is replaced by the default layout for the same count, for example 2
        // channels become the default stereo layout, so the layout can be written by name.
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            int n = layout.nb_channels;
            av_channel_layout_uninit(&layout);
            av_channel_layout_default(&layout, n);
        }
        m_sourceTimeBase = AVRational{1, rate};
        std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", rate, rate,
                      av_get_sample_fmt_name(static_cast<AVSampleFormat>(fmt)), LayoutName(layout).c_str());
        m_graphRate = rate;
        m_graphFormat = fmt;
        av_channel_layout_uninit(&m_graphLayout);
        // m_graphLayout takes over the contents of layout; its previous contents were released
        // just above, so neither one is freed twice.
        m_graphLayout = layout;
    }
    int err = avfilter_graph_create_filter(&source, avfilter_get_by_name(video ? "buffer" : "abuffer"), "in", args,
                                           nullptr, graph.get());
    if (err >= 0)
        err = avfilter_graph_create_filter(&sink, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "out",
                                           nullptr, nullptr, graph.get());
    if (err < 0)
        throw EncoderError("cannot set up the " + std::string(video ? "video" : "audio")
                               + " filters: " + AvErrorText(err),
                           ExitBadOptions);

    std::string description = video ? VideoFilterDescription(m_videoChain) : AudioFilterDescription(m_audioChain);
    if (video && m_graphRebuilt) {
        // A later graph continues the timeline rather than starting again at 0.
        size_t pos = description.find(":start_time=0");
        // Only the first occurrence is removed.
        if (pos != std::string::npos) description.erase(pos, std::string(":start_time=0").size());
    }

    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw std::bad_alloc();
    }
    // In the parser's terms, "outputs" lists the open output it feeds from (the source, named in)
    // and "inputs" lists the open input it ends in (the sink, named out).
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    ClearLastLibavError();
    err = avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs, &outputs, nullptr);
    // Freeing after the parse releases whatever entries the parse left in the lists.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err >= 0) err = avfilter_graph_config(graph.get(), nullptr);
    if (err < 0)
        throw EncoderError("cannot set up the " + std::string(video ? "video" : "audio") + " filters (" + description
                               + "): " + AvFailureReason(err),
                           ExitBadOptions);
    // Moving the new graph in frees the previous one, whose source and sink pointers are replaced
    // on the next two lines.
    m_graph = std::move(graph);
    m_source = source;
    m_sink = sink;
}

} // namespace encoder
