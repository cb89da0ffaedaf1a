// pendrel when there is nothing to do or a file operation fails: the exit status, the message,
// and that the template is untouched with no work file left behind.
#include "PendrelHarness.h"

#include <unistd.h>

namespace pendreltest {
namespace {

TEST_F(PendrelTest, NoArgumentsTouchesNothing)
{
    WriteBytes(dir_ / "clip.reg", "#progdir#\n");
    WriteBytes(dir_ / ".bak", "keep");

    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"", "S", "W", "Y", "P"}}) {
        const RunResult r = RunPendrel(args, dir_);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.stderrText, "");
    }
    EXPECT_EQ(ListDir(dir_), (std::vector<std::string>{".bak", "clip.reg"}));
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "#progdir#\n");
    EXPECT_EQ(ReadBytes(dir_ / ".bak"), "keep");
}

TEST_F(PendrelTest, MissingTemplateReportedAndNoWorkFileCreated)
{
    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("clip.reg"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("No such file"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(ListDir(dir_).empty());
}

// A template that opens but cannot be read (here a folder) fails after the work file was
// created; that half-written work file must not stay behind.
TEST_F(PendrelTest, UnreadableTemplateLeavesNoWorkFile)
{
    std::filesystem::create_directory(dir_ / "clip.reg");

    const RunResult r = RunPendrel({"clip.reg", "S"}, dir_);

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("read"), std::string::npos) << r.stderrText;
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"});
}

TEST_F(PendrelTest, WorkFileThatCannotBeCreatedLeavesTemplateAlone)
{
    WriteBytes(dir_ / "clip.reg", "#progdir#\n");
    std::filesystem::create_directory(dir_ / "clip.reg.bak");

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("clip.reg.bak"), std::string::npos) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "#progdir#\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "clip.reg.bak")) << "not ours to remove";
}

// A full disk shows up only when the buffered work file is written out; that must still fail
// the run rather than put a truncated file in the template's place.
TEST_F(PendrelTest, WriteFailureLeavesTemplateAlone)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    WriteBytes(dir_ / "clip.reg", "#progdir#\nsecond line\n");
    std::filesystem::create_symlink("/dev/full", dir_ / "clip.reg.bak");

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("write"), std::string::npos) << r.stderrText;
    // Had the work file been renamed, the template would now lead to /dev/full, which reads
    // forever.
    ASSERT_FALSE(std::filesystem::is_symlink(dir_ / "clip.reg"));
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "#progdir#\nsecond line\n");
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"});
}

} // namespace
} // namespace pendreltest
