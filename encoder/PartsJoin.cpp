/*
 * Joins picture parts that were converted separately, plus an optional separately converted sound
 * file, into one output by copying packets without decoding. The constructor opens the first part
 * and the sound and adds one output stream modelled on each. CopyAll then interleaves packets by
 * time, opening each next part when the previous one ends and shifting its timestamps to where
 * that part sits in the whole. Only one part is open at a time. PicturesIn counts a file's picture
 * packets.
 */
#include "PartsJoin.h"

#include "EncoderError.h"
#include "OutputFile.h"

namespace encoder {
namespace {

// The chosen stream index goes out through `stream`. A stream-info failure is folded into it as a
// negative value, so one check covers both failures.
InputFormatPtr OpenPiece(const std::string& path, AVMediaType type, int& stream)
{
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (err < 0)
        throw EncoderError("cannot read the converted piece " + path + ": " + AvErrorText(err)
                               + "; convert again without the parts folder",
                           ExitOutput);
    // Wrapped at once, so the throw below still closes the input.
    InputFormatPtr context(raw);
    err = avformat_find_stream_info(raw, nullptr);
    stream = err < 0 ? err : av_find_best_stream(raw, type, -1, -1, nullptr, 0);
    if (stream < 0)
        throw EncoderError("the converted piece " + path + " holds no "
                               + (type == AVMEDIA_TYPE_VIDEO ? "pictures" : "sound")
                               + "; convert again without the parts folder",
                           ExitOutput);
    return context;
}

// Returns the new stream's index in the output.
int AddStreamLike(OutputFile& output, const AVStream* in)
{
    AVStream* out = avformat_new_stream(output.context(), nullptr);
    if (!out) throw std::bad_alloc();
    if (avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) throw std::bad_alloc();
    // Read back from AVI, MP3 and AC-3 carry the header's block size (a frame's samples for
    // MP3), which their encoders leave at 0. Kept, the AVI writer would state the sound as
    // samples of that many bytes: a wrong length and timing in the header for players that
    // trust it.
    const AVCodecID id = out->codecpar->codec_id;
    const int block = out->codecpar->block_align;
    // For MP3, only the block values 1, 576 and 1152 are cleared; for AC-3, any value is.
    if ((id == AV_CODEC_ID_MP3 && (block == 1 || block == 576 || block == 1152)) || id == AV_CODEC_ID_AC3)
        out->codecpar->block_align = 0;
    // Copying the time base is a request; WritePacket rescales to whatever the muxer settles on.
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    out->r_frame_rate = in->r_frame_rate;
    // The codec's own pixel shape: the container's may read back as 1:1 (3GP), and a muxer refuses the two
    // when they differ.
    out->sample_aspect_ratio = in->codecpar->sample_aspect_ratio;
    out->disposition = in->disposition;
    av_dict_copy(&out->metadata, in->metadata, 0);
    return out->index;
}

// Uses dts, the order packets are muxed in, and falls back to pts. A packet with neither gives
// INT64_MIN and sorts before everything in CopyAll.
int64_t Microseconds(const AVPacket* p, AVRational tb)
{
    const int64_t t = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
    return t == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(t, tb, AV_TIME_BASE_Q);
}

} // namespace

// Returns -1 if the file cannot be opened, has no picture stream, or a read fails before EOF; a
// partial count is never returned.
int64_t PicturesIn(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
    InputFormatPtr context(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return -1;
    const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return -1;
    PacketPtr packet = MakePacket();
    int64_t count = 0;
    int err;
    while ((err = av_read_frame(raw, packet.get())) >= 0) {
        if (packet->stream_index == stream) ++count;
        av_packet_unref(packet.get());
    }
    return err == AVERROR_EOF ? count : -1;
}

PartsJoiner::PartsJoiner(const std::vector<PicturePart>& parts, AVRational rate, const std::string& sound,
                         OutputFile& output)
    : m_parts(parts), m_rate(rate), m_output(output)
{
    // Checked first because OpenPart(0) indexes the list.
    if (parts.empty()) throw EncoderError("there are no converted pictures to join", ExitOutput);
    OpenPart(0);
    // The output's picture stream takes the first part's parameters only.
    m_videoOut = AddStreamLike(output, m_part->streams[m_partStream]);
    if (!sound.empty()) {
        m_sound = OpenPiece(sound, AVMEDIA_TYPE_AUDIO, m_soundStream);
        m_soundOut = AddStreamLike(output, m_sound->streams[m_soundStream]);
    }
}

PartsJoiner::~PartsJoiner() = default;

void PartsJoiner::OpenPart(size_t index)
{
    // The previous part is closed before the next is opened. If the open throws, m_part stays
    // empty and later reads return false.
    m_part.reset();
    m_partIndex = index;
    m_part = OpenPiece(m_parts[index].path, AVMEDIA_TYPE_VIDEO, m_partStream);
}

bool PartsJoiner::NextPicturePacket(AVPacket* packet)
{
    for (;;) {
        if (!m_part) return false;
        const int err = av_read_frame(m_part.get(), packet);
        if (err == AVERROR_EOF) {
            if (m_partIndex + 1 >= m_parts.size()) {
                // Closing the last part makes every later call return false at once.
                m_part.reset();
                return false;
            }
            OpenPart(m_partIndex + 1);
            continue;
        }
        if (err < 0)
            throw EncoderError("cannot read the converted piece " + m_parts[m_partIndex].path + ": "
                                   + AvErrorText(err) + "; convert again without the parts folder",
                               ExitOutput);
        if (packet->stream_index != m_partStream) {
            av_packet_unref(packet);
            continue;
        }
        // Each part's pictures start at 0; in the whole they start at the part's first picture.
        const AVRational tb = m_part->streams[m_partStream]->time_base;
        // Example: firstPicture 250 at rate 25/1 is 10 s, which is 128000 ticks in a 1/12800 time
        // base.
        const int64_t shift = av_rescale_q(m_parts[m_partIndex].firstPicture, av_inv_q(m_rate), tb);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
        return true;
    }
}

void PartsJoiner::CopyAll(bool soundUpToPictures)
{
    PacketPtr picture = MakePacket();
    PacketPtr sound = MakePacket();
    bool havePicture = NextPicturePacket(picture.get());
    bool haveSound = false;
    // Reads up to the next packet of the sound stream. At EOF it closes the sound, so later calls
    // do nothing; any other read error throws.
    auto nextSound = [&] {
        haveSound = false;
        if (!m_sound) return;
        int err;
        while ((err = av_read_frame(m_sound.get(), sound.get())) >= 0) {
            if (sound->stream_index == m_soundStream) {
                haveSound = true;
                return;
            }
            av_packet_unref(sound.get());
        }
        if (err != AVERROR_EOF)
            throw EncoderError("cannot read the converted sound " + std::string(m_sound->url) + ": "
                                   + AvErrorText(err) + "; convert again without the parts folder",
                               ExitOutput);
        m_sound.reset();
    };
    nextSound();
    int64_t picturesUntil = INT64_MAX; // known once the pictures end
    int64_t lastPictureEnd = 0;
    while (havePicture || haveSound) {
        // The {1,1} fallback applies only to a closed source, whose have-flag is then false, so it
        // is never used for timing.
        const AVRational pictureTb = m_part ? m_part->streams[m_partStream]->time_base : AVRational{1, 1};
        const AVRational soundTb = m_sound ? m_sound->streams[m_soundStream]->time_base : AVRational{1, 1};
        const bool takePicture =
            havePicture && (!haveSound || Microseconds(picture.get(), pictureTb) <= Microseconds(sound.get(), soundTb));
        if (takePicture) {
            if (picture->pts != AV_NOPTS_VALUE)
                lastPictureEnd = std::max(lastPictureEnd,
                                          av_rescale_q(picture->pts + picture->duration, pictureTb, AV_TIME_BASE_Q));
            m_output.WritePacket(picture.get(), m_videoOut, pictureTb);
            havePicture = NextPicturePacket(picture.get());
            if (!havePicture) {
                // Known only after the last picture, so sound is cut only once the pictures are
                // done.
                picturesUntil = lastPictureEnd;
                m_output.MarkStreamFinished(m_videoOut);
            }
            continue;
        }
        // Compares the sound packet's start: with pictures ending at 10000000 µs, a packet
        // starting at 9990000 is kept and one starting at 10010000 is dropped along with all the
        // sound after it.
        const bool beyond = soundUpToPictures && !havePicture && sound->pts != AV_NOPTS_VALUE
                            && av_rescale_q(sound->pts, soundTb, AV_TIME_BASE_Q) >= picturesUntil;
        if (beyond) {
            av_packet_unref(sound.get());
            m_sound.reset();
            haveSound = false;
            break;
        }
        m_output.WritePacket(sound.get(), m_soundOut, soundTb);
        nextSound();
    }
    // The sound is marked finished once copying stops, whether by EOF or by the cut above.
    if (m_soundOut >= 0) m_output.MarkStreamFinished(m_soundOut);
}

} // namespace encoder
