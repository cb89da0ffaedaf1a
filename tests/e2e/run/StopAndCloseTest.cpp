// Stopping a run with the Convert button, and closing the window while an encoder works.
#include "RunHarness.h"
#include "app/ui_TfrmMain.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmUnSupportFormat.h"

#include "console/TConsoleIO.h"
#include "engine/TimeText.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"
#include "sources/TfrmOverWrite.h"

#include <QApplication>
#include <QTimer>

#include <cmath>

#include <filesystem>

namespace fs = std::filesystem;
using namespace run_e2e;

namespace {

constexpr int kLongSeconds = 60; // long enough that Stop comes well before the end

class StopAndClose : public RunWindowTest
{
};

int CommandLinesInLog(const std::string& log)
{
    int n = 0;
    const std::string encoder = "\"" + ProgramFolder() + "roza9d.exe\" ";
    for (std::size_t at = 0; (at = log.find(encoder, at)) != std::string::npos; at += encoder.size()) ++n;
    return n;
}

// Stop during the second of three files: what was converted of it stays, playable, under
// "<name> (partial)" and never under the final name; the third never starts and says so; the
// summary tells all three. The next Convert finds no output of the stopped file and converts it
// whole.
TEST_F(StopAndClose, StopDuringTheSecondOfThreeFiles)
{
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    SetLogging(true);
    AddRows({Fixture("ok.avi"), Fixture("long clip.avi", kLongSeconds), Fixture("plain.mkv")});
    AtFirstProgressOfRow(1, [this] { Convert(); });
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(FolderEntries(out), QStringList({"long clip (partial).mp4", "ok.mp4"}));
    const double kept = ProbeDuration(out + "long clip (partial).mp4");
    EXPECT_GT(kept, 0.0);
    EXPECT_LT(kept, kLongSeconds - 1.0) << "the encoder was to stop early";
    EXPECT_TRUE(w()->Sources->RowStateAt(1).startsWith("stopped at 00:00:"))
        << w()->Sources->RowStateAt(1).toStdString();
    EXPECT_TRUE(w()->Sources->RowStateAt(1).endsWith(" of 00:01:00")) << w()->Sources->RowStateAt(1).toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(2), w()->Texts.msgStateNotStarted);
    EXPECT_EQ(CommandLinesInLog(LogText()), 2) << "the third file must not start";
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions().front().startsWith(
        "1 converted, 0 skipped (existing file kept), 0 failed. 1 stopped. 1 not started."))
        << platform::AskedQuestions().front().toStdString();
    platform::AskedQuestions().clear();
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    EXPECT_TRUE(w()->ContinueRun());
    EXPECT_EQ(w()->ui()->progressBarCurrent->value(), 0);
    EXPECT_TRUE(w()->ui()->labelCurrentInfo->text().startsWith(w()->Texts.msgStatusReady))
        << w()->ui()->labelCurrentInfo->text().toStdString();
    EXPECT_EQ(w()->ui()->ActionConvertNow->text(), w()->Texts.StringStartCaption);

    // Again into the same folder: ok.mp4 exists (skipped, as the user says), the stopped file
    // has no output yet and is converted whole.
    sources::TfrmOverWrite::QueueAnswer(sources::TfrmOverWrite::Answer::Ignore, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    EXPECT_EQ(FolderEntries(out), QStringList({"long clip (partial).mp4", "long clip.mp4", "ok.mp4", "plain.mp4"}));
    EXPECT_NEAR(ProbeDuration(out + "long clip.mp4"), kLongSeconds, 0.5);
    EXPECT_EQ(CommandLinesInLog(LogText()), 2);
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions().front().startsWith("2 converted, 1 skipped"))
        << platform::AskedQuestions().front().toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(0), w()->Texts.msgStateSkipped);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Stop during the last file: there is no next file, so the run ends with its report, which
// lists the stopped file.
TEST_F(StopAndClose, StopDuringTheLastFileEndsWithTheReport)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    AddRows({Fixture("ok.avi"), Fixture("long clip.avi", kLongSeconds)});
    AtFirstProgressOfRow(1, [this] { Convert(); });
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(FolderEntries(out), QStringList({"long clip (partial).mp4", "ok.mp4"}));
    EXPECT_LT(ProbeDuration(out + "long clip (partial).mp4"), kLongSeconds - 1.0);
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions().front().contains(
        QString::fromStdString(Fixture("long clip.avi", kLongSeconds)) + ": stopped at"))
        << platform::AskedQuestions().front().toStdString();
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Stop with nothing finished and stop with two finished: each ends with the summary (what
// converted, what was stopped and how far, what never started), every row says how it ended,
// and the overall bar shows no more than the share of the work really done: the finished
// rows and how far the stopped one got, of every row's length (each fixture but the long
// clip is one second long; the bar weighs a row whose length it never learned as at least
// that).
TEST_F(StopAndClose, EveryStopEndsWithTheSummary)
{
    const struct
    {
        const char* name;
        std::vector<std::string> rows;
        int stopAt; // the row whose first progress stops the run
        const char* summary;
    } cases[] = {
        {"nothing finished",
         {Fixture("long clip.avi", kLongSeconds), Fixture("ok.avi"), Fixture("plain.mkv")},
         0,
         "0 converted, 0 skipped (existing file kept), 0 failed. 1 stopped. 2 not started."},
        {"two finished",
         {Fixture("ok.avi"), Fixture("plain.mkv"), Fixture("long clip.avi", kLongSeconds), Fixture("a.avi")},
         2,
         "2 converted, 0 skipped (existing file kept), 0 failed. 1 stopped. 1 not started."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = NewOutputFolder();
        SetOutputFolder(out);
        w()->Sources->Clear();
        AddRows(c.rows);
        AtFirstProgressOfRow(c.stopAt, [this] { w()->ActionConvertNowExecute(); });
        platform::AskedQuestions().clear();
        // Nothing converted: a plain OK; else the question whether to open the folder.
        platform::QueueAnswer(c.stopAt == 0 ? QMessageBox::Ok : QMessageBox::No);
        Convert();

        ASSERT_EQ(platform::AskedQuestions().size(), 1);
        const QString asked = platform::AskedQuestions().front();
        EXPECT_TRUE(asked.startsWith(QString::fromUtf8(c.summary))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QString::fromStdString(c.rows[c.stopAt]) + ": stopped at")) << asked.toStdString();
        EXPECT_TRUE(
            asked.contains(w()->Texts.msgNotStartedFiles + u'\n' + QString::fromStdString(c.rows[c.stopAt + 1])))
            << asked.toStdString();
        double reached = -1;
        for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
            const QString state = w()->Sources->RowStateAt(row);
            if (row < c.stopAt)
                EXPECT_TRUE(ShowsConverted(state)) << state.toStdString();
            else if (row == c.stopAt) {
                EXPECT_TRUE(state.startsWith("stopped at ")) << state.toStdString();
                reached = static_cast<double>(engine::TimeTextToSeconds(state.section(' ', 2, 2).toStdString() + ".0"));
            }
            else
                EXPECT_EQ(state, w()->Texts.msgStateNotStarted);
        }
        ASSERT_GE(reached, 0);
        EXPECT_LT(reached, kLongSeconds) << "the stop came after the end";
        const double rows = static_cast<double>(c.rows.size());
        // The state shows whole seconds; the bar may count the part of a second beyond.
        const double share = (c.stopAt + reached + 1) / (rows - 1 + kLongSeconds);
        EXPECT_LE(w()->ui()->progressBarOverall->value(), static_cast<int>(std::floor(share * 100)));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    }
}

// Closing the window while the second of three files converts, with the program's event
// loop running as it does for a user: the close handling stops the encoder, empties the list
// and releases the shared context; the run then ends without another file, without the
// question or the dialog, and without touching what was released.
TEST_F(StopAndClose, ClosingTheWindowEndsTheRunQuietly)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    AddRows({Fixture("ok.avi"), Fixture("long clip.avi", kLongSeconds), Fixture("plain.mkv")});
    AtFirstProgressOfRow(1, [] { frmMain->close(); });
    bool returned = false;
    QTimer::singleShot(0, [&] {
        Convert();
        returned = true;
        QApplication::quit();
    });
    QApplication::exec();

    EXPECT_TRUE(returned);
    EXPECT_TRUE(w()->Closing());
    EXPECT_TRUE(frmCommon == nullptr);
    EXPECT_EQ(w()->Sources->RowCount(), 0);
    EXPECT_FALSE(w()->Converting());
    EXPECT_FALSE(fs::exists(out + "plain.mp4")) << "the third file must not start";
    EXPECT_TRUE(fs::exists(out + "ok.mp4"));
    EXPECT_FALSE(fs::exists(out + "long clip.mp4")) << "a cut-off file never takes the final name";
    EXPECT_TRUE(fs::exists(out + "long clip (partial).mp4"));
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    DestroyApplicationWindows();
    EXPECT_EQ(LiveEncoderChildren(), 0);
}

// The application quitting during a run, as it does in the program when its last window
// closes: the windows close, the event loops end with the encoder still running, the run
// returns without another file, and releasing the window with the encoder still held stops it
// without touching widgets that are already gone.
TEST_F(StopAndClose, ApplicationQuittingDuringARunLeavesNoEncoder)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    AddRows({Fixture("ok.avi"), Fixture("long clip.avi", kLongSeconds), Fixture("plain.mkv")});
    AtFirstProgressOfRow(1, [] { QApplication::quit(); });
    bool returned = false;
    QTimer::singleShot(0, [&] {
        Convert();
        returned = true;
    });
    QApplication::exec();

    EXPECT_TRUE(returned);
    EXPECT_TRUE(w()->Closing());
    EXPECT_FALSE(w()->Converting());
    EXPECT_FALSE(fs::exists(out + "plain.mp4")) << "the third file must not start";
    EXPECT_FALSE(fs::exists(out + "long clip.mp4")) << "a cut-off file never takes the final name";
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    DestroyApplicationWindows();
    EXPECT_EQ(LiveEncoderChildren(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace
