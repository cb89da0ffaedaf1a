// pendrel as an installer with rights runs it: what sits beside the template is never followed
// or replaced, what killed runs left is cleared without touching anything else, a template that
// is a link is expanded into the file it points at, and the expanded template keeps its owner
// and mode.
#include "PendrelHarness.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace pendreltest {
namespace {

namespace fs = std::filesystem;

struct stat LStat(const fs::path& path)
{
    struct stat st
    {
    };
    if (lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "nothing at " << path;
    return st;
}

// "<template>.bak" (the work file's name in earlier versions, and a usual name for a backup)
// already there, of every kind: pendrel leaves it exactly as it was; nothing it might point at
// is written.
TEST_F(PendrelTest, ExistingBakOfAnyKindIsNeverFollowedOrReplaced)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& dir)> make; // makes clip.reg.bak (and what it needs)
        std::vector<std::string> entries;              // the folder afterwards
    };
    const Case cases[] = {
        {"RegularFile",
         [](const fs::path& d) { WriteBytes(d / "clip.reg.bak", std::string(5000, 'z')); },
         {"clip.reg", "clip.reg.bak"}},
        {"LinkToAnotherFile",
         [](const fs::path& d) {
             WriteBytes(d / "victim", "precious\n");
             fs::create_symlink(d / "victim", d / "clip.reg.bak");
         },
         {"clip.reg", "clip.reg.bak", "victim"}},
        {"DanglingLink",
         [](const fs::path& d) { fs::create_symlink(d / "created", d / "clip.reg.bak"); },
         {"clip.reg", "clip.reg.bak"}},
        {"LinkToADevice",
         [](const fs::path& d) { fs::create_symlink("/dev/full", d / "clip.reg.bak"); },
         {"clip.reg", "clip.reg.bak"}},
        {"Folder", [](const fs::path& d) { fs::create_directory(d / "clip.reg.bak"); }, {"clip.reg", "clip.reg.bak"}},
        {"Fifo",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "clip.reg.bak").c_str(), 0644), 0); },
         {"clip.reg", "clip.reg.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        WriteBytes(dir_ / "clip.reg", "#progdir#\n");
        c.make(dir_);
        const struct stat before = LStat(dir_ / "clip.reg.bak");
        const std::string victim = fs::exists(dir_ / "victim") ? ReadBytes(dir_ / "victim") : "";

        const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);

        EXPECT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "P\r\n");
        EXPECT_EQ(ListDir(dir_), c.entries);
        const struct stat after = LStat(dir_ / "clip.reg.bak");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (!victim.empty()) {
            EXPECT_EQ(ReadBytes(dir_ / "victim"), victim);
        }
    }
}

// A process id that surely belonged to a process that has ended: a child that exited and was
// reaped (its id is not handed out again this soon).
std::string DeadPid()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

std::string HostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// A run killed before its rename leaves its work file ".<template>.pendrel-<pid>@<host>". The
// next run beside the same template removes those of dead runs, and nothing else: not a live
// run's, not another template's or host's, not a ".bak" file, which may well be the user's
// own backup.
TEST_F(PendrelTest, WorkFilesOfKilledRunsAreRemovedAndNothingElse)
{
    const std::string host = HostName();
    const std::vector<std::string> killed = {
        ".clip.reg.pendrel-" + DeadPid() + "@" + host,
        ".clip.reg.pendrel-" + DeadPid() + "@" + host,
    };
    const std::vector<std::string> kept = {
        ".clip.reg.pendrel-" + std::to_string(getpid()) + "@" + host, // a run still going
        ".other.reg.pendrel-" + DeadPid() + "@" + host,              // beside another template
        ".clip.reg.pendrel-" + DeadPid() + "@other-" + host,          // on another machine
        ".clip.reg.roza9d-" + DeadPid() + "@" + host,                 // another program's
        "clip.reg.bak",
        "clip.reg.bak-Ab3xY_",
    };
    for (const auto& name : killed) WriteBytes(dir_ / name, "P\r\nhalf a li");
    for (const auto& name : kept) WriteBytes(dir_ / name, "keep");
    WriteBytes(dir_ / "clip.reg", "#progdir#\n");

    const RunResult r = RunPendrel({"clip.reg", "S", "W", "Y", "P"}, dir_);

    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "P\r\n");
    std::vector<std::string> expected = kept;
    expected.push_back("clip.reg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(dir_), expected);
    for (const auto& name : kept) EXPECT_EQ(ReadBytes(dir_ / name), "keep") << name;
}

// The template as a symbolic link (absolute, relative, a chain): the file at its end is expanded
// in place, beside itself, and the link still leads to it.
TEST_F(PendrelTest, SymlinkedTemplateIsExpandedIntoTheFileItPointsAt)
{
    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real" / "clip.reg", "#progdir#\\x\n");
    chmod((dir_ / "real" / "clip.reg").c_str(), 0640);
    fs::create_symlink(dir_ / "real" / "clip.reg", dir_ / "absolute.reg");
    fs::create_symlink("real/clip.reg", dir_ / "relative.reg");
    fs::create_symlink("relative.reg", dir_ / "chain.reg");
    const std::vector<std::string> links = {"absolute.reg", "relative.reg", "chain.reg"};

    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        const fs::path target = fs::read_symlink(dir_ / link);
        WriteBytes(dir_ / "real" / "clip.reg", "#progdir#\\x\n");

        const RunResult r = RunPendrel({link, "", "", "", "C:\\App"}, dir_);

        EXPECT_EQ(r.status, 0) << r.stderrText;
        ASSERT_TRUE(fs::is_symlink(dir_ / link));
        EXPECT_EQ(fs::read_symlink(dir_ / link), target);
        EXPECT_EQ(ReadBytes(dir_ / "real" / "clip.reg"), "C:\\\\App\\x\r\n");
        EXPECT_EQ(LStat(dir_ / "real" / "clip.reg").st_mode & 07777, 0640u);
        EXPECT_EQ(ListDir(dir_ / "real"), std::vector<std::string>{"clip.reg"});
        EXPECT_EQ(ListDir(dir_), (std::vector<std::string>{"absolute.reg", "chain.reg", "real", "relative.reg"}));
    }

    // A link that leads nowhere: the error names the link and where it points; nothing is made.
    fs::create_symlink("gone.reg", dir_ / "dangling.reg");
    const RunResult r = RunPendrel({"dangling.reg", "S"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.stderrText.find("\"dangling.reg\", a symbolic link to \"gone.reg\""), std::string::npos)
        << r.stderrText;
    EXPECT_NE(r.stderrText.find("No such file"), std::string::npos) << r.stderrText;
    EXPECT_FALSE(fs::exists(dir_ / "gone.reg"));
    EXPECT_FALSE(fs::exists(dir_ / "gone.reg.bak"));
}

// The expanded template keeps its mode (0600 stays 0600 whatever the umask) and, when pendrel
// runs with the rights to keep it, its owner.
TEST_F(PendrelTest, ExpandedTemplateKeepsItsModeAndOwner)
{
    for (const mode_t mode : {0600u, 0644u, 0640u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        WriteBytes(dir_ / "clip.reg", "#sysdir#\n");
        chmod((dir_ / "clip.reg").c_str(), mode);
        const RunResult r = RunPendrel({"clip.reg", "", "", "Y"}, dir_);
        EXPECT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "Y\r\n");
        EXPECT_EQ(LStat(dir_ / "clip.reg").st_mode & 07777, mode);
        fs::remove(dir_ / "clip.reg");
    }

    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    WriteBytes(dir_ / "clip.reg", "#sysdir#\n");
    ASSERT_EQ(chown((dir_ / "clip.reg").c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod((dir_ / "clip.reg").c_str(), 0600), 0);
    const RunResult r = RunPendrel({"clip.reg", "", "", "Y"}, dir_);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "Y\r\n");
    const struct stat st = LStat(dir_ / "clip.reg");
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

} // namespace
} // namespace pendreltest
