#include "WindowPlacement.h"

#include "platform/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

QRect FitFrameInto(const QRect& frame, const QSize& smallest, const QRect& area)
{
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(smallest);
    // The far edge first, then the near one: what is too big hangs over the right and the
    // bottom, where the least is lost.
    const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - size.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - size.height()));
    return QRect(QPoint(left, top), size);
}

namespace {

// What the frame adds to the window's own size: nothing until the window manager has framed
// it, the title bar and borders after.
QSize FrameExtra(const QWidget& w) { return w.frameGeometry().size() - w.geometry().size(); }

// Where a frame may lie on `screen`. At a fractional scale (150 %) the screen's size in the
// window's pixels is rounded, and so are a window's place and size on the screen: each may come
// out half a screen pixel larger, so the far edges keep one pixel clear.
QRect AvailableArea(const QScreen& screen)
{
    const qreal ratio = screen.devicePixelRatio();
    const int clear = ratio == std::floor(ratio) ? 0 : static_cast<int>(std::ceil(1.0 / ratio));
    return screen.availableGeometry().adjusted(0, 0, -clear, -clear);
}

// The frame of the window at its smallest.
QSize SmallestFrame(const QWidget& w) { return w.minimumSize().expandedTo(w.minimumSizeHint()) + FrameExtra(w); }

} // namespace

WindowPlacement::WindowPlacement(QWidget* window, std::string configFile)
    : m_window(window), m_configFile(std::move(configFile))
{}

void WindowPlacement::Restore()
{
    if (m_configFile.empty()) return;
    const std::string& ini = m_configFile;
    QWidget& w = *m_window;
    // Sizes are the window's own pixels, which the scale factor enlarges: a size kept at one
    // scale may not fit at another.
    const int width = platform::ReadIniInt(ini, "window", "width", 0);
    const int height = platform::ReadIniInt(ini, "window", "height", 0);
    if (width > 0 && height > 0) w.resize(width, height);
    const int left = platform::ReadIniInt(ini, "window", "left", INT_MIN);
    const int top = platform::ReadIniInt(ini, "window", "top", INT_MIN);
    // A remembered place is used only while the window's top left is on a screen still there.
    const QScreen* there =
        left != INT_MIN && top != INT_MIN ? QGuiApplication::screenAt(QPoint(left, top) + QPoint(20, 20)) : nullptr;
    if (there) {
        FitInto(QPoint(left, top), AvailableArea(*there));
        if (platform::ReadIniInt(ini, "window", "maximized", 0) == 1)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect area = AvailableArea(*primary);
        // Centred at the size it will have on this screen.
        QRect frame = FitFrameInto(QRect(area.topLeft(), w.frameGeometry().size()), SmallestFrame(w), area);
        frame.moveCenter(area.center());
        FitInto(frame.topLeft(), area);
    }
}

void WindowPlacement::KeepOnScreen()
{
    QWidget& w = *m_window;
    if (m_configFile.empty() || !w.screen() || (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QRect area = AvailableArea(*w.screen());
    // Left where the window manager put it while it fits.
    if (FitFrameInto(w.frameGeometry(), SmallestFrame(w), area) != w.frameGeometry())
        FitInto(w.frameGeometry().topLeft(), area);
}

void WindowPlacement::FitInto(const QPoint& frameTopLeft, const QRect& area)
{
    QWidget& w = *m_window;
    const QRect frame(frameTopLeft, w.frameGeometry().size());
    const QRect fitted = FitFrameInto(frame, SmallestFrame(w), area);
    if (fitted.size() != frame.size()) w.resize(fitted.size() - FrameExtra(w));
    // A window's place is its frame's.
    w.move(fitted.topLeft());
}

void WindowPlacement::Save()
{
    if (m_configFile.empty()) return;
    const std::string& ini = m_configFile;
    const QWidget& w = *m_window;
    const QRect normal = w.normalGeometry().isValid() ? w.normalGeometry() : w.geometry();
    platform::WriteIniInt(ini, "window", "width", normal.width());
    platform::WriteIniInt(ini, "window", "height", normal.height());
    platform::WriteIniInt(ini, "window", "left", w.frameGeometry().left());
    platform::WriteIniInt(ini, "window", "top", w.frameGeometry().top());
    platform::WriteIniInt(ini, "window", "maximized", w.isMaximized() ? 1 : 0);
}
