// Throughput of the console runner against QProcess, both reading the same child line by line:
// megabytes per second and the CPU time the main thread spends on it.
//   bench_console [megabytes]   (default 100)
#include "console/TConsoleIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Result {
    long long bytes = 0;
    long long lines = 0;
    double wall = 0;
    double mainCpu = 0;
    double processCpu = 0;
};

void Print(const char* name, const Result& r)
{
    std::printf("%-28s %9.1f MB/s  %8lld lines  wall %6.2f s  main-thread CPU %6.2f s  process CPU %6.2f s\n", name,
                double(r.bytes) / 1e6 / r.wall, r.lines, r.wall, r.mainCpu, r.processCpu);
}

Result RunRunner(const std::string& writer, const std::string& megabytes)
{
    Result r;
    TConsoleIO runner;
    runner.SplitMode = smSplitchar;
    QEventLoop loop;
    runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& line) {
        if (line.empty()) return; // the final piece
        r.bytes += static_cast<long long>(line.size()) + 1;
        ++r.lines;
    };
    runner.OnProcessStatusChange = [&](TConsoleIO*, bool running) {
        if (!running) loop.quit();
    };
    QElapsedTimer clock;
    const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
    clock.start();
    runner.Start("\"" + writer + "\" " + megabytes);
    loop.exec();
    r.wall = double(clock.nsecsElapsed()) / 1e9;
    r.mainCpu = ThreadCpuSeconds() - cpu0;
    r.processCpu = ProcessCpuSeconds() - proc0;
    return r;
}

Result RunQProcess(const std::string& writer, const std::string& megabytes)
{
    Result r;
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            r.bytes += line.size();
            ++r.lines;
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
    clock.start();
    process.start(QString::fromStdString(writer), {QString::fromStdString(megabytes)});
    loop.exec();
    const QByteArray rest = process.readAll();
    if (!rest.isEmpty()) {
        r.bytes += rest.size();
        ++r.lines;
    }
    r.wall = double(clock.nsecsElapsed()) / 1e9;
    r.mainCpu = ThreadCpuSeconds() - cpu0;
    r.processCpu = ProcessCpuSeconds() - proc0;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string megabytes = argc > 1 ? argv[1] : "100";
    const std::string writer = QCoreApplication::applicationDirPath().toStdString() + "/bench_console_writer";
    std::printf("%s MB of lines, read line by line\n", megabytes.c_str());
    Print("TConsoleIO (smSplitchar LF)", RunRunner(writer, megabytes));
    Print("QProcess (readLine)", RunQProcess(writer, megabytes));
    return 0;
}
