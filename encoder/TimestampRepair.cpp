#include "TimestampRepair.h"

#include <algorithm>

namespace encoder {
namespace {

// Beyond this a timestamp is damage, whatever the stream says (about 36 000 years); keeping
// the arithmetic below it also keeps every sum here from overflowing.
constexpr int64_t kLargestTime = int64_t{1} << 60;

bool Sane(int64_t t) { return t != AV_NOPTS_VALUE && t > -kLargestTime && t < kLargestTime; }

} // namespace

int64_t TimestampRepair::Repair(AVPacket* packet, const AVStream* stream)
{
    const AVRational tb = stream->time_base;
    int64_t pts = packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(packet->pts, tb, AV_TIME_BASE_Q);
    int64_t dts = packet->dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(packet->dts, tb, AV_TIME_BASE_Q);
    if ((packet->pts != AV_NOPTS_VALUE && !Sane(pts)) || (packet->dts != AV_NOPTS_VALUE && !Sane(dts))) {
        // The decoder then places the frame after the one before it.
        packet->pts = packet->dts = AV_NOPTS_VALUE;
        return 0;
    }
    // Decoding order where the container gives it; a presentation time reorders by a few
    // frames at most, far less than the limits.
    const int64_t t = dts != AV_NOPTS_VALUE ? dts : pts;
    if (t == AV_NOPTS_VALUE) return 0;
    int64_t length = packet->duration > 0 ? av_rescale_q(packet->duration, tb, AV_TIME_BASE_Q) : 0;
    if (length > kLongestDuration || length < 0) {
        packet->duration = 0;
        length = 0;
    }

    StreamState& s = m_streams[packet->stream_index];
    int64_t closed = 0;
    if (s.next != AV_NOPTS_VALUE) {
        auto jumps = [&](int64_t offset) {
            const int64_t at = t + offset;
            if (at < s.start - kBackwardLimit) return true;
            if (at <= s.next + kForwardLimit) return false;
            const int64_t others = OthersReached(packet->stream_index);
            return others == AV_NOPTS_VALUE || at > others + kForwardLimit;
        };
        if (jumps(s.offset)) {
            closed = t + s.offset - s.next;
            if (m_haveCorrection && m_lastCorrection != s.offset && !jumps(m_lastCorrection)) {
                s.offset = m_lastCorrection; // another stream made the same jump first
            } else {
                s.offset = s.next - t;
                m_lastCorrection = s.offset;
                m_haveCorrection = true;
            }
            m_repairs++;
        }
    }
    if (s.offset != 0) {
        const int64_t shift = av_rescale_q(s.offset, AV_TIME_BASE_Q, tb);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
    }
    s.start = t + s.offset;
    s.next = s.start + length;
    const int64_t end = (pts != AV_NOPTS_VALUE ? pts : t) + s.offset + length;
    s.end = s.end == AV_NOPTS_VALUE ? end : std::max(s.end, end);
    int64_t readEnd = m_readEnd.load();
    if (readEnd == AV_NOPTS_VALUE || s.end > readEnd) m_readEnd.store(s.end);
    return closed;
}

int64_t TimestampRepair::OthersReached(int streamIndex) const
{
    int64_t reached = AV_NOPTS_VALUE;
    for (const auto& [index, state] : m_streams)
        if (index != streamIndex && state.next != AV_NOPTS_VALUE && (reached == AV_NOPTS_VALUE || state.next > reached))
            reached = state.next;
    return reached;
}

int64_t TimestampRepair::StreamEnd(int streamIndex) const
{
    auto it = m_streams.find(streamIndex);
    return it == m_streams.end() ? AV_NOPTS_VALUE : it->second.end;
}

} // namespace encoder
