// Several encoders at once: rows start in list order up to the number allowed, a change of that
// number takes effect at once, one row can be stopped or left out while the others go on, Stop
// ends them all, and the file-exists questions come one at a time. Stand-in encoders that wait
// for a release file make every moment of a run reachable; the real encoder converts real files.
#include "RunClassFixture.h"

#include "support/Processes.h"

#include <functional>
#include <set>
#include <unistd.h>

using namespace run_class;

namespace {

// A fixture step: when `ready` holds, `act` runs once and the next step is looked at.
struct Step
{
    std::function<bool()> ready;
    std::function<void()> act;
};

class ParallelRunTest : public ConversionRunTest
{
protected:
    // A stand-in encoder that writes "half" at once, then waits: for the release file of
    // `name` (then it writes "new" and succeeds) or for a line on its input, the run's "q"
    // (then it ends with what it has, as the encoder does).
    std::string Held(const std::string& name)
    {
        fs::create_directories(root + "rel");
        const std::string script = "out=$1; rel=$2; printf half > \"$out\"; while :; do "
                                   "[ -e \"$rel\" ] && { printf new > \"$out\"; exit 0; }; "
                                   "read -t 0.05 line; [ $? -le 128 ] && exit 0; done";
        return Source(name + ".avi", "bash -c '" + script + "' _ \"$out\" '" + root + "rel/" + name + "'");
    }
    void Release(const std::string& name) { WriteFile(root + "rel/" + name, ""); }

    // Runs `snapshot` to its end while a 10 ms tick walks `steps` and notes how many rows
    // converted at once.
    void Drive(ConversionRun& run, RunSnapshot snapshot, std::vector<Step> steps)
    {
        std::size_t at = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            mostAtOnce = std::max(mostAtOnce, run.ConvertingRows().size());
            while (at < steps.size() && steps[at].ready()) steps[at++].act();
        });
        tick.start();
        RunToEnd(run, std::move(snapshot));
        EXPECT_EQ(at, steps.size()) << "the run ended before step " << at;
    }

    // The position of `event` in the recorded events, or -1.
    long IndexOf(const std::string& event) const
    {
        const auto it = std::find(events.begin(), events.end(), event);
        return it == events.end() ? -1 : static_cast<long>(it - events.begin());
    }

    std::size_t mostAtOnce = 0;
};

using Rows = std::vector<int>;

// Raising the number starts waiting rows at once; lowering it lets the running rows finish and
// starts no new one until fewer than it run. Each encoder's thread budget follows the number
// at its start, and a single encoder's command line carries none.
TEST_F(ParallelRunTest, ChangeOfTheNumberTakesEffectAtOnce)
{
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) sources.push_back(Held("r" + std::to_string(i)));
    RunSnapshot snapshot = Snapshot(sources, root + "fake/");
    snapshot.Processors = 4;

    TConsoleIO runner;
    ConversionRun run(&runner);
    Rows whenRow0Ended, whenRow1Ended;
    Drive(run, std::move(snapshot),
          {{[&] { return run.ConvertingRows() == Rows{0}; }, [&] { run.SetJobs(3); }},
           {[&] {
                return run.ConvertingRows() == Rows({0, 1, 2});
            },
            [&] {
                run.SetJobs(1);
                Release("r0");
            }},
           {[&] { return run.Results()[0].Verdict.State == RowState::Converted; },
            [&] {
                whenRow0Ended = run.ConvertingRows();
                Release("r1");
            }},
           {[&] { return run.Results()[1].Verdict.State == RowState::Converted; },
            [&] {
                whenRow1Ended = run.ConvertingRows();
                Release("r2");
            }},
           {[&] { return run.ConvertingRows() == Rows{3}; },
            [&] {
                for (const char* name : {"r3", "r4", "r5"}) Release(name);
            }}});

    EXPECT_EQ(whenRow0Ended, Rows({1, 2})) << "a row started although more than the number ran";
    EXPECT_EQ(whenRow1Ended, Rows({2}));
    EXPECT_GT(IndexOf("start 3"), IndexOf("end 2"));
    EXPECT_EQ(mostAtOnce, 3u);
    for (const RowResult& r : run.Results()) EXPECT_EQ(r.Verdict.State, RowState::Converted) << r.Verdict.Reason;
    EXPECT_EQ(commands[0].find("-threads"), std::string::npos) << commands[0];
    EXPECT_NE(commands[1].find(" -threads 1"), std::string::npos) << commands[1]; // 4 processors, 3 jobs
    EXPECT_NE(commands[2].find(" -threads 1"), std::string::npos) << commands[2];
    EXPECT_EQ(commands[3].find("-threads"), std::string::npos) << commands[3];
    EXPECT_EQ(Entries(root + "out"),
              (std::vector<std::string>{"r0.mp4", "r1.mp4", "r2.mp4", "r3.mp4", "r4.mp4", "r5.mp4"}));
    // The window is locked while any encoder runs: from row 0's start to row 2's end, then
    // once for each of rows 3, 4 and 5, which ran alone.
    std::vector<std::string> locks;
    for (const std::string& e : events)
        if (e == "running" || e == "ended") locks.push_back(e);
    EXPECT_EQ(locks, (std::vector<std::string>{"running", "ended", "running", "ended", "running", "ended", "running",
                                               "ended"}));
    EXPECT_EQ(events.back(), "finished");
}

// Stopping one converting row keeps its partial file and lets the others convert; a waiting
// row left out never starts, and the next one takes its place.
TEST_F(ParallelRunTest, StopOneRowAndLeaveOneOut)
{
    std::vector<std::string> sources;
    for (int i = 0; i < 5; ++i) sources.push_back(Held("r" + std::to_string(i)));
    RunSnapshot snapshot = Snapshot(sources, root + "fake/");
    snapshot.Jobs = 3;

    TConsoleIO runner;
    ConversionRun run(&runner);
    bool stopped = false, leftOut = false, leftOutRunning = true, stoppedWaiting = true;
    Drive(run, std::move(snapshot),
          {{[&] {
                return run.ConvertingRows() == Rows({0, 1, 2});
            },
            [&] {
                stopped = run.StopRow(1);
                leftOut = run.LeaveOut(3);
                leftOutRunning = run.LeaveOut(0);
                stoppedWaiting = run.StopRow(4);
            }},
           {[&] {
                return run.ConvertingRows() == Rows({0, 2, 4});
            },
            [&] {
                for (const char* name : {"r0", "r2", "r4"}) Release(name);
            }}});

    EXPECT_TRUE(stopped);
    EXPECT_TRUE(leftOut);
    EXPECT_FALSE(leftOutRunning) << "a converting row can't be left out";
    EXPECT_FALSE(stoppedWaiting) << "a waiting row has no encoder to stop";
    const std::vector<RowState> states = {RowState::Converted, RowState::Stopped, RowState::Converted,
                                          RowState::LeftOut, RowState::Converted};
    for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(run.Results()[i].Verdict.State, states[i]) << i;
    EXPECT_EQ(run.Results()[1].OutputPath, root + "out/r1 (partial).mp4");
    EXPECT_EQ(IndexOf("start 3"), -1);
    EXPECT_EQ(Entries(root + "out"), (std::vector<std::string>{"r0.mp4", "r1 (partial).mp4", "r2.mp4", "r4.mp4"}));
    EXPECT_FALSE(run.StopRequested()) << "stopping one row is no stop of the run";
}

// Stop ends every running encoder: what each wrote goes under "(partial)", nothing under a
// final name; a row that had converted keeps its file, and no waiting row starts.
TEST_F(ParallelRunTest, StopEndsThemAll)
{
    std::vector<std::string> sources;
    for (int i = 0; i < 5; ++i) sources.push_back(Held("r" + std::to_string(i)));
    RunSnapshot snapshot = Snapshot(sources, root + "fake/");
    snapshot.Jobs = 3;

    TConsoleIO runner;
    ConversionRun run(&runner);
    Drive(run, std::move(snapshot),
          {{[&] {
                return run.ConvertingRows() == Rows({0, 1, 2});
            },
            [&] { Release("r0"); }},
           {[&] {
                return run.ConvertingRows() == Rows({1, 2, 3});
            },
            [&] { run.Stop(); }}});

    const std::vector<RowState> states = {RowState::Converted, RowState::Stopped, RowState::Stopped, RowState::Stopped,
                                          RowState::NotStarted};
    for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(run.Results()[i].Verdict.State, states[i]) << i;
    EXPECT_EQ(Entries(root + "out"),
              (std::vector<std::string>{"r0.mp4", "r1 (partial).mp4", "r2 (partial).mp4", "r3 (partial).mp4"}));
    EXPECT_EQ(IndexOf("start 4"), -1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
    EXPECT_EQ(events.back(), "finished");
    EXPECT_EQ(run.RunningEncoders(), 0);
}

// The file-exists question comes when a row is about to start, one at a time: while one is
// open (a modal dialog runs the event loop), the rows after it wait, even with encoders free.
// Two rows of one output name never convert at once either: the second waits for the first, so
// its question sees the first one's file.
TEST_F(ParallelRunTest, QuestionsComeOneAtATime)
{
    fs::create_directories(root + "in/b");
    const std::string quick = "sleep 0.3; printf new > \"$out\"; exit 0";
    const std::vector<std::string> sources = {Source("r0.avi", quick), Source("r1.avi", quick), Source("r2.avi", quick),
                                              Source("b/r2.avi", quick), Source("r3.avi", quick)};
    WriteFile(root + "out/r1.mp4", "the user's");
    WriteFile(root + "out/r2.mp4", "the user's");
    RunSnapshot snapshot = Snapshot(sources, root + "fake/");
    snapshot.Jobs = 3;

    TConsoleIO runner;
    ConversionRun run(&runner);
    int open = 0, mostOpen = 0;
    std::vector<std::string> asked;
    snapshot.ResolveOutput = [&](const std::string& output, const std::string& source, const std::string& earlier) {
        mostOpen = std::max(mostOpen, ++open);
        asked.push_back(fs::path(source).lexically_relative(root + "in").string() + " earlier=" + earlier);
        events.push_back("asking");
        QEventLoop modal; // as the dialog would: events go on while it is open
        QTimer::singleShot(300, &modal, &QEventLoop::quit);
        modal.exec();
        events.push_back("answered");
        --open;
        std::string free = output;
        while (fs::exists(free)) free = free.substr(0, free.size() - 4) + "(1).mp4";
        return free;
    };
    Drive(run, std::move(snapshot), {});

    EXPECT_EQ(mostOpen, 1) << "two questions were open at once";
    EXPECT_EQ(asked, (std::vector<std::string>{"r0.avi earlier=", "r1.avi earlier=", "r2.avi earlier=",
                                               "b/r2.avi earlier=" + sources[2], "r3.avi earlier="}));
    for (const RowResult& r : run.Results()) EXPECT_EQ(r.Verdict.State, RowState::Converted) << r.Verdict.Reason;
    // The second "r2" waits for the first one's end.
    EXPECT_GT(IndexOf("start 3"), IndexOf("end 2"));
    EXPECT_EQ(Entries(root + "out"), (std::vector<std::string>{"r0.mp4", "r1(1).mp4", "r1.mp4", "r2(1)(1).mp4",
                                                               "r2(1).mp4", "r2.mp4", "r3.mp4"}));
    EXPECT_EQ(ReadFile(root + "out/r1.mp4"), "the user's");
}

// Encoders of this process named roza9d.exe that are alive (not yet ended).
int LiveEncoders()
{
    int count = 0;
    for (const test_support::ProcStat& p : test_support::Processes())
        if (p.name == "roza9d.exe" && p.ppid == ::getpid() && p.state != 'Z') ++count;
    return count;
}

// The real encoder, three at once over six files (three of them Matroska, which reach the
// encoder through a wrapper script each): six good outputs, and never more than three encoders
// alive at any sampled moment.
TEST_F(ParallelRunTest, RealEncodersThreeAtOnce)
{
    const std::string real = root + "real/";
    fs::create_directories(real);
    fs::create_symlink(std::string(CORVANE_BIN_DIR) + "/roza9d.exe", real + "roza9d.exe");
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) {
        const std::string path = root + "in/clip" + std::to_string(i) + (i % 2 ? ".mkv" : ".avi");
        ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     QString("testsrc=size=160x120:rate=25:duration=%1").arg(2 + i % 3),
                                                     "-f", "lavfi", "-i", "sine=duration=4", "-shortest",
                                                     QString::fromStdString(path)}),
                  0);
        sources.push_back(path);
    }
    RunSnapshot snapshot = Snapshot(sources, real);
    snapshot.Jobs = 3;
    snapshot.Command.Boxes.VideoSize = "640x480"; // so each takes a moment

    TConsoleIO runner;
    ConversionRun run(&runner);
    int mostAlive = 0;
    QTimer sample;
    sample.setInterval(5);
    QObject::connect(&sample, &QTimer::timeout, [&] { mostAlive = std::max(mostAlive, LiveEncoders()); });
    sample.start();
    RunToEnd(run, std::move(snapshot));

    EXPECT_LE(mostAlive, 3);
    EXPECT_GE(mostAlive, 2) << "the encoders never overlapped";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const RowResult& r = run.Results()[i];
        ASSERT_EQ(r.Verdict.State, RowState::Converted) << sources[i] << ": " << r.Verdict.Reason;
        QByteArray out;
        ASSERT_EQ(testsupport::RunProgram("ffprobe",
                                          {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                           QString::fromStdString(r.OutputPath)},
                                          &out),
                  0)
            << r.OutputPath;
        EXPECT_NEAR(out.trimmed().toDouble(), 2 + static_cast<int>(i) % 3, 0.3) << r.OutputPath;
    }
    EXPECT_EQ(Entries(root + "out").size(), 6u);
}

} // namespace
