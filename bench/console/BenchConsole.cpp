// The console runner against QProcess, both reading the same child line by line: megabytes per
// second and the CPU time the main thread spends on it, for lines and for one long line; and
// how long the main thread is held up while a child echoes a megabyte of commands.
//   bench_console [megabytes of lines] [megabytes as one line]   (defaults 100 and 32)
#include "console/TConsoleIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// CPU time of the calling thread alone; the runs read it on the main thread before and after their
// event loop, so the difference is what the main thread spent on the child's output.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// User plus system time of this whole process, all of its threads, through RUSAGE_SELF, which
// leaves out the writer child's own time.
double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Totals of one run; bytes include one LF per line on both sides, and wall, mainCpu and processCpu
// are seconds.
struct Result
{
    long long bytes = 0;
    long long lines = 0;
    double wall = 0;
    double mainCpu = 0;
    double processCpu = 0;
};

void Print(const char* name, const Result& r)
{
    // Throughput is bytes / 1e6 / wall: for example 100000000 bytes in 2.0 s print as 50.0 MB/s.
    std::printf("%-28s %9.1f MB/s  %8lld lines  wall %6.2f s  main-thread CPU %6.2f s  process CPU %6.2f s\n", name,
                double(r.bytes) / 1e6 / r.wall, r.lines, r.wall, r.mainCpu, r.processCpu);
}

// Starts the writer through TConsoleIO split on LF, counts each received line, and runs a local
// event loop until the runner reports that the child is no longer running.
Result RunRunner(const std::string& writer, const std::string& mode, const std::string& megabytes)
{
    Result r;
    TConsoleIO runner;
    runner.SplitMode = smSplitchar;
    QEventLoop loop;
    runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& line) {
        if (line.empty()) return; // the final piece
        // The split drops the LF, so one byte is added back per line to match QProcess::readLine,
        // which keeps it.
        r.bytes += static_cast<long long>(line.size()) + 1;
        ++r.lines;
    };
    runner.OnProcessStatusChange = [&](TConsoleIO*, bool running) {
        if (!running) loop.quit();
    };
    QElapsedTimer clock;
    const double cpu0 = ThreadCpuSeconds(), proc0 = ProcessCpuSeconds();
    clock.start();
    // The writer's path is quoted so that a folder name with spaces stays one word of the command
    // line.
    runner.Start("\"" + writer + "\" " + mode + " " + megabytes);
    loop.exec();
    r.wall = double(clock.nsecsElapsed()) / 1e9;
    r.mainCpu = ThreadCpuSeconds() - cpu0;
    r.processCpu = ProcessCpuSeconds() - proc0;
    return r;
}

Result RunQProcess(const std::string& writer, const std::string& mode, const std::string& megabytes)
{
    Result r;
    QProcess process;
    QEventLoop loop;
    // canReadLine holds back a line until its LF has arrived, so each pass takes only complete
    // lines and leaves a partial line for the next signal.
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
    process.start(QString::fromStdString(writer), {QString::fromStdString(mode), QString::fromStdString(megabytes)});
    loop.exec();
    // Bytes left after the child finished never ended in an LF; they count as one more line so
    // that both runners report the same totals.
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

// Commands of many sizes, the biggest first, 1 MiB in all with their LFs.
std::vector<std::string> EchoCommands()
{
    std::vector<std::string> commands;
    size_t total = 0;
    auto add = [&](size_t size) {
        commands.emplace_back(size, static_cast<char>('A' + commands.size() % 26));
        total += size + 1;
    };
    for (size_t size : {300000, 200000, 140000}) add(size);
    // After the three large commands (640003 bytes with their LFs), sizes 1 + i*37 % 2000 follow:
    // 1, 38, 75 and so on, wrapping below 2001, until the total reaches 1 << 20 bytes.
    for (size_t i = 0; total < (1u << 20); ++i) add(1 + i * 37 % 2000);
    return commands;
}

// All commands are sent at once to a child that writes back what it reads; a 1 ms timer on the
// main thread measures how long the main thread went without its event loop.
void RunEcho(const std::string& writer)
{
    const std::vector<std::string> commands = EchoCommands();
    size_t total = 0;
    for (const std::string& c : commands) total += c.size() + 1;
    TConsoleIO runner;
    runner.SplitMode = smSplitchar;
    QEventLoop loop;
    std::vector<std::string> echoed;
    runner.OnReceiveOutput = [&](TConsoleIO*, const std::string& piece) { echoed.push_back(piece); };
    runner.OnProcessStatusChange = [&](TConsoleIO*, bool running) {
        if (!running) loop.quit();
    };
    QElapsedTimer clock, sinceTick;
    qint64 longestGap = 0, longestSend = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    // The child is told the exact byte count, so it exits once everything has been echoed, and
    // that exit ends the loop.
    runner.Start("\"" + writer + "\" echo " + std::to_string(total));
    // The 1 ms ticks start before the sends, so a SendCommand that holds the main thread shows up
    // as a long gap between ticks.
    tick.start(1);
    clock.start();
    sinceTick.start();
    // Every command is sent before the loop runs, so longestSend measures how long a single call
    // takes while the child has not read its input yet.
    for (const std::string& command : commands) {
        QElapsedTimer send;
        send.start();
        runner.SendCommand(command);
        longestSend = std::max(longestSend, send.nsecsElapsed());
    }
    loop.exec();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    echoed.pop_back(); // the final piece
    // "intact" needs every echoed piece to equal its command in order, so any split in the wrong
    // place or any lost byte shows.
    std::printf("%-28s %zu commands, %zu bytes  round trip %s  wall %6.3f s  longest SendCommand %7.3f ms  "
                "longest main-thread stall %7.3f ms\n",
                "TConsoleIO echo", commands.size(), total, echoed == commands ? "intact" : "BROKEN", wall,
                double(longestSend) / 1e6, double(longestGap) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both amounts are passed to the writer as text, so the writer is what reads them as numbers.
    const std::string megabytes = argc > 1 ? argv[1] : "100";
    const std::string oneLine = argc > 2 ? argv[2] : "32";
    // The writer is expected next to this program's own executable.
    const std::string writer = QCoreApplication::applicationDirPath().toStdString() + "/bench_console_writer";
    std::printf("%s MB of lines, read line by line\n", megabytes.c_str());
    Print("TConsoleIO (smSplitchar LF)", RunRunner(writer, "lines", megabytes));
    Print("QProcess (readLine)", RunQProcess(writer, "lines", megabytes));
    std::printf("%s MB as lines and as one line\n", oneLine.c_str());
    Print("TConsoleIO lines", RunRunner(writer, "lines", oneLine));
    Print("TConsoleIO one line", RunRunner(writer, "line", oneLine));
    Print("QProcess one line", RunQProcess(writer, "line", oneLine));
    std::printf("1 MiB of commands to a child that echoes them\n");
    RunEcho(writer);
    return 0;
}
