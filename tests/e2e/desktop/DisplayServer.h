#pragma once
// A display server of a test's own: Xvfb with one screen of a given size, or weston's headless
// back end. It runs in a process group of its own, so that it and whatever it starts (weston's
// shell and keyboard) end together when the test ends.
#include <QProcess>
#include <QSize>
#include <QString>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop_test {

class DisplayServer
{
public:
    // Xvfb with one screen of `size` at 24 bits; its display (":N") once it is up.
    static std::unique_ptr<DisplayServer> Xvfb(QSize size);
    // weston on its headless back end with an output of `size`, listening on the socket
    // `socket` in `runtimeDir` (the client's XDG_RUNTIME_DIR, mode 0700); `socket` once it is up.
    static std::unique_ptr<DisplayServer> Weston(const std::string& runtimeDir, const QString& socket, QSize size);

    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // What a client connects to (DISPLAY or WAYLAND_DISPLAY); "" when the server did not come up.
    const QString& Address() const { return m_address; }
    // What the server said on its error stream, for a failure's message.
    QString Log();
    // Ends the server and everything in its process group: SIGTERM, then SIGKILL after 5 s.
    void Stop();
    // The processes of its group that are still there: none once stopped.
    std::vector<pid_t> Left() const;

private:
    DisplayServer() = default;
    void Start(const QString& program, const QStringList& args, const QProcessEnvironment& environment);

    QProcess m_process;
    pid_t m_group = 0;
    bool m_stopped = false;
    QString m_address;
    QString m_log;
};

} // namespace desktop_test
