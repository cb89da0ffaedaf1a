// The runner's streams with a real child: output order and cutting, the error stream, arguments.
#include "RunnerFixture.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

std::string LineText(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "line %05d", i);
    return buf;
}

double MainThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// The child writes everything and exits at once; the main thread first doesn't look at all, for
// longer than the grace time and then for longer than the limit on the whole wait for end of
// file, and then handles the pieces slowly. Nothing may be lost and nothing may come after the end.
TEST_F(RunnerTest, EveryLineArrivesInOrderBeforeTheEndEvenWhenTheMainThreadIsSlow)
{
    constexpr int kLines = 10240;
    for (int pauseMs : {400, 3500}) {
        SCOPED_TRACE("main thread away for " + std::to_string(pauseMs) + " ms");
        events.clear();
        TConsoleIO runner;
        Record(runner);
        runner.SplitMode = smSplitchar;
        int handled = 0;
        runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& t) {
            events.push_back({'o', t});
            if (++handled % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        runner.Start(Child("lines " + std::to_string(kLines)));
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        ASSERT_TRUE(WaitEnd(runner));

        ASSERT_EQ(events.size(), size_t(kLines) + 3); // status, the lines, the empty final piece, status
        EXPECT_EQ(events.front(), (RunnerEvent{'s', "1"}));
        for (int i = 0; i < kLines; ++i) ASSERT_EQ(events[size_t(i) + 1], (RunnerEvent{'o', LineText(i)})) << i;
        EXPECT_EQ(events[kLines + 1], (RunnerEvent{'o', ""}));
        EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
        EXPECT_EQ(runner.LastEnd(), TProcessEnd::Exited);
        EXPECT_EQ(runner.LastExitCode(), 0);
    }
}

// 32 MB as one line arrive in hundreds of reads. Searching the whole line again at every read,
// or copying it along, costs the main thread time that grows with the square of its length
// (about a minute); searching only the new bytes costs what the same bytes cost as lines.
// Measured in CPU time of the main thread, with room to spare for a loaded machine.
TEST_F(RunnerTest, OneLongLineCostsTheMainThreadAboutWhatTheSameBytesAsLinesCost)
{
    constexpr long long kBytes = 32ll << 20;
    auto run = [&](long long lineLength) {
        SCOPED_TRACE("lines of " + std::to_string(lineLength) + " bytes");
        TConsoleIO runner;
        runner.SplitMode = smSplitchar;
        long long offset = 0, pieces = 0, wrongBytes = 0;
        runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& piece) {
            for (size_t i = 0; i < piece.size(); ++i)
                if (piece[i] != 'a' + (offset + static_cast<long long>(i)) % 23) ++wrongBytes;
            offset += static_cast<long long>(piece.size()) + 1;
            ++pieces;
        };
        const double cpu0 = MainThreadCpuSeconds();
        runner.Start(Child("text " + std::to_string(kBytes) + " " + std::to_string(lineLength)));
        EXPECT_TRUE(WaitEnd(runner, 100000));
        const double cpu = MainThreadCpuSeconds() - cpu0;
        EXPECT_EQ(wrongBytes, 0);
        EXPECT_EQ(offset, kBytes + 1); // every byte, and the empty final piece after the last LF
        EXPECT_EQ(pieces, (lineLength == 0 ? 1 : (kBytes + lineLength - 1) / lineLength) + 1);
        return cpu;
    };
    const double asLines = run(100);
    const double asOneLine = run(0);
    EXPECT_LT(asOneLine, 3 * asLines + 2.0) << "s of CPU; as lines: " << asLines << " s";
}

struct CutByMode
{
    const char* name;
    TSplitMode mode;
    char splitChar;
    bool splitReceive;
    const char* writes;              // the child's separate writes, as its arguments
    std::vector<std::string> pieces; // every output event, the final piece last
};

class RunnerCutting : public RunnerTest, public ::testing::WithParamInterface<CutByMode>
{
};

TEST_P(RunnerCutting, CutsTheOutputAsTheModeSays)
{
    const CutByMode& c = GetParam();
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = c.mode;
    runner.SplitChar = c.splitChar;
    runner.SplitReceive = c.splitReceive;
    runner.Start(Child(std::string("write ") + c.writes));
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('o'), c.pieces);
    EXPECT_EQ(events.back(), (RunnerEvent{'s', "0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RunnerCutting,
    ::testing::Values(CutByMode{"CrLf", sm0D0A, '\n', true, R"(a\r\nb \r\nc)", {"a", "b", "c"}},
                      CutByMode{"CrLfSplitAcrossReads", sm0D0A, '\n', true, R"(a\r \nb)", {"a", "b"}},
                      CutByMode{"CrLfEmptyPieces", sm0D0A, '\n', true, R"(\r\n\r\nx\r\n)", {"", "", "x", ""}},
                      CutByMode{"LfKeepsCr", smSplitchar, '\n', true, R"(x\r\ny\n)", {"x\r", "y", ""}},
                      CutByMode{"TwoLfGiveAnEmptyPiece", smSplitchar, '\n', true, R"(a\n\nb\n)", {"a", "", "b", ""}},
                      CutByMode{"OtherChar", smSplitchar, ';', true, R"(a;b; c)", {"a", "b", "c"}},
                      CutByMode{"NoneDeliversEachRead", smNone, '\n', true, R"(p\r\n q)", {"p\r\n", "q", ""}},
                      CutByMode{"SplitReceiveOff", sm0D0A, '\n', false, R"(ab\r\n cd)", {"ab\r\n", "cd", ""}},
                      CutByMode{"NulBytesStay", smSplitchar, ';', true, R"(a\0b;c)", {std::string("a\0b", 3), "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, ErrorStreamArrivesReadByReadAndUncut)
{
    TConsoleIO runner;
    Record(runner);
    runner.Start(Child(R"(stderr a\nb\n c)"));
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('e'), (std::vector<std::string>{"a\nb\n", "c"}));
    EXPECT_EQ(Of('o'), std::vector<std::string>{""}); // only the final piece
}

TEST_F(RunnerTest, OutputWithoutHandlerIsDroppedAtTheEnd)
{
    TConsoleIO runner;
    runner.Start(Child("write unwanted"));
    ASSERT_TRUE(WaitEnd(runner));
    Record(runner);
    runner.Start(Child("write wanted"));
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('o'), std::vector<std::string>{"wanted"});
}

TEST_F(RunnerTest, ArgumentsArriveVerbatim)
{
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.SplitChar = '\0';
    runner.Start(Child(R"(args "a b" "say \"hi\"" C:\path\ "tail\\" "" 'single' $HOME ;|&)"));
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('o'), (std::vector<std::string>{"a b", "say \"hi\"", R"(C:\path\)", "tail\\", "", "'single'", "$HOME",
                                                 ";|&", ""}));
}

TEST_F(RunnerTest, ProgramPathWithBlanksInQuotes)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("corvane console test " + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "child with blanks";
    fs::copy_file(ChildPath(), program, fs::copy_options::overwrite_existing);
    TConsoleIO runner;
    Record(runner);
    runner.Start("\"" + program.string() + "\" exit 7");
    ASSERT_TRUE(WaitEnd(runner));
    fs::remove_all(dir);
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Exited);
    EXPECT_EQ(runner.LastExitCode(), 7);
}

TEST_F(RunnerTest, StartsInTheGivenDirectory)
{
    const std::string dir = std::filesystem::canonical(CORVANE_SOURCE_DIR).string();
    TConsoleIO runner;
    Record(runner);
    runner.SplitMode = smSplitchar;
    runner.Start(Child("pwd"), dir);
    ASSERT_TRUE(WaitEnd(runner));
    EXPECT_EQ(Of('o'), (std::vector<std::string>{dir, ""}));
}
