#pragma once
// A window's size, place and maximised state, kept in section [window] of config.ini. Without
// a settings file (a window made with no shared context) it leaves the window alone.
#include <string>

class QWidget;

class WindowPlacement
{
public:
    WindowPlacement(QWidget* window, std::string configFile);

    // Before the first show: the remembered size, and the remembered place while its top left
    // is still on a screen; otherwise the window is centred on the primary screen.
    void Restore();
    // The size is the unmaximised one, so a window closed maximised comes back to it.
    void Save();

private:
    QWidget* m_window;
    std::string m_configFile;
};
