#pragma once
// The window driver (corvane_window_driver) started as a process of its own, with what it last
// said: for tests that start Corvane, kill it, start it again, or run it on a display of their
// own (an X server at some size and scale, a Wayland compositor).
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <string>

namespace testsupport {

class WindowProcess
{
public:
    // Starts the driver on `programDir`; `answer` ("yes" or "no") answers the question about a
    // cut-short run, `extra` follows (--convert, files). `environment` is the driver's whole
    // environment; by default this process's own.
    WindowProcess(const std::string& programDir, const char* answer, const QStringList& extra,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~WindowProcess();
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    // Waits for a line that `wanted` takes; returns it, or "" after `ms` or when the driver ended.
    std::string WaitFor(const std::function<bool(const std::string&)>& wanted, int ms = 60000);
    // Closes the window as its close box does and waits for the program to end; its exit code,
    // or -1 when it crashed or did not end within `ms` (it is then killed).
    int Close(int ms = 30000);
    void Kill();

    qint64 Pid() const { return m_process.processId(); }
    const std::string& Last() const { return m_last; }
    // The list as last told, which may have come before what was waited for last.
    const std::string& LastList() const { return m_lastList; }
    // Where the window stood when last told ("" before its first paint).
    const std::string& LastWindow() const { return m_lastWindow; }

private:
    QProcess m_process;
    std::string m_last;
    std::string m_lastList;
    std::string m_lastWindow;
};

} // namespace testsupport
