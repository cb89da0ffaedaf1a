// Corvane ended by a signal while the real encoder converts a real file: SIGKILL leaves the
// encoder to the kernel's parent-death signal, SIGTERM, SIGINT and SIGHUP close the window as
// the user would. Either way no encoder is left after 2 s and nothing takes the final name.
// The encoder on its own: one that starts after its converter died stops at once. And a
// signal while a start-up message box is open ends the program all the same.
#include "support/ProgramFolder.h"
#include "support/RunProgram.h"

#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Ten minutes of picture at one frame a second: converting it takes far longer than the test
// waits, so every end seen here is a stop.
const std::string kSource = std::string(CORVANE_SOURCE_DIR) + "/../shared/media/mkv-600s-1fps.mkv";

using test_support::Processes;
using test_support::ProcStat;

// The encoder that `parent` started to write into `folder`, or 0. The same program also
// describes the source (roza9d.exe -probe) and ends at once.
pid_t EncoderOf(pid_t parent, const std::string& folder)
{
    for (const ProcStat& p : Processes())
        if (p.ppid == parent && p.name == "roza9d.exe" && p.state != 'Z')
            for (const std::string& word : test_support::CommandLineOf(p.pid))
                if (word.rfind(folder, 0) == 0) return p.pid;
    return 0;
}

// True when `pid` has ended (reaped here, as this process is the orphans' reaper, or gone).
bool Ended(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the encoder wrote there, its parts folder included.
std::uintmax_t BytesIn(const std::string& folder)
{
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

class ShutdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kSource)) GTEST_SKIP() << "the media corpus is not there (" << kSource << ")";
        // Orphans come to this process, so an encoder that outlives its converter is seen and
        // reaped here rather than by init.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        const testsupport::TestFolders folders = testsupport::MakeTestFolders("shutdown", CORVANE_BIN_DIR);
        work = folders.work;
        programDir = folders.program;
        outputDir = folders.out;
    }

    void TearDown() override
    {
        for (pid_t pid : {encoder, driver})
            if (pid > 0 && !Ended(pid)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        if (!work.empty()) fs::remove_all(work);
    }

    // Starts the driver and returns once its encoder has written some seconds of output.
    void StartRun()
    {
        QProcess process;
        process.setProgram(QStringLiteral(CORVANE_TESTS_BIN_DIR "/corvane_signal_driver"));
        process.setArguments({QString::fromStdString(programDir), QString::fromStdString(kSource)});
        qint64 pid = 0;
        ASSERT_TRUE(process.startDetached(&pid)) << "cannot start the driver";
        // Detached, it is a child of the process that QProcess forks and exits at once, so it
        // comes to this process as an orphan; it is waited for as a child all the same.
        driver = static_cast<pid_t>(pid);
        ASSERT_TRUE(WaitFor([&] { return (encoder = EncoderOf(driver, outputDir)) != 0; }, 30s)) << "no encoder started";
        ASSERT_TRUE(WaitFor([&] { return BytesIn(outputDir) > 32 * 1024; }, 30s)) << "the encoder wrote nothing";
    }

    std::string work, programDir, outputDir;
    pid_t driver = 0;
    pid_t encoder = 0;
};

// The long source is converted in parts, kept in this hidden folder beside the output.
const std::string kParts = ".mkv-600s-1fps.mp4.parts";

// What a run cut short leaves: the parts folder alone, holding its journal and finished pieces
// and nothing half-written; "" when so, else what is wrong.
std::string KeptForLater(const std::string& outputDir)
{
    if (Entries(outputDir) != std::vector<std::string>{kParts}) {
        std::string all;
        for (const std::string& n : Entries(outputDir)) all += " [" + n + "]";
        return "the output folder holds more than the parts:" + all;
    }
    const std::string parts = outputDir + kParts + "/";
    if (!fs::exists(parts + "journal")) return "the parts folder has no journal";
    for (const std::string& n : Entries(parts))
        if (n != "journal" && n.rfind("part-", 0) != 0 && n.rfind("sound.", 0) != 0) return "a working file is left: " + n;
    return {};
}

struct SignalCase
{
    const char* name;
    int signal;
    // The close handling runs: nobody chose to end the run (a logout), so its finished parts are
    // kept for the next start, as after a kill.
    bool closesTheWindow;
};

class EndedBySignal : public ShutdownTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(EndedBySignal, LeavesNoEncoderAndNoFileUnderTheFinalName)
{
    StartRun();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(driver, GetParam().signal), 0);
    EXPECT_TRUE(WaitFor([&] { return Ended(encoder); }, 2000ms)) << "the encoder outlived Corvane by 2 s";
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(driver, &status, WNOHANG) == driver; }, 20s)) << "Corvane did not end";
    driver = 0;
    const std::vector<std::string> names = Entries(outputDir);
    for (const std::string& n : names) EXPECT_NE(n, "mkv-600s-1fps.mp4") << "a stopped file took the final name";
    EXPECT_EQ(KeptForLater(outputDir), "");
    if (GetParam().closesTheWindow) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBySignal,
                         ::testing::Values(SignalCase{"SIGKILL", SIGKILL, false}, SignalCase{"SIGTERM", SIGTERM, true},
                                           SignalCase{"SIGINT", SIGINT, true}, SignalCase{"SIGHUP", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed outright, Corvane cannot name anything; the encoder, told by the kernel, keeps its
// finished parts for the next start, whatever other stop signals reach it meanwhile. Repeated:
// the moment of the kill against the encoder's work matters.
TEST_F(ShutdownTest, KilledOutrightKeepsTheFinishedPartsEveryTime)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        fs::remove_all(outputDir);
        fs::create_directories(outputDir);
        // Each attempt is a first start: the list the last one kept would offer its run again.
        for (const char* store : {"corvane.db", "corvane.db-wal", "corvane.db-shm"}) fs::remove(programDir + store);
        StartRun();
        if (HasFatalFailure()) return;
        ASSERT_EQ(::kill(driver, SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return Ended(encoder); }, 2000ms)) << "the encoder outlived Corvane by 2 s";
        ::waitpid(driver, nullptr, 0);
        driver = 0;
        ASSERT_EQ(KeptForLater(outputDir), "");
        // Every part the journal names plays on its own.
        std::ifstream journal(outputDir + kParts + "/journal");
        std::string line;
        while (std::getline(journal, line)) {
            if (line.rfind("part ", 0) != 0) continue;
            char name[32];
            std::snprintf(name, sizeof name, "part-%05d.mp4", std::atoi(line.c_str() + 5));
            QByteArray out;
            EXPECT_EQ(testsupport::RunProgram("ffprobe",
                                              {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                               QString::fromStdString(outputDir + kParts + "/" + name)},
                                              &out),
                      0);
            EXPECT_GT(out.trimmed().toDouble(), 0.0) << name << " does not play";
        }
    }
}

// An encoder whose converter died before it could ask to be told (here: it names a parent it
// does not have) stops at once, finishing its output as on a stop.
TEST_F(ShutdownTest, EncoderStartedAfterItsParentDiedStopsAtOnce)
{
    const std::string output = outputDir + "orphan.mp4";
    QProcess encoderProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ROZA9D_PARENT_PID", "1"); // never this test's own process
    encoderProcess.setProcessEnvironment(env);
    const auto started = std::chrono::steady_clock::now();
    encoderProcess.start(
        QString::fromStdString(programDir + "roza9d.exe"),
        {"-i", QString::fromStdString(kSource), "-y", "-f", "mp4", "-vcodec", "mpeg4", QString::fromStdString(output)});
    ASSERT_TRUE(encoderProcess.waitForFinished(30000));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(encoderProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(encoderProcess.exitCode(), 255) << encoderProcess.readAllStandardError().toStdString();
    EXPECT_LT(took, 10s);
}

// The settings file can't be read (a folder stands where config.ini belongs): once the window
// is up a box says so. A signal then closes the box and the window, and nothing asks again
// (the close can't save the settings either): the program ends as on any signal.
TEST(SignalDuringStartUpBox, EndsTheProgramWithTheBoxOpen)
{
    char pattern[] = "/tmp/corvane-startbox-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string programDir = std::string(pattern) + "/";
    struct RemoveAll
    {
        std::string dir;
        ~RemoveAll() { fs::remove_all(dir); }
    } removeAll{programDir};
    testsupport::LinkProgramFolder(programDir, CORVANE_BIN_DIR);
    fs::create_directory(programDir + "config.ini");

    QProcess driver;
    driver.start(QStringLiteral(CORVANE_TESTS_BIN_DIR "/corvane_signal_driver"), {QString::fromStdString(programDir)});
    ASSERT_TRUE(driver.waitForStarted()) << "cannot start the driver";
    const std::string box = "modal: The settings file";
    std::string said;
    while (said.find(box) == std::string::npos && driver.waitForReadyRead(20000))
        said += driver.readAllStandardOutput().toStdString();
    ASSERT_NE(said.find(box), std::string::npos) << "no box about the settings file: " << said;

    ASSERT_EQ(::kill(static_cast<pid_t>(driver.processId()), SIGTERM), 0);
    const bool ended = driver.waitForFinished(5000);
    said += driver.readAllStandardOutput().toStdString();
    if (!ended) {
        driver.kill();
        driver.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program was still running 5 s after SIGTERM; it said: " << said;
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    EXPECT_EQ(said.find(box, said.find(box) + 1), std::string::npos) << "the box came up again: " << said;
}

} // namespace
