// What the encoder writes at its output name: only a regular file, with the mode a new file
// gets from the umask; a link, device, FIFO or folder there is refused and left as it was. A
// killed encoder's working file is cleared out by the next encoder that writes into its folder.
#include "EncoderFixtures.h"
#include "platform/WorkingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace e2e;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string NewFolder(const std::string& name)
{
    std::string folder = WorkFolder() + "/" + name;
    RunProgram({"rm", "-rf", folder});
    RunProgram({"mkdir", "-p", folder});
    return folder;
}

std::vector<std::string> EncoderArgs(const std::string& output,
                                     std::vector<std::pair<std::string, std::string>> options = {})
{
    options.insert(options.begin(), {{"y", ""}, {"f", "mp4"}, {"vcodec", "mpeg4"}});
    return SplitCommandLine(SystemCommandLine(Fixture("avi"), options, output));
}

class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(EncoderOutputFile, NonRegularOutputIsRefusedAndLeftAsItWas)
{
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string& folder)> make; // returns the output name
        const char* words;
    };
    const Case cases[] = {
        {"LinkToAFile",
         [](const std::string& f) {
             WriteFile(f + "/victim.mp4", "precious");
             ::symlink((f + "/victim.mp4").c_str(), (f + "/out.mp4").c_str());
             return f + "/out.mp4";
         },
         "it is a symbolic link to "},
        {"DanglingLink",
         [](const std::string& f) {
             ::symlink((f + "/nothing.mp4").c_str(), (f + "/out.mp4").c_str());
             return f + "/out.mp4";
         },
         "it is a symbolic link"},
        {"LinkToAFolder",
         [](const std::string& f) {
             RunProgram({"mkdir", f + "/sub"});
             ::symlink((f + "/sub").c_str(), (f + "/out.mp4").c_str());
             return f + "/out.mp4";
         },
         "it is a symbolic link"},
        {"Fifo",
         [](const std::string& f) {
             ::mkfifo((f + "/out.mp4").c_str(), 0644);
             return f + "/out.mp4";
         },
         "it is a FIFO"},
        // A null device of our own, never the system's: a fault here must not replace /dev/null.
        {"Device",
         [](const std::string& f) {
             return ::mknod((f + "/out.mp4").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? f + "/out.mp4"
                                                                                          : std::string();
         },
         "it is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = NewFolder(std::string("target-") + c.name);
        const std::string output = c.make(folder);
        if (output.empty()) {
            std::cout << c.name << " skipped: this system lets us make no device node\n";
            continue;
        }
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(output.c_str(), &before), 0);
        const std::vector<std::string> entries = Sorted(ListFolder(folder));

        RunRequest request;
        request.argv = EncoderArgs(output);
        request.timeout = std::chrono::seconds(60);
        const ProcessResult r = RunProgram(request);
        EXPECT_EQ(r.exitStatus, 4) << r.standardError;
        EXPECT_NE(r.standardError.find("error: cannot write " + output + ": " + c.words), std::string::npos)
            << r.standardError;

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(output.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the name is not what it was";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Sorted(ListFolder(folder)), entries) << "something was written beside it";
        if (std::string(c.name) == "LinkToAFile") {
            EXPECT_EQ(ReadFile(folder + "/victim.mp4"), "precious");
        }
    }
}

TEST(EncoderOutputFile, NewOutputGetsTheUmasksModeAndAReplacedOneKeepsItsOwn)
{
    const std::string folder = NewFolder("modes");
    WriteFile(folder + "/kept.mp4", "old");
    ::chmod((folder + "/kept.mp4").c_str(), 0640);
    struct Case
    {
        mode_t umask;
        const char* name;
        mode_t mode;
    };
    const Case cases[] = {{022, "a.mp4", 0644}, {077, "b.mp4", 0600}, {002, "c.mp4", 0664}, {022, "kept.mp4", 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder + "/" + c.name;
        ProcessResult r;
        {
            ScopedUmask mask(c.umask);
            r = RunProgram(EncoderArgs(output));
        }
        ASSERT_EQ(r.exitStatus, 0) << r.standardError;
        EXPECT_TRUE(ProbeFile(output).ok);
        EXPECT_EQ(ModeOf(output), c.mode);
    }
}

// SIGKILL gives the encoder no chance to clean up: its working file stays, under the name the
// converter can work out from the output and the encoder's process id. The next encoder that
// writes into that folder removes it, and keeps a live encoder's working file.
TEST(EncoderOutputFile, KilledEncodersWorkingFileIsRemovedByTheNextStart)
{
    const std::string folder = NewFolder("killed");
    const std::string output = folder + "/slow.mp4";
    // Upscaled, so the conversion takes a good second after the working file appears.
    const std::vector<std::string> argv = SplitCommandLine(
        SystemCommandLine(Fixture("long"), {{"y", ""}, {"f", "mp4"}, {"s", "640x480"}, {"vcodec", "mpeg4"}}, output));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    const std::string working = platform::EncoderWorkingFileName(output, pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Exists(working) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGSTOP); // hold it while we look: it must not finish before it is killed
    const bool appeared = Exists(working);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(appeared) << "no working file " << working;
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Sorted(ListFolder(folder)), std::vector<std::string>{working.substr(folder.size() + 1)});

    // A working file of a live encoder (this test process stands in for it) in the same folder.
    const std::string live = platform::EncoderWorkingFileName(folder + "/live.mp4", ::getpid());
    WriteFile(live, "in progress");

    const ProcessResult r = RunProgram(EncoderArgs(folder + "/next.mp4"));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_FALSE(Exists(working)) << "the dead encoder's working file stayed";
    EXPECT_EQ(ReadFile(live), "in progress");
    EXPECT_EQ(Sorted(ListFolder(folder)), Sorted({live.substr(folder.size() + 1), "next.mp4"}));
}

} // namespace
