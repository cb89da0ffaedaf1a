// The arithmetic of the probe's display size: pixel shape first, then the quarter turn.
#include "SourceProbe.h"

#include <gtest/gtest.h>

namespace encoder {
namespace {

TEST(SourceProbeDisplay, PixelShapeThenRotation)
{
    const struct
    {
        int width, height;
        Rational sar;
        int rotation;
        int displayWidth, displayHeight;
    } cases[] = {
        {1920, 1080, {1, 1}, 0, 1920, 1080},   {1920, 1080, {1, 1}, 90, 1080, 1920},
        {1920, 1080, {1, 1}, 180, 1920, 1080}, {1920, 1080, {1, 1}, 270, 1080, 1920},
        {720, 480, {8, 9}, 0, 640, 480},    // NTSC DV
        {352, 288, {64, 45}, 0, 501, 288},  // MPEG-1 "weird aspect"
        {720, 576, {16, 15}, 90, 576, 768}, // wide pixels, then turned: the stretch stays with the width
        {640, 480, {0, 1}, 0, 640, 480},    // unknown ratio: square
        {640, 480, {0, 0}, 90, 480, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " sar " + std::to_string(c.sar.num)
                     + ":" + std::to_string(c.sar.den) + " rot " + std::to_string(c.rotation));
        const auto [w, h] = DisplaySize(c.width, c.height, c.sar, c.rotation);
        EXPECT_EQ(w, c.displayWidth);
        EXPECT_EQ(h, c.displayHeight);
    }
}

TEST(SourceProbeDisplay, AnglesBecomeTheNearestQuarterTurnClockwise)
{
    const struct
    {
        double degrees;
        int expected;
    } cases[] = {{0, 0},     {90, 90}, {-90, 270}, {180, 180}, {-180, 180},
                 {270, 270}, {360, 0}, {89.6, 90}, {-0.4, 0},  {450, 90}};
    for (const auto& c : cases) EXPECT_EQ(QuarterTurnDegrees(c.degrees), c.expected) << c.degrees;
}

TEST(SourceProbeDisplay, TextIsOneKeyValueLineEach)
{
    EXPECT_EQ(ProbeText({{"width", "320"}, {"duration", ""}}), "width=320\nduration=\n");
}

} // namespace
} // namespace encoder
