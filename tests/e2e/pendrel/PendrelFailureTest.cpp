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

// No descriptor left for the work file (pendrel may hold the three standard ones and the
// template's): its creation fails, and the template stays as it was.
TEST_F(PendrelTest, WorkFileThatCannotBeCreatedLeavesTemplateAlone)
{
    WriteBytes(dir_ / "clip.reg", "#progdir#\n");

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_, {}, {"prlimit", "--nofile=4"});

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("Cannot create the work file \"clip.reg.bak\""), std::string::npos) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "#progdir#\n");
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"});
}

// A write that fails (a full disk, here a file size limit) must fail the run rather than put a
// truncated file in the template's place, and the half-written work file must go.
TEST_F(PendrelTest, WriteFailureLeavesTemplateAlone)
{
    const std::string text = "#progdir#\n" + std::string(20000, 'x') + "\n";
    WriteBytes(dir_ / "clip.reg", text);

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_, {}, {"prlimit", "--fsize=4096"});

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("Cannot write the work file"), std::string::npos) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), text);
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"});
}

} // namespace
} // namespace pendreltest
