// A window closed maximised opens maximised again, and un-maximising it gives back the size
// the user had chosen, not the screen's.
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

} // namespace
