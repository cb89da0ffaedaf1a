// The running part of a stream: the decoding thread and the filtering-and-encoding thread.
#include "StreamPipeline.h"

#include "CodecDefaults.h"
#include "OutputFile.h"
#include "RunControl.h"
#include "StderrWriter.h"

#include <chrono>
#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace encoder {
namespace {
// Sound may run this far behind its stated times before silence fills the hole: less than
// anyone notices as lip sync, more than the rounding of millisecond timestamps.
constexpr int64_t kAudioHoleAllowed = 40000; // microseconds

// AVI times its sound by counting samples from the start of the file and keeps no time of a
// first sample: sound that starts after the picture needs silence in front of it there.
bool SoundStartIsLost(const AVOutputFormat* format) { return std::string(format->name) == "avi"; }
} // namespace

void StreamPipeline::Start(RunControl& control)
{
    m_control = &control;
    auto guarded = [this](void (StreamPipeline::*loop)()) {
        try {
            (this->*loop)();
        } catch (const EncoderError& e) {
            m_control->Fail(e);
        } catch (const std::bad_alloc&) {
            m_control->Fail(EncoderError("out of memory while converting", ExitBadOptions));
        } catch (const std::exception& e) {
            m_control->Fail(EncoderError(std::string("internal error: ") + e.what(), ExitBadOptions));
        }
    };
    m_decodeThread = std::thread(guarded, &StreamPipeline::DecodeLoop);
    m_encodeThread = std::thread(guarded, &StreamPipeline::EncodeLoop);
}

void StreamPipeline::Join()
{
    if (m_decodeThread.joinable()) m_decodeThread.join();
    if (m_encodeThread.joinable()) m_encodeThread.join();
}

void StreamPipeline::Abort()
{
    m_packets.Abort();
    m_frames.Abort();
}

void StreamPipeline::DecodeLoop()
{
    // However this thread ends, the encoding thread must hear of it: it waits on the frames
    // queue, and a queue left open keeps it (and the join of the whole run) waiting for ever.
    // Only a complete stream closes it; anything else aborts it.
    bool complete = false;
    struct EndFrames
    {
        BoundedQueue<FramePtr>& frames;
        const bool& complete;
        ~EndFrames() { complete ? frames.Close() : frames.Abort(); }
    } endFrames{m_frames, complete};
    PacketPtr packet;
    while (m_packets.Pop(packet)) {
        if (!Decode(packet.get())) return;
        packet.reset();
    }
    if (m_packets.Aborted() || m_control->Failed()) return;
    complete = Decode(nullptr);
}

// Sends one packet (or the end, nullptr) and queues every frame that comes out, with its
// timestamp moved onto the converted timeline. false when the next stage wants no more.
bool StreamPipeline::Decode(const AVPacket* packet)
{
    AVCodecContext* dec = m_decoder.get();
    if (packet && m_firstPacketDts == AV_NOPTS_VALUE)
        m_firstPacketDts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    int err = avcodec_send_packet(dec, packet);
    if (err < 0 && err != AVERROR_EOF && err != AVERROR(EAGAIN)) {
        // A damaged packet costs a picture or a few samples, not the whole conversion.
        if (m_decodeErrors++ == 0)
            WriteStderrLine("warning: damaged data in input stream " + std::to_string(m_inputIndex) + " ("
                            + AvErrorText(err) + "); continuing");
    }
    for (;;) {
        FramePtr frame = MakeFrame();
        err = avcodec_receive_frame(dec, frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) {
            m_decodeErrors++;
            if (err == AVERROR_INVALIDDATA) continue;
            return true;
        }
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = m_nextDecodedPts;
        // The first frames of some streams come without a time (WMA in ASF: the packet's time goes
        // to a later frame). They belong where the stream's first packet is, which for sound that
        // starts after the picture is not the start of the file.
        if (ts == AV_NOPTS_VALUE) ts = m_firstPacketDts;
        if (ts == AV_NOPTS_VALUE) ts = m_inStream->start_time;
        if (ts == AV_NOPTS_VALUE) ts = av_rescale_q(m_inputStart, AV_TIME_BASE_Q, m_inStream->time_base);
        int64_t length =
            m_type == AVMEDIA_TYPE_AUDIO
                ? av_rescale_q(frame->nb_samples, AVRational{1, std::max(1, frame->sample_rate)}, m_inStream->time_base)
                : frame->pkt_duration;
        m_nextDecodedPts = ts + std::max<int64_t>(length, 0);
        AVRational target =
            m_type == AVMEDIA_TYPE_AUDIO ? AVRational{1, std::max(1, frame->sample_rate)} : m_inStream->time_base;
        int64_t shift = m_options.inputTimeOffset - m_inputStart;
        frame->pts = av_rescale_q(ts, m_inStream->time_base, target) + av_rescale_q(shift, AV_TIME_BASE_Q, target);
        if (!m_frames.Push(std::move(frame))) {
            m_packets.Abort();
            return false;
        }
    }
}

bool StreamPipeline::NeedsNewGraph(const AVFrame* frame) const
{
    if (m_type == AVMEDIA_TYPE_VIDEO)
        return frame->width != m_graphWidth || frame->height != m_graphHeight || frame->format != m_graphFormat;
    if (frame->sample_rate != m_graphRate || frame->format != m_graphFormat) return true;
    // A frame that does not say which channels it carries (PCM in AVI, for one) is taken as the
    // default layout for its count, as the graph was built; only a different count is a change.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        return frame->ch_layout.nb_channels != m_graphLayout.nb_channels;
    return av_channel_layout_compare(&frame->ch_layout, &m_graphLayout) != 0;
}

void StreamPipeline::EncodeLoop()
{
    FramePtr frame;
    bool graphEnded = false;
    while (m_frames.Pop(frame)) {
        if (m_control->StopRequested()) {
            // Stop now: what is still queued is dropped and the encoder gives out what it holds.
            m_frames.Abort();
            FinishEncoder();
            m_output.MarkStreamFinished(m_outIndex);
            return;
        }
        if (!FilterFrame(frame.get())) {
            graphEnded = true;
            break;
        }
        frame.reset();
    }
    if (m_frames.Aborted() && !graphEnded) return; // failed elsewhere: nothing to finish
    if (graphEnded) {
        m_frames.Abort(); // the range is complete; the decoder can stop
    } else {
        int err = CloseGraphInput();
        if (err < 0)
            throw EncoderError("the filters failed at the end of the stream: " + AvErrorText(err), ExitBadOptions);
        PullFromGraph();
    }
    FinishEncoder();
    m_output.MarkStreamFinished(m_outIndex);
}

// false once the graph has ended (the cut range is complete).
bool StreamPipeline::FilterFrame(AVFrame* frame)
{
    if (NeedsNewGraph(frame)) {
        // The stream changed its picture size or sound format midway: finish what the old graph
        // holds and continue with a graph made for the new frames and the same output.
        if (CloseGraphInput() >= 0) PullFromGraph();
        m_graphRebuilt = m_graphRebuilt || m_sourceEnd != AV_NOPTS_VALUE; // the first graph saw frames
        BuildGraph(frame);
    }
    int64_t length = m_type == AVMEDIA_TYPE_AUDIO ? frame->nb_samples : frame->pkt_duration;
    if (length <= 0 && m_type == AVMEDIA_TYPE_VIDEO && m_videoChain.frameRate.valid())
        length = av_rescale_q(1, AVRational{m_videoChain.frameRate.den, m_videoChain.frameRate.num}, m_sourceTimeBase);
    m_sourceEnd = frame->pts + std::max<int64_t>(length, 0);
    int err = av_buffersrc_add_frame_flags(m_source, frame, 0);
    if (err == AVERROR_EOF) return false;
    if (err < 0) throw EncoderError("the filters refused a frame: " + AvErrorText(err), ExitBadOptions);
    return PullFromGraph();
}

// Ends the graph's input at the end of the last frame (not at its start), so that the last
// picture keeps its full duration through the frame rate conversion.
int StreamPipeline::CloseGraphInput()
{
    if (m_sourceEnd == AV_NOPTS_VALUE) return av_buffersrc_add_frame_flags(m_source, nullptr, 0);
    return av_buffersrc_close(m_source, m_sourceEnd, AV_BUFFERSRC_FLAG_PUSH);
}

bool StreamPipeline::PullFromGraph()
{
    for (;;) {
        // One frame in can mean many out (pictures repeated to fill a gap in time); a stop or a
        // failure elsewhere must not wait for all of them.
        if (m_control->StopRequested() || m_control->Failed()) return true;
        FramePtr filtered = MakeFrame();
        int err = av_buffersink_get_frame(m_sink, filtered.get());
        if (err == AVERROR(EAGAIN)) return true;
        if (err == AVERROR_EOF) return false;
        if (err < 0) throw EncoderError("the filters failed: " + AvErrorText(err), ExitBadOptions);
        AVRational sinkTb = av_buffersink_get_time_base(m_sink);
        if (m_type == AVMEDIA_TYPE_VIDEO) {
            if (filtered->pts == AV_NOPTS_VALUE) continue;
            filtered->pts = av_rescale_q(filtered->pts, sinkTb, m_encoderTimeBase);
            // Two graphs may meet at the same instant; a picture may not go back in time.
            if (m_lastVideoPts != AV_NOPTS_VALUE && filtered->pts <= m_lastVideoPts) continue;
            m_lastVideoPts = filtered->pts;
            filtered->pict_type = AV_PICTURE_TYPE_NONE;
            if (m_repeatsByContainer) {
                // The rate conversion repeats a picture by handing out the same buffer again.
                if (m_lastPicture && filtered->data[0] == m_lastPicture->data[0]) {
                    m_pendingRepeat = std::move(filtered);
                    m_framesRepeated++;
                    continue;
                }
                m_pendingRepeat.reset();
                m_lastPicture.reset(av_frame_clone(filtered.get()));
                if (!m_lastPicture) throw std::bad_alloc();
            }
        } else {
            // Sound is timed by counting samples, which keeps the encoder's input exactly
            // contiguous whatever the rounding of the input's time base. Where the input has less
            // sound than its times span (a hole, or frames a decoder drops at the start), silence
            // fills the hole, so that the sound after it stays with its picture.
            const int64_t stated = filtered->pts == AV_NOPTS_VALUE
                                       ? AV_NOPTS_VALUE
                                       : av_rescale_q(filtered->pts, sinkTb, m_encoderTimeBase);
            if (m_nextAudioPts == AV_NOPTS_VALUE)
                m_nextAudioPts = stated == AV_NOPTS_VALUE                        ? 0
                                 : SoundStartIsLost(m_output.context()->oformat) ? std::min<int64_t>(stated, 0)
                                                                                 : stated;
            if (stated != AV_NOPTS_VALUE
                && stated - m_nextAudioPts > av_rescale_q(kAudioHoleAllowed, AV_TIME_BASE_Q, m_encoderTimeBase))
                EncodeSilence(stated - m_nextAudioPts, filtered.get());
            filtered->pts = m_nextAudioPts;
            m_nextAudioPts += filtered->nb_samples;
            EncodeAudio(filtered.get());
            continue;
        }
        Encode(filtered.get());
    }
}

void StreamPipeline::EncodeSilence(int64_t samples, const AVFrame* like)
{
    constexpr int kChunk = 4096;
    while (samples > 0) {
        // A long hole is many frames: a stop or a failure elsewhere must not wait for all of them.
        if (m_control->StopRequested() || m_control->Failed()) return;
        FramePtr silence = MakeFrame();
        silence->nb_samples = static_cast<int>(std::min<int64_t>(samples, kChunk));
        silence->format = like->format;
        silence->sample_rate = like->sample_rate;
        int err = av_channel_layout_copy(&silence->ch_layout, &like->ch_layout);
        if (err >= 0) err = av_frame_get_buffer(silence.get(), 0);
        if (err >= 0)
            err = av_samples_set_silence(silence->extended_data, 0, silence->nb_samples, silence->ch_layout.nb_channels,
                                         static_cast<AVSampleFormat>(silence->format));
        if (err < 0) throw EncoderError("cannot fill a hole in the sound: " + AvErrorText(err), ExitBadOptions);
        silence->pts = m_nextAudioPts;
        m_nextAudioPts += silence->nb_samples;
        m_silenceSamples += silence->nb_samples;
        samples -= silence->nb_samples;
        EncodeAudio(silence.get());
    }
}

void StreamPipeline::EncodeAudio(AVFrame* frame)
{
    if (!m_audioFifo) {
        Encode(frame);
        return;
    }
    AVAudioFifo* fifo = m_audioFifo.get();
    if (av_audio_fifo_size(fifo) == 0) m_fifoPts = frame->pts;
    int err = av_audio_fifo_write(fifo, reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
    if (err < 0)
        throw EncoderError("cannot queue sound for the " + std::string(m_encoder->codec->name)
                               + " encoder: " + AvErrorText(err),
                           ExitBadOptions);
    while (av_audio_fifo_size(fifo) >= m_fixedFrameSize) EncodeFromFifo(m_fixedFrameSize);
}

void StreamPipeline::EncodeFromFifo(int samples)
{
    const AVCodecContext* enc = m_encoder.get();
    FramePtr frame = MakeFrame();
    frame->nb_samples = samples;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    int err = av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (err >= 0) err = av_frame_get_buffer(frame.get(), 0);
    if (err >= 0) err = av_audio_fifo_read(m_audioFifo.get(), reinterpret_cast<void**>(frame->extended_data), samples);
    if (err < 0)
        throw EncoderError("cannot prepare sound for the " + std::string(enc->codec->name)
                               + " encoder: " + AvErrorText(err),
                           ExitBadOptions);
    frame->pts = m_fifoPts;
    m_fifoPts += samples;
    Encode(frame.get());
}

// The end of the stream: what is left of the sound goes in as the one short frame an encoder
// allows (it pads it itself), then the encoder gives out what it holds.
void StreamPipeline::FinishEncoder()
{
    if (m_audioFifo && av_audio_fifo_size(m_audioFifo.get()) > 0) EncodeFromFifo(av_audio_fifo_size(m_audioFifo.get()));
    if (m_pendingRepeat) {
        // Stored once more at its last time: the container repeats it up to there.
        m_framesRepeated--;
        Encode(m_pendingRepeat.get());
        m_pendingRepeat.reset();
    }
    m_lastPicture.reset();
    // An encoder that never saw a frame has nothing to give, and some (the AV1 encoder) never
    // return from a flush in that state.
    if (m_framesEncoded.load() == 0) return;
    Encode(nullptr);
}

void StreamPipeline::Encode(AVFrame* frame)
{
    AVCodecContext* enc = m_encoder.get();
    int err = avcodec_send_frame(enc, frame);
    if (err < 0 && err != AVERROR_EOF)
        throw EncoderError("the " + std::string(enc->codec->name) + " encoder failed: " + AvFailureReason(err),
                           ExitBadOptions);
    if (frame) m_framesEncoded++;
    for (;;) {
        PacketPtr packet = MakePacket();
        err = avcodec_receive_packet(enc, packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) break;
        if (err < 0)
            throw EncoderError("the " + std::string(enc->codec->name) + " encoder failed: " + AvFailureReason(err),
                               ExitBadOptions);
        // The converter kills an encoder that has not ended a second after "q". Every packet
        // written is a complete prefix of the stream in decoding order, so leaving the rest of a
        // long look-ahead unwritten still gives a file that plays.
        if (!frame && m_control->StopOverdue(RunControl::kStageGrace)) break;
        if (m_passLog && enc->stats_out) std::fputs(enc->stats_out, m_passLog);
        if (m_videoStats) WriteVideoStats(packet.get());
        m_bytesEncoded += packet->size;
        RepairEncoderPacketTimes(enc, m_framesEncoded.load(), packet.get());
        m_output.WritePacket(packet.get(), m_outIndex, m_encoderTimeBase);
    }
    if (!frame && m_passLog && enc->stats_out) std::fputs(enc->stats_out, m_passLog);
}

void StreamPipeline::WriteVideoStats(const AVPacket* packet)
{
    size_t size = 0;
    const uint8_t* sd = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    double q = sd && size >= 4
                   ? (sd[0] | sd[1] << 8 | sd[2] << 16 | static_cast<uint32_t>(sd[3]) << 24) / double(FF_QP2LAMBDA)
                   : 0;
    char type = sd && size >= 5 ? av_get_picture_type_char(static_cast<AVPictureType>(sd[4])) : '?';
    double t = packet->pts == AV_NOPTS_VALUE ? 0 : packet->pts * av_q2d(m_encoderTimeBase);
    std::fprintf(m_videoStats, "frame= %5lld q= %2.1f f_size= %6d s_size= %8.0fkB time= %0.3f type= %c\n",
                 static_cast<long long>(m_framesEncoded.load()), q, packet->size, m_bytesEncoded.load() / 1024.0, t,
                 type);
}

std::string StreamPipeline::Description() const
{
    const AVCodecContext* enc = m_encoder.get();
    std::string s = "  stream " + std::to_string(m_outIndex) + ": ";
    if (m_type == AVMEDIA_TYPE_VIDEO) {
        s += "video " + std::string(enc->codec->name) + " " + std::to_string(enc->width) + "x"
             + std::to_string(enc->height);
        char rate[32];
        std::snprintf(rate, sizeof rate, " %.3g fps", av_q2d(enc->framerate));
        s += rate;
        if (enc->sample_aspect_ratio.num > 0) {
            AVRational dar;
            av_reduce(&dar.num, &dar.den, int64_t{enc->width} * enc->sample_aspect_ratio.num,
                      int64_t{enc->height} * enc->sample_aspect_ratio.den, 1024 * 1024);
            s += " aspect " + std::to_string(dar.num) + ":" + std::to_string(dar.den);
        }
    } else {
        char layout[64] = {0};
        av_channel_layout_describe(&enc->ch_layout, layout, sizeof layout);
        s += "audio " + std::string(enc->codec->name) + " " + std::to_string(enc->sample_rate) + " Hz " + layout;
    }
    if (enc->bit_rate > 0) s += " " + std::to_string(enc->bit_rate / 1000) + " kb/s";
    s += " (from input stream " + std::to_string(m_inputIndex) + ")";
    return s;
}

std::string StreamPipeline::Summary() const
{
    std::string s = "  stream " + std::to_string(m_outIndex) + ": " + std::to_string(m_framesEncoded.load())
                    + (m_type == AVMEDIA_TYPE_VIDEO ? " pictures, " : " sound frames, ")
                    + std::to_string((m_bytesEncoded.load() + 512) / 1024) + " kB";
    if (m_framesRepeated.load() > 0) s += ", " + std::to_string(m_framesRepeated.load()) + " repeated by the container";
    if (m_silenceSamples.load() > 0 && m_encoder->sample_rate > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ", %.2f s of silence in holes of the sound",
                      double(m_silenceSamples.load()) / m_encoder->sample_rate);
        s += buf;
    }
    if (m_decodeErrors.load() > 0) s += ", " + std::to_string(m_decodeErrors.load()) + " damaged packets skipped";
    const AVCodecContext* enc = m_encoder.get();
    if (m_options.psnr && m_type == AVMEDIA_TYPE_VIDEO && enc->error[0] > 0 && m_framesEncoded.load() > 0) {
        double mse = enc->error[0] / (double(enc->width) * enc->height * 255.0 * 255.0 * m_framesEncoded.load());
        char buf[48];
        std::snprintf(buf, sizeof buf, ", PSNR Y %.2f dB", -10.0 * std::log10(mse));
        s += buf;
    }
    return s;
}

} // namespace encoder
