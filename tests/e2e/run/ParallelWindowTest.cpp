// The window running several encoders at once: the whole batch's bar and the title while it
// runs, the status line's counts, one log whose entries name their rows, and the list's menu
// that stops one file or leaves one out while the list is locked.
#include "RunHarness.h"
#include "ui_TfrmMain.h"

#include "DesktopNotification.h"
#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

using namespace run_e2e;

namespace {

class ParallelWindow : public RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        // No desktop here: the notification goes to a bus that is not there, which must
        // change nothing.
        w()->Notifier = new DesktopNotification(QDBusConnection(QStringLiteral("no bus")), w());
    }

    // Calls `action` once, as a queued event, when `ready` holds after a piece of progress.
    void OnProgressWhen(std::function<bool(int row)> ready, std::function<void()> action)
    {
        auto fired = std::make_shared<bool>(false);
        auto inner = w()->Run->OnProgress;
        w()->Run->OnProgress = [=](int row, const engine::ProgressDisplay& shown) {
            inner(row, shown);
            if (*fired || !ready(row)) return;
            *fired = true;
            QTimer::singleShot(0, frmMain, action);
        };
    }

    // A right click on list row `row`, as the user makes it while the list is locked.
    QMenu* RightClickRow(int row)
    {
        QTreeWidget* list = w()->ui()->listViewFiles;
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
        return w()->PopupMenuRunRow;
    }
};

// Six files three at once: six good outputs; while they convert the title and the batch's bar
// show its percentage (never going back) and the status line counts the rows; at the end the
// bar is full and the title as it was. Every log entry starts with its row's number.
TEST_F(ParallelWindow, ThreeAtOnceShowTheBatch)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    SetLogging(true);
    w()->N_ParallelJobsClick(3);
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(Fixture("clip" + std::to_string(i) + ".avi", 4));
    AddRows(names);
    const QString title = w()->windowTitle();

    int lastOverall = 0, samples = 0;
    bool wentBack = false, titleShown = false, countsShown = false;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (!w()->Run->Active()) return;
        ++samples;
        const int overall = w()->ui()->progressBarOverall->value();
        wentBack |= overall < lastOverall;
        lastOverall = overall;
        titleShown |= w()->windowTitle() == QStringLiteral("%1% - %2").arg(overall).arg(title);
        countsShown |= QRegularExpression(QStringLiteral("^[1-3] of 6 converting, [0-5] done, 0 failed$"))
                           .match(w()->ui()->labelCurrentInfo->toolTip())
                           .hasMatch();
    });
    sample.start(20);
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    sample.stop();

    for (int i = 0; i < 6; ++i) {
        const std::string output = out + "clip" + std::to_string(i) + ".mp4";
        EXPECT_NEAR(ProbeDuration(output), 4.0, 0.3) << output;
        EXPECT_EQ(w()->Sources->RowStateAt(i), w()->Texts.msgStateConverted);
    }
    EXPECT_GT(samples, 0);
    EXPECT_FALSE(wentBack) << "the batch's bar went back";
    EXPECT_TRUE(titleShown) << "the title never showed the percentage";
    EXPECT_TRUE(countsShown) << "the status line never counted the rows";
    EXPECT_EQ(w()->ui()->progressBarOverall->value(), 100);
    EXPECT_EQ(w()->windowTitle(), title);
    EXPECT_TRUE(w()->ui()->labelTimeLeft->text().isEmpty());

    // One log: each entry (a command line, a piece of encoder text) starts with "[row] ", and
    // every row's command line is there once.
    const QString log = QString::fromStdString(LogText());
    const QStringList entries = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[[1-6]\\] ")).match(entry).hasMatch()) << entry.toStdString();
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(log.count(QStringLiteral("[%1] \"").arg(row)), 1) << "row " << row;
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// The list's menu during a run, though the list is locked: "Stop This File" on a converting row
// stops it alone (its part under "(partial)", nothing under the final name) while the other
// converts on; "Leave Out of This Run" on a waiting row keeps it from starting.
TEST_F(ParallelWindow, ListMenuStopsOneFileAndLeavesOneOut)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    w()->N_ParallelJobsClick(2);
    AddRows({Fixture("first.avi", 30), Fixture("second.avi", 30), Fixture("third.avi", 30)});

    bool listLocked = false, stopOffered = false, leaveOfferedOnConverting = true, leaveOffered = false;
    OnProgressWhen([this](int row) { return row == 0 && w()->Run->ConvertingRows().size() == 2; }, [&] {
        listLocked = !w()->ui()->listViewFiles->isEnabled();
        QMenu* menu = RightClickRow(2);
        leaveOffered = menu->isVisible() && w()->ActionLeaveOut->isEnabled() && !w()->ActionStopRow->isEnabled();
        menu->hide();
        w()->ActionLeaveOut->trigger();
        RightClickRow(0);
        stopOffered = menu->isVisible() && w()->ActionStopRow->isEnabled();
        leaveOfferedOnConverting = w()->ActionLeaveOut->isEnabled();
        menu->hide();
        w()->ActionStopRow->trigger();
    });
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_TRUE(listLocked);
    EXPECT_TRUE(stopOffered);
    EXPECT_FALSE(leaveOfferedOnConverting);
    EXPECT_TRUE(leaveOffered);
    EXPECT_EQ(FolderEntries(out), QStringList({"first (partial).mp4", "second.mp4"}));
    EXPECT_NEAR(ProbeDuration(out + "second.mp4"), 30.0, 0.3);
    EXPECT_TRUE(w()->Sources->RowStateAt(0).startsWith("stopped at ")) << w()->Sources->RowStateAt(0).toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(1), w()->Texts.msgStateConverted);
    EXPECT_EQ(w()->Sources->RowStateAt(2), w()->Texts.msgStateLeftOut);
    // The run went on to its end after the stopped file: its report names the stopped one.
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions()[0].contains("first.avi")) << platform::AskedQuestions()[0].toStdString();
}

} // namespace
