// Corvane's own CPU time while it converts one clip, against the encoder's; see README.md.
#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/TempFolder.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Adds user and system time from a rusage: 2 s 400000 us plus 0 s 100000 us is 2.5 s.
double Seconds(const rusage& r)
{
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

double CpuOf(int who)
{
    rusage r{};
    getrusage(who, &r);
    return Seconds(r);
}

} // namespace

int main(int argc, char** argv)
{
    // The first argument is the clip length in seconds, 60 by default.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work(QDir::tempPath() + "/corvane-bench-run-XXXXXX");
    const std::string dir = work.path().toStdString() + "/";
    const std::string program = dir + "program/";
    fs::create_directories(program);
    // The output folder must exist before the window is pointed at it.
    fs::create_directories(dir + "out");
    const fs::path bin = CORVANE_BENCH_BIN_DIR;
    for (const char* entry : {"roza9d.exe", "profile", "language", "skins"})
        fs::create_symlink(bin / entry, program + entry);

    const std::string clip = dir + "clip.avi";
    const QString s = QString::number(seconds);
    QProcess ffmpeg;
    // Makes one clip: testsrc video at 320x240 and 25 fps plus a 440 Hz tone, both `seconds` long,
    // stored as MPEG-4 with PCM audio.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=" + s + ":size=320x240:rate=25",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=" + s, "-c:v", "mpeg4", "-q:v", "4",
                            "-c:a", "pcm_s16le", QString::fromStdString(clip)});
    // The wait is capped at 600000 ms, which is ten minutes. A timeout or a failure ends the
    // program with ffmpeg's error output.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }

    frmCommon = new TfrmCommon(program);
    platform::WriteIniInt(frmCommon->ConfigFile, "setting", "displayHelpDialog", 0);
    CreateApplicationWindows();
    frmMain->show();
    QApplication::processEvents();
    frmMain->ui()->editOutputFolder->setText(QString::fromStdString(dir + "out/"));
    frmMain->Sources->AddSourceFile(QString::fromStdString(clip));
    QStringList errors;
    // Reported errors are collected and printed after all rounds; any one makes the exit status 1.
    platform::SetErrorHook([&](const QString& m) { errors << m; });

    std::printf("clip: %d s of 320x240, profile: %s\n", seconds,
                frmMain->ui()->ComboBoxFormatSelect->currentText().toUtf8().constData());
    int rc = 0;
    // Four conversions of the same clip run in turn. The first three have logfile set to 0 and the
    // fourth to 1, so the last line shows what logging adds.
    for (int round = 0; round < 4; ++round) {
        const bool logging = round == 3;
        platform::WriteIniInt(frmCommon->ConfigFile, "setting", "logfile", logging ? 1 : 0);
        // The previous round's output is removed, so the existence check below tests only this
        // round.
        fs::remove(dir + "out/clip.mp4");
        platform::QueueAnswer(QMessageBox::No);
        const double self0 = CpuOf(RUSAGE_SELF), child0 = CpuOf(RUSAGE_CHILDREN);
        QElapsedTimer wall;
        wall.start();
        frmMain->ui()->ActionConvertNow->trigger();
        const double wallSeconds = wall.elapsed() / 1000.0;
        const double self = CpuOf(RUSAGE_SELF) - self0, child = CpuOf(RUSAGE_CHILDREN) - child0;
        // Own CPU as a percentage of the encoder's CPU: 0.3 s against 30 s is 1.00 %. A result of
        // 2 % or more gets the goal note; zero child CPU prints 0.
        const double share = child > 0 ? 100.0 * self / child : 0;
        std::printf("run %d (log %s): wall %.2f s, encoder CPU %.2f s, Corvane CPU %.3f s = %.2f %%%s\n", round + 1,
                    logging ? "on " : "off", wallSeconds, child, self, share,
                    share < 2.0 ? "" : "  (over the 2 % goal)");
        // A round without output sets the exit status to 1 but the remaining rounds still run.
        if (!fs::exists(dir + "out/clip.mp4")) {
            std::fprintf(stderr, "the run wrote no output\n");
            rc = 1;
        }
    }
    for (const QString& e : errors) std::fprintf(stderr, "error: %s\n", e.toUtf8().constData());

    frmMain->close();
    DestroyApplicationWindows();
    platform::RemoveTempFolder();
    return errors.isEmpty() ? rc : 1;
}
