// The runner's life cycle with a real child: how a child ends, Stop, failed starts, many
// children in a row, release while a child runs, and handlers that throw.
#include "RunnerFixture.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int OpenDescriptors()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// Gone, or a zombie that nobody but init will reap (a grandchild whose parent is gone).
bool Dead(long pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

// Waits, without handling events, until the process has ended (it may stay a zombie: the
// runner reaps it when it handles the end).
bool EndsWithoutEvents(long pid, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 5) {
        if (Dead(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Dead(pid);
}

// Our own child is reaped: no zombie left behind.
bool Reaped(long pid)
{
    return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) == -1 && errno == ECHILD && Dead(pid);
}

void KillIfAlive(long pid)
{
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace

struct ExitCase
{
    const char* args;
    TProcessEnd end;
    int code;
    int signal;
};

class RunnerExit : public RunnerTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(RunnerExit, ReportsHowTheChildEnded)
{
    const ExitCase& c = GetParam();
    TConsoleIO runner;
    Record(runner);
    runner.Start(Child(c.args));
    // Until the end has been handled the runner still holds the child, however long ago it ended.
    ASSERT_TRUE(EndsWithoutEvents(runner.LastProcessId()));
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::NotEnded);
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), c.end);
    EXPECT_EQ(runner.LastExitCode(), c.code);
    EXPECT_EQ(runner.LastSignal(), c.signal);
    EXPECT_EQ(events, (std::vector<RunnerEvent>{{'s', "1"}, {'o', ""}, {'s', "0"}}));
}

INSTANTIATE_TEST_SUITE_P(Ends, RunnerExit,
                         ::testing::Values(ExitCase{"exit 0", TProcessEnd::Exited, 0, 0},
                                           ExitCase{"exit 1", TProcessEnd::Exited, 1, 0},
                                           ExitCase{"exit 42", TProcessEnd::Exited, 42, 0},
                                           ExitCase{"exit 255", TProcessEnd::Exited, 255, 0},
                                           ExitCase{"crash", TProcessEnd::Crashed, 0, SIGSEGV}));

TEST_F(RunnerTest, StopKillsAChildThatIgnoresTheCommandWithItsGrandchildren)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.EnableKill = true;
    runner.WaitTimeout = 100;
    runner.Start(Child("ignore"));
    ASSERT_TRUE(PumpUntil([&] { return Pids().size() == 2; }));
    const std::vector<long> pids = Pids();
    runner.Stop();
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Killed);
    EXPECT_EQ(runner.LastSignal(), SIGKILL);
    EXPECT_TRUE(Reaped(pids[0]));
    EXPECT_TRUE(PumpUntil([&] { return Dead(pids[1]); }, 2000)) << "grandchild " << pids[1];
    KillIfAlive(pids[1]);
}

TEST_F(RunnerTest, StopWithoutCommandKillsAtOnce)
{
    TConsoleIO runner;
    Record(runner);
    runner.EnableKill = true;
    runner.TerminateCommand = "";
    runner.WaitTimeout = 60000; // not waited for: there is no command to wait on
    runner.Start(Child("sleep 60000"));
    runner.Stop();
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Killed);
}

TEST_F(RunnerTest, StopWithoutKillOnlyWritesTheCommand)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.WaitTimeout = 60000; // not waited for either: no kill is allowed
    runner.Start(Child("ignore"));
    ASSERT_TRUE(PumpUntil([&] { return Pids().size() == 2; }));
    const std::vector<long> pids = Pids();
    runner.Stop();
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_FALSE(Dead(pids[0]));

    runner.EnableKill = true;
    runner.WaitTimeout = 0;
    runner.Stop();
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Killed);
    KillIfAlive(pids[1]);
}

TEST_F(RunnerTest, StopWhileIdleDoesNothing)
{
    TConsoleIO runner;
    Record(runner);
    runner.EnableKill = true;
    runner.Stop();
    runner.Start(Child("exit 3"));
    ASSERT_TRUE(WaitEnd(runner));
    runner.Stop(); // after the end: nothing to write to, nothing to kill
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_EQ(runner.LastExitCode(), 3);
    EXPECT_EQ(events, (std::vector<RunnerEvent>{{'s', "1"}, {'o', ""}, {'s', "0"}}));
    EXPECT_THROW(runner.SendCommand("x"), std::logic_error);
}

TEST_F(RunnerTest, StopRightAfterTheChildEndedIsNoError)
{
    TConsoleIO runner;
    Record(runner);
    runner.EnableKill = true;
    runner.Start(Child("exit 0"));
    ASSERT_TRUE(EndsWithoutEvents(runner.LastProcessId())); // ended, not yet handled
    // Writing to a child that is gone fails with an error, not with SIGPIPE ending this program.
    EXPECT_THROW(runner.SendCommand("x"), std::runtime_error);
    EXPECT_NO_THROW(runner.Stop());
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Exited);
}

// A second child must not inherit the pipes of the first: a write end held open elsewhere
// would keep the first child's reader from ever seeing end of file.
TEST_F(RunnerTest, ChildrenInheritNoDescriptorOfTheRunners)
{
    // What this test program itself got without close-on-exec passes on to every child anyway.
    std::set<std::string> ownInheritable;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (fd > 2 && fd != dirfd(d) && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ownInheritable.insert(e->d_name);
        }
        closedir(d);
    }
    TConsoleIO first;
    first.Start(Child("sleep 2000"));
    TConsoleIO second;
    Record(second);
    second.Start(Child("fds"));
    ASSERT_TRUE(WaitEnd(second));
    std::istringstream listed(Joined('o'));
    std::string fd, target;
    while (listed >> fd >> target) EXPECT_TRUE(ownInheritable.count(fd)) << "inherited " << fd << " " << target;
    first.EnableKill = true;
    first.TerminateCommand = "";
    first.Stop();
    ASSERT_TRUE(WaitEnd(first));
}

struct BadStart
{
    const char* name;
    std::string commandLine;
    std::string directory;
    std::vector<std::string> messageHas;
};

class RunnerBadStart : public RunnerTest, public ::testing::WithParamInterface<BadStart>
{
};

TEST_P(RunnerBadStart, RaisesNamingWhatFailedAndStaysIdle)
{
    const BadStart& c = GetParam();
    const int before = OpenDescriptors();
    TConsoleIO runner;
    Record(runner);
    try {
        runner.Start(c.commandLine, c.directory);
        FAIL() << "Start did not raise";
    } catch (const std::runtime_error& e) {
        for (const std::string& part : c.messageHas)
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_TRUE(events.empty());
    // The runner can still start a child afterwards.
    runner.Start(Child("exit 0"));
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(OpenDescriptors(), before + 1); // the runner's own event descriptor
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadStart,
    ::testing::Values(
        BadStart{"MissingProgram", "/nonexistent/roza9d.exe -i x", "", {"/nonexistent/roza9d.exe", "No such file"}},
        BadStart{"MissingBareName", "corvane-no-such-program", "", {"corvane-no-such-program", "No such file"}},
        BadStart{
            "NotExecutable", "\"" CORVANE_SOURCE_DIR "/CMakeLists.txt\"", "", {"CMakeLists.txt", "Permission denied"}},
        BadStart{"EmptyCommandLine", "", "", {"no program"}}, BadStart{"BlankCommandLine", "  \t ", "", {"no program"}},
        BadStart{"MissingDirectory", "/bin/true", "/nonexistent/folder", {"/nonexistent/folder", "No such file"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, StartWhileRunningIsRefused)
{
    TConsoleIO runner;
    Record(runner);
    runner.Start(Child("sleep 200"));
    EXPECT_THROW(runner.Start(Child("exit 0")), std::logic_error);
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('s'), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(runner.LastExitCode(), 0);
}

// Each child is started from the end handler of the one before; each writes its number with
// no line end, so anything carried over would show in the next final piece.
TEST_F(RunnerTest, HundredChildrenInARowFromTheEndHandlerCarryNothingOverAndLeakNoDescriptor)
{
    constexpr int kChildren = 100;
    const int before = OpenDescriptors();
    {
        TConsoleIO runner;
        int started = 0;
        std::vector<std::string> finals;
        std::string pending;
        runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& t) { pending = t; };
        runner.OnReceiveError = [&](TConsoleIO*, const std::string& t) { finals.push_back("error " + t); };
        runner.OnProcessStatusChange = [&](TConsoleIO* r, bool on) {
            if (on) return;
            finals.push_back(pending);
            EXPECT_EQ(r->LastExitCode(), 0);
            if (started < kChildren) r->Start(Child("write child" + std::to_string(started++)));
        };
        runner.Start(Child("write child" + std::to_string(started++)));
        ASSERT_TRUE(PumpUntil([&] { return int(finals.size()) == kChildren; }, 60000));
        for (int i = 0; i < kChildren; ++i) EXPECT_EQ(finals[size_t(i)], "child" + std::to_string(i));
        EXPECT_FALSE(runner.IsRunning());
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(RunnerTest, ReleaseWhileAWorkerWaitsInItsHandOffEndsTheChild)
{
    long pid = 0, grandchild = 0;
    {
        auto runner = std::make_unique<TConsoleIO>();
        Record(*runner);
        runner->SplitMode = smSplitchar;
        runner->WaitTimeout = 50;
        runner->Start(Child("ignore flood"));
        ASSERT_TRUE(PumpUntil([&] { return Pids().size() == 2; }));
        pid = Pids()[0];
        grandchild = Pids()[1];
        // Stop handling events: the output reader blocks in its next hand-off.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        runner.reset();
    }
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
    EXPECT_TRUE(Reaped(pid));
    EXPECT_TRUE(PumpUntil([&] { return Dead(grandchild); }, 2000));
    KillIfAlive(grandchild);
}

TEST_F(RunnerTest, ReleaseWithoutStopLeavesTheChildRunningAndStillReapsIt)
{
    long pid = 0;
    {
        TConsoleIO runner;
        Record(runner);
        runner.SplitMode = smSplitchar;
        runner.StopProcessOnFree = false;
        runner.Start(Child("sleep 300"));
        ASSERT_TRUE(PumpUntil([&] { return Pids().size() == 1; }));
        pid = Pids()[0];
    }
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
    EXPECT_FALSE(Dead(pid)); // still sleeping
    EXPECT_TRUE(PumpUntil([&] { return Reaped(pid); }, 5000));
}

// A grandchild that keeps the pipes open must not hold up the end for long.
TEST_F(RunnerTest, GrandchildHoldingThePipesDoesNotDelayTheEnd)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("hold"));
    const bool ended = WaitEnd(runner, 5000);
    const std::vector<long> pids = Pids();
    if (pids.size() == 2) KillIfAlive(pids[1]);
    ASSERT_TRUE(ended);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(Of('o').back(), "done");
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
}

// A grandchild that goes on writing after the child has ended: what it writes while it keeps
// writing is read, the end comes once it falls quiet, and the gaps between its lines are well
// below the grace time while all of them together take longer.
TEST_F(RunnerTest, GrandchildStillWritingAfterTheEndIsReadUntilItFallsQuiet)
{
    constexpr int kLines = 15;
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("trail " + std::to_string(kLines) + " 30"));
    const bool ended = WaitEnd(runner, 5000);
    const std::vector<long> pids = Pids();
    if (pids.size() == 2) KillIfAlive(pids[1]);
    ASSERT_TRUE(ended);
    ASSERT_EQ(pids.size(), 2u);
    std::vector<std::string> expected{"pid " + std::to_string(pids[0]) + " " + std::to_string(pids[1])};
    for (int i = 0; i < kLines; ++i) expected.push_back("trail " + std::to_string(i));
    expected.push_back("");
    EXPECT_EQ(Of('o'), expected);
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
}

// ...but one that never stops can't hold the end back for ever, and what it wrote until then
// arrives in order, without a gap.
TEST_F(RunnerTest, GrandchildWritingWithoutEndCannotHoldTheEndBack)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("trail 0 5"));
    const bool ended = WaitEnd(runner, 10000);
    const std::vector<long> pids = Pids();
    if (pids.size() == 2) KillIfAlive(pids[1]);
    ASSERT_TRUE(ended);
    ASSERT_EQ(pids.size(), 2u);
    const std::vector<std::string> pieces = Of('o');
    ASSERT_GE(pieces.size(), 2u);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) ASSERT_EQ(pieces[i], "trail " + std::to_string(i - 1));
    EXPECT_EQ(pieces.back(), "");
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
}

TEST_F(RunnerTest, HandlerExceptionsReachTheErrorBoxAndChangeNothing)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& t) {
        events.push_back({'o', t});
        if (t == "line 00003") throw std::runtime_error("bad line");
    };
    runner.OnProcessStatusChange = [&](TConsoleIO*, bool on) {
        events.push_back({'s', on ? "1" : "0"});
        throw std::runtime_error(on ? "bad start" : "bad end");
    };
    runner.Start(Child("lines 10"));
    EXPECT_TRUE(runner.IsRunning());
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(errorBox, (std::vector<std::string>{"bad start", "bad line", "bad end"}));
    EXPECT_EQ(Of('o').size(), 11u); // ten lines, each once, and the final piece
    EXPECT_EQ(Of('o')[4], "line 00004");
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Exited);
    runner.Start(Child("exit 0")); // still usable
    ASSERT_TRUE(WaitEnd(runner));
}
