#pragma once
// corvane-batch's work: finds the profile and checks the chosen settings against it, collects
// the files (folders scanned as the window's folder scan does), and converts them through the
// same run class and command assembly as the window, telling a BatchReport what happens.
#include "BatchOptions.h"
#include "BatchReport.h"

#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"
#include "profiles/TVideoProfile.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TConsoleIO;

namespace batch {

// The exit status of a run in which nothing failed but some file converted far shorter than
// its source says it lasts.
inline constexpr int kExitShort = 3;

class BatchRun : public QObject
{
    Q_OBJECT
public:
    BatchRun(BatchOptions options, BatchReport& report, QObject* parent = nullptr);
    ~BatchRun() override;

    // The profiles of the program's profile folder as a table: a line naming the folder, a
    // heading, then one line per profile with its file's stem, its container, the video and
    // audio it makes unless told otherwise, and its name as the format list shows it; a profile
    // that can't be read ends the list with its reason.
    static std::vector<std::string> ProfileList();

    // Loads the profile, checks the settings and collects the files. Throws UsageError.
    void Prepare();
    // Prints each command line the run would start, and starts nothing. Returns the exit status.
    int DryRun();
    // Starts the run; `onFinished` is called with the exit status once every file is handled.
    void Start(std::function<void(int status)> onFinished);
    // Ctrl+C: the running encoders finish what they have under "(partial)" names, no file
    // starts any more, and the exit status becomes 130. A failed write to the report's output
    // stops the run the same way, with exit status 1.
    void Interrupt();

    const engine::RunSnapshot& Snapshot() const { return m_snapshot; }

private:
    std::string FindProfileFile() const;
    engine::SettingsBoxes ChosenSettings() const;
    void CollectInputs();
    std::string ResolveOutput(const std::string& output, const std::string& source);
    // The row's verdict as corvane-batch tells it: an output kept under --if-exists fail is a failure.
    engine::RowResult Judged(const engine::RowResult& result) const;
    // 130 after Ctrl+C, 1 when a file failed, kExitShort when none failed but one came out
    // short or suspicious, else 0.
    int ExitStatus(const engine::RunSummary& summary) const;
    void StopRun();

    BatchOptions m_options;
    BatchReport& m_report;
    profiles::TVideoProfile m_profile;
    engine::RunSnapshot m_snapshot;
    std::unique_ptr<TConsoleIO> m_runner;
    std::unique_ptr<engine::ConversionRun> m_run;
    std::set<std::string> m_refusedExisting; // sources whose output name was taken under --if-exists fail
    bool m_interrupted = false;
};

} // namespace batch
