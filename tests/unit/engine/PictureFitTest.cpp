// Fitting a picture into a frame with bars keeps its shape, with sizes the encoders take.
#include "engine/PictureFit.h"

#include <gtest/gtest.h>

using engine::FitPicture;

// The picture keeps the display shape and is scaled to fit the frame, with even sides. Take
// 1080x1920 into 320x240: the height is 240, and the width 240*1080/1920 = 135 becomes 136,
// leaving 184 columns split as 92 and 92. The aspect is the frame's own ratio reduced, so 480x272
// gives 30:17.
TEST(PictureFit, ScalesToTheFrameAndBarsTheRest)
{
    const struct
    {
        const char* name;
        int displayWidth, displayHeight, frameWidth, frameHeight;
        int imageWidth, imageHeight, top, bottom, left, right;
        const char* aspect;
    } cases[] = {
        {"wide into 4:3 letterboxes", 1280, 720, 320, 240, 320, 180, 30, 30, 0, 0, "4:3"},
        {"upright phone pillarboxes", 1080, 1920, 320, 240, 136, 240, 0, 0, 92, 92, "4:3"},
        {"same shape fills the frame", 640, 480, 320, 240, 320, 240, 0, 0, 0, 0, "4:3"},
        {"same shape at odd frame keeps it", 1280, 720, 426, 240, 426, 240, 0, 0, 0, 0, "71:40"},
        {"MPEG-1 with wide pixels", 501, 288, 320, 240, 320, 184, 28, 28, 0, 0, "4:3"},
        {"DV's narrow pixels are 4:3", 640, 480, 640, 480, 640, 480, 0, 0, 0, 0, "4:3"},
        // A bar of two lines cannot be split into even halves: the picture starts on an even
        // line and the second bar takes the rest.
        {"16:9 into the PSP frame", 1920, 1080, 480, 272, 480, 270, 0, 2, 0, 0, "30:17"},
        {"4:3 into 16:9 frame", 640, 480, 1280, 720, 960, 720, 0, 0, 160, 160, "16:9"},
        {"odd bar total", 1280, 720, 320, 238, 320, 180, 28, 30, 0, 0, "160:119"},
        {"extreme strip keeps two lines", 10000, 10, 320, 240, 320, 2, 118, 120, 0, 0, "4:3"},
        {"portrait screen frame", 720, 1280, 176, 220, 124, 220, 0, 0, 26, 26, "4:5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = FitPicture(c.displayWidth, c.displayHeight, c.frameWidth, c.frameHeight);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->ImageWidth, c.imageWidth);
        EXPECT_EQ(fit->ImageHeight, c.imageHeight);
        EXPECT_EQ(fit->PadTop, c.top);
        EXPECT_EQ(fit->PadBottom, c.bottom);
        EXPECT_EQ(fit->PadLeft, c.left);
        EXPECT_EQ(fit->PadRight, c.right);
        EXPECT_EQ(fit->Aspect, c.aspect);
        // The picture plus its bars always fills the frame exactly on both axes.
        EXPECT_EQ(fit->ImageWidth + fit->PadLeft + fit->PadRight, c.frameWidth);
        EXPECT_EQ(fit->ImageHeight + fit->PadTop + fit->PadBottom, c.frameHeight);
    }
}

TEST(PictureFit, NoFitWithoutASize)
{
    // A zero or negative side on either size gives no fit at all, not an empty picture.
    EXPECT_FALSE(FitPicture(0, 720, 320, 240));
    EXPECT_FALSE(FitPicture(1280, 0, 320, 240));
    EXPECT_FALSE(FitPicture(1280, 720, 0, 240));
    EXPECT_FALSE(FitPicture(-1280, 720, 320, 240));
}

// Only two positive decimal numbers joined by a lowercase "x" are accepted. Case, spaces, signs, a
// third part, names, and a value as large as 99999999 are refused.
TEST(PictureFit, FrameSizeText)
{
    const struct
    {
        const char* text;
        bool ok;
        int width, height;
    } cases[] = {{"320x240", true, 320, 240}, {"1920x1080", true, 1920, 1080}, {"", false, 0, 0},
                 {"320", false, 0, 0},        {"x240", false, 0, 0},           {"320x", false, 0, 0},
                 {"320X240", false, 0, 0},    {"320x240x2", false, 0, 0},      {" 320x240", false, 0, 0},
                 {"0x240", false, 0, 0},      {"-320x240", false, 0, 0},       {"99999999x1", false, 0, 0},
                 {"hd720", false, 0, 0}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(engine::ParseFrameSize(c.text, w, h), c.ok) << c.text;
        // The sides are compared only on success, because a failed parse makes no promise about
        // the outputs.
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.text;
            EXPECT_EQ(h, c.height) << c.text;
        }
    }
}
