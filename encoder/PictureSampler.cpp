/*
 * Decodes single pictures of one video stream at chosen moments and measures how alike two of them
 * are. A PictureSampler owns a decoder for one stream of a file its caller opened. Each At call
 * seeks back to a key picture, decodes forward, and returns the pictures on either side of the
 * moment. FilteredGrey passes one picture through a one-off libavfilter graph to get an 8-bit grey
 * plane. GreySsim compares two such planes, so pictures are sampled, then greyed, then compared.
 */
#include "PictureSampler.h"

#include "EncoderError.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace encoder {

PictureSampler::PictureSampler(AVFormatContext* file, int stream, int threads) : m_file(file), m_stream(stream)
{
    const AVCodecParameters* par = file->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    m_decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    // No context means no decoder was found, so err starts as AVERROR_DECODER_NOT_FOUND; a failure
    // in any step reaches the single throw below.
    int err = m_decoder ? avcodec_parameters_to_context(m_decoder.get(), par) : AVERROR_DECODER_NOT_FOUND;
    if (err >= 0) {
        m_decoder->pkt_timebase = file->streams[stream]->time_base;
        m_decoder->thread_count = threads;
        err = avcodec_open2(m_decoder.get(), codec, nullptr);
    }
    if (err < 0)
        throw EncoderError("cannot decode the pictures of " + std::string(file->url) + ": " + AvFailureReason(err),
                           ExitInput);
}

int64_t PictureSampler::TimeOf(const AVFrame* frame) const
{
    // The result is in microseconds: with a stream time base of 1/90000, a timestamp of 180000
    // becomes 2000000.
    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                : av_rescale_q(ts, m_file->streams[m_stream]->time_base, AV_TIME_BASE_Q);
}

PictureSampler::Around PictureSampler::At(int64_t time)
{
    const AVStream* st = m_file->streams[m_stream];
    // Backward lands on the key picture at or before the moment, where decoding can begin.
    if (av_seek_frame(m_file, m_stream, av_rescale_q(time, AV_TIME_BASE_Q, st->time_base), AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(m_decoder.get());
    Around around;
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    bool draining = false;
    // A picture at or before `time` replaces the earlier `before`, so the last one wins. For
    // frames at 0.96 s, 1.00 s and 1.04 s and a time of 1.00 s, before is 1.00 and after is 1.04.
    while (!around.after) {
        int err = avcodec_receive_frame(m_decoder.get(), frame.get());
        if (err == 0) {
            const int64_t at = TimeOf(frame.get());
            // A picture with no timestamp is dropped, and the next receive reuses the frame.
            if (at == AV_NOPTS_VALUE) continue;
            if (at <= time) {
                around.before = std::move(frame);
                around.beforeTime = at;
            } else {
                around.after = std::move(frame);
                around.afterTime = at;
            }
            // The old frame was moved into `around`, so decoding needs a fresh one.
            frame = MakeFrame();
            continue;
        }
        // EAGAIN means the decoder wants input. Any other result, or EAGAIN once draining has
        // begun, ends the search with whatever was found.
        if (err != AVERROR(EAGAIN) || draining) break;
        err = av_read_frame(m_file, packet.get());
        if (err < 0) {
            // The end of the file: what the decoder still holds comes out after this.
            draining = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are dropped, and send failures are not checked.
        if (packet->stream_index == m_stream) avcodec_send_packet(m_decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // A drained decoder takes nothing more until it is flushed; the next look may not seek.
    if (draining) avcodec_flush_buffers(m_decoder.get());
    return around;
}

FramePtr FilteredGrey(const AVFrame* picture, const std::string& filters)
{
    // A new single-threaded graph is built for each call, with a buffer source described from the
    // picture's size, format and aspect ratio, then `filters`, then a sink.
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) throw std::bad_alloc();
    graph->nb_threads = 1;
    // An unset aspect ratio (numerator 0) is described as square pixels.
    const AVRational sar = picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : AVRational{1, 1};
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=%d/%d", picture->width,
                  picture->height, picture->format, sar.num, sar.den);
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int err = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr, graph.get());
    if (err >= 0)
        err = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                           graph.get());
    // `outputs` names the source's free output "in" and `inputs` names the sink's free input
    // "out", the labels `filters` links to. Both are freed whether the parse succeeded or not.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (err >= 0 && outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        err = avfilter_graph_parse_ptr(graph.get(), filters.c_str(), &inputs, &outputs, nullptr);
    } else if (err >= 0) {
        err = AVERROR(ENOMEM);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err >= 0) err = avfilter_graph_config(graph.get(), nullptr);
    FramePtr copy = MakeFrame();
    // The picture is referenced, not copied, and given pts 0 to fit the 1/1 time base.
    if (err >= 0) err = av_frame_ref(copy.get(), picture);
    if (err >= 0) {
        copy->pts = 0;
        err = av_buffersrc_add_frame_flags(source, copy.get(), 0);
    }
    // The end-of-stream mark lets filters that hold pictures back release this one to the sink.
    if (err >= 0) err = av_buffersrc_add_frame_flags(source, nullptr, 0);
    FramePtr grey = MakeFrame();
    if (err >= 0) err = av_buffersink_get_frame(sink, grey.get());
    // Any failing step skips the rest, and every failure is reported with ExitBadOptions.
    if (err < 0) throw EncoderError("cannot compare pictures (" + filters + "): " + AvFailureReason(err), ExitBadOptions);
    return grey;
}

// Only plane 0 is read. Windows that do not fit wholly inside the rectangle are skipped: a 16x16
// rectangle gives tops and lefts of 0, 4 and 8, so 9 windows. A rectangle under 8 pixels in either
// direction has no windows and scores 1.0.
double GreySsim(const AVFrame* a, const AVFrame* b, int x, int y, int w, int h)
{
    // The usual constants for 8-bit pictures: (0.01 * 255)^2 and (0.03 * 255)^2.
    constexpr double c1 = 6.5025, c2 = 58.5225;
    constexpr int kWindow = 8, kStep = 4;
    double sum = 0;
    long windows = 0;
    for (int top = y; top + kWindow <= y + h; top += kStep) {
        for (int left = x; left + kWindow <= x + w; left += kStep) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int r = top; r < top + kWindow; ++r) {
                const uint8_t* pa = a->data[0] + static_cast<std::ptrdiff_t>(r) * a->linesize[0] + left;
                const uint8_t* pb = b->data[0] + static_cast<std::ptrdiff_t>(r) * b->linesize[0] + left;
                for (int c = 0; c < kWindow; ++c) {
                    sa += pa[c];
                    sb += pb[c];
                    saa += pa[c] * pa[c];
                    sbb += pb[c] * pb[c];
                    sab += pa[c] * pb[c];
                }
            }
            constexpr double n = kWindow * kWindow;
            const double ma = sa / n, mb = sb / n;
            // Variance and covariance come from the window sums as E[x²] − E[x]².
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    return windows > 0 ? sum / windows : 1.0;
}

} // namespace encoder
