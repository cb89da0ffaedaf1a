// How a display matrix or a "rotate" tag becomes the filters that stand a picture upright.
#include "Orientation.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

using namespace encoder;

namespace {

struct MatrixCase
{
    const char* name;
    double clockwise;  // as av_display_rotation_set takes it
    bool hflip, vflip; // mirrored afterwards, as av_display_matrix_flip does
    const char* filters;
    bool swapsSides;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

const MatrixCase kMatrixCases[] = {
    {"None", 0, false, false, "", false},
    // Phones held upright: stored a quarter turn to the left, shown turned right.
    {"PhonePortrait", 90, false, false, "transpose=dir=clock", true},
    {"QuarterLeft", -90, false, false, "transpose=dir=cclock", true},
    {"HalfTurn", 180, false, false, "hflip,vflip", false},
    {"HalfTurnNegative", -180, false, false, "hflip,vflip", false},
    {"NearlyFullTurnIsNone", 359.7, false, false, "", false},
    {"UpsideDownMirror", 0, false, true, "vflip", false},
    {"QuarterRightMirrored", 90, true, false, "transpose=dir=cclock_flip", true},
    {"QuarterLeftMirrored", -90, true, false, "transpose=dir=clock_flip", true},
    // A picture tilted by 30 degrees would need a larger, padded frame: left as it is.
    {"OddAngleLeftAlone", 30, false, false, "", false},
};

class OrientationMatrix : public ::testing::TestWithParam<MatrixCase>
{
};

TEST_P(OrientationMatrix, GivesTheFiltersThatStandThePictureUpright)
{
    const MatrixCase& c = GetParam();
    int32_t m[9];
    av_display_rotation_set(m, c.clockwise);
    av_display_matrix_flip(m, c.hflip, c.vflip);
    Orientation o = OrientationFromMatrix(m);
    EXPECT_EQ(o.Filters(), c.filters);
    EXPECT_EQ(o.swapsSides(), c.swapsSides);
    EXPECT_EQ(o.upright(), std::string(c.filters).empty());
}

INSTANTIATE_TEST_SUITE_P(Matrices, OrientationMatrix, ::testing::ValuesIn(kMatrixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrientationTag, DegreesClockwiseAsOldFilesWriteThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"90", "transpose=dir=clock"},
        {"270", "transpose=dir=cclock"},
        {"-90", "transpose=dir=cclock"},
        {"180", "hflip,vflip"},
        {"0", ""},
        {"", ""},
        {"sideways", ""},
        {"45", ""},
    };
    for (const auto& [tag, filters] : cases) EXPECT_EQ(OrientationFromRotateTag(tag).Filters(), filters) << tag;
}

} // namespace
