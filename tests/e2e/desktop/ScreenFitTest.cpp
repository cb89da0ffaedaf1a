// The window fits the screen it comes up on, at 100 %, 150 % and 200 % (QT_SCALE_FACTOR), on a
// 1600×1000 screen and on a laptop's 1366×768, on a real X server: a first start is centred
// with its menu on screen; a size kept at another scale (1600×1000 is twice the screen at
// 200 %) or a place near the screen's far corner comes back whole. Convert is always whole in
// view, and what the window keeps at its close fits the screen it was on.
#include "DesktopFixture.h"
#include "DisplayServer.h"

#include "platform/IniFile.h"
#include "support/RunProgram.h"
#include "support/WindowProcess.h"

#include <QRect>
#include <QStandardPaths>

#include <cmath>
#include <optional>
#include <sstream>

namespace desktop_test {
namespace {

struct ScreenCase
{
    const char* name;
    QSize size;
    const char* scale;
};

// What the driver tells of its window: "window <platform> frame x,y,w,h convert x,y,w,h <whole>
// area x,y,w,h id <window>".
struct Shown
{
    std::string platform;
    QRect frame, convert, area;
    bool convertWhole = false;
    std::string id;
};

QRect ParseRect(const std::string& text)
{
    int x = 0, y = 0, w = 0, h = 0;
    char c = 0;
    std::istringstream in(text);
    in >> x >> c >> y >> c >> w >> c >> h;
    return QRect(x, y, w, h);
}

std::optional<Shown> Parse(const std::string& line)
{
    std::istringstream in(line);
    std::string word, frame, convert, whole, area;
    Shown s;
    in >> word >> s.platform >> word >> frame >> word >> convert >> whole >> word >> area >> word >> s.id;
    if (!in) return std::nullopt;
    s.frame = ParseRect(frame);
    s.convert = ParseRect(convert);
    s.area = ParseRect(area);
    s.convertWhole = whole == "1";
    return s;
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// Where the X server has the window, in the screen's own pixels.
QRect OnTheXServer(const std::string& id)
{
    QByteArray out;
    if (testsupport::RunProgram("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(id)}, &out) != 0)
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2) continue;
        const int value = pair[1].toInt();
        if (pair[0] == "X") x = value;
        if (pair[0] == "Y") y = value;
        if (pair[0] == "WIDTH") w = value;
        if (pair[0] == "HEIGHT") h = value;
    }
    return QRect(x, y, w, h);
}

struct Start
{
    const char* what;
    std::string window; // the [window] lines the start finds
};

class ScreenFit : public DesktopTest, public ::testing::WithParamInterface<ScreenCase>
{
};

TEST_P(ScreenFit, WindowComesUpWholeWithConvertInView)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed: scripts/setup.sh installs it";
    const ScreenCase& screen = GetParam();
    std::unique_ptr<DisplayServer> x = DisplayServer::Xvfb(screen.size);
    ASSERT_FALSE(x->Address().isEmpty()) << "Xvfb did not come up:\n" << x->Log().toStdString();
    // xdotool, started from here, asks the same server.
    qputenv("DISPLAY", x->Address().toLocal8Bit());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_SCALE_FACTOR", screen.scale);
    environment.remove("WAYLAND_DISPLAY");

    const double scale = std::atof(screen.scale);
    // The screen in the window's own pixels.
    const int wide = static_cast<int>(screen.size.width() / scale);
    const int high = static_cast<int>(screen.size.height() / scale);
    const std::vector<Start> starts = {
        {"first start", ""},
        {"1600x1000 kept at the top left", "width=1600\nheight=1000\nleft=0\ntop=0\n"},
        {"kept near the far corner",
         "width=608\nheight=655\nleft=" + std::to_string(wide - 150) + "\ntop=" + std::to_string(high - 150) + "\n"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        WriteConfig(start.window);
        testsupport::WindowProcess window(programDir, "no", {}, environment);
        ASSERT_FALSE(window.WaitFor([](const std::string& l) { return l.rfind("window ", 0) == 0; }).empty())
            << "the window never showed; last said: " << window.Last();
        // Settled: a window moved back onto the screen after its first paint tells again.
        window.WaitFor([](const std::string&) { return false; }, 1000);
        const std::optional<Shown> shown = Parse(window.LastWindow());
        ASSERT_TRUE(shown) << window.LastWindow();
        EXPECT_EQ(shown->platform, "xcb");
        const QRect frame = shown->frame, area = shown->area;
        EXPECT_TRUE(area.contains(frame)) << "window " << Text(frame) << " on a screen of " << Text(area);
        EXPECT_TRUE(frame.contains(shown->convert) && shown->convertWhole)
            << "Convert " << Text(shown->convert) << " in a window of " << Text(frame);
        if (start.window.empty()) {
            // Centred, to a pixel or two: halves round, and at 150 % the far edges keep a pixel clear.
            EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 2) << Text(frame);
            EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 2) << Text(frame);
        }
        if (start.window.rfind("width=1600", 0) == 0) {
            // As large as kept, or as the screen; at 150 % a pixel less keeps it inside.
            const QSize kept = QSize(1600, 1000).boundedTo(area.size());
            EXPECT_LE(std::abs(kept.width() - frame.width()) + std::abs(kept.height() - frame.height()), 2)
                << Text(frame) << " for " << kept.width() << "x" << kept.height();
        }
        // As the X server has it: inside the screen, pixel for pixel.
        const QRect onServer = OnTheXServer(shown->id);
        EXPECT_TRUE(QRect(QPoint(0, 0), screen.size).contains(onServer))
            << "the X server has the window at " << Text(onServer);

        EXPECT_EQ(window.Close(), 0);
        const std::string ini = programDir + "config.ini";
        EXPECT_LE(platform::ReadIniInt(ini, "window", "width", 0), area.width());
        EXPECT_LE(platform::ReadIniInt(ini, "window", "height", 0), area.height());
    }
    x->Stop();
    EXPECT_TRUE(x->Left().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenFit,
    ::testing::Values(ScreenCase{"Wide100", QSize(1600, 1000), "1"}, ScreenCase{"Wide150", QSize(1600, 1000), "1.5"},
                      ScreenCase{"Wide200", QSize(1600, 1000), "2"}, ScreenCase{"Laptop100", QSize(1366, 768), "1"},
                      ScreenCase{"Laptop150", QSize(1366, 768), "1.5"}, ScreenCase{"Laptop200", QSize(1366, 768), "2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desktop_test
