/*
 * Runs the window driver as a child process and keeps its latest output lines. The constructor
 * starts it with the program folder, the answer and the extra arguments. WaitFor reads the
 * driver's standard output line by line. Close writes "close" to its input and waits; Kill sends
 * SIGKILL. The destructor kills, so no driver outlives its test.
 */
#include "WindowProcess.h"

#include <QElapsedTimer>

#include <csignal>

namespace testsupport {

WindowProcess::WindowProcess(const std::string& programDir, const char* answer, const QStringList& extra,
                             const QProcessEnvironment& environment)
{
    QStringList args{QString::fromStdString(programDir), QString::fromLatin1(answer)};
    args << extra;
    m_process.setProgram(QStringLiteral(CORVANE_TESTS_BIN_DIR "/corvane_window_driver"));
    m_process.setArguments(args);
    m_process.setProcessEnvironment(environment);
    // The driver's standard error goes straight to this process's, so only its standard output is
    // left for the lines read here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

WindowProcess::~WindowProcess() { Kill(); }

std::string WindowProcess::WaitFor(const std::function<bool(const std::string&)>& wanted, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (m_process.canReadLine()) {
            m_last = m_process.readLine().trimmed().toStdString();
            if (m_last.rfind("list ", 0) == 0) m_lastList = m_last;
            if (m_last.rfind("window ", 0) == 0) m_lastWindow = m_last;
            if (wanted(m_last)) return m_last;
        }
        // Checked only after the buffered lines are drained, so lines the driver wrote before it
        // ended are still offered to wanted.
        if (m_process.state() == QProcess::NotRunning) return {};
        m_process.waitForReadyRead(200);
    }
    return {};
}

int WindowProcess::Close(int ms)
{
    if (m_process.state() == QProcess::NotRunning) return -1;
    m_process.write("close\n");
    if (!m_process.waitForFinished(ms)) {
        Kill();
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void WindowProcess::Kill()
{
    if (m_process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    m_process.waitForFinished(5000);
}

} // namespace testsupport
