// Writing only regular files through a working name, and clearing out the working files of
// writers that died.
#include "platform/WorkingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iostream>
#include <sys/sysmacros.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes by streaming its buffer into a string, so the tests can
// compare exact contents, including CR bytes.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream creates or truncates the file. It is flushed and closed at the end of this
// statement, so the bytes are on disk before the caller's next line runs.
void Write(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A process id that surely belonged to a process that has ended: a child that exited and was
// reaped (its id is not handed out again this soon).
long DeadPid()
{
    // The child calls _exit rather than returning, so it skips the parent's atexit handlers and
    // never runs the test framework state it inherited.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Reaping the child means its id names no process at all, not even a zombie, by the time the
    // code under test checks it.
    waitpid(child, nullptr, 0);
    return child;
}

// Takes the host part from a real working name instead of asking the system. The expected names in
// the tests therefore follow whatever host text WorkingFileName writes.
std::string Host()
{
    // The host part of a working name, as the writer puts it.
    const std::string name = platform::WorkingFileName("x", 1, "t");
    // Nothing in "x" or the tag "t" contains an '@', so the first one found is the writer's
    // separator before the host.
    return name.substr(name.find('@') + 1);
}

// Sets the process umask for its lifetime and puts the previous mask back in the destructor. An
// ASSERT that leaves a loop body early still restores the mask.
class ScopedUmask
{
public:
    // umask returns the mask it replaces, and that old value is what m_old keeps.
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// Builds a regular file, a link to it, a dangling link, a FIFO, a folder and, when possible, a
// device in one folder. It then checks that CheckWriteTarget and WriteRegularFile accept and
// refuse the same targets.
TEST(WorkingFile, NonRegularTargetsAreRefusedAndSayWhatTheyAre)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    Write(d + "file", "x");
    ASSERT_EQ(symlink((d + "file").c_str(), (d + "link").c_str()), 0);
    ASSERT_EQ(symlink((d + "nowhere").c_str(), (d + "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((d + "folder").c_str(), 0755), 0);
    // A null device of our own, never the system's: a fault here must not replace /dev/null.
    const bool haveDevice = mknod((d + "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case
    {
        std::string path;
        std::string refusal; // part of it; "" when it may be written
        // In these cases only the existing regular file reports true. A link to that same file
        // reports false, so the link is judged by what it is, not by what it points to.
        bool exists;
    };
    const Case cases[] = {
        {d + "new", "", false},
        {d + "file", "", true},
        {d + "link", "symbolic link to " + d + "file", false},
        {d + "dangling", "symbolic link", false},
        {d + "fifo", "FIFO", false},
        {d + "folder", "folder", false},
        {d + "device", "device", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // mknod of a character device usually needs privilege. When it failed, this case is
        // dropped, and so is the device from the final count.
        if (c.path == d + "device" && !haveDevice) {
            std::cout << "device case skipped: this system lets us make no device node\n";
            continue;
        }
        const platform::WriteTarget t = platform::CheckWriteTarget(c.path);
        // A writable target must give an empty refusal. A refused one only has to contain the
        // expected words; for example, the link's refusal must name the file it points to.
        if (c.refusal.empty())
            EXPECT_EQ(t.refusal, "");
        else
            EXPECT_NE(t.refusal.find(c.refusal), std::string::npos) << t.refusal;
        EXPECT_EQ(t.exists, c.exists);

        // WriteRegularFile is called even on targets the check refused. This proves it refuses the
        // same targets, with a "cannot write <path>: " prefix, instead of writing through them.
        const std::string failure = platform::WriteRegularFile(c.path, "new", "test");
        if (c.refusal.empty()) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(Read(c.path), "new");
        } else {
            EXPECT_NE(failure.find("cannot write " + c.path + ": "), std::string::npos) << failure;
        }
    }
    // Nothing was written through the link, and the link, FIFO and folder are still what they were.
    struct stat st;
    ASSERT_EQ(lstat((d + "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((d + "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The dangling link's destination must still be absent, so nothing was created through the
    // link.
    EXPECT_FALSE(platform::CheckWriteTarget(d + "nowhere").exists);
    // No working file stays behind, refused or written.
    QDir listing(dir.path());
    // Seven entries: the six made at the start plus "new", which the first case created; six when
    // there is no device. Any extra entry would be a working file left behind.
    EXPECT_EQ(listing.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              haveDevice ? 7 : 6);
    if (haveDevice) {
        ASSERT_EQ(lstat((d + "device").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST(WorkingFile, NewFilesGetTheUmasksModeAndReplacedFilesKeepTheirs)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    Write(d + "private", "old");
    ASSERT_EQ(chmod((d + "private").c_str(), 0600), 0);
    struct Case
    {
        mode_t umask;
        std::string path;
        mode_t mode;
    };
    // New files get 0666 with the umask bits cleared: 022 gives 0644, 027 gives 0640 and 077 gives
    // 0600. "private" was made 0600 beforehand and keeps 0600 even under 022.
    const Case cases[] = {
        {022, d + "a", 0644},
        {027, d + "b", 0640},
        {077, d + "c", 0600},
        {022, d + "private", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedUmask mask(c.umask);
        ASSERT_EQ(platform::WriteRegularFile(c.path, "data", "test"), "");
        struct stat st;
        ASSERT_EQ(stat(c.path.c_str(), &st), 0);
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST(WorkingFile, NameFollowsTargetAndPidAndStaysWithinOneNamesLimit)
{
    // Layout: the target's folder, a dot, the target's base name, a dot, the tag, '-', the pid,
    // '@', the host.
    EXPECT_EQ(platform::WorkingFileName("/a/b/out.mp4", 123, "roza9d"), "/a/b/.out.mp4.roza9d-123@" + Host());
    EXPECT_EQ(platform::WorkingFileName("out.mp4", 7, "roza9d"), ".out.mp4.roza9d-7@" + Host());
    // EncoderWorkingFileName is the same name with the tag "roza9d" filled in.
    EXPECT_EQ(platform::EncoderWorkingFileName("/a/out.mp4", 9), platform::WorkingFileName("/a/out.mp4", 9, "roza9d"));

    const std::string longName(250, 'n');
    const std::string working = platform::WorkingFileName("/a/" + longName, 2147483647, "roza9d");
    // Subtracting "/a/" leaves exactly 255 bytes for the last component. With the largest 32-bit
    // pid as the longest suffix, the base name is shortened while the whole suffix survives, as
    // the next check shows.
    EXPECT_EQ(working.size() - 3, 255u);
    EXPECT_TRUE(working.ends_with(".roza9d-2147483647@" + Host()));

    // A long name still gets a working file it can write and rename.
    QTemporaryDir dir;
    const std::string target = dir.path().toStdString() + "/" + longName;
    // The shortened working name must really be creatable and end up as the long target in a real
    // folder.
    EXPECT_EQ(platform::WriteRegularFile(target, "x", "roza9d"), "");
    EXPECT_EQ(Read(target), "x");
}

TEST(WorkingFile, CreationNeverFollowsOrReplacesWhatIsNotOurs)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    const std::string victim = d + "victim";
    Write(victim, "keep");
    // The pid is this process's own, so the link is planted under exactly the name the writer will
    // pick.
    const std::string planted = platform::WorkingFileName(d + "out", getpid(), "test");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    // Creation fails with EEXIST instead of opening through the link, and the victim keeps its
    // bytes.
    EXPECT_EQ(platform::CreateWorkingFile(planted, 0644), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(platform::WriteRegularFile(d + "out", "x", "test"),
              "cannot write " + d + "out: its working name " + planted
                  + " is taken by something that is not ours; remove that or choose another name");
    EXPECT_EQ(Read(victim), "keep");

    // A regular file of ours under our own working name is a dead namesake's leftover.
    unlink(planted.c_str());
    // A regular file under our own name and pid is treated as a leftover and replaced. After the
    // write, nothing remains under the working name.
    Write(planted, "leftover");
    EXPECT_EQ(platform::WriteRegularFile(d + "out", "x", "test"), "");
    EXPECT_EQ(Read(d + "out"), "x");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(planted)));
}

TEST(WorkingFile, StaleFilesOfDeadWritersGoAndNothingElse)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    // A dead pid lets the cleanup judge a writer as gone.
    const long dead = DeadPid();
    const std::string host = Host();
    const std::string deadName = ".out.mp4.roza9d-" + std::to_string(dead) + "@" + host;
    struct Entry
    {
        std::string name;
        bool removed;
        const char* why;
    };
    // Only names that are hidden, carry the tag "roza9d", have a dead pid in plain decimal and end
    // with this host are removed. The first two entries qualify, and each other entry breaks one
    // of these rules.
    const Entry entries[] = {
        {deadName, true, "a dead encoder's file"},
        {".x.roza9d-" + std::to_string(dead) + "@" + host, true, "shortest form"},
        {".live.mp4.roza9d-" + std::to_string(getpid()) + "@" + host, false, "our own"},
        {".live.mp4.roza9d-" + std::to_string(getppid()) + "@" + host, false, "a live process"},
        {".out.mp4.roza9d-" + std::to_string(dead) + "@other-" + host, false, "another host"},
        {".out.mp4.other-" + std::to_string(dead) + "@" + host, false, "another writer's tag"},
        {".out.mp4.roza9d-0" + std::to_string(dead) + "@" + host, false, "not a number as we write it"},
        {".out.mp4.roza9d-@" + host, false, "no pid"},
        {"out.mp4.roza9d-" + std::to_string(dead) + "@" + host, false, "not hidden"},
        {"out.mp4", false, "a user's file"},
    };
    // Every entry is a regular file, so only the name decides its fate.
    for (const Entry& e : entries) Write(d + e.name, "x");
    const std::string linkName = ".link.mp4.roza9d-" + std::to_string(dead) + "@" + host;
    // The link and folder below carry names that match in every part. They must survive because
    // they are not regular files.
    ASSERT_EQ(symlink((d + "out.mp4").c_str(), (d + linkName).c_str()), 0);
    const std::string folderName = ".dir.mp4.roza9d-" + std::to_string(dead) + "@" + host;
    ASSERT_EQ(mkdir((d + folderName).c_str(), 0755), 0);

    // The return value counts removals: 2, one for each entry marked removed.
    EXPECT_EQ(platform::RemoveStaleWorkingFiles(dir.path().toStdString(), "roza9d"), 2);
    for (const Entry& e : entries)
        EXPECT_EQ(QFile::exists(QString::fromStdString(d + e.name)), !e.removed) << e.why << ": " << e.name;
    struct stat st;
    EXPECT_EQ(lstat((d + linkName).c_str(), &st), 0) << "a link is not our working file";
    EXPECT_EQ(lstat((d + folderName).c_str(), &st), 0) << "a folder is not our working file";
    // A folder that does not exist gives a count of 0 rather than an error.
    EXPECT_EQ(platform::RemoveStaleWorkingFiles(d + "missing-folder", "roza9d"), 0);

    // The run's removal after a kill: only a regular file.
    Write(d + deadName, "x");
    // RemoveWorkingFile reports true for the regular file and false for the link and the folder
    // that share its name pattern.
    EXPECT_TRUE(platform::RemoveWorkingFile(d + deadName));
    EXPECT_FALSE(platform::RemoveWorkingFile(d + linkName));
    EXPECT_FALSE(platform::RemoveWorkingFile(d + folderName));
}
