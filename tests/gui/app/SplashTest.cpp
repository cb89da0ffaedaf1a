#include "app/TfrmSplash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>

namespace {

int argc = 1;
char arg0[] = "splash";
char* argv[] = {arg0, nullptr};

TEST(Splash, KeyColourIsSeeThroughAndItsNeighbourIsNot)
{
    QApplication app(argc, argv);
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(128, 128, 128));
    image.setPixel(1, 0, qRgb(128, 128, 129));
    image.setPixel(2, 0, qRgb(127, 128, 128));
    image.setPixel(3, 0, qRgb(0, 0, 0));
    // The window shows exactly the region of the mask's set bits.
    const QRegion visible(TfrmSplash::MaskFor(QPixmap::fromImage(image)));
    EXPECT_FALSE(visible.contains(QPoint(0, 0))) << "RGB(128,128,128) must be see-through";
    EXPECT_TRUE(visible.contains(QPoint(1, 0)));
    EXPECT_TRUE(visible.contains(QPoint(2, 0)));
    EXPECT_TRUE(visible.contains(QPoint(3, 0)));

    // The shipped bitmaps have the key colour in their corners and the emblem in the middle.
    for (const char* name : {"splash-en.bmp", "splash-gb.bmp"}) {
        const QPixmap shipped(QString(CORVANE_SOURCE_DIR "/resources/") + name);
        ASSERT_FALSE(shipped.isNull()) << name;
        EXPECT_EQ(shipped.size(), QSize(420, 300));
        const QRegion m(TfrmSplash::MaskFor(shipped));
        EXPECT_FALSE(m.contains(QPoint(0, 0))) << name;
        EXPECT_TRUE(m.contains(QPoint(210, 150))) << name;
    }
}

} // namespace
