// pendrel when there is nothing to do, when what it is given is no template, or when a file
// operation fails: the exit status, the message, and that the template is untouched with no
// work file left behind.
#include "PendrelHarness.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

namespace pendreltest {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kBound = 64 * 1024 * 1024; // the largest template pendrel takes

// The zero device as a template. As root, a node of its own in the scratch folder: a pendrel
// that read a device would replace the template with its work file, and /dev/urandom, whose
// bytes soon hold a Ctrl+Z, does end. Others can't write in /dev, so /dev/zero itself is safe.
std::string ZeroDevice(const fs::path& dir)
{
    if (geteuid() != 0) return "/dev/zero";
    EXPECT_EQ(mknod((dir / "zero.reg").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    return "zero.reg";
}

// Runs pendrel so that a run that hangs or reads without end is stopped and fails the test
// instead of hanging it or taking the machine's memory. Sanitizer builds reserve more address
// space than any such limit allows.
std::vector<std::string> HangGuard()
{
    std::vector<std::string> guard = {"timeout", "-s", "KILL", "5"};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    guard.insert(guard.end(), {"prlimit", "--as=1073741824"});
#endif
    return guard;
}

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

// Only a regular file of at most 64 MiB is a template. Anything else is refused at once, before
// a work file exists: a FIFO would block the run for ever, /dev/zero would fill the memory with
// one endless line. `timeout` ends a run that hangs, so the test fails instead of hanging too.
TEST_F(PendrelTest, WhatIsNoTemplateIsRefusedAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<std::string(const fs::path& dir)> make; // makes the template, returns its argument
        const char* reason;
    };
    const Case cases[] = {
        {"Fifo",
         [](const fs::path& d) {
             EXPECT_EQ(mkfifo((d / "clip.reg").c_str(), 0644), 0);
             return std::string("clip.reg");
         },
         "it is a named pipe (FIFO), not a regular file"},
        {"DevZero", ZeroDevice, "it is a device, not a regular file"},
        {"Folder",
         [](const fs::path& d) {
             fs::create_directory(d / "clip.reg");
             return std::string("clip.reg");
         },
         "it is a folder, not a file"},
        {"OneByteOverTheBound",
         [](const fs::path& d) {
             WriteBytes(d / "clip.reg", "#progdir#\n\x1a");
             fs::resize_file(d / "clip.reg", kBound + 1);
             return std::string("clip.reg");
         },
         "it is larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const std::string arg = c.make(dir_);
        const std::vector<std::string> before = ListDir(dir_);

        const RunResult r = RunPendrel({arg, "S", "W", "Y", "P"}, dir_, {}, HangGuard());

        EXPECT_EQ(r.status, 1) << r.stderrText;
        EXPECT_NE(r.stderrText.find("\"" + arg + "\": " + c.reason), std::string::npos) << r.stderrText;
        EXPECT_EQ(ListDir(dir_), before);
    }

    // Exactly 64 MiB is still a template. (Its text ends at the Ctrl+Z, so the run does not
    // have to expand 64 MiB.)
    WriteBytes(dir_ / "clip.reg", "#progdir#\n\x1a");
    fs::resize_file(dir_ / "clip.reg", kBound);
    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(fs::file_size(dir_ / "clip.reg"), 3u);
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "P\r\n");
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"});
}

// No descriptor left for the work file (pendrel may hold the three standard ones and the
// template's): its creation fails, and the template stays as it was.
TEST_F(PendrelTest, WorkFileThatCannotBeCreatedLeavesTemplateAlone)
{
    WriteBytes(dir_ / "clip.reg", "#progdir#\n");

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_, {}, {"prlimit", "--nofile=4"});

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("Cannot create the work file \".clip.reg.pendrel-"), std::string::npos) << r.stderrText;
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
