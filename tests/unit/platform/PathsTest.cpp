#include "platform/AppPaths.h"
#include "platform/ShellWords.h"
#include "platform/TempFolder.h"
#include "platform/WorkingFile.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Paths, ExtensionIsTakenAfterTheLastSlash)
{
    EXPECT_EQ(platform::ExtensionOf("/v/a.avi"), ".avi");
    EXPECT_EQ(platform::ExtensionOf("/v.d/a"), "");
    EXPECT_EQ(platform::ExtensionOf("/v/a.tar.gz"), ".gz");
    EXPECT_EQ(platform::ExtensionOf("a"), "");
    EXPECT_EQ(platform::DirectoryOf("/v/a.avi"), "/v/");
    EXPECT_EQ(platform::FileNameOf("/v/a.avi"), "a.avi");
}

TEST(Paths, TrailingSlashIsAddedOnceAndAnEmptyFolderStaysEmpty)
{
    const struct
    {
        const char* path;
        const char* with;
    } cases[] = {
        {"", ""}, // the current folder, as an empty program folder setting means: not the root
        {"/", "/"}, {"/v", "/v/"}, {"/v/", "/v/"}, {"/v//", "/v//"}, {"rel", "rel/"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::WithTrailingSlash(c.path), c.with) << c.path;
}

// An output name is taken by anything there, a dangling link too: writing through it would land
// wherever it points.
TEST(Paths, NameTakenCountsEveryEntryADanglingLinkToo)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    std::ofstream(root + "file") << "x";
    ASSERT_EQ(::mkdir((root + "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root + "gone").c_str(), (root + "dangling").c_str()), 0);
    for (const char* taken : {"file", "folder", "dangling"}) EXPECT_TRUE(platform::NameTaken(root + taken)) << taken;
    EXPECT_FALSE(platform::NameTaken(root + "gone"));
    EXPECT_FALSE(platform::NameTaken(""));
}

TEST(Paths, SettingsFolderIsTheProgramFolderWhenWritable)
{
    QTemporaryDir prog;
    EXPECT_EQ(platform::SettingsDirFor(prog.path().toStdString()), prog.path().toStdString() + "/");
}

TEST(Paths, SettingsFolderMovesToXdgConfigWhenProgramFolderIsReadOnly)
{
    // root may write in any folder whatever its mode, so as root a folder that cannot be
    // written stands in: one that is not there.
    QTemporaryDir prog, config;
    const std::string readOnly = geteuid() == 0 ? prog.path().toStdString() + "/absent" : prog.path().toStdString();
    if (geteuid() != 0) chmod(readOnly.c_str(), 0500);
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const std::string dir = platform::SettingsDirFor(readOnly);
    unsetenv("XDG_CONFIG_HOME");
    if (geteuid() != 0) chmod(readOnly.c_str(), 0700);
    EXPECT_EQ(dir, config.path().toStdString() + "/corvane/");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TempFolder, IsPrivateAndBlankFree)
{
    const std::string& t = platform::TempFolder();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '/');
    EXPECT_EQ(t.find(' '), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(&platform::TempFolder(), &t);
}

// A process killed outright can't remove its folder; the next process to make one removes it,
// but never the folder of a process that still runs, nor a folder it did not make.
TEST(TempFolder, FoldersOfKilledProcessesAreRemovedByTheNext)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string baseDir = base.path().toStdString();
    std::filesystem::create_directories(baseDir + "/corvane-foreign");
    // A fresh process of this program (the folder of this one is made already) that makes its
    // folder, tells its name and then waits to be killed, or ends.
    const auto child = [&](bool wait, std::string* folder) {
        int fds[2];
        if (pipe(fds) != 0) return pid_t(-1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            setenv("TMPDIR", baseDir.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            setenv("CORVANE_TEMP_CHILD", (std::to_string(fds[1]) + (wait ? " wait" : " end")).c_str(), 1);
            execl("/proc/self/exe", "unit_platform", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=TempFolderChild.DISABLED_MakesItsFolder", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        close(fds[0]);
        if (folder && n > 0) *folder = std::string(buffer, static_cast<std::size_t>(n));
        return pid;
    };
    const auto reap = [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, 0) == pid;
    };

    std::string killed, living, next;
    const pid_t killedPid = child(true, &killed);
    const pid_t livingPid = child(true, &living);
    ASSERT_GT(killedPid, 0);
    ASSERT_GT(livingPid, 0);
    ASSERT_FALSE(killed.empty());
    ASSERT_FALSE(living.empty());
    kill(killedPid, SIGKILL);
    ASSERT_TRUE(reap(killedPid));
    EXPECT_TRUE(std::filesystem::exists(killed)) << "a killed process removed its folder after all";

    ASSERT_TRUE(reap(child(false, &next)));
    EXPECT_FALSE(std::filesystem::exists(killed)) << killed << " of a killed process is still there";
    EXPECT_TRUE(std::filesystem::exists(living)) << "the folder of a running process was removed";
    EXPECT_FALSE(std::filesystem::exists(next)) << "the folder was not removed at exit";
    EXPECT_TRUE(std::filesystem::exists(baseDir + "/corvane-foreign"));
    // What is left: the living one's folder and its lock.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(baseDir)) left.push_back(entry.path().string());
    std::sort(left.begin(), left.end());
    std::string livingFolder = living;
    livingFolder.pop_back();
    std::vector<std::string> expected{baseDir + "/corvane-foreign", livingFolder, livingFolder + ".lock"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);

    kill(livingPid, SIGKILL);
    reap(livingPid);
}

// The child of the test above, run in a process of its own.
TEST(TempFolderChild, DISABLED_MakesItsFolder)
{
    const char* told = std::getenv("CORVANE_TEMP_CHILD");
    if (!told) GTEST_SKIP() << "run by FoldersOfKilledProcessesAreRemovedByTheNext";
    const int fd = std::atoi(told);
    const std::string& t = platform::TempFolder();
    (void)!write(fd, t.data(), t.size());
    close(fd);
    if (std::string(told).ends_with("wait")) pause();
}

TEST(TempFolder, WriteFileReplacingNeverFollowsALink)
{
    QTemporaryDir dir;
    const std::string victim = dir.path().toStdString() + "/victim";
    const std::string path = dir.path().toStdString() + "/script.avs";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    platform::WriteFileReplacing(path, "new\r\n");
    std::ifstream v(victim);
    std::string s;
    v >> s;
    EXPECT_EQ(s, "keep");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(RenameNoReplace, NeverReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const std::string a = dir.path().toStdString() + "/a", b = dir.path().toStdString() + "/b";
    std::ofstream(a) << "new";
    std::ofstream(b) << "old";
    EXPECT_EQ(platform::RenameNoReplace(a, b), EEXIST);
    std::ifstream in(b);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "old");
    const std::string c = dir.path().toStdString() + "/c";
    EXPECT_EQ(platform::RenameNoReplace(a, c), 0);
    EXPECT_FALSE(platform::FileExists(a));
    EXPECT_TRUE(platform::FileExists(c));
}

} // namespace

// The line shown for an argument list: ordinary paths and options read as they always did, and
// every other word is quoted so that sh gives the program exactly the bytes it got.
TEST(ShellQuoted, Table)
{
    struct Case
    {
        std::string word;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"/v/clip.avi", "/v/clip.avi"},
        {"-b", "-b"},
        {"384k", "384k"},
        {"00:00:00", "00:00:00"},
        {"/v/a-b_c+d=e@f%g,h.avi", "/v/a-b_c+d=e@f%g,h.avi"},
        {"/v/春节.avi", "/v/春节.avi"},                          // UTF-8 is read as letters
        {"/v/\xF0\x9F\x8E\xAC.avi", "/v/\xF0\x9F\x8E\xAC.avi"}, // emoji
        {"", "''"},
        {"/v/春节 快乐.avi", "'/v/春节 快乐.avi'"},
        {"/v/a\"b.avi", "'/v/a\"b.avi'"},
        {"/v/it's.avi", "'/v/it'\\''s.avi'"},
        {"/v/a\tb.avi", "'/v/a\tb.avi'"},
        {"/v/a\nb.avi", "'/v/a\nb.avi'"},
        {"/v/$HOME;rm -rf `x` &.avi", "'/v/$HOME;rm -rf `x` &.avi'"},
        {"/v/*?[a]~#!\\.avi", "'/v/*?[a]~#!\\.avi'"},
        {"/v/caf\xE9.avi", "'/v/caf\xE9.avi'"},          // Latin-1
        {"/v/\xB4\xBA\xBD\xDA.avi", "'/v/\xB4\xBA\xBD\xDA.avi'"}, // GBK
        {"/v/\xED\xA0\x80.avi", "'/v/\xED\xA0\x80.avi'"},     // a surrogate
    };
    std::vector<std::string> words;
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ShellQuoted(c.word), c.shown) << c.word;
        words.push_back(c.word);
    }
    // And sh reads the whole line back as the same list, byte for byte.
    EXPECT_EQ(testsupport::WordsShReads(platform::ShellLine(words)), words);
}

TEST(ShellQuoted, Utf8CheckRejectsMalformedForms)
{
    EXPECT_TRUE(platform::IsValidUtf8("/v/春节.avi"));
    EXPECT_FALSE(platform::IsValidUtf8("/v/\xC0\xAF.avi")); // overlong "/"
    EXPECT_FALSE(platform::IsValidUtf8("/v/\xE6\x98.avi"));  // cut short
    EXPECT_FALSE(platform::IsValidUtf8("/v/\xED\xA0\x80"));  // a surrogate
}
