// The timestamp repair on hand-made packet sequences: which jumps are closed, which gaps are
// kept, and that streams jumping together keep their sync.
#include "TimestampRepair.h"

#include <gtest/gtest.h>
#include <vector>

using encoder::TimestampRepair;

namespace {

// Milliseconds in, milliseconds out: a millisecond time base keeps the cases readable.
struct Packet
{
    int stream;
    int64_t dts; // AV_NOPTS_VALUE for none
    int64_t duration;
};

struct RepairCase
{
    const char* name;
    std::vector<Packet> in;
    std::vector<int64_t> out; // dts after repair
    int repairs;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

constexpr int64_t kNone = AV_NOPTS_VALUE;
constexpr int64_t kDay = 86400000;

const RepairCase kCases[] = {
    {"SteadyStreamUntouched", {{0, 0, 40}, {0, 40, 40}, {0, 80, 40}}, {0, 40, 80}, 0},
    {"ShortGapKeptForFilling", {{0, 0, 40}, {0, 40, 40}, {0, 4900, 40}}, {0, 40, 4900}, 0},
    {"ForwardJumpOfTenDaysClosed",
     {{0, 0, 40}, {0, 40, 40}, {0, 10 * kDay, 40}, {0, 10 * kDay + 40, 40}},
     {0, 40, 80, 120},
     1},
    {"BackwardJumpClosedAndContentKept",
     {{0, 30000, 40}, {0, 30040, 40}, {0, 7000, 40}, {0, 7040, 40}},
     {30000, 30040, 30080, 30120},
     1},
    {"SmallStepBackTolerated", {{0, 0, 40}, {0, 1000, 40}, {0, 400, 40}}, {0, 1000, 400}, 0},
    // One damaged packet a day ahead: both its jump and the way back are closed.
    {"OnePacketOutOfPlace",
     {{0, 0, 40}, {0, 40, 40}, {0, kDay, 40}, {0, 120, 40}, {0, 160, 40}},
     {0, 40, 80, 120, 160},
     2},
    // Two streams joined to a recording that starts 23 s earlier: the sound takes over the
    // picture's correction, so both stay as far apart as they were.
    {"JoinKeepsSync",
     {{0, 30000, 40}, {1, 30010, 20}, {0, 30040, 40}, {1, 30030, 20}, {0, 7000, 40}, {1, 7010, 20}, {0, 7040, 40}},
     {30000, 30010, 30040, 30030, 30080, 30090, 30120},
     2},
    // Only the picture jumps: the sound, still continuous, is left where it is.
    {"OneStreamsJumpLeavesTheOtherAlone",
     {{0, 0, 40}, {1, 0, 20}, {0, 40, 40}, {0, kDay, 40}, {1, 20, 20}, {1, 40, 20}},
     {0, 0, 40, 80, 20, 40},
     1},
    // A slide show: one picture every ten seconds while the sound plays on; the sound fills
    // the gaps, so they are content.
    {"SlideShowWithSoundKeepsItsGaps",
     {{0, 0, 0}, {1, 0, 3000}, {1, 3000, 3000}, {1, 6000, 3000}, {1, 9000, 3000}, {0, 10000, 0}},
     {0, 0, 3000, 6000, 9000, 10000},
     0},
    {"StatedDurationCoversTheGap", {{0, 0, 10000}, {0, 10000, 40}}, {0, 10000}, 0},
    // A damaged duration of 50 s: the next packet is not taken for a jump back.
    {"LongDurationShiftsNothing", {{0, 0, 40}, {0, 40, 50000}, {0, 80, 40}, {0, 120, 40}}, {0, 40, 80, 120}, 0},
    {"MissingTimesPassThrough", {{0, 0, 40}, {0, kNone, 40}, {0, 80, 40}}, {0, kNone, 80}, 0},
    // Beyond any real clock: dropped, the decoder then places the picture after the last one.
    {"AbsurdTimeDropped", {{0, 0, 40}, {0, INT64_MAX / 2, 40}, {0, 80, 40}}, {0, kNone, 80}, 0},
};

class TimestampRepairCases : public ::testing::TestWithParam<RepairCase>
{
};

TEST_P(TimestampRepairCases, RepairsAsAPlayerWould)
{
    const RepairCase& c = GetParam();
    AVStream streams[2] = {};
    streams[0].time_base = streams[1].time_base = AVRational{1, 1000};
    TimestampRepair repair;
    std::vector<int64_t> out;
    for (const Packet& p : c.in) {
        AVPacket* packet = av_packet_alloc();
        packet->stream_index = p.stream;
        packet->pts = packet->dts = p.dts;
        packet->duration = p.duration;
        repair.Repair(packet, &streams[p.stream]);
        EXPECT_EQ(packet->pts, packet->dts);
        out.push_back(packet->dts);
        av_packet_free(&packet);
    }
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(repair.Repairs(), c.repairs);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TimestampRepairCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimestampRepair, MeasuresEachStreamsContentOnTheRepairedTimeline)
{
    AVStream stream{};
    stream.time_base = AVRational{1, 1000};
    TimestampRepair repair;
    EXPECT_EQ(repair.StreamEnd(0), AV_NOPTS_VALUE);
    EXPECT_EQ(repair.ReadEnd(), AV_NOPTS_VALUE);
    for (int64_t t : {int64_t{0}, int64_t{40}, 10 * kDay, 10 * kDay + 40}) {
        AVPacket* packet = av_packet_alloc();
        packet->pts = packet->dts = t;
        packet->duration = 40;
        repair.Repair(packet, &stream);
        av_packet_free(&packet);
    }
    EXPECT_EQ(repair.StreamEnd(0), 160 * 1000); // microseconds
    EXPECT_EQ(repair.ReadEnd(), 160 * 1000);
}

TEST(TimestampRepair, ADurationOfHoursIsDamageAndCleared)
{
    AVStream stream{};
    stream.time_base = AVRational{1, 1000};
    TimestampRepair repair;
    AVPacket* packet = av_packet_alloc();
    packet->pts = packet->dts = 0;
    packet->duration = 3 * 3600 * 1000;
    repair.Repair(packet, &stream);
    EXPECT_EQ(packet->duration, 0);
    EXPECT_EQ(repair.StreamEnd(0), 0);
    av_packet_free(&packet);
}

} // namespace
