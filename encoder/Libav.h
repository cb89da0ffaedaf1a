#pragma once
// Ownership wrappers and error texts for the FFmpeg libraries.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
}

namespace encoder {

struct FrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecContextFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FilterGraphFree
{
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct AudioFifoFree
{
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct InputFormatClose
{
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatClose>;

FramePtr MakeFrame();
PacketPtr MakePacket();

// The libraries' text for an error code, in lower case as it reads inside a sentence.
std::string AvErrorText(int err);

// The libraries report details (why an encoder refused a frame size, ...) through their log
// and return only a code. These keep the last error line logged so that our one-line message
// can say why, and print warnings and errors as ordinary human-readable lines.
void InstallLibavLog(bool debug);
// The last error logged by this thread's library calls; when it logged none, the last one
// logged by any thread (a codec's worker threads log for the calls they serve).
std::string LastLibavError();
void ClearLastLibavError();

// "why" for a failed library call: the logged reason if there is one, else the code's text.
std::string AvFailureReason(int err);

} // namespace encoder
