// A real run from Convert to the report: outputs under their long names, the judgement of
// each file by how its encoder ended, the encoder log, and the window's lock and caption.
#include "RunHarness.h"
#include "app/ui_TfrmMain.h"
#include "app/ui_TfrmUnSupportFormat.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/SourceLooker.h"
#include "app/TfrmUnSupportFormat.h"

#include "support/NotificationService.h"
#include "support/RunProgram.h"
#include "console/TConsoleIO.h"
#include "engine/TimeText.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <QComboBox>

#include <filesystem>

namespace fs = std::filesystem;
using namespace run_e2e;

namespace {

bool HasVideo(const std::string& path)
{
    for (const Stream& s : Probe(path))
        if (s.type == "video") return true;
    return false;
}

class ConvertRun : public RunWindowTest
{
};

TEST_F(ConvertRun, EmptyListDoesNothing)
{
    SetOutputFolder(NewOutputFolder());
    Convert();
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    EXPECT_FALSE(fs::exists(ProgramFolder() + "logFile.txt"));
}

// Blanks and Chinese characters in the names, and a Matroska source that goes through the
// wrapper script: each output appears under the long name the user expects.
TEST_F(ConvertRun, ThreeFilesEndUnderTheirLongNamesThenTheQuestion)
{
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    AddRows({Fixture("clip one.avi"), Fixture("短片 二.mp4"), Fixture("plain.mkv")});
    platform::QueueAnswer(QMessageBox::Yes);
    Convert();

    EXPECT_EQ(FolderEntries(out), QStringList({"clip one.mp4", "plain.mp4", "短片 二.mp4"}));
    for (const char* name : {"clip one.mp4", "短片 二.mp4", "plain.mp4"}) EXPECT_TRUE(HasVideo(out + name)) << name;

    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_EQ(platform::AskedQuestions().front(), w()->Texts.msgFolderView + "\n\n" + w()->Texts.msgFinishInfo);
    EXPECT_EQ(opened, QStringList({QString::fromStdString(out)}));
    EXPECT_FALSE(frmUnSupportFormat->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    // The status goes back to "ready", with the list's length in all once every file's is
    // known, and the bar to 0, and the next run may start.
    ASSERT_NE(w()->Looker, nullptr);
    const auto lengths = [this] {
        double seconds = 0;
        for (int row = 0; row < w()->Sources->RowCount(); ++row) {
            if (w()->Sources->Rows()->At(row).LengthSeconds <= 0) return -1.0;
            seconds += w()->Sources->Rows()->At(row).LengthSeconds;
        }
        return seconds;
    };
    ASSERT_TRUE(test_support::WaitFor([&] { return w()->Looker->Pending() == 0 && lengths() > 0; }, 30000));
    const QString expected =
        w()->Texts.msgStatusReady + " The list: 3 files, "
        + QString::fromStdString(engine::SecondsToTimeText(static_cast<std::int64_t>(lengths()))) + " in all.";
    EXPECT_TRUE(test_support::WaitFor([&] { return w()->ui()->labelCurrentInfo->text() == expected; }))
        << w()->ui()->labelCurrentInfo->text().toStdString() << " / " << expected.toStdString();
    EXPECT_EQ(w()->ui()->progressBarCurrent->value(), 0);
    EXPECT_TRUE(w()->ContinueRun());
    EXPECT_FALSE(w()->Converting());
}

// A file is judged by how its encoder ended, not by how long it ran: a one-second clip that
// converts in a fraction of a second is converted; random bytes and a vanished file fail. The
// dialog that offers decoders gets the vanished file's extension (random bytes are no media at
// all, no decoder would help) and, with logging off, each file with its reason.
TEST_F(ConvertRun, FailedFilesGoToTheUnsupportedFormatDialog)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    SetLogging(false);
    const std::string gone = fs::path(Fixture("ok.avi")).parent_path().string() + "/gone.mp4";
    fs::copy_file(Fixture("ok.avi"), gone, fs::copy_options::overwrite_existing);
    AddRows({Fixture("ok.avi"), BrokenFixture("broken.avi"), gone});
    fs::remove(gone);
    Convert();

    EXPECT_TRUE(HasVideo(out + "ok.mp4"));
    EXPECT_EQ(FolderEntries(out), QStringList({"ok.mp4"}));
    EXPECT_TRUE(frmUnSupportFormat->isVisible());
    EXPECT_EQ(frmUnSupportFormat->ExtensionList, ".mp4");
    const QString box = frmUnSupportFormat->ui()->RichEditErrorMsg->toPlainText();
    EXPECT_TRUE(box.contains(QString::fromStdString(BrokenFixture("broken.avi"))
                             + ": broken.avi is not a video or audio file Corvane can read."))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(gone) + ": Corvane cannot read gone.mp4. (cannot open input"))
        << box.toStdString();
    EXPECT_FALSE(box.contains("ok.avi")) << box.toStdString();
    EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(0))) << w()->Sources->RowStateAt(0).toStdString();
    EXPECT_EQ(w()->Sources->RowStateAt(1), w()->Texts.msgStateFailed);
    EXPECT_FALSE(w()->Sources->RowReasonAt(1).isEmpty());
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    frmUnSupportFormat->hide();
}

// An output folder that is not there: every file fails with the encoder's reason, which a
// plain message box lists file by file (this is no missing decoder); nothing is written
// anywhere else.
TEST_F(ConvertRun, MissingOutputFolderFailsEachFileWithTheEncodersMessage)
{
    for (const bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "folder name with a blank" : "blank-free folder name");
        const std::string parent = NewOutputFolder();
        SetOutputFolder(parent + (blank ? "not there" : "not-there"));
        SetLogging(true);
        if (w()->Sources->RowCount() == 0) AddRows({Fixture("clip one.avi"), Fixture("ok.avi")});
        platform::AskedQuestions().clear();
        platform::QueueAnswer(QMessageBox::Ok);
        Convert();

        EXPECT_TRUE(FolderEntries(parent).isEmpty());
        EXPECT_FALSE(frmUnSupportFormat->isVisible());
        EXPECT_NE(LogText().find("no such folder"), std::string::npos) << LogText();
        ASSERT_EQ(platform::AskedQuestions().size(), 1);
        const QString report = platform::AskedQuestions().front();
        for (const char* name : {"clip one.avi", "ok.avi"})
            EXPECT_TRUE(report.contains(QString::fromStdString(Fixture(name)) + ": The converted file of " + name
                                        + " could not be written. (cannot write"))
                << report.toStdString();
        EXPECT_TRUE(report.contains("no such folder")) << report.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    }
}

// The log entries of one run, cut at CR LF; an entry that held CR LF itself (an error-stream
// chunk) comes out as several, which the checks below allow for.
std::vector<std::string> Entries(const std::string& log)
{
    std::vector<std::string> entries;
    std::size_t from = 0;
    for (std::size_t at; (at = log.find("\r\n", from)) != std::string::npos; from = at + 2)
        entries.push_back(log.substr(from, at - from));
    EXPECT_EQ(from, log.size()) << "the log must end with CR LF";
    return entries;
}

TEST_F(ConvertRun, LogHoldsEachCommandLineThenItsEncodersOutput)
{
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    SetLogging(true);
    AddRows({Fixture("clip one.avi"), Fixture("ok.avi")});
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    const std::string encoder = ProgramFolder() + "roza9d.exe";
    const std::vector<std::string> entries = Entries(LogText());
    std::vector<std::size_t> commands;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].rfind("\"" + encoder + "\" ", 0) == 0) commands.push_back(i);
    ASSERT_EQ(commands.size(), 2u) << LogText();
    EXPECT_EQ(commands[0], 0u) << "the log starts with the first command line";

    // Each command line is one sh can start: the encoder, then the options, the row's source
    // and, last, the output path inside the output folder.
    const std::string sources[] = {Fixture("clip one.avi"), Fixture("ok.avi")};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> words = testsupport::WordsShReads(entries[commands[i]]);
        ASSERT_GE(words.size(), 4u);
        EXPECT_EQ(words.front(), encoder);
        const auto input = std::find(words.begin(), words.end(), "-i");
        ASSERT_NE(input, words.end());
        EXPECT_TRUE(fs::equivalent(*(input + 1), sources[i])) << *(input + 1);
        EXPECT_EQ(fs::canonical(fs::path(words.back()).parent_path()), fs::canonical(out)) << words.back();
    }
    // After each command line, its encoder's pieces, with the duration marker among them.
    const auto hasMarker = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (entries[i].find("ffmpeg_release_duration=") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(hasMarker(commands[0] + 1, commands[1]));
    EXPECT_TRUE(hasMarker(commands[1] + 1, entries.size()));

    // Every run starts with an empty log, also when it writes nothing to it.
    SetOutputFolder(NewOutputFolder());
    SetLogging(false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    EXPECT_FALSE(fs::exists(ProgramFolder() + "logFile.txt"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// While an encoder runs the editing controls are locked and Convert reads "Stop"; after the
// run everything is unlocked, a box that the profile had disabled too.
TEST_F(ConvertRun, ControlsLockedWhileTheEncoderRuns)
{
    SetOutputFolder(NewOutputFolder());
    SelectFormat("MP3");
    Ui::TfrmMain* ui = w()->ui();
    ASSERT_FALSE(ui->comboBoxVideoBitrate->isEnabled()) << "the audio profile disables the video boxes";
    AddRows({Fixture("ok.avi")});

    const std::vector<QWidget*> widgets = {
        ui->listViewFiles,      ui->buttonAdd,         ui->buttonDelete,         ui->buttonClearAll,
        ui->buttonMoveUp,       ui->buttonMoveDown,    ui->ComboBoxFormatSelect, ui->comboBoxVideoBitrate,
        ui->comboBoxFrameRate,  ui->comboBoxVideoSize, ui->ComboBoxAspect,       ui->comboBoxAudioBitrate,
        ui->comboBoxSampleRate, ui->comboBoxChannel,   ui->ComboBoxVideoCodec,   ui->ComboBoxAudioCodec,
        ui->editOutputFolder,   ui->BitBtnOutput};
    const std::vector<QAction*> actions = {ui->ActionFileAdd,     ui->ActionFileDelete,   ui->ActionFileClearAll,
                                           ui->ActionFileMoveUp,  ui->ActionFileMoveDown, ui->ActionSetDirectory,
                                           ui->ActionFileBatchAdd};
    bool checked = false;
    const TReceiveEvent inner = w()->ConsoleIO()->OnReceiveError;
    w()->ConsoleIO()->OnReceiveError = [&, inner](TConsoleIO* s, const std::string& text) {
        inner(s, text);
        if (checked || !w()->ConsoleIO()->IsRunning()) return;
        checked = true;
        EXPECT_EQ(ui->ActionConvertNow->text(), w()->Texts.StringStopCaption);
        EXPECT_TRUE(ui->ActionConvertNow->isEnabled());
        for (QWidget* c : widgets) EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        for (QAction* a : actions) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    };
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_TRUE(checked);
    EXPECT_EQ(ui->ActionConvertNow->text(), w()->Texts.StringStartCaption);
    for (QWidget* c : widgets) EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : actions) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(platform::AskedQuestions().size(), 1);
}

// The batch's bar keeps a finished run's share while its list is there; a new list (rows added
// after the run, or the list emptied) starts from nothing. Removing one row keeps the list.
TEST_F(ConvertRun, TheBatchBarClearsForANewList)
{
    SetOutputFolder(NewOutputFolder());
    SelectFormat("MP3");
    AddRows({Fixture("first.avi"), Fixture("second.avi")});
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    Ui::TfrmMain* ui = w()->ui();
    EXPECT_EQ(ui->progressBarOverall->value(), 100);

    w()->Sources->SelectRow(1);
    ui->ActionFileDelete->trigger();
    EXPECT_EQ(ui->progressBarOverall->value(), 100);
    w()->Sources->AddSourceFile(QString::fromStdString(Fixture("third.avi")));
    EXPECT_EQ(ui->progressBarOverall->value(), 0);
    EXPECT_TRUE(ui->labelTimeLeft->text().isEmpty());

    SetOutputFolder(NewOutputFolder()); // no question about the first file's output
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    EXPECT_EQ(ui->progressBarOverall->value(), 100);
    platform::QueueAnswer(QMessageBox::Ok); // remove all files?
    ui->ActionFileClearAll->trigger();
    EXPECT_EQ(w()->Sources->RowCount(), 0);
    EXPECT_EQ(ui->progressBarOverall->value(), 0);
}

} // namespace
