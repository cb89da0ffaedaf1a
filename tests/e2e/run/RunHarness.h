#pragma once
// The real main window, offscreen, in a program folder of its own beside the real encoder,
// converting short media files made by the ffmpeg command. Modal questions are answered in
// advance through the seams; a question nobody answered is closed by a watchdog and counted,
// so a fault shows as a failure and never as a hung test.
#include "app/TfrmMain.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QApplication;

namespace run_e2e {

QApplication& App();

// The program folder of this test process: links to roza9d.exe, profile/, language/ and
// skins/ of the build's program folder. config.ini and logFile.txt land here.
const std::string& ProgramFolder();

// Media made once per process by the ffmpeg command: `seconds` of test picture (160x120) and
// tone in the container the name's extension says, at `name` inside the fixture folder.
std::string Fixture(const std::string& name, int seconds = 1);
// A file of random bytes under `name` in the fixture folder.
std::string BrokenFixture(const std::string& name);

struct Stream
{
    std::string type, codec;
};
// The streams ffprobe reads from `path`; empty when it can't read it.
std::vector<Stream> Probe(const std::string& path);
double ProbeDuration(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names in `folder`, hidden ones included, sorted.
QStringList FolderEntries(const std::string& folder);
// Encoders that are children of this process and still alive (or not yet reaped).
int LiveEncoderChildren();

class RunWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TfrmMain* w() const { return frmMain; }
    // A fresh empty output folder for this test (blanks in its name when asked).
    std::string NewOutputFolder(bool withBlank = false);
    void SetOutputFolder(const std::string& folder);
    void AddRows(const std::vector<std::string>& paths);
    void SetLogging(bool on);
    // Selects the format entry whose caption starts with `caption`.
    void SelectFormat(const QString& caption);
    // Presses Convert and returns when the run is over.
    void Convert();
    // Calls `action` once, as a queued event (like a user's click), when the first piece of
    // encoder text of row `row` with a time marker has been handled: the encoder is then
    // under way and has converted something.
    void AtFirstProgressOfRow(int row, std::function<void()> action);
    std::string LogText() const;
    // A converted row's state as the window shows it: "converted", or "converted, verified" with
    // the SSIM the encoder found reading the output back.
    bool ShowsConverted(const QString& state) const;

    QStringList errors; // messages that would have gone to the error box
    QStringList opened; // addresses handed to the desktop
    int unansweredModals = 0;

private:
    std::string m_work; // this test's folder
};

} // namespace run_e2e
