// A stop signal to the program in the middle of a question: the window closes as if the user
// closed it, and the question is cancelled rather than left waiting for an answer.
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/CloseOnTerminationSignal.h"
#include "console/TerminationSignals.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

class TerminationSignalsTest : public ShellFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(TerminationSignalsTest, ASignalDuringAQuestionClosesTheWindowAndCancelsTheQuestion)
{
    WriteConfig("[setting]\ndisplayHelpDialog=0\n");
    Start();
    frmMain->show();
    QApplication::processEvents();
    WriteFile("clip.avi", "x");
    frmMain->AddSourceFile(QString::fromStdString(programDir + "clip.avi"));
    ASSERT_EQ(frmMain->Sources->RowCount(), 1);

    TerminationSignals watch(CloseOnTerminationSignal);
    bool questionOpen = false;
    const int signal = GetParam();
    QTimer::singleShot(200, [&] {
        questionOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        ::raise(signal);
    });
    QTimer guard; // should the question stay, the test fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    guard.start(5000);
    // "Remove all files from the list?" waits for the user.
    frmMain->ui()->ActionFileClearAll->trigger();

    EXPECT_TRUE(questionOpen);
    EXPECT_TRUE(guard.isActive()) << "the question was not cancelled";
    EXPECT_TRUE(frmMain->Closing());
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_EQ(frmCommon, nullptr) << "the close handling did not run";
    EXPECT_EQ(ReadConfigKey("setting", "iComboxFormatIndex"), "0");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

} // namespace
