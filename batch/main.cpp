// corvane-batch: Corvane's conversions from a terminal, a script or a server, without a window.
#include "BatchOptions.h"
#include "BatchReport.h"
#include "BatchRun.h"

#include "console/TerminationSignals.h"
#include "engine/EncoderCommand.h"
#include "platform/CodePage.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <unistd.h>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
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
        return 0;
    }
    if (options.Version) {
        std::printf("corvane-batch %s\n", CORVANE_VERSION);
        return 0;
    }
    if (options.ListProfiles) {
        for (const std::string& line : batch::BatchRun::ProfileList()) std::printf("%s\n", line.c_str());
        return 0;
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
        return 0;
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
