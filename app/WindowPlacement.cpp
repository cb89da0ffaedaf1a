#include "WindowPlacement.h"

#include "platform/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>

WindowPlacement::WindowPlacement(QWidget* window, std::string configFile)
    : m_window(window), m_configFile(std::move(configFile))
{}

void WindowPlacement::Restore()
{
    if (m_configFile.empty()) return;
    const std::string& ini = m_configFile;
    QWidget& w = *m_window;
    const int width = platform::ReadIniInt(ini, "window", "width", 0);
    const int height = platform::ReadIniInt(ini, "window", "height", 0);
    if (width > 0 && height > 0) w.resize(width, height);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int left = platform::ReadIniInt(ini, "window", "left", INT_MIN);
    const int top = platform::ReadIniInt(ini, "window", "top", INT_MIN);
    // A remembered place is used only while the window's top left is on a screen still there.
    if (left != INT_MIN && top != INT_MIN && QGuiApplication::screenAt(QPoint(left, top) + QPoint(20, 20))) {
        w.move(left, top);
        if (platform::ReadIniInt(ini, "window", "maximized", 0) == 1)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
    } else if (screen) {
        w.move(screen->availableGeometry().center() - w.frameGeometry().center() + w.pos());
    }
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
