// What the user is told at the end of a run and while it goes: each row's state, every failed
// file with its reason whatever the kind of failure and whether or not logging is on, the
// counts, and the file the file-exists question is about.
#include "RunHarness.h"
#include "app/ui_TfrmUnSupportFormat.h"

#include "app/AppForms.h"
#include "app/TfrmUnSupportFormat.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"
#include "sources/TfrmOverWrite.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace run_e2e;
using Answer = sources::TfrmOverWrite::Answer;

namespace {

class ReportRun : public RunWindowTest
{
};

// Good files around a corrupt one, one whose start lies past its end, and one whose output
// name is taken by a folder: the good ones convert, every other one is named with its own
// reason in the dialog's box (logging off), and only the unreadable one's extension goes to
// the decoder notice.
TEST_F(ReportRun, MixedRunConvertsTheGoodOnesAndNamesEveryFailure)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    SetLogging(false);
    fs::create_directories(out + "blocked.mp4");
    const std::string lateStart = Fixture("late start.avi");
    const std::string blocked = fs::path(Fixture("ok.avi")).parent_path().string() + "/blocked.avi";
    fs::copy_file(Fixture("ok.avi"), blocked, fs::copy_options::overwrite_existing);
    // A Matroska file cut off after its first kilobytes: media, but not readable.
    const std::string corrupt = fs::path(Fixture("ok.avi")).parent_path().string() + "/corrupt.mkv";
    WriteFile(corrupt, ReadFile(Fixture("plain.mkv")).substr(0, 600));
    AddRows({Fixture("ok.avi"), corrupt, Fixture("second.mp4"), lateStart, blocked, Fixture("third.avi")});
    w()->Sources->Rows()->SetTimes(3, "00:01:00", QString());
    Convert();

    for (const char* name : {"ok.mp4", "second.mp4", "third.mp4"}) EXPECT_FALSE(Probe(out + name).empty()) << name;
    EXPECT_EQ(FolderEntries(out),
              QStringList({"blocked.converting.mp4", "blocked.mp4", "ok.mp4", "second.mp4", "third.mp4"}))
        << "the converted file that could not take its name is kept under the working name, and said so";

    ASSERT_TRUE(frmUnSupportFormat->isVisible());
    EXPECT_EQ(frmUnSupportFormat->ExtensionList, ".mkv");
    const QString box = frmUnSupportFormat->ui()->RichEditErrorMsg->toPlainText();
    EXPECT_TRUE(box.startsWith("3 converted, 0 skipped (existing file kept), 3 failed.")) << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(corrupt) + ": Corvane cannot read corrupt.mkv.")) << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(lateStart) + ": The chosen settings cannot be used for late "
                                                                 "start.avi. (the start time 00:01:00"))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(blocked) + ": The converted file of blocked.avi could not be "
                                                               "written. (the converted file could not be named"))
        << box.toStdString();

    const QString converted = w()->Texts.msgStateConverted, failed = w()->Texts.msgStateFailed;
    const QStringList states = {converted, failed, converted, failed, failed, converted};
    for (int row = 0; row < states.size(); ++row) {
        const QString shown = w()->Sources->RowStateAt(row);
        if (states[row] == converted)
            EXPECT_TRUE(ShowsConverted(shown)) << row << ": " << shown.toStdString();
        else
            EXPECT_EQ(shown, states[row]) << row;
    }
    EXPECT_TRUE(w()->Sources->RowReasonAt(3).contains("lies beyond the end"))
        << w()->Sources->RowReasonAt(3).toStdString();
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    frmUnSupportFormat->hide();

    // A change to the list clears what the last run said of it.
    w()->Sources->SelectRow(5);
    w()->Sources->MoveSelectedRowUp();
    EXPECT_EQ(w()->Sources->RowStateAt(0), "");
}

// A run in which every file was skipped converted nothing and must not say otherwise.
TEST_F(ReportRun, EverySkippedFileIsCountedNotCalledConverted)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    WriteFile(out + "ok.mp4", "the user's");
    WriteFile(out + "third.mp4", "the user's");
    AddRows({Fixture("ok.avi"), Fixture("third.avi")});
    sources::TfrmOverWrite::QueueAnswer(Answer::Ignore, false);
    sources::TfrmOverWrite::QueueAnswer(Answer::Ignore, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    const QString question = platform::AskedQuestions().front();
    EXPECT_FALSE(question.contains(w()->Texts.msgFolderView)) << question.toStdString();
    EXPECT_TRUE(question.startsWith("0 converted, 2 skipped (existing file kept), 0 failed."))
        << question.toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(0), w()->Texts.msgStateSkipped);
    EXPECT_EQ(w()->Sources->RowStateAt(1), w()->Texts.msgStateSkipped);
    EXPECT_EQ(ReadFile(out + "ok.mp4"), "the user's");
}

// The question names the file it asks about, and, when two sources of one name meet in the
// output folder, both sources.
TEST_F(ReportRun, FileExistsQuestionNamesTheFileAndBothSourcesOfOneName)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    const std::string first = Fixture("ok.avi");
    const std::string otherFolder = fs::path(first).parent_path().string() + "/elsewhere/";
    fs::create_directories(otherFolder);
    fs::copy_file(first, otherFolder + "ok.avi", fs::copy_options::overwrite_existing);
    AddRows({first, otherFolder + "ok.avi"});
    sources::TfrmOverWrite::QueueAnswer(Answer::AutoName, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    const QString asked = frmOverWrite->FileText();
    EXPECT_TRUE(asked.startsWith(QString::fromStdString(out + "ok.mp4"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromStdString(first))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromStdString(otherFolder + "ok.avi"))) << asked.toStdString();
    EXPECT_EQ(FolderEntries(out), QStringList({"ok(1).mp4", "ok.mp4"}));
}

} // namespace
