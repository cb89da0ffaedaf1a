// The order of the video chain: what works on the stored picture, what on the upright one,
// and where the rate is made constant.
#include "FilterChain.h"

#include <gtest/gtest.h>
#include <vector>

using namespace encoder;

namespace {

TEST(OrientationInChain, UprightComesBeforeTheCropAndTheProfilesOwnTurn)
{
    VideoChain chain;
    chain.deinterlace = true;
    chain.upright.transpose = "clock";
    chain.cropTop = 10;
    chain.quarterTurnsLeft = 1;
    chain.width = 176;
    chain.height = 220;
    const std::string d = VideoFilterDescription(chain);
    const size_t yadif = d.find("yadif"), upright = d.find("transpose=dir=clock"), crop = d.find("crop="),
                 turn = d.find("transpose=dir=cclock"), scale = d.find("scale=");
    ASSERT_NE(upright, std::string::npos) << d;
    ASSERT_NE(turn, std::string::npos) << d;
    // Fields are rows of the stored picture: deinterlacing goes first.
    EXPECT_LT(yadif, upright) << d;
    EXPECT_LT(upright, crop) << d;
    EXPECT_LT(crop, turn) << d;
    EXPECT_LT(turn, scale) << d;
}

struct RateCase
{
    const char* name;
    bool rateLast;
    bool trimmed;
    // Filters that the rate conversion must come after, and before.
    std::vector<const char*> after, before;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

const RateCase kRateCases[] = {
    // A faster source drops pictures before any of them is scaled.
    {"FasterSourceDropsFirst", false, false, {"yadif"}, {"crop=", "scale=", "format="}},
    // A slower source has each picture scaled once; the rate conversion repeats the result.
    {"SlowerSourceRepeatsLast", true, false, {"yadif", "crop=", "scale=", "pad=", "setdar=", "format="}, {}},
    {"SlowerSourceAfterTheCut", true, true, {"trim=", "setpts=", "scale=", "format="}, {}},
};

class FilterRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(FilterRate, RateConversionSitsWhereItCostsLeast)
{
    const RateCase& c = GetParam();
    VideoChain chain;
    if (c.trimmed) chain.trimStart = 2000000;
    chain.deinterlace = true;
    chain.frameRate = {25, 1};
    chain.rateLast = c.rateLast;
    chain.cropTop = 8;
    chain.width = 320;
    chain.height = 240;
    chain.padTop = 4;
    chain.aspect = {4, 3};
    chain.pixelFormats = {"yuv420p"};
    const std::string d = VideoFilterDescription(chain);
    const size_t fps = d.find("fps=fps=25/1");
    ASSERT_NE(fps, std::string::npos) << d;
    EXPECT_EQ(d.find("fps=fps", fps + 1), std::string::npos) << "one rate conversion: " << d;
    EXPECT_EQ(d.find(":start_time=0") != std::string::npos, c.trimmed) << d;
    for (const char* f : c.after) EXPECT_LT(d.find(f), fps) << f << " in " << d;
    for (const char* f : c.before) {
        ASSERT_NE(d.find(f), std::string::npos) << f << " in " << d;
        EXPECT_GT(d.find(f), fps) << f << " in " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FilterRate, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
