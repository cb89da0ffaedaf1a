// Commands to a real child: their terminators, their bytes, their order, and that sending them
// never waits for the child, whatever it does with its input and output.
#include "RunnerFixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

struct TerminatorCase
{
    const char* name;
    TSplitMode mode;
    bool splitSend;
    std::string received;
};

class RunnerTerminator : public RunnerTest, public ::testing::WithParamInterface<TerminatorCase>
{
};

TEST_P(RunnerTerminator, CommandsEndAsTheModeSays)
{
    const TerminatorCase& c = GetParam();
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = c.mode;
    runner.SplitSend = c.splitSend;
    runner.SplitReceive = false;
    runner.Start(Child("echo " + std::to_string(c.received.size())));
    runner.SendCommand("q");
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Joined('o'), c.received);
    EXPECT_EQ(runner.LastExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunnerTerminator,
                         ::testing::Values(TerminatorCase{"Lf", smSplitchar, true, "q\n"},
                                           TerminatorCase{"CrLf", sm0D0A, true, "q\r\n"},
                                           TerminatorCase{"None", smNone, true, "q"},
                                           TerminatorCase{"SplitSendOff", sm0D0A, false, "q"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, CommandsRoundTripIntactFromOneByteToTenKilobytes)
{
    for (size_t size : {size_t(1), size_t(1025), size_t(10240)}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + 1) % 256); // NUL, CR, LF too
        events.clear();
        TConsoleIO runner;
        Record(runner);
        runner.SplitMode = smNone;
        runner.Start(Child("echo " + std::to_string(size)));
        runner.SendCommand(data);
        ASSERT_TRUE(WaitEnd(runner));
        EXPECT_EQ(Joined('o'), data) << size << " bytes";
    }
}

// Each command is more than the child's input and output pipes hold together, and the child
// writes back what it reads: a SendCommand that waited until the pipe took the bytes would wait
// for ever (the child waits for its output to be read, the reader for the main thread). Small
// commands follow the big ones and must not overtake them.
TEST_F(RunnerTest, AMegabyteOfCommandsToAChildThatEchoesThemKeepsTheEventLoopRunning)
{
    std::vector<std::string> commands;
    size_t total = 0;
    auto add = [&](size_t size) {
        std::string command(size, '\0');
        for (size_t i = 0; i < size; ++i) command[i] = static_cast<char>('A' + (commands.size() + i) % 26);
        total += size + 1; // and the LF
        commands.push_back(std::move(command));
    };
    for (size_t size : {300000, 200000, 140000}) add(size);
    for (size_t i = 0; total < (1u << 20); ++i) add(1 + i * 37 % 2000);

    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("echo " + std::to_string(total)));
    int ticks = 0;
    QTimer ticker; // fires whenever the event loop comes round
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    QElapsedTimer clock;
    qint64 longestSend = 0;
    for (const std::string& command : commands) {
        clock.start();
        runner.SendCommand(command);
        longestSend = std::max(longestSend, clock.elapsed());
    }
    EXPECT_LT(longestSend, 5000) << "ms in one SendCommand";
    ASSERT_TRUE(WaitEnd(runner, 60000));
    EXPECT_GT(ticks, 0);
    std::vector<std::string> expected = commands;
    expected.push_back(""); // the final piece
    EXPECT_TRUE(Of('o') == expected) << Joined('o').size() << " bytes came back of " << total;
    EXPECT_EQ(runner.LastExitCode(), 0);
}

// The child never reads its input, so most of the first command stays queued, and the second
// goes behind it; then the child dies and its input closes under the queue.
TEST_F(RunnerTest, SendCommandRaisesOnceTheChildHasClosedItsInputAlsoWithCommandsQueued)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("sleep 60000"));
    ASSERT_TRUE(PumpUntil([&] { return Pids().size() == 1; }));
    const long pid = Pids()[0];
    runner.SendCommand(std::string(512 * 1024, 'x'));
    runner.SendCommand("behind");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // No event is handled meanwhile, so the runner still holds the child; only its closed input
    // shows, as soon as the system has taken the dead child's descriptors away.
    std::string raised;
    QElapsedTimer clock;
    clock.start();
    while (raised.empty() && clock.elapsed() < 20000) {
        try {
            runner.SendCommand("more");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } catch (const std::runtime_error& e) {
            raised = e.what();
        }
    }
    EXPECT_NE(raised.find("Broken pipe"), std::string::npos) << raised;
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_NO_THROW(runner.Stop()); // its command can't be written either, which is no failure
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Crashed);
    EXPECT_EQ(runner.LastSignal(), SIGKILL);
}

// A child that obeys the terminate command ends without a kill, also when commands are still
// queued for it: Stop blocks the main thread while it waits for the child, so the queued
// commands and the terminate command behind them must reach the child meanwhile, in order.
TEST_F(RunnerTest, StopWritesTheTerminateCommandAfterTheQueuedOnesAndAnObeyingChildNeedsNoKill)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.EnableKill = true;
    runner.WaitTimeout = 20000; // a child that never gets "quit" is killed only after this
    runner.Start(Child("obey"));
    const std::string big(400 * 1024, 'c');
    runner.SendCommand(big);
    runner.SendCommand("second");
    runner.Stop();
    EXPECT_TRUE(runner.IsRunning()); // the end is reported by the event loop, not by Stop
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Exited);
    EXPECT_EQ(runner.LastExitCode(), 0);
    EXPECT_EQ(Of('o'), (std::vector<std::string>{"ready", "read " + std::to_string(big.size() + 1 + 7), ""}));
}
