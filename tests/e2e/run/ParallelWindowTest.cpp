// The window running several encoders at once: the whole batch's bar and the title while it
// runs, the status line's counts, one log whose entries name their rows, and the list's menu
// that stops one file or leaves one out while the list is locked.
#include "RunHarness.h"
#include "app/ui_TfrmMain.h"

#include "app/AppForms.h"
#include "app/DesktopNotification.h"
#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"
#include "sources/TfrmOverWrite.h"
#include "support/NotificationService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <set>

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
        w()->Notifier() = new DesktopNotification(QDBusConnection(QStringLiteral("no bus")), w());
    }

    // Calls `action` once, as a queued event, when `ready` holds after a piece of progress
    // (of the row, at the percent given).
    void OnProgressWhen(std::function<bool(int row, int percent)> ready, std::function<void()> action)
    {
        auto fired = std::make_shared<bool>(false);
        auto inner = w()->Run()->OnProgress;
        w()->Run()->OnProgress = [=](int row, const engine::ProgressDisplay& shown) {
            inner(row, shown);
            if (*fired || !ready(row, shown.Percent)) return;
            *fired = true;
            QTimer::singleShot(0, frmMain, action);
        };
    }

    // A right click on list row `row`, as the user makes it while the list is locked.
    QMenu* RightClickRow(int row)
    {
        QTreeView* list = w()->ui()->listViewFiles;
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &click);
        return w()->PopupMenuRunRow();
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
        if (!w()->Run()->Active()) return;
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
        EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(i))) << w()->Sources->RowStateAt(i).toStdString();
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
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(log.count(QStringLiteral("[%1] \"").arg(row)), 1) << "row " << row;
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Two at once, the second file's output there already. While the question about it is open,
// its row waits on that question and the status line counts the first row only; at every moment
// of the run the status line's count is the number of rows the list shows as converting.
TEST_F(ParallelWindow, StatusCountsTheRowsTheListShowsConverting)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    w()->N_ParallelJobsClick(2);
    AddRows({Fixture("one.avi", 6), Fixture("two.avi", 3), Fixture("three.avi", 3), Fixture("four.avi", 3)});
    WriteFile(out + "two.mp4", "an older file");
    const auto shownConverting = [this] {
        int rows = 0;
        for (int i = 0; i < w()->Sources->RowCount(); ++i)
            rows += w()->Sources->RowStateAt(i).startsWith(QStringLiteral("converting")) ? 1 : 0;
        return rows;
    };
    const auto counted = [this] {
        const auto m = QRegularExpression(QStringLiteral("^(\\d+) of 4 converting"))
                           .match(w()->ui()->labelCurrentInfo->toolTip());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };

    int samples = 0;
    QStringList mismatches;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (!w()->Run()->Active() || counted() < 0) return;
        ++samples;
        if (counted() != shownConverting())
            mismatches << QStringLiteral("%1 counted, %2 shown").arg(counted()).arg(shownConverting());
    });
    sample.start(5);
    QString stateAtQuestion;
    int countedAtQuestion = -1, shownAtQuestion = -1;
    QObject::connect(frmOverWrite, &sources::TfrmOverWrite::Asking, frmOverWrite, [&] {
        stateAtQuestion = w()->Sources->RowStateAt(1);
        countedAtQuestion = counted();
        shownAtQuestion = shownConverting();
    });
    sources::TfrmOverWrite::QueueAnswer(sources::TfrmOverWrite::Answer::OverWrite);
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    sample.stop();

    EXPECT_EQ(stateAtQuestion, w()->Texts.msgStateFileExists);
    EXPECT_EQ(shownAtQuestion, 1);
    EXPECT_EQ(countedAtQuestion, 1);
    EXPECT_GT(samples, 0);
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join("; ").toStdString();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(i))) << i;
    EXPECT_FALSE(Probe(out + "two.mp4").empty()) << "overwritten as answered";
}

// The list's menu during a run, though the list is locked: "Stop This File" on a converting row
// stops it alone (its part under "(partial)", nothing under the final name) while the other
// converts on; "Leave Out of This Run" on a waiting row keeps it from starting.
TEST_F(ParallelWindow, ListMenuStopsOneFileAndLeavesOneOut)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    w()->N_ParallelJobsClick(2);
    // Long enough that the first file tells some progress before the second is done, although a
    // file converted in parts tells it part by part.
    AddRows({Fixture("first.avi", 120), Fixture("second.avi", 120), Fixture("third.avi", 30)});

    bool listLocked = false, stopOffered = false, leaveOfferedOnConverting = true, leaveOffered = false;
    // Stopped once some of it is converted: a stop before the first packet leaves no file at all.
    OnProgressWhen([this](int row, int percent) {
        return row == 0 && percent > 0 && w()->Run()->ConvertingRows().size() == 2
               && w()->Sources->RowStateCodeAt(2) == static_cast<int>(engine::RowState::Waiting);
    },
                   [&] {
                       listLocked = !w()->ui()->listViewFiles->isEnabled();
                       QMenu* menu = RightClickRow(2);
                       leaveOffered =
                           menu->isVisible() && w()->ActionLeaveOut()->isEnabled() && !w()->ActionStopRow()->isEnabled();
                       menu->hide();
                       w()->ActionLeaveOut()->trigger();
                       RightClickRow(0);
                       stopOffered = menu->isVisible() && w()->ActionStopRow()->isEnabled();
                       leaveOfferedOnConverting = w()->ActionLeaveOut()->isEnabled();
                       menu->hide();
                       w()->ActionStopRow()->trigger();
                   });
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_TRUE(listLocked);
    EXPECT_TRUE(stopOffered);
    EXPECT_FALSE(leaveOfferedOnConverting);
    EXPECT_TRUE(leaveOffered);
    EXPECT_EQ(FolderEntries(out), QStringList({"first (partial).mp4", "second.mp4"}));
    EXPECT_NEAR(ProbeDuration(out + "second.mp4"), 120.0, 0.3);
    EXPECT_TRUE(w()->Sources->RowStateAt(0).startsWith("stopped at ")) << w()->Sources->RowStateAt(0).toStdString();
    EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(1))) << w()->Sources->RowStateAt(1).toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(2), w()->Texts.msgStateLeftOut);
    // The run went on to its end after the stopped file: its summary names the stopped one and
    // the one left out.
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    const QString summary = platform::AskedQuestions()[0];
    EXPECT_TRUE(summary.startsWith("1 converted, 0 skipped (existing file kept), 0 failed. 1 stopped. 1 left out."))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(Fixture("first.avi", 120)) + ": stopped at"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(w()->Texts.msgLeftOutFiles + u'\n' + QString::fromStdString(Fixture("third.avi", 30))))
        << summary.toStdString();
}

// Lowering the number while three encoders run lets them finish and starts the next row only
// when fewer than the new number run; Stop then ends every encoder, each keeping its part under
// "(partial)" and nothing under a final name.
TEST_F(ParallelWindow, LoweringWaitsForRowsToEndAndStopEndsThemAll)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    w()->N_ParallelJobsClick(3);
    AddRows(
        {Fixture("a.avi", 20), Fixture("b.avi", 20), Fixture("c.avi", 20), Fixture("d.avi", 60), Fixture("e.avi", 60)});
    std::vector<std::size_t> runningAtStart(5, 99);
    auto starting = w()->Run()->OnRowStarting;
    w()->Run()->OnRowStarting = [&, starting](int row) {
        runningAtStart[static_cast<std::size_t>(row)] = w()->Run()->ConvertingRows().size();
        starting(row);
    };
    OnProgressWhen([this](int, int) { return w()->Run()->ConvertingRows().size() == 3; },
                   [this] { w()->N_ParallelJobsClick(1); });
    auto stopWhenRow3Runs = std::make_shared<bool>(false);
    auto progress = w()->Run()->OnProgress;
    w()->Run()->OnProgress = [=](int row, const engine::ProgressDisplay& shown) {
        progress(row, shown);
        if (row == 3 && shown.Percent > 0 && !*stopWhenRow3Runs) {
            *stopWhenRow3Runs = true;
            QTimer::singleShot(0, frmMain, [] { frmMain->ActionConvertNowExecute(); });
        }
    };
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(runningAtStart[3], 0u) << "row 4 started while others still ran";
    EXPECT_EQ(runningAtStart[4], 99u) << "the row after the stop started";
    EXPECT_EQ(FolderEntries(out), QStringList({"a.mp4", "b.mp4", "c.mp4", "d (partial).mp4"}));
    EXPECT_GT(ProbeDuration(out + "d (partial).mp4"), 0.0);
    EXPECT_EQ(w()->Sources->RowStateAt(4), w()->Texts.msgStateNotStarted);
    ASSERT_EQ(platform::AskedQuestions().size(), 1) << "a stopped run ends with its summary";
    EXPECT_TRUE(platform::AskedQuestions()[0].startsWith("3 converted, 0 skipped (existing file kept), 0 failed. "
                                                         "1 stopped. 1 not started."))
        << platform::AskedQuestions()[0].toStdString();
    EXPECT_EQ(w()->ConfiguredJobs(), 1);
}

// Stop while three encoders run: each one's part goes under "(partial)", none under its final
// name; the waiting row never starts.
TEST_F(ParallelWindow, StopEndsEveryEncoder)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    w()->N_ParallelJobsClick(3);
    AddRows({Fixture("long a.avi", 60), Fixture("long b.avi", 60), Fixture("long c.avi", 60), Fixture("next.avi", 6)});
    // Once each of the three has converted something (an encoder stopped while it opens its
    // input has written nothing, and leaves nothing).
    auto progressed = std::make_shared<std::set<int>>();
    OnProgressWhen(
        [progressed](int row, int percent) {
            if (percent > 0) progressed->insert(row);
            return progressed->size() == 3;
        },
        [this] { w()->ActionConvertNowExecute(); });
    platform::QueueAnswer(QMessageBox::Ok); // nothing converted: the summary alone
    Convert();

    EXPECT_EQ(FolderEntries(out),
              QStringList({"long a (partial).mp4", "long b (partial).mp4", "long c (partial).mp4"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(w()->Sources->RowStateAt(row).startsWith("stopped at "))
            << w()->Sources->RowStateAt(row).toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(3), w()->Texts.msgStateNotStarted);
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions()[0].startsWith("0 converted, 0 skipped (existing file kept), 0 failed. "
                                                         "3 stopped. 1 not started."))
        << platform::AskedQuestions()[0].toStdString();
}

// Two rows whose outputs exist, two at once: two questions, one after the other, each
// answered; both files are written under new names and the user's stay.
TEST_F(ParallelWindow, TwoFileExistsQuestionsOneAfterTheOther)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    WriteFile(out + "one.mp4", "the user's");
    WriteFile(out + "two.mp4", "the user's");
    w()->N_ParallelJobsClick(2);
    AddRows({Fixture("one.avi", 2), Fixture("two.avi", 2)});
    using Answer = sources::TfrmOverWrite::Answer;
    sources::TfrmOverWrite::QueueAnswer(Answer::AutoName, false);
    sources::TfrmOverWrite::QueueAnswer(Answer::AutoName, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(FolderEntries(out), QStringList({"one(1).mp4", "one.mp4", "two(1).mp4", "two.mp4"}));
    EXPECT_NEAR(ProbeDuration(out + "one(1).mp4"), 2.0, 0.3);
    EXPECT_NEAR(ProbeDuration(out + "two(1).mp4"), 2.0, 0.3);
    EXPECT_EQ(ReadFile(out + "two.mp4"), "the user's");
    EXPECT_TRUE(frmOverWrite->FileText().contains("two.mp4")) << "the last question named its file";
}

// At the end of a run the desktop's notification service is told the counts; a click on the
// notification brings the window back.
TEST_F(ParallelWindow, NotificationAtTheEndBringsTheWindowBack)
{
    if (!test_support::PrivateSessionBus::Available())
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
    test_support::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start());
    test_support::FakeNotifications service;
    ASSERT_TRUE(bus.Serve(service));
    delete w()->Notifier();
    w()->Notifier() = new DesktopNotification(bus.Connect("window"), w());

    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    WriteFile(out + "kept.mp4", "the user's");
    w()->N_ParallelJobsClick(2);
    AddRows({Fixture("kept.avi", 2), Fixture("new.avi", 2)});
    sources::TfrmOverWrite::QueueAnswer(sources::TfrmOverWrite::Answer::Ignore, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    ASSERT_TRUE(test_support::WaitFor([&] { return w()->Notifier()->Shown() != 0; })) << "no notification";
    ASSERT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(service.shown[0].summary, w()->Texts.msgNotifyTitle);
    EXPECT_EQ(service.shown[0].body, "1 converted, 1 skipped (existing file kept), 0 failed.");

    w()->showMinimized();
    QApplication::processEvents();
    bus.Invoke(w()->Notifier()->Shown(), "default");
    EXPECT_TRUE(test_support::WaitFor([&] { return !w()->isMinimized(); }))
        << "the click did not bring the window back";
}

} // namespace
