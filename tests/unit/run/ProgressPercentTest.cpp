// The bar's percentage rounds halves to the even whole number, as the time value does.
#include "engine/ProgressParser.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressPercent, HalvesRoundToEven)
{
    const struct
    {
        const char* time;
        int percent;
    } cases[] = {{"1", 12}, {"3", 38}, {"5", 62}, {"7", 88}}; // 12.5, 37.5, 62.5, 87.5 of 8 s
    for (const auto& c : cases) {
        engine::ProgressParser parser;
        const auto shown = parser.Update(std::string("ffmpeg_release_time=") + c.time + "=ffmpeg_release_time",
                                         engine::ProgressRow{"/m/a.avi", "00:00:00", "00:00:08", 0, 1}, "%s");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->Percent, c.percent) << c.time;
    }
}

} // namespace
