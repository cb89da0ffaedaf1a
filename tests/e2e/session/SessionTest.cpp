// Corvane killed outright (SIGKILL, no close handling at all) and started again on the same
// program folder: its list comes back as it was, in its order, with names that are not UTF-8.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The window process and what it last said of its list.
class Window
{
public:
    Window(const std::string& programDir, const char* answer, QStringList extra)
    {
        QStringList args{QString::fromStdString(programDir), QString::fromLatin1(answer)};
        args << extra;
        m_process.setProgram(QStringLiteral(CORVANE_TESTS_BIN_DIR "/corvane_session_driver"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Window() { Kill(); }

    // Waits for a list line that `wanted` takes; returns it, or "" after `ms`.
    std::string WaitFor(const std::function<bool(const std::string&)>& wanted, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (m_process.canReadLine()) {
                m_last = m_process.readLine().trimmed().toStdString();
                if (wanted(m_last)) return m_last;
            }
            if (m_process.state() == QProcess::NotRunning) return {};
            m_process.waitForReadyRead(200);
        }
        return {};
    }
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    const std::string& Last() const { return m_last; }

private:
    QProcess m_process;
    std::string m_last;
};

std::string Hex(const std::string& bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); }

bool Contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane-session-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work = std::string(pattern) + "/";
        programDir = work + "program/";
        media = work + "media/";
        fs::create_directories(programDir);
        fs::create_directories(media);
        fs::create_directories(work + "out");
        const fs::path bin = CORVANE_BIN_DIR;
        for (const char* entry : {"roza9d.exe", "profile", "language", "skins"})
            fs::create_symlink(bin / entry, programDir + entry);
        std::ofstream(programDir + "config.ini")
            << "[setting]\ndisplayHelpDialog=0\niComboxFormatIndex=0\noutputFolder=" << work << "out/\n";
    }
    void TearDown() override
    {
        if (!work.empty()) fs::remove_all(work);
    }
    std::string File(const std::string& name, const std::string& bytes = "not media")
    {
        std::ofstream(media + name, std::ios::binary) << bytes;
        return media + name;
    }

    std::string work, programDir, media;
};

TEST_F(SessionTest, KilledWindowGetsItsListBack)
{
    const std::vector<std::string> files = {File("plain.mp4"), File("gbk-\xb2\xe2\xca\xd4.mkv"),
                                            File("line\nbreak \"quoted\".avi")};
    std::string before;
    {
        // The folder, scanned as "Open with" scans it: a name that is not UTF-8 can't go through
        // the process's arguments as text.
        Window window(programDir, "no", {QString::fromStdString(media)});
        before = window.WaitFor([&](const std::string& l) {
            return Contains(l, Hex(files[0])) && Contains(l, Hex(files[1])) && Contains(l, Hex(files[2]));
        });
        ASSERT_FALSE(before.empty()) << "the files never showed: " << window.Last();
        window.Kill();
    }
    for (const std::string& f : files) EXPECT_TRUE(Contains(before, Hex(f) + ":0")) << f;
    Window again(programDir, "no", {});
    const std::string after = again.WaitFor([&](const std::string& l) { return Contains(l, Hex(files[0])); }, 30000);
    EXPECT_EQ(after, before) << "last said: " << again.Last();
}

} // namespace
