// A batch through the real window, one, two and Automatic conversions at once, against the same
// jobs done by the ffmpeg command one after another and under GNU parallel; see README.md.
#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/TempFolder.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Adds user and system CPU seconds from getrusage for `who`: RUSAGE_SELF is this process,
// RUSAGE_CHILDREN is children already waited for. For example, 1 s 500000 us of user time plus 0 s
// 250000 us of system time gives 1.75. Callers subtract two readings, so only the time in between
// counts.
double CpuOf(int who)
{
    rusage r{};
    getrusage(who, &r);
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

// The figures for one run, all in seconds: wall clock, this process's own CPU, and the CPU of
// child processes reaped during the run. RunCommand always leaves self at 0.
struct Measured
{
    double wall = 0, self = 0, children = 0;
};

// Runs `command` with `arguments` and returns its wall and child CPU time; exits on failure.
Measured RunCommand(const QString& command, const QStringList& arguments)
{
    // A child's CPU enters RUSAGE_CHILDREN only once it has been waited for. Readings taken before
    // start and after waitForFinished therefore bracket this command. They also cover processes it
    // waited for itself, such as the ffmpeg runs under sh or parallel.
    const double child0 = CpuOf(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QProcess p;
    // ForwardedErrorChannel passes the command's standard error through to this program's, so
    // ffmpeg's error messages appear on the terminal.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(command, arguments);
    // A timeout of -1 means no limit. A crash or a nonzero exit code ends the whole benchmark with
    // status 1.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(command));
        std::exit(1);
    }
    // QElapsedTimer counts milliseconds, so 1234 becomes 1.234 s.
    return {wall.elapsed() / 1000.0, 0, CpuOf(RUSAGE_CHILDREN) - child0};
}

// One batch holds the format entry to pick in the window and the source files. It also holds the
// ffmpeg options and extension that make the same outputs outside the window.
struct Batch
{
    const char* name;
    const char* format; // the format entry's caption starts with this
    std::vector<std::string> sources;
    QString ffmpegOptions; // the same conversion as the profile's, for the ffmpeg command
    // The extension has no dot. It names the ffmpeg outputs and is also used to count the window's
    // outputs.
    const char* extension;
};

} // namespace

int main(int argc, char** argv)
{
    // The first argument is the number of clips per batch, 8 by default. A non-numeric argument
    // gives atoi's 0.
    const int clips = argc > 1 ? std::atoi(argv[1]) : 8;
    // Without a platform setting, Qt uses the offscreen platform, so the window can be built
    // without a screen. This must be set before QApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // GNU parallel is optional. Without it, only the one-after-another ffmpeg timing is printed
    // and compared.
    const bool haveParallel = !QStandardPaths::findExecutable("parallel").isEmpty();

    // QTemporaryDir deletes this folder, with every clip and output in it, when main returns.
    QTemporaryDir work(QDir::tempPath() + "/corvane-bench-batch-XXXXXX");
    const std::string dir = work.path().toStdString() + "/";
    const std::string program = dir + "program/";
    fs::create_directories(program);
    const fs::path bin = CORVANE_BENCH_BIN_DIR;
    // The program folder gets symlinks to these four entries in the build's binary folder.
    // TfrmCommon is then given this folder instead of the build folder.
    for (const char* entry : {"roza9d.exe", "profile", "language", "skins"})
        fs::create_symlink(bin / entry, program + entry);

    Batch video{"video: MP4 (MPEG-4), 30 s of 640x480 each",
                "MP4 Video (MPEG-4)",
                {},
                "-c:v mpeg4 -b:v 768k -r 25 -s 320x240 -aspect 4:3 -c:a aac -b:a 128k -ar 44100 -ac 2",
                "mp4"};
    Batch audio{"audio: MP3, 60 s of WAV each", "MP3", {}, "-vn -c:a libmp3lame -b:a 128k -ar 44100 -ac 2", "mp3"};
    // Clip i carries a tone of 300 + 40*i Hz, so the first three are 300, 340 and 380 Hz. The
    // video clips are 30 s testsrc2 with PCM audio; the audio sources are 60 s stereo WAV files.
    for (int i = 0; i < clips; ++i) {
        const std::string v = dir + "clip" + std::to_string(i) + ".avi", a = dir + "tone" + std::to_string(i) + ".wav";
        RunCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=duration=30:size=640x480:rate=25"), "-f", "lavfi", "-i",
                              QStringLiteral("sine=frequency=%1:duration=30").arg(300 + 40 * i), "-c:v", "mpeg4",
                              "-q:v", "3", "-c:a", "pcm_s16le", QString::fromStdString(v)});
        RunCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("sine=frequency=%1:duration=60").arg(300 + 40 * i), "-ac", "2",
                              QString::fromStdString(a)});
        video.sources.push_back(v);
        audio.sources.push_back(a);
    }

    // frmCommon must exist before CreateApplicationWindows, and the setting is written to its
    // ConfigFile first.
    frmCommon = new TfrmCommon(program);
    platform::WriteIniInt(frmCommon->ConfigFile, "setting", "displayHelpDialog", 0);
    CreateApplicationWindows();
    frmMain->show();
    // One turn of the event loop lets the newly shown window handle its pending events before any
    // timing starts.
    QApplication::processEvents();
    QStringList errors;
    // Errors the application reports go into this list instead. They are printed at the end, and
    // any one of them makes the exit status 1.
    platform::SetErrorHook([&](const QString& m) { errors << m; });
    const int processors = engine::ProcessorCount();
    std::printf("%d clips per batch, %d processors, Automatic = %d at once\n", clips, processors,
                engine::AutomaticJobs());

    int rc = 0;
    for (Batch* batch : {&video, &audio}) {
        QComboBox* formats = frmMain->ui()->ComboBoxFormatSelect;
        // The loop selects every entry whose caption starts with the batch's prefix in turn, so
        // the last match wins. If nothing matches, the current entry stays.
        for (int i = 0; i < formats->count(); ++i)
            if (formats->itemText(i).startsWith(QString::fromLatin1(batch->format))) formats->setCurrentIndex(i);
        // The list is cleared so that each batch converts only its own sources.
        frmMain->Sources->Clear();
        for (const std::string& s : batch->sources) frmMain->Sources->AddSourceFile(QString::fromStdString(s));
        std::printf("\n%s; format \"%s\"\n", batch->name, qPrintable(formats->currentText()));

        // The same jobs by the ffmpeg command: one after another, and under GNU parallel.
        const QString out = QString::fromStdString(dir + "ff/");
        QDir().mkpath(out);
        QString jobs;
        // Each source becomes one shell line whose output is named after the source's stem, so
        // clip3.avi becomes ff/clip3.mp4. -nostdin keeps ffmpeg from reading standard input, which
        // it would otherwise share with sh or parallel.
        for (const std::string& s : batch->sources)
            jobs +=
                QStringLiteral("ffmpeg -nostdin -v error -y -i %1 %2 %3%4.%5\n")
                    .arg(QString::fromStdString(s), batch->ffmpegOptions, out,
                         QString::fromStdString(fs::path(s).stem().string()), QString::fromLatin1(batch->extension));
        const QString jobFile = QString::fromStdString(dir) + "jobs.txt";
        QFile f(jobFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(jobs.toUtf8());
        f.close();
        const Measured sequential = RunCommand("sh", {jobFile});
        std::printf("  ffmpeg one after another: wall %6.2f s, CPU %6.2f s\n", sequential.wall, sequential.children);
        Measured parallel;
        if (haveParallel) {
            // parallel reads one job per line from the file named after ::::, running one job per
            // processor. With --halt now,fail=1 it stops the other jobs at the first failure, and
            // RunCommand then exits.
            parallel =
                RunCommand("parallel", {"-j", QString::number(processors), "--halt", "now,fail=1", "::::", jobFile});
            std::printf("  ffmpeg, GNU parallel -j%d: wall %6.2f s, CPU %6.2f s\n", processors, parallel.wall,
                        parallel.children);
        } else {
            std::printf("  GNU parallel is not installed (scripts/setup.sh installs it)\n");
        }

        double one = 0, automatic = 0;
        // Runs go in the order 1, 2, Automatic, then 4. The value 0 stands for Automatic, as the
        // label printed below shows.
        for (const int jobsAtOnce : {1, 2, 0, 4}) {
            frmMain->N_ParallelJobsClick(jobsAtOnce);
            // The output folder is emptied before each run, so the count below sees only that
            // run's files.
            fs::remove_all(dir + "out");
            fs::create_directories(dir + "out");
            frmMain->ui()->editOutputFolder->setText(QString::fromStdString(dir + "out/"));
            // Queues the answer No for a message box the conversion asks.
            platform::QueueAnswer(QMessageBox::No);
            const double self0 = CpuOf(RUSAGE_SELF), child0 = CpuOf(RUSAGE_CHILDREN);
            QElapsedTimer wall;
            wall.start();
            // Wall and CPU are read as soon as trigger returns, and the outputs are counted right
            // after.
            frmMain->ui()->ActionConvertNow->trigger();
            const Measured m{wall.elapsed() / 1000.0, CpuOf(RUSAGE_SELF) - self0, CpuOf(RUSAGE_CHILDREN) - child0};
            int outputs = 0;
            for (const auto& e : fs::directory_iterator(dir + "out"))
                outputs += e.path().extension() == std::string(".") + batch->extension;
            // A shortfall sets the exit status to 1 but does not stop the remaining runs.
            if (outputs != clips) {
                std::fprintf(stderr, "  only %d of %d outputs\n", outputs, clips);
                rc = 1;
            }
            if (jobsAtOnce == 1) one = m.wall;
            if (jobsAtOnce == 0) automatic = m.wall;
            // The share is the application's own CPU over the encoders' CPU: 0.12 s against 60 s
            // is 0.20 %. The limit is the encoders' CPU spread over the processors, 60 s on 8 is
            // 7.5 s, so a 10 s wall reaches 75 % of it.
            std::printf(
                "  Corvane, %-9s: wall %6.2f s, encoders' CPU %6.2f s, Corvane's CPU %.3f s = %.2f %% of theirs;"
                " the physical limit (CPU / processors) %.2f s, %.0f %% of it\n",
                jobsAtOnce == 0 ? "Automatic" : (std::to_string(jobsAtOnce) + " at once").c_str(), m.wall, m.children,
                m.self, m.children > 0 ? 100 * m.self / m.children : 0, m.children / processors,
                m.wall > 0 ? 100 * (m.children / processors) / m.wall : 0);
        }
        // The speed-up is the one-at-a-time wall time over the Automatic wall time: 40 s over 10 s
        // prints 4.00x. It prints 0 if Automatic measured 0.
        std::printf("  Automatic / 1 at once: %.2fx faster", automatic > 0 ? one / automatic : 0);
        if (haveParallel)
            std::printf("; Automatic takes %.2f x the wall time of ffmpeg under GNU parallel (goal: at most 0.9)",
                        parallel.wall > 0 ? automatic / parallel.wall : 0);
        std::printf("\n");
    }
    for (const QString& e : errors) std::fprintf(stderr, "error: %s\n", e.toUtf8().constData());

    // Windows are closed and destroyed before the platform's temporary folder is removed.
    frmMain->close();
    DestroyApplicationWindows();
    platform::RemoveTempFolder();
    // Any collected error gives 1, even when every output was made.
    return errors.isEmpty() ? rc : 1;
}
