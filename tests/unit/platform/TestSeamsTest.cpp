// The reset every test program makes after each test: the answers queued in advance, the
// questions recorded, and the failure of a test that queued an answer nothing asked for.
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/TestSeams.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A kind of question of its own, answered in advance as the program's dialogs are.
platform::TestAnswers<int>& Numbers()
{
    static platform::TestAnswers<int> answers("numbers", [](const int& n) { return std::to_string(n); });
    return answers;
}

TEST(TestSeams, ResetNamesEachAnswerNothingTookAndEmptiesEveryQueue)
{
    Numbers().Queue(1);
    Numbers().Queue(2);
    Numbers().Queue(3);
    EXPECT_EQ(Numbers().Take(), 1);
    platform::QueueAnswer(QMessageBox::No);

    std::vector<std::string> left = platform::ResetTestSeams();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"numbers: 2", "numbers: 3", "platform::QueueAnswer: No"}));
    EXPECT_EQ(Numbers().Take(), std::nullopt);
    EXPECT_TRUE(platform::ResetTestSeams().empty()) << "a second reset finds nothing left";
}

TEST(TestSeams, QuestionsAreKeptOnlyWhileATestRecords)
{
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    EXPECT_TRUE(platform::RecordingForTest()) << "the test programs record from each test's start";

    // As the program runs: a question is answered and nothing is kept.
    platform::RecordForTest(false);
    platform::QueueAnswer(QMessageBox::Yes);
    EXPECT_EQ(platform::Ask(nullptr, "Go on?", buttons), QMessageBox::Yes);
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());

    platform::RecordForTest(true);
    platform::QueueAnswer(QMessageBox::No);
    EXPECT_EQ(platform::Ask(nullptr, "Stop?", buttons), QMessageBox::No);
    EXPECT_EQ(platform::AskedQuestions(), QStringList{"Stop?"});

    EXPECT_TRUE(platform::ResetTestSeams().empty());
    EXPECT_FALSE(platform::RecordingForTest());
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
}

// A replacement, unlike an answer, is simply undone: a test need not undo it itself.
TEST(TestSeams, ResetUndoesAReplacedProgramFolder)
{
    const std::string real = platform::ProgramDir();
    platform::SetProgramDirOverride("/elsewhere");
    EXPECT_EQ(platform::ProgramDir(), "/elsewhere/");
    EXPECT_TRUE(platform::ResetTestSeams().empty());
    EXPECT_EQ(platform::ProgramDir(), real);
}

// Leaves an answer queued on purpose; only the test below runs it, in a child.
TEST(TestSeams, DISABLED_LeavesAnAnswerQueued) { platform::QueueAnswer(QMessageBox::Retry); }

TEST(TestSeams, ATestThatLeavesAnAnswerQueuedFails)
{
    QByteArray out;
    const int code = testsupport::RunProgram(
        QStringLiteral(CORVANE_TESTS_BIN_DIR "/platform_tests"),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=TestSeams.DISABLED_LeavesAnAnswerQueued"}, &out);
    EXPECT_EQ(code, 1) << out.toStdString();
    EXPECT_TRUE(out.contains("platform::QueueAnswer: Retry")) << out.toStdString();
    EXPECT_TRUE(out.contains("[  FAILED  ] TestSeams.DISABLED_LeavesAnAnswerQueued")) << out.toStdString();
}

} // namespace
