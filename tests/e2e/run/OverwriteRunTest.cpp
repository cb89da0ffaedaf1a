// The file-exists policy through real runs. The question concerns the file the user gets,
// under its long name (blanks included), and a file the user has is never replaced unless
// the user chose to overwrite it.
#include "RunHarness.h"

#include "app/AppForms.h"
#include "app/TfrmUnSupportFormat.h"
#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "sources/SourceList.h"
#include "sources/TfrmOverWrite.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace run_e2e;
using Answer = sources::TfrmOverWrite::Answer;

namespace {

const std::string kOld = "an older file of the user's";

struct PolicyCase
{
    const char* name;
    Answer first;
    bool notice;
    // The answer queued for a second question. With the check box ticked there must be no
    // second question, so it is still queued after the run.
    Answer second;
    bool firstReplaced, secondReplaced;
    QStringList entries; // the output folder afterwards
    int rememberedAfter;
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

const QStringList kTwoOld = {"my clip.mp4", "other.mp4"};

const PolicyCase kCases[] = {
    {"OverwriteOnce", Answer::OverWrite, false, Answer::Ignore, true, false, kTwoOld, 0},
    {"OverwriteAlways", Answer::OverWrite, true, Answer::Ignore, true, true, kTwoOld, 4},
    {"IgnoreOnce", Answer::Ignore, false, Answer::OverWrite, false, true, kTwoOld, 0},
    {"IgnoreAlways", Answer::Ignore, true, Answer::OverWrite, false, false, kTwoOld, 2},
    {"AutoNameOnce",
     Answer::AutoName,
     false,
     Answer::Ignore,
     false,
     false,
     {"my clip(1).mp4", "my clip.mp4", "other.mp4"},
     0},
    {"AutoNameAlways",
     Answer::AutoName,
     true,
     Answer::Ignore,
     false,
     false,
     {"my clip(1).mp4", "my clip.mp4", "other(1).mp4", "other.mp4"},
     6},
};

class OverwritePolicyRun : public RunWindowTest, public ::testing::WithParamInterface<PolicyCase>
{
};

bool IsMedia(const std::string& path) { return !Probe(path).empty(); }

TEST_P(OverwritePolicyRun, ExistingFilesAreAskedAboutByTheirLongNames)
{
    const PolicyCase& c = GetParam();
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    WriteFile(out + "my clip.mp4", kOld);
    WriteFile(out + "other.mp4", kOld);
    AddRows({Fixture("my clip.avi"), Fixture("other.avi")});

    sources::TfrmOverWrite::QueueAnswer(c.first, c.notice);
    sources::TfrmOverWrite::QueueAnswer(c.second, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(FolderEntries(out), c.entries) << "nothing else, no temporary name left behind";
    const auto check = [&](const char* name, bool replaced) {
        if (replaced)
            EXPECT_TRUE(IsMedia(out + name)) << name << " was to be replaced by the new output";
        else
            EXPECT_EQ(ReadFile(out + name), kOld) << name << " was to stay as it was";
    };
    check("my clip.mp4", c.firstReplaced);
    check("other.mp4", c.secondReplaced);
    for (const QString& e : c.entries) {
        if (e.contains("(1)")) {
            EXPECT_TRUE(IsMedia(out + e.toStdString())) << e.toStdString();
        }
    }
    EXPECT_EQ(w()->RememberedChoice(), c.rememberedAfter);
    EXPECT_EQ(platform::AskedQuestions().size(), 1) << "the run ends with its question";
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    // With the check box ticked the second answer was never asked for: take it off the queue.
    if (c.notice) frmOverWrite->AskChoice();
}

INSTANTIATE_TEST_SUITE_P(Policy, OverwritePolicyRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Overwriting replaces the old file only once the encoder has ended well: when the new file
// fails to convert, the old one stays.
TEST_F(RunWindowTest, OverwriteKeepsTheOldFileWhenTheNewOneFails)
{
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    WriteFile(out + "bad clip.mp4", kOld);
    AddRows({BrokenFixture("bad clip.avi")});
    sources::TfrmOverWrite::QueueAnswer(Answer::OverWrite, false);
    platform::QueueAnswer(QMessageBox::Ok); // the summary: random bytes are no media
    Convert();

    EXPECT_EQ(ReadFile(out + "bad clip.mp4"), kOld);
    EXPECT_EQ(FolderEntries(out), QStringList({"bad clip.mp4"}));
    ASSERT_FALSE(platform::AskedQuestions().isEmpty());
    EXPECT_TRUE(platform::AskedQuestions().back().contains("is not a video or audio file"))
        << platform::AskedQuestions().back().toStdString();
}

// While the question about an existing output is open, the row says it waits on it; it says
// converting only once the answer is given.
TEST_F(RunWindowTest, TheRowWaitsOnTheFileExistsQuestion)
{
    const std::string out = NewOutputFolder();
    SetOutputFolder(out);
    WriteFile(out + "clip.mp4", kOld);
    AddRows({Fixture("clip.avi")});
    QString atQuestion;
    QObject::connect(frmOverWrite, &sources::TfrmOverWrite::Asking, frmOverWrite,
                     [&] { atQuestion = w()->Sources->RowStateAt(0); });
    bool convertingAfter = false;
    auto command = w()->Run()->OnCommand;
    w()->Run()->OnCommand = [&, command](int row, const std::string& line) {
        command(row, line);
        convertingAfter = w()->Sources->RowStateAt(0).startsWith("converting");
    };
    sources::TfrmOverWrite::QueueAnswer(Answer::OverWrite, false);
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    EXPECT_EQ(atQuestion, w()->Texts.msgStateFileExists);
    EXPECT_EQ(atQuestion, "waiting: file exists");
    EXPECT_TRUE(convertingAfter);
    EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(0))) << w()->Sources->RowStateAt(0).toStdString();
    EXPECT_TRUE(IsMedia(out + "clip.mp4"));
}

} // namespace
