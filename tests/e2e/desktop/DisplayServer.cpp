/*
 * Starts Xvfb or weston as a child in a session of its own, waits up to 20 s for it to accept
 * clients, and records the address a client needs, which stays empty when it never comes up. Stop
 * signals the whole process group, so clients the server started end with it, and Left reads the
 * process table to see which of them remain.
 */
#include "DisplayServer.h"

#include "support/Processes.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace desktop_test {

namespace {

QString SizeText(QSize size) { return QString::number(size.width()) + "x" + QString::number(size.height()); }

} // namespace

std::unique_ptr<DisplayServer> DisplayServer::Xvfb(QSize size)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<DisplayServer> server(new DisplayServer);
    // -displayfd: Xvfb takes a free display and writes its number, once it accepts clients.
    server->Start(QStringLiteral("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", SizeText(size) + "x24", "-nolisten", "tcp", "-noreset"},
                  QProcessEnvironment::systemEnvironment());
    QElapsedTimer clock;
    clock.start();
    // Ends on a line, on Xvfb exiting, or after 20 s; without a line the address stays empty.
    while (!server->m_process.canReadLine() && server->m_process.state() == QProcess::Running
           && clock.elapsed() < 20000)
        server->m_process.waitForReadyRead(200);
    const QByteArray number = server->m_process.readLine().trimmed();
    // A line "7" gives the address ":7".
    if (!number.isEmpty()) server->m_address = ":" + QString::fromLatin1(number);
    return server;
}

std::unique_ptr<DisplayServer> DisplayServer::Weston(const std::string& runtimeDir, const QString& socket, QSize size)
{
    std::unique_ptr<DisplayServer> server(new DisplayServer);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // No weston.ini of the user's, and no idle lock that would cover the window.
    server->Start(QStringLiteral("weston"),
                  {"--backend=headless-backend.so", "--socket=" + socket, "--no-config", "--idle-time=0",
                   "--width=" + QString::number(size.width()), "--height=" + QString::number(size.height())},
                  environment);
    // The socket appears once weston listens.
    const QString path = QString::fromStdString(runtimeDir) + "/" + socket;
    QElapsedTimer clock;
    clock.start();
    // waitForFinished serves as a 100 ms pause that also ends early if weston exits.
    while (!QFileInfo(path).exists() && server->m_process.state() == QProcess::Running && clock.elapsed() < 20000)
        server->m_process.waitForFinished(100);
    if (QFileInfo(path).exists()) server->m_address = socket;
    return server;
}

void DisplayServer::Start(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
{
    m_process.setProgram(program);
    m_process.setArguments(args);
    m_process.setProcessEnvironment(environment);
    // setsid in the child makes it leader of a new process group whose id is its pid, which is why
    // m_group is set from the pid and kill(-m_group) reaches weston's shell as well.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start();
    // If the start fails m_group stays 0, and Stop and Left then do nothing.
    if (m_process.waitForStarted(10000)) m_group = static_cast<pid_t>(m_process.processId());
}

DisplayServer::~DisplayServer() { Stop(); }

QString DisplayServer::Log()
{
    // readAllStandardError drains what it returns, so the text is kept in m_log and each call adds
    // to it.
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

void DisplayServer::Stop()
{
    // m_stopped makes a second Stop, such as the destructor's after an explicit call, do nothing.
    if (m_group <= 0 || m_stopped) return;
    m_stopped = true;
    // The error stream is read before the signal so the server's last words stay in the log.
    Log();
    ::kill(-m_group, SIGTERM);
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
    // The server's clients (weston's shell) may outlive it by a moment, or not see it go.
    QElapsedTimer clock;
    clock.start();
    while (!Left().empty() && clock.elapsed() < 5000) ::usleep(50 * 1000);
    // The same clock runs on: 5 s of grace for the group, then SIGKILL and waiting up to 10 s in
    // all.
    if (Left().empty()) return;
    ::kill(-m_group, SIGKILL);
    while (!Left().empty() && clock.elapsed() < 10000) ::usleep(50 * 1000);
}

std::vector<pid_t> DisplayServer::Left() const
{
    std::vector<pid_t> left;
    if (m_group <= 0) return left;
    for (const test_support::ProcStat& p : test_support::Processes())
        if (p.group == m_group && p.state != 'Z') left.push_back(p.pid);
    return left;
}

} // namespace desktop_test
