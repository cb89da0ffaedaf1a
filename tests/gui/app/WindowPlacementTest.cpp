// A window closed maximised opens maximised again, and un-maximising it gives back the size
// the user had chosen, not the screen's. A window's frame is fitted onto the screen's available
// area: shrunk to it, pulled back over its edges, its top left kept on screen when it can't fit.
#include "app/WindowPlacement.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

int argc = 1;
char arg0[] = "placement";
char* argv[] = {arg0, nullptr};

TEST(WindowPlacement, AMaximisedWindowComesBackMaximisedOverItsNormalSize)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/config.ini";
    const QSize normal(640, 480);
    {
        QWidget window;
        window.resize(normal);
        window.move(50, 40);
        window.show();
        window.setWindowState(Qt::WindowMaximized);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() && window.size() != normal; }));
        WindowPlacement(&window, ini).Save();
    }
    EXPECT_EQ(platform::ReadIniInt(ini, "window", "width", 0), normal.width());
    EXPECT_EQ(platform::ReadIniInt(ini, "window", "height", 0), normal.height());
    EXPECT_EQ(platform::ReadIniInt(ini, "window", "maximized", 0), 1);

    QWidget again;
    WindowPlacement(&again, ini).Restore();
    again.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.isMaximized(); }));
    again.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.size() == normal; })) << again.width() << "x" << again.height();
}

struct FitCase
{
    const char* name;
    QRect frame;
    QSize smallest;
    QRect area;
    QRect expected;
};

class FitFrame : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitFrame, LiesInsideTheArea)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitFrameInto(c.frame, c.smallest, c.area), c.expected);
}

// 800x500 is a 1600x1000 screen at 200 %; the area at 1600,30 a second screen under a panel.
INSTANTIATE_TEST_SUITE_P(Cases, FitFrame,
                         ::testing::Values(FitCase{"FitsAlready", QRect(100, 50, 400, 300), QSize(200, 200),
                                                   QRect(0, 0, 800, 500), QRect(100, 50, 400, 300)},
                                           FitCase{"TwiceTheScreen", QRect(0, 0, 1600, 1000), QSize(200, 200),
                                                   QRect(0, 0, 800, 500), QRect(0, 0, 800, 500)},
                                           FitCase{"OverTheFarEdges", QRect(700, 400, 400, 300), QSize(200, 200),
                                                   QRect(0, 0, 800, 500), QRect(400, 200, 400, 300)},
                                           FitCase{"TitleBarAboveTheTop", QRect(-40, -30, 400, 300), QSize(200, 200),
                                                   QRect(0, 0, 800, 500), QRect(0, 0, 400, 300)},
                                           FitCase{"TallerThanTheScreenBelowAPanel", QRect(1500, 0, 700, 900),
                                                   QSize(200, 200), QRect(1600, 30, 1366, 738),
                                                   QRect(1600, 30, 700, 738)},
                                           FitCase{"SmallestLargerThanTheScreen", QRect(300, 200, 400, 300),
                                                   QSize(900, 600), QRect(0, 0, 800, 500), QRect(0, 0, 900, 600)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
