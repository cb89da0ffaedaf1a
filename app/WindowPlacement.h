#pragma once
// A window's size, place and maximised state, kept in section [window] of config.ini, and the
// window kept on its screen: a size remembered on another screen or at another scale, or a
// window larger than the screen, must never put the title bar, the menu or Convert out of
// reach. Without a settings file (a window made with no shared context) it leaves the window
// alone.
#include <string>

#include <QRect>
#include <QSize>

class QWidget;

// `frame` moved and shrunk to lie wholly inside `area` (a screen's available geometry), no
// smaller than `smallest`. A frame that can't fit keeps its top left corner inside the area, so
// the title bar and the menu stay on screen.
QRect FitFrameInto(const QRect& frame, const QSize& smallest, const QRect& area);

class WindowPlacement
{
public:
    WindowPlacement(QWidget* window, std::string configFile);

    // Before the first show: the remembered size, and the remembered place while its top left
    // is still on a screen, fitted onto that screen; otherwise the window is centred on the
    // primary screen, fitted onto it.
    void Restore();
    // Once the window manager has put its frame round the window (the first paint): a frame
    // that pushed the window over the screen's edge moves it back and, if need be, shrinks it.
    void KeepOnScreen();
    // The size is the unmaximised one, so a window closed maximised comes back to it.
    void Save();

private:
    // Resizes and moves the window so that its frame, placed at `frameTopLeft`, fits `area`.
    void FitInto(const QPoint& frameTopLeft, const QRect& area);

    QWidget* m_window;
    std::string m_configFile;
};
