// The conversion run without a window: a stand-in encoder (a shell script that does what its
// source file says) for every way an encoder can end, and the real encoder for the main paths.
#include "RunClassFixture.h"

#include <csignal>

using namespace run_class;

namespace {

// How the encoder ends decides the row: its exit status says what kind of failure it was (or
// that the file came out short), its last "error:" (or "warning:") line says why, and a file
// written under the working name takes the final name only when the encoder ended well.
TEST_F(ConversionRunTest, VerdictFollowsHowTheEncoderEnded)
{
    struct Case
    {
        const char* name;
        const char* fragment;
        RowState state;
        FailureKind kind;
        const char* reason; // part of it
        std::vector<std::string> outputs;
    };
    const std::vector<Case> cases = {
        {"converted", "printf new > \"$out\"; exit 0", RowState::Converted, FailureKind::None, "", {"converted.mp4"}},
        // Complete, but far shorter than the source claims: under its final name, never "(partial)".
        {"short",
         "printf some > \"$out\"; echo 'warning: a frame was dropped' >&2;"
         "echo 'warning: the output holds only 00:00:05.00 of the 10:00:00.00 that x says it lasts' >&2; exit 6",
         RowState::Short,
         FailureKind::None,
         "the output holds only 00:00:05.00 of the 10:00:00.00",
         {"short.mp4"}},
        {"input",
         "echo 'error: cannot read input x: Invalid data found' >&2; exit 3",
         RowState::Failed,
         FailureKind::Input,
         "cannot read input x: Invalid data found",
         {}},
        {"script",
         "echo 'error: script mine.avs line 2: unknown' >&2; exit 2",
         RowState::Failed,
         FailureKind::Input,
         "script mine.avs line 2",
         {}},
        {"output",
         "echo 'error: cannot write o.mp4: no such folder' >&2; exit 4",
         RowState::Failed,
         FailureKind::Output,
         "no such folder",
         {}},
        {"options",
         "echo 'ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration' >&2;"
         "echo 'error: the start time 00:01:00.00 lies beyond the end of the input' >&2; exit 1",
         RowState::Failed,
         FailureKind::Options,
         "lies beyond the end",
         {}},
        {"outside stop", "exit 255", RowState::Failed, FailureKind::Other, "stopped from outside", {}},
        {"other status", "echo 'something odd' >&2; exit 9", RowState::Failed, FailureKind::Other, "something odd", {}},
        // A conversion in parts stopped with "keep": nothing failed, nothing was written.
        {"kept for later", "exit 7", RowState::Kept, FailureKind::None, "", {}},
        {"crash",
         "printf half > \"$out\"; kill -SEGV $$",
         RowState::Failed,
         FailureKind::Other,
         "signal 11",
         {"crash (partial).mp4"}},
        {"no output", "exit 0", RowState::Failed, FailureKind::Other, "wrote no file", {}},
    };
    std::vector<std::string> sources;
    for (const Case& c : cases) sources.push_back(Source(std::string(c.name) + ".avi", c.fragment));

    TConsoleIO runner;
    ConversionRun run(&runner);
    RunToEnd(run, Snapshot(sources, root + "fake/"));

    ASSERT_EQ(run.Results().size(), cases.size());
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const RowResult& r = run.Results()[i];
        EXPECT_EQ(r.Verdict.State, c.state) << c.name;
        EXPECT_EQ(r.Verdict.Kind, c.kind) << c.name;
        EXPECT_NE(r.Verdict.Reason.find(c.reason), std::string::npos) << c.name << ": " << r.Verdict.Reason;
        EXPECT_EQ(r.Source, sources[i]) << c.name;
        expected.insert(expected.end(), c.outputs.begin(), c.outputs.end());
    }
    EXPECT_EQ(ReadFile(root + "out/converted.mp4"), "new");
    EXPECT_EQ(ReadFile(root + "out/short.mp4"), "some");
    EXPECT_EQ(run.Results()[1].OutputPath, root + "out/short.mp4");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(root + "out"), expected) << "no working file may be left behind";
    EXPECT_EQ(events.back(), "finished");
    EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
}

// Whatever fails while a row is prepared (a source that is gone, an encoder that can't start)
// fails that row with its reason; the run goes on with the next one.
TEST_F(ConversionRunTest, OneRowNeverEndsTheRun)
{
    const std::string good = Source("good.avi", "printf new > \"$out\"; exit 0");
    const std::string gone = root + "in/gone.avi";

    TConsoleIO runner;
    ConversionRun run(&runner);
    RunToEnd(run, Snapshot({gone, good, gone + "x"}, root + "fake/"));
    ASSERT_EQ(run.Results().size(), 3u);
    EXPECT_EQ(run.Results()[0].Verdict.State, RowState::Failed);
    EXPECT_EQ(run.Results()[0].Verdict.Kind, FailureKind::Input);
    EXPECT_NE(run.Results()[0].Verdict.Reason.find("not there any more"), std::string::npos);
    EXPECT_EQ(run.Results()[1].Verdict.State, RowState::Converted);
    EXPECT_EQ(run.Results()[2].Verdict.State, RowState::Failed);

    // No encoder at all: every row says so, and the run still reaches its end.
    events.clear();
    const std::string other = Source("other.avi", "exit 0");
    RunSnapshot snapshot = Snapshot({good, other}, root + "no-encoder/");
    snapshot.OutputFolder = root + "in";
    RunToEnd(run, std::move(snapshot));
    for (const RowResult& r : run.Results()) {
        EXPECT_EQ(r.Verdict.State, RowState::Failed);
        EXPECT_NE(r.Verdict.Reason.find("could not be started"), std::string::npos) << r.Verdict.Reason;
    }
    EXPECT_EQ(events.back(), "finished");
}

// The output question: asked with the name the user gets, the source, and the source that was
// converted to the same name earlier in this run; "" skips the row without an encoder.
TEST_F(ConversionRunTest, OutputQuestionNamesTheFileAndAnEarlierSourceOfTheSameName)
{
    fs::create_directories(root + "in/a");
    fs::create_directories(root + "in/b");
    const std::string a = root + "in/a/clip.avi", b = root + "in/b/clip.avi", c = root + "in/c.avi";
    for (const std::string& p : {a, b, c}) WriteFile(p, "printf new > \"$out\"; exit 0");
    WriteFile(root + "out/c.mp4", "the user's");

    struct Asked
    {
        std::string output, source, earlier;
    };
    std::vector<Asked> asked;
    RunSnapshot snapshot = Snapshot({a, b, c}, root + "fake/");
    snapshot.ResolveOutput = [&](const std::string& output, const std::string& source, const std::string& earlier) {
        asked.push_back({output, source, earlier});
        if (source == c) return std::string(); // skip: keep the user's file
        return fs::exists(output) ? output.substr(0, output.size() - 4) + "(1).mp4" : output;
    };
    TConsoleIO runner;
    ConversionRun run(&runner);
    RunToEnd(run, std::move(snapshot));

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].output, root + "out/clip.mp4");
    EXPECT_EQ(asked[0].earlier, "");
    EXPECT_EQ(asked[1].source, b);
    EXPECT_EQ(asked[1].earlier, a);
    EXPECT_EQ(run.Results()[1].OutputPath, root + "out/clip(1).mp4");
    EXPECT_EQ(run.Results()[2].Verdict.State, RowState::Skipped);
    EXPECT_EQ(ReadFile(root + "out/c.mp4"), "the user's");
    EXPECT_EQ(std::count(events.begin(), events.end(), "command 2"), 0) << "a skipped row starts no encoder";
    EXPECT_EQ(Entries(root + "out"), (std::vector<std::string>{"c.mp4", "clip(1).mp4", "clip.mp4"}));
}

// Stop while a row converts: its encoder finishes what it has, which goes under "(partial)"
// beside the final name (never under it), the row says how far it got, and no further row
// starts.
TEST_F(ConversionRunTest, StopKeepsThePartialFileAndStartsNoFurtherRow)
{
    const std::string slow =
        Source("slow.avi", "echo 'ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration' >&2;"
                           "echo 'ffmpeg_release_time=4.00=ffmpeg_release_time' >&2;"
                           "read line; printf half > \"$out\"; exit 0");
    const std::string next = Source("next.avi", "printf new > \"$out\"; exit 0");
    TConsoleIO runner;
    ConversionRun run(&runner);
    run.OnProgress = [&run](int, const ProgressDisplay& shown) {
        if (shown.Percent > 0 && !run.StopRequested()) QTimer::singleShot(0, &run, [&run] { run.Stop(); });
    };
    RunToEnd(run, Snapshot({slow, next}, root + "fake/"));

    const RowResult& r = run.Results()[0];
    EXPECT_EQ(r.Verdict.State, RowState::Stopped);
    EXPECT_EQ(r.OutputPath, root + "out/slow (partial).mp4");
    EXPECT_EQ(r.ReachedSeconds, 4);
    EXPECT_EQ(r.SpanSeconds, 10);
    EXPECT_EQ(run.Results()[1].Verdict.State, RowState::NotStarted);
    EXPECT_EQ(Entries(root + "out"), std::vector<std::string>{"slow (partial).mp4"});
    EXPECT_EQ(ReadFile(root + "out/slow (partial).mp4"), "half");
}

// The real encoder: awkward names reach it as they are, outputs land under their own names and
// play; the events of a row come in their order.
TEST_F(ConversionRunTest, RealEncoderConvertsUnderTheLongNames)
{
    const std::string real = root + "real/";
    fs::create_directories(real);
    fs::create_symlink(std::string(CORVANE_BIN_DIR) + "/roza9d.exe", real + "roza9d.exe");
    const std::string plain = root + "in/plain.avi";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                                 "sine=duration=1", "-shortest", QString::fromStdString(plain)}),
              0);
    const std::string odd = root + "in/-odd \tname \"x\".avi";
    fs::copy_file(plain, odd);

    TConsoleIO runner;
    ConversionRun run(&runner);
    RunToEnd(run, Snapshot({plain, odd}, real));
    for (const RowResult& r : run.Results()) EXPECT_EQ(r.Verdict.State, RowState::Converted) << r.Verdict.Reason;
    EXPECT_EQ(Entries(root + "out"), (std::vector<std::string>{"-odd \tname \"x\".mp4", "plain.mp4"}));
    for (const std::string& name : Entries(root + "out")) {
        QByteArray out;
        ASSERT_EQ(testsupport::RunProgram("ffprobe",
                                          {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                           QString::fromStdString(root + "out/" + name)},
                                          &out),
                  0)
            << name;
        EXPECT_TRUE(out.contains("mpeg4")) << name;
    }
    const std::vector<std::string> firstRow(events.begin(), events.begin() + 5);
    EXPECT_EQ(firstRow, (std::vector<std::string>{"start 0", "command 0", "running", "ended", "end 0"}));
}

// A real encoder killed mid-file (as the system's out-of-memory killer would) cannot remove its
// working file; the run knows its name from the target and the encoder's process id and
// removes it, so nothing half-written stays in the user's folder.
TEST_F(ConversionRunTest, KilledEncodersWorkingFileIsRemoved)
{
    const std::string real = root + "real/";
    fs::create_directories(real);
    fs::create_symlink(std::string(CORVANE_BIN_DIR) + "/roza9d.exe", real + "roza9d.exe");
    const std::string source = root + "in/long.avi";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc=size=160x120:rate=25:duration=30", "-c:v", "mpeg4",
                                                 QString::fromStdString(source)}),
              0);
    RunSnapshot snapshot = Snapshot({source}, real);
    snapshot.Command.Boxes.VideoSize = "640x480"; // upscaled: the conversion takes a while

    TConsoleIO runner;
    ConversionRun run(&runner);
    std::vector<std::string> whileRunning;
    run.OnProgress = [&](int, const ProgressDisplay& shown) {
        // Once it has converted something, so its working file holds data.
        if (!whileRunning.empty() || shown.Percent <= 0) return;
        whileRunning = Entries(root + "out");
        ::kill(static_cast<pid_t>(runner.LastProcessId()), SIGKILL);
    };
    RunToEnd(run, std::move(snapshot));

    ASSERT_EQ(whileRunning.size(), 1u);
    EXPECT_TRUE(whileRunning[0].starts_with(".long.")) << whileRunning[0];
    EXPECT_NE(whileRunning[0].find(".roza9d-" + std::to_string(runner.LastProcessId()) + "@"), std::string::npos)
        << whileRunning[0];
    const RowResult& r = run.Results()[0];
    EXPECT_EQ(r.Verdict.State, RowState::Failed);
    EXPECT_EQ(runner.LastEnd(), TProcessEnd::Crashed);
    EXPECT_EQ(runner.LastSignal(), SIGKILL);
    EXPECT_EQ(Entries(root + "out"), std::vector<std::string>{}) << "the working file stayed";
}

// The aspect "auto" keeps the picture's shape: the run asks the encoder about each source
// before it builds that row's command. An encoder that cannot answer leaves the command as the
// frame size alone makes it.
TEST_F(ConversionRunTest, AutoAspectAsksTheEncoderForTheSourcesShape)
{
    const std::string real = root + "real/";
    fs::create_directories(real);
    fs::create_symlink(std::string(CORVANE_BIN_DIR) + "/roza9d.exe", real + "roza9d.exe");
    const std::string wide = root + "in/wide.mp4";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc=size=1280x720:rate=25:duration=1", "-f", "lavfi", "-i",
                                                 "sine=duration=1", "-shortest", "-c:v", "libx264", "-preset",
                                                 "ultrafast", QString::fromStdString(wide)}),
              0);
    // The stand-in knows no -probe: it fails, as an older encoder would.
    const struct
    {
        std::string programDir, source;
        const char* expected;
        const char* absent;
    } cases[] = {
        {real, wide, " -s 320x180  -aspect 4:3  -padtop 30  -padbottom 30 ", nullptr},
        {root + "fake/", Source("fake.avi", "printf new > \"$out\"; exit 0"), " -s 320x240  -aspect 4:3 ", "-pad"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programDir);
        RunSnapshot snapshot = Snapshot({c.source}, c.programDir);
        snapshot.Command.Boxes.Aspect = "auto";
        commands.clear();
        TConsoleIO runner;
        ConversionRun run(&runner);
        RunToEnd(run, snapshot);
        ASSERT_EQ(commands.size(), 1u);
        ASSERT_EQ(commands.count(0), 1u);
        EXPECT_NE(commands[0].find(c.expected), std::string::npos) << commands[0];
        if (c.absent) {
            EXPECT_EQ(commands[0].find(c.absent), std::string::npos) << commands[0];
        }
    }
    QByteArray out;
    ASSERT_EQ(testsupport::RunProgram("ffprobe",
                                      {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=width,height,display_aspect_ratio", "-of", "csv=p=0",
                                       QString::fromStdString(root + "out/wide.mp4")},
                                      &out),
              0);
    EXPECT_EQ(out.trimmed().toStdString(), "320,240,4:3");
}

} // namespace

namespace {

// An encoder whose probe takes a second, as a slow disk or a big file can make it.
std::string SlowProbeEncoder(const std::string& folder)
{
    fs::create_directories(folder);
    WriteFile(folder + "roza9d.exe",
              std::string("#!/bin/sh\nif [ \"$1\" = \"-probe\" ]; then sleep 1; printf 'has_video=1\\nwidth=1280\\n"
                          "height=720\\ndisplay_width=1280\\ndisplay_height=720\\nhas_audio=1\\n'; exit 0; fi\n")
                  + (kFakeEncoder + std::string(kFakeEncoder).find('\n') + 1));
    ::chmod((folder + "roza9d.exe").c_str(), 0755);
    return folder;
}

} // namespace

// The probe for the aspect "auto" never holds the event loop (the window) up: timers keep
// firing while it runs, and the encoder starts with its answer.
TEST_F(ConversionRunTest, ProbeRunsBesideTheEventLoop)
{
    RunSnapshot snapshot =
        Snapshot({Source("a.avi", "printf new > \"$out\"; exit 0")}, SlowProbeEncoder(root + "slow/"));
    snapshot.Command.Boxes.Aspect = "auto";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    TConsoleIO runner;
    ConversionRun run(&runner);
    RunToEnd(run, snapshot);
    ASSERT_EQ(commands.count(0), 1u);
    EXPECT_NE(commands[0].find(" -padtop 30  -padbottom 30 "), std::string::npos) << commands[0];
    EXPECT_GE(ticks, 10) << "the event loop stood still while the probe ran";
    EXPECT_EQ(run.Results()[0].Verdict.State, RowState::Converted);
}

// Stopping while a row's source is being probed: its encoder never starts and nothing is
// written; the run ends once the probe is back.
TEST_F(ConversionRunTest, StopWhileProbingStartsNoEncoder)
{
    for (const bool wholeRun : {true, false}) {
        SCOPED_TRACE(wholeRun ? "Stop" : "StopRow");
        commands.clear();
        RunSnapshot snapshot =
            Snapshot({Source("a.avi", "printf new > \"$out\"; exit 0")}, SlowProbeEncoder(root + "slow/"));
        snapshot.Command.Boxes.Aspect = "auto";
        TConsoleIO runner;
        ConversionRun run(&runner);
        QTimer::singleShot(200, [&run, wholeRun] {
            if (wholeRun)
                run.Stop();
            else
                EXPECT_TRUE(run.StopRow(0));
        });
        RunToEnd(run, snapshot);
        EXPECT_TRUE(commands.empty()) << commands[0];
        EXPECT_EQ(run.Results()[0].Verdict.State, RowState::Stopped);
        EXPECT_EQ(Entries(root + "out"), std::vector<std::string>{});
    }
}
