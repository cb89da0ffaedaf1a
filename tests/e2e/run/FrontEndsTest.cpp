// The window and corvane-batch are two faces of one job: over the same folder (real media of
// several kinds, junk, a file far shorter than it claims, a subfolder, awkward names) they take
// the same rows, start the real encoder with the same argument lists (read back from the kernel,
// not from what either says it did) and end with the same summary.
#include "RunHarness.h"
#include "app/ui_TfrmMain.h"

#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"
#include "platform/Desktop.h"
#include "platform/ShellWords.h"
#include "sources/SourceList.h"
#include "support/LyingMp3.h"
#include "support/Processes.h"
#include "support/RunProgram.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <QComboBox>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace run_e2e;

namespace {

class FrontEnds : public RunWindowTest
{
};

// argv with the encoder's folder left out of its first word and `from` (an output folder)
// replaced by `to` wherever an argument starts with it.
std::vector<std::string> Comparable(std::vector<std::string> argv, const std::string& from, const std::string& to)
{
    if (!argv.empty()) argv[0] = fs::path(argv[0]).filename().string();
    for (std::string& a : argv)
        if (a.rfind(from, 0) == 0) a = to + a.substr(from.size());
    return argv;
}

TEST_F(FrontEnds, TheWindowAndCorvaneBatchDoTheSameJobOnOneFolder)
{
    const fs::path top = fs::path(Fixture("plain.avi")).parent_path() / "front-ends";
    fs::remove_all(top);
    const fs::path in = top / "in";
    fs::create_directories(in / "sub folder");
    fs::copy_file(Fixture("plain.avi"), in / "a.avi");
    fs::copy_file(Fixture("twin.webm"), in / "say \"hi\".webm");
    fs::copy_file(Fixture("twin.ts"), in / "sub folder" / "-dash first.ts");
    fs::copy_file(Fixture("twin.mkv"), in / "caf\xe9.mkv");
    fs::copy_file(BrokenFixture("holiday clip.mp4"), in / "holiday clip.mp4");
    WriteFile((in / "notes.txt").string(), "not media");
    // Five seconds of sound whose header claims ten hours.
    const std::string honest = (top / "honest.mp3").string();
    QByteArray ffmpegErr;
    ASSERT_EQ(testsupport::RunProgram("ffmpeg",
                                      {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=44100:duration=5", "-c:a", "libmp3lame",
                                       QString::fromStdString(honest)},
                                      nullptr, &ffmpegErr),
              0)
        << ffmpegErr.toStdString();
    WriteFile((in / "radio show.mp3").string(), testsupport::ClaimingTenHours(ReadFile(honest)));
    WriteFile((in / "main.c").string(), "int main() {}");

    const std::string outWindow = NewOutputFolder(true), outBatch = NewOutputFolder(true);
    test_support::EncoderArgvRecorder recorder(::getpid());

    // The window: the folder as "Open with" hands it over, then Convert.
    SetOutputFolder(outWindow);
    SelectFormat("MP4 Video (MPEG-4)");
    platform::QueueAnswer(QMessageBox::Ok); // what was not added: the text and the C file
    w()->AddStartupArguments({in.string()});
    std::vector<std::string> rows;
    for (int row = 0; row < w()->Sources->RowCount(); ++row) rows.push_back(w()->Sources->PathBytesAt(row));
    platform::QueueAnswer(QMessageBox::No); // the summary's "open the output folder?"
    platform::AskedQuestions().clear();
    Convert();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    const std::vector<std::vector<std::string>> byWindow = recorder.Seen();
    const engine::RunSummary summary(w()->Run()->Results());

    // corvane-batch over the same folder with the same profile.
    QByteArray out, err;
    const int status = testsupport::RunProgram(
        CORVANE_BIN_DIR "/corvane-batch",
        {"--json", "-p", "01-mp4-mpeg4", "--recursive", "-o", QString::fromStdString(outBatch),
         QString::fromStdString(in.string())},
        &out, &err);
    EXPECT_EQ(status, 1) << err.toStdString(); // the junk file failed, which outranks the short one
    std::vector<std::vector<std::string>> byBatch = recorder.Seen();
    byBatch.erase(byBatch.begin(), byBatch.begin() + static_cast<std::ptrdiff_t>(byWindow.size()));

    // The same rows: the four media files, in the same order, as exact bytes.
    EXPECT_EQ(rows, (std::vector<std::string>{(in / "a.avi").string(), (in / "caf\xe9.mkv").string(),
                                              (in / "holiday clip.mp4").string(), (in / "radio show.mp3").string(),
                                              (in / "say \"hi\".webm").string(),
                                              (in / "sub folder" / "-dash first.ts").string()}));
    // The same encoders with the same arguments, output folder aside.
    ASSERT_EQ(byWindow.size(), rows.size());
    ASSERT_EQ(byBatch.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        EXPECT_EQ(byWindow[i][2], rows[i]);
        EXPECT_EQ(Comparable(byWindow[i], outWindow, outBatch), Comparable(byBatch[i], outBatch, outBatch));
    }

    // The same summary.
    QJsonObject batchSummary;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o["event"] == "summary") batchSummary = o;
    }
    ASSERT_FALSE(batchSummary.isEmpty()) << out.toStdString();
    const std::pair<const char*, engine::RowState> counts[] = {
        {"converted", engine::RowState::Converted},   {"short", engine::RowState::Short},
        {"skipped", engine::RowState::Skipped},       {"failed", engine::RowState::Failed},
        {"stopped", engine::RowState::Stopped},       {"left_out", engine::RowState::LeftOut},
        {"not_started", engine::RowState::NotStarted}};
    for (const auto& [key, state] : counts) EXPECT_EQ(batchSummary[key].toInt(), summary.Count(state)) << key;
    EXPECT_EQ(summary.Count(engine::RowState::Converted), 4);
    EXPECT_EQ(summary.Count(engine::RowState::Short), 1);
    ASSERT_EQ(summary.Entries().size(), 2u);
    EXPECT_EQ(summary.Entries()[0].Kind, engine::FailureKind::NotMedia);
    const QJsonObject failed = batchSummary["files"].toArray().at(0).toObject();
    EXPECT_EQ(failed["kind"], "not_media");
    EXPECT_EQ(failed["reason"].toString().toStdString(), summary.Entries()[0].Reason);
    // The short file: complete under its final name in both output folders, with the encoder's
    // account of how much of how much it holds as the reason.
    const engine::RunSummary::Entry& cut = summary.Entries()[1];
    EXPECT_EQ(cut.State, engine::RowState::Short);
    EXPECT_EQ(cut.OutputPath, outWindow + "radio show.mp4");
    EXPECT_NE(cut.Reason.find(" that " + rows[3] + " says it lasts"), std::string::npos)
        << cut.Reason;
    const QJsonObject shortFile = batchSummary["files"].toArray().at(1).toObject();
    EXPECT_EQ(shortFile["verdict"], "short");
    EXPECT_EQ(shortFile["reason"].toString().toStdString(), cut.Reason);
    EXPECT_EQ(shortFile["output"].toString().toStdString(), outBatch + "radio show.mp4");
    for (const std::string& folder : {outWindow, outBatch}) {
        EXPECT_GT(ProbeDuration(folder + "radio show.mp4"), 4.0) << folder;
        EXPECT_FALSE(fs::exists(folder + "radio show (partial).mp4")) << folder;
    }
    // And the window says it in its own words, naming the user's file: the row, and the summary
    // it ended with, which counts the short file apart and lists it under its own heading.
    EXPECT_EQ(w()->Sources->RowReasonAt(2).toStdString(), "holiday clip.mp4 is not a video or audio file Corvane can read.");
    EXPECT_EQ(w()->Sources->RowStateAt(3), w()->Texts.msgStateShort);
    // Each converted file was read back: the row says so with the likeness of its pictures to
    // the source's, and corvane-batch's events carry the same check for its own conversion.
    std::map<QString, QJsonObject> batchEnded;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o["event"] == "ended") batchEnded[o["file"].toString()] = o;
    }
    for (const int row : {0, 1, 4, 5}) {
        SCOPED_TRACE(rows[static_cast<std::size_t>(row)]);
        const engine::RowVerdict& verdict = w()->Run()->Results()[static_cast<std::size_t>(row)].Verdict;
        ASSERT_EQ(verdict.State, engine::RowState::Converted);
        ASSERT_TRUE(verdict.Ssim);
        EXPECT_GT(*verdict.Ssim, 0.8);
        QString expected = w()->Texts.msgStateVerifiedSsim;
        expected.replace("%s", QString::number(*verdict.Ssim, 'f', 3));
        EXPECT_EQ(w()->Sources->RowStateAt(row), expected);
        const QJsonObject ended = batchEnded[QString::fromStdString(rows[static_cast<std::size_t>(row)])];
        if (platform::IsValidUtf8(rows[static_cast<std::size_t>(row)])) {
            EXPECT_EQ(ended["verified"], true);
            EXPECT_GT(ended["ssim"].toDouble(), 0.8);
        }
    }
    EXPECT_EQ(batchSummary["verified"].toInt(), 4);
    const QString shortReason = "Only part of radio show.mp3 could be read; check whether it is complete. ("
                                + QString::fromStdString(cut.Reason) + ")";
    EXPECT_EQ(w()->Sources->RowReasonAt(3), shortReason);
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    const QString asked = platform::AskedQuestions()[0];
    EXPECT_TRUE(asked.startsWith("4 converted, 0 skipped (existing file kept), 1 failed. 1 shorter than the source.\n"))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(w()->Texts.msgShortFiles + "\n" + QString::fromStdString(rows[3]) + ": " + shortReason))
        << asked.toStdString();
}

// "Fit under" in the window and --max-size in corvane-batch: the same encoder job, and an
// output under the limit and close to it from both.
TEST_F(FrontEnds, ASizeLimitIsOneJobInBoth)
{
    const std::string source = Fixture("limited clip.mp4", 10);
    const std::string outWindow = NewOutputFolder(true), outBatch = NewOutputFolder(true);
    test_support::EncoderArgvRecorder recorder(::getpid());

    SetOutputFolder(outWindow);
    SelectFormat("MP4 Video (H.264) for phones");
    AddRows({source});
    w()->ui()->ComboBoxSizeLimit->setEditText("0.25");
    platform::QueueAnswer(QMessageBox::No); // the summary's "open the output folder?"
    Convert();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    const std::vector<std::vector<std::string>> byWindow = recorder.Seen();

    QByteArray out, err;
    const int status = testsupport::RunProgram(
        CORVANE_BIN_DIR "/corvane-batch",
        {"-p", "02-mp4-h264", "--max-size", "0.25", "-o", QString::fromStdString(outBatch), QString::fromStdString(source)},
        &out, &err);
    ASSERT_EQ(status, 0) << err.toStdString();
    std::vector<std::vector<std::string>> byBatch = recorder.Seen();
    byBatch.erase(byBatch.begin(), byBatch.begin() + static_cast<std::ptrdiff_t>(byWindow.size()));

    ASSERT_EQ(byWindow.size(), 1u);
    ASSERT_EQ(byBatch.size(), 1u);
    EXPECT_EQ(Comparable(byWindow[0], outWindow, outBatch), Comparable(byBatch[0], outBatch, outBatch));
    const auto at = std::find(byWindow[0].begin(), byWindow[0].end(), "-max_size");
    ASSERT_NE(at, byWindow[0].end());
    EXPECT_EQ(*(at + 1), "250000");
    for (const std::string& folder : {outWindow, outBatch}) {
        const auto size = fs::file_size(folder + "limited clip.mp4");
        EXPECT_LE(size, 250000u) << folder;
        EXPECT_GE(size, 242500u) << folder;
    }
}

// A size the box can't read is said before anything starts, and nothing is converted.
TEST_F(FrontEnds, ASizeLimitThatIsNoSizeStopsTheRunBeforeItStarts)
{
    const std::string outWindow = NewOutputFolder();
    test_support::EncoderArgvRecorder recorder(::getpid());
    SetOutputFolder(outWindow);
    SelectFormat("MP4 Video (H.264) for phones");
    AddRows({Fixture("plain.avi")});
    w()->ui()->ComboBoxSizeLimit->setEditText("a lot");
    platform::AskedQuestions().clear();
    platform::QueueAnswer(QMessageBox::Ok);
    Convert();
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    EXPECT_TRUE(platform::AskedQuestions()[0].startsWith("The size limit \"a lot\" is not a number of megabytes."))
        << platform::AskedQuestions()[0].toStdString();
    EXPECT_TRUE(recorder.Seen().empty());
    EXPECT_TRUE(FolderEntries(outWindow).isEmpty());
    // A sound-only format takes no limit: the box is off and the run goes as ever.
    SelectFormat("MP3 Audio");
    EXPECT_FALSE(w()->ui()->ComboBoxSizeLimit->isEnabled());
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    EXPECT_EQ(FolderEntries(outWindow), QStringList({"plain.mp3"}));
}

} // namespace
