#pragma once
#include "BoundedQueue.h"
#include "EncoderOptions.h"
#include "FilterChain.h"
#include "Libav.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace encoder {

class OutputFile;
class RunControl;

// One input stream on its way to one output stream: decoder, filter graph and encoder, with
// two threads (decoding; filtering and encoding) so that the stages of a stream overlap with
// each other and with the other streams. Everything is set up by the constructor, before the
// output's header is written; Start() then runs the threads until the packets end.
class StreamPipeline
{
public:
    struct Setup
    {
        AVFormatContext* input = nullptr;
        int streamIndex = 0;
        const EncoderOptions* options = nullptr;
        int quarterTurnsLeft = 0;
        int64_t inputStart = 0; // the input's start time, microseconds: becomes 0
        OutputFile* output = nullptr;
    };

    explicit StreamPipeline(const Setup& setup);
    // The constant rate the video of `stream` is converted to with `codec`: -r, or the source's
    // own, moved to the nearest one the codec takes. Throws when -r is one the codec can't take.
    static AVRational VideoRate(const AVCodec* codec, const EncoderOptions& options, AVFormatContext* input,
                                AVStream* stream);
    ~StreamPipeline();
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;

    int inputIndex() const { return m_inputIndex; }
    int outputIndex() const { return m_outIndex; }
    AVMediaType type() const { return m_type; }
    BoundedQueue<PacketPtr>& packets() { return m_packets; }

    void Start(RunControl& control);
    void Join();
    void Abort(); // releases every thread of this stream at once
    // For a process that ends right after the conversion: the codec contexts are left unfreed
    // at destruction. Closing an encoder waits for its own threads (a second or more with a
    // long look-ahead at a large size), and the AV1 encoder never returns from closing when it
    // was given no picture; the process's end drops them anyway.
    void LeaveCodecsAtEnd() { m_leaveCodecs = true; }

    std::string Description() const; // output settings, for the human-readable log
    std::string Summary() const;     // frames and such, once finished
    int64_t FramesEncoded() const { return m_framesEncoded.load(); }
    int64_t BytesEncoded() const { return m_bytesEncoded.load(); }

private:
    void OpenDecoder();
    void SetupVideo(const AVCodec* codec, int quarterTurnsLeft);
    void SetupAudio(const AVCodec* codec);
    void BuildGraph(const AVFrame* sample);
    void ApplyEncoderOptions();
    void OpenEncoder();
    void CreateOutputStream();

    void DecodeLoop();
    bool Decode(const AVPacket* packet);
    void EncodeLoop();
    bool FilterFrame(AVFrame* frame);
    bool PullFromGraph();
    int CloseGraphInput();
    void Encode(AVFrame* frame);
    void EncodeAudio(AVFrame* frame);
    void EncodeSilence(int64_t samples, const AVFrame* like);
    void EncodeFromFifo(int samples);
    void FinishEncoder();
    bool NeedsNewGraph(const AVFrame* frame) const;
    void WriteVideoStats(const AVPacket* packet);

    const EncoderOptions& m_options;
    AVFormatContext* m_input;
    AVStream* m_inStream;
    int m_inputIndex;
    AVMediaType m_type;
    OutputFile& m_output;
    int64_t m_inputStart;
    RunControl* m_control = nullptr;

    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    VideoChain m_videoChain;
    AudioChain m_audioChain;
    AVRational m_sourceTimeBase{0, 1};
    // What the current graph was built for; a frame that differs needs a new graph.
    int m_graphWidth = 0, m_graphHeight = 0, m_graphFormat = -1, m_graphRate = 0;
    AVChannelLayout m_graphLayout{};
    bool m_graphRebuilt = false;

    int m_outIndex = -1;
    AVRational m_encoderTimeBase{0, 1};
    int64_t m_nextDecodedPts = AV_NOPTS_VALUE;
    int64_t m_firstPacketDts = AV_NOPTS_VALUE; // in the input stream's time base
    int64_t m_sourceEnd = AV_NOPTS_VALUE;      // end of the last frame given to the graph
    int64_t m_nextAudioPts = AV_NOPTS_VALUE;
    // Sound on its way to an encoder that takes a fixed number of samples per frame.
    AudioFifoPtr m_audioFifo;
    int m_fixedFrameSize = 0;
    int64_t m_fifoPts = 0; // timestamp of the first sample in m_audioFifo
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
    // Repeats of a picture that the container shows again by itself: the last picture encoded,
    // to tell a repeat, and the latest repeat, encoded at the end so the last picture keeps its time.
    bool m_repeatsByContainer = false;
    FramePtr m_lastPicture;
    FramePtr m_pendingRepeat;
    std::atomic<int64_t> m_framesRepeated{0};
    std::atomic<int64_t> m_silenceSamples{0}; // put into holes of the sound
    std::string m_passLogName;
    FILE* m_passLog = nullptr;
    FILE* m_videoStats = nullptr;

    BoundedQueue<PacketPtr> m_packets;
    BoundedQueue<FramePtr> m_frames;
    std::thread m_decodeThread;
    std::thread m_encodeThread;
    std::atomic<int64_t> m_framesEncoded{0};
    std::atomic<int64_t> m_decodeErrors{0};
    std::atomic<int64_t> m_bytesEncoded{0};
    bool m_leaveCodecs = false;
};

} // namespace encoder
