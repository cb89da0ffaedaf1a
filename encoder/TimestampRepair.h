#pragma once
#include "Libav.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace encoder {

// Makes the packets' timestamps one continuous timeline, the way a player does, before
// anything downstream sees them. A stream whose timestamps jump back (a recording joined to
// another) would otherwise lose everything after the jump to the frame rate conversion, and
// one that jumps far ahead (a damaged packet, a paused recorder) would have the gap filled
// with the last picture for as long as the jump says: days of output from seconds of input.
//  - A packet that starts more than kBackwardLimit before the one before it, or more than
//    kForwardLimit after the end of it, is a jump, and the jump is closed: the stream goes
//    on right after its previous packet.
//  - A gap that the other streams fill is content, not a jump: pictures of a slide show
//    shown for ten seconds each while the sound plays on.
//  - When several streams jump together (a join), the first one's correction is taken over
//    by the others if it makes them continuous too, so their sync survives the join.
//  - A packet duration longer than kLongestDuration is damage, not a picture shown that long.
// It also measures each stream's content on the repaired timeline.
class TimestampRepair
{
public:
    static constexpr int64_t kForwardLimit = 5 * AV_TIME_BASE;
    static constexpr int64_t kBackwardLimit = AV_TIME_BASE;
    static constexpr int64_t kLongestDuration = 60 * AV_TIME_BASE;

    // Repairs the packet in place. Returns the jump it closed in microseconds (positive ahead,
    // negative back), or 0.
    int64_t Repair(AVPacket* packet, const AVStream* stream);

    // Microseconds on the input's (repaired) timeline; AV_NOPTS_VALUE before the first packet.
    int64_t StreamEnd(int streamIndex) const;
    // The furthest end of any stream read so far; safe to read from other threads.
    int64_t ReadEnd() const { return m_readEnd.load(); }
    int Repairs() const { return m_repairs.load(); }

private:
    // The furthest any stream but this one has been read, on the repaired timeline.
    int64_t OthersReached(int streamIndex) const;

    struct StreamState
    {
        int64_t offset = 0;             // added to this stream's timestamps, microseconds
        int64_t start = AV_NOPTS_VALUE; // where the previous packet started (repaired)
        int64_t next = AV_NOPTS_VALUE;  // where it ended: the next packet should start here
        int64_t end = AV_NOPTS_VALUE;   // furthest packet end
    };

    std::map<int, StreamState> m_streams;
    bool m_haveCorrection = false;
    int64_t m_lastCorrection = 0; // the offset the latest closed jump chose
    std::atomic<int64_t> m_readEnd{AV_NOPTS_VALUE};
    std::atomic<int> m_repairs{0};
};

} // namespace encoder
