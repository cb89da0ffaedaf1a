// corvane-batch: Corvane's conversions from a terminal, a script or a server, without a window.
#include "BatchOptions.h"
#include "BatchReport.h"
#include "BatchRun.h"

#include "console/TerminationSignals.h"
#include "engine/EncoderCommand.h"
#include "platform/CodePage.h"

#include <QCoreApplication>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

namespace {

// The status of a program that printed its answer with printf, which fails quietly: 1 and a
// line on standard error when the answer did not reach standard output.
int Printed(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "corvane-batch: cannot write to standard output (%s)\n", std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // A reader that closes standard output early (`| head -1`) must not kill the program in
    // the middle of a run, leaving working files and encoders behind: the write fails instead,
    // and the report stops the run (BatchRun). The encoders start with default handlers.
    std::signal(SIGPIPE, SIG_IGN);
    engine::AnnounceEncoderParent(); // before any thread starts
    QCoreApplication app(argc, argv);

    batch::BatchOptions options;
    try {
        options = batch::ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const batch::UsageError& e) {
        std::fprintf(stderr, "corvane-batch: %s\n", platform::ControlsEscaped(e.what()).c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(batch::BatchUsage().c_str(), stdout);
        return Printed(0);
    }
    if (options.Version) {
        std::printf("corvane-batch %s\n", CORVANE_VERSION);
        return Printed(0);
    }
    if (options.ListProfiles) {
        for (const std::string& line : batch::BatchRun::ProfileList()) std::printf("%s\n", line.c_str());
        return Printed(0);
    }

    const bool json = options.Json;
    batch::BatchReport report(json ? batch::BatchReport::Style::Json : batch::BatchReport::Style::Text, options.Quiet,
                              stdout, !json && ::isatty(STDOUT_FILENO));
    const bool dryRun = options.DryRun;
    batch::BatchRun run(std::move(options), report);
    try {
        run.Prepare();
    } catch (const batch::UsageError& e) {
        std::fprintf(stderr, "corvane-batch: %s\n", platform::ControlsEscaped(e.what()).c_str());
        return 2;
    }
    if (dryRun) return run.DryRun();
    if (run.Snapshot().Rows.empty()) {
        report.Summary(engine::RunSummary(), 0);
        return report.WriteFailed() ? 1 : 0;
    }

    // Ctrl+C, a terminal closing or `kill`: the encoders finish what they have and stop.
    TerminationSignals signalWatch([&run](int) { run.Interrupt(); });
    int status = 0;
    run.Start([&status](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    app.exec();
    return status;
}
