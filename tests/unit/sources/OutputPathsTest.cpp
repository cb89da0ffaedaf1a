/*
 * Tests two ways of choosing where an output file goes. MakeUniqueFileName inserts "(1)" before
 * the last extension, again on each collision, until the name is free.
 * OverwritePolicy::ResolveOutputPath passes a free candidate through and otherwise asks a callback
 * for an answer code when the candidate exists as a file. Each test builds its files in a fresh
 * QTemporaryDir. FakeDialog replays queued codes and counts how often it is asked, so the tests
 * can check both what each code returns and which codes stop later questions.
 */
#include "platform/OutputPaths.h"
#include "sources/OverwritePolicy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::MakeUniqueFileName;
using sources::OverwritePolicy;

namespace {

// Creates an empty file. A failed ASSERT here returns only from Touch, and the test carries on.
void Touch(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
}

// Folders are made before files, so "dir.x/clip" has its parent folder when it is created.
TEST(MakeUniqueFileName, Table)
{
    struct Case
    {
        std::vector<std::string> files; // made before the call
        std::vector<std::string> folders;
        std::string given;
        std::string expected;
    };
    const Case cases[] = {
        {{}, {}, "clip.mp4", "clip.mp4"},
        {{"clip.mp4"}, {}, "clip.mp4", "clip(1).mp4"},
        // Each pass appends one more "(1)"; no counter goes up.
        {{"clip.mp4", "clip(1).mp4"}, {}, "clip.mp4", "clip(1)(1).mp4"},
        {{"clip"}, {}, "clip", "clip(1)"},
        // The dot of a folder name is no extension.
        {{"dir.x/clip"}, {"dir.x"}, "dir.x/clip", "dir.x/clip(1)"},
        {{"archive.tar.gz"}, {}, "archive.tar.gz", "archive.tar(1).gz"},
        // A folder holding the next name makes that name taken too.
        {{"clip.mp4"}, {"clip(1).mp4"}, "clip.mp4", "clip(1)(1).mp4"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString() + "/";
        for (const auto& d : c.folders) QDir().mkpath(QString::fromStdString(root + d));
        for (const auto& f : c.files) Touch(root + f);
        EXPECT_EQ(MakeUniqueFileName(root + c.given), root + c.expected) << c.given;
    }
}

// A name near the file system's 255 bytes: the stem gives up whole characters to make room for
// each "(1)", and every name it hands out is one the file system takes.
TEST(MakeUniqueFileName, ALongNameIsShortenedToFit)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    // "x" plus 123 two-byte characters makes a 247-byte stem, so the full name with ".mp4" is 251
    // bytes.
    std::string stem = "x";
    for (int i = 0; i < 123; ++i) stem += "\xc3\xa9"; // 247 bytes; cut anywhere, an é would break
    std::string name = stem + ".mp4";
    Touch(root + name);
    std::vector<std::string> made;
    // Each pass keeps the last name it made as a file, so the next pass needs one more "(1)". With
    // "(1)(1)(1).mp4", which is 13 bytes, at most 242 bytes remain for the stem. A whole-character
    // stem is then 241 bytes: "x" plus 120 characters.
    for (const char* numbers : {"(1)", "(1)(1)", "(1)(1)(1)"}) {
        SCOPED_TRACE(numbers);
        const std::string path = MakeUniqueFileName(root + name);
        ASSERT_EQ(path.compare(0, root.size(), root), 0) << path;
        const std::string got = path.substr(root.size());
        EXPECT_LE(got.size(), 255u) << got;
        const std::string ending = std::string(numbers) + ".mp4";
        ASSERT_GT(got.size(), ending.size());
        EXPECT_EQ(got.substr(got.size() - ending.size()), ending) << got;
        // The kept stem must be a prefix of the original, and its length must be 1 plus an even
        // number. Otherwise the cut fell inside a character.
        const std::string kept = got.substr(0, got.size() - ending.size());
        EXPECT_EQ(stem.compare(0, kept.size(), kept), 0) << got;
        EXPECT_EQ((kept.size() - 1) % 2, 0u) << "cut inside a character: " << got;
        for (const std::string& before : made) EXPECT_NE(got, before);
        made.push_back(got);
        // Creating the file proves the file system accepts the name, and makes that name taken for
        // the next pass.
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << "the file system takes " << got;
    }
}

// The file-exists dialog stands in as a list of answers; asking with none left fails.
class FakeDialog
{
public:
    void Queue(int code) { m_answers.push_back(code); }
    // Every call is counted. With no answer queued, it records a non-fatal failure and returns 0.
    int Ask()
    {
        ++asked;
        if (m_answers.empty()) {
            ADD_FAILURE() << "the dialog was shown without an expected answer";
            return 0;
        }
        const int code = m_answers.front();
        m_answers.erase(m_answers.begin());
        return code;
    }
    int asked = 0;

private:
    std::vector<int> m_answers;
};

enum class Result {
    Candidate,
    Skip,
    NewName
};

// The answer code the dialog gives, what ResolveOutputPath should return, the RememberedChoice
// expected afterwards, and whether a second conflicting call shows the dialog again.
struct CodeCase
{
    int code;
    Result result;
    int rememberedAfter;
    bool asksNextTime;
};

class ResolveOutputPathCodes : public testing::TestWithParam<CodeCase>
{
};

// The table expects codes 0 and 2 to give an empty path, 3 and 4 the candidate itself, and 5 and 6
// "clip(1).mp4". Only 2, 4 and 6 are remembered and stop the next question.
TEST_P(ResolveOutputPathCodes, ActsOnTheAnswerAndRemembersOnlyTickedOnes)
{
    const CodeCase& c = GetParam();
    QTemporaryDir dir;
    const std::string candidate = dir.path().toStdString() + "/clip.mp4";
    Touch(candidate);
    FakeDialog dialog;
    OverwritePolicy policy([&] { return dialog.Ask(); });

    dialog.Queue(c.code);
    const std::string got = policy.ResolveOutputPath(candidate);
    switch (c.result) {
    case Result::Candidate: EXPECT_EQ(got, candidate); break;
    case Result::Skip: EXPECT_EQ(got, ""); break;
    case Result::NewName: EXPECT_EQ(got, dir.path().toStdString() + "/clip(1).mp4"); break;
    }
    EXPECT_EQ(policy.RememberedChoice(), c.rememberedAfter);

    // The second existing file: asked again only after a one-time answer.
    if (c.asksNextTime) dialog.Queue(0);
    // clip.mp4 still exists, because nothing in the first call removed it, so this call faces the
    // same conflict again.
    policy.ResolveOutputPath(candidate);
    EXPECT_EQ(dialog.asked, c.asksNextTime ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, ResolveOutputPathCodes,
                         testing::Values(CodeCase{0, Result::Skip, 0, true}, CodeCase{2, Result::Skip, 2, false},
                                         CodeCase{3, Result::Candidate, 0, true},
                                         CodeCase{4, Result::Candidate, 4, false},
                                         CodeCase{5, Result::NewName, 0, true},
                                         CodeCase{6, Result::NewName, 6, false}));

TEST(ResolveOutputPath, FreeNameComesBackWithoutAskingWhateverIsRemembered)
{
    QTemporaryDir dir;
    const std::string taken = dir.path().toStdString() + "/taken.mp4";
    const std::string free = dir.path().toStdString() + "/free.mp4";
    Touch(taken);
    QDir().mkpath(dir.path() + "/folder.mp4");
    FakeDialog dialog;
    OverwritePolicy policy([&] { return dialog.Ask(); });

    // A free name and a folder that has the candidate's name both come back unchanged, without
    // asking.
    EXPECT_EQ(policy.ResolveOutputPath(free), free);
    // A folder of the candidate's name is no file to ask about.
    EXPECT_EQ(policy.ResolveOutputPath(dir.path().toStdString() + "/folder.mp4"),
              dir.path().toStdString() + "/folder.mp4");
    EXPECT_EQ(dialog.asked, 0);

    // Once 2 is remembered, a taken name gives an empty path without another question, and a free
    // name still comes back as given.
    dialog.Queue(2);
    EXPECT_EQ(policy.ResolveOutputPath(taken), "");
    EXPECT_EQ(policy.ResolveOutputPath(free), free);
    EXPECT_EQ(policy.RememberedChoice(), 2);
    EXPECT_EQ(dialog.asked, 1);
}

TEST(ResolveOutputPath, AutoNameSkipsEveryTakenName)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    Touch(root + "/clip.mp4");
    Touch(root + "/clip(1).mp4");
    FakeDialog dialog;
    OverwritePolicy policy([&] { return dialog.Ask(); });
    dialog.Queue(5);
    // Answer 5 with clip.mp4 and clip(1).mp4 both taken gives "clip(1)(1).mp4", the same name
    // MakeUniqueFileName's table expects.
    EXPECT_EQ(policy.ResolveOutputPath(root + "/clip.mp4"), root + "/clip(1)(1).mp4");
}

} // namespace
