#include "ChildProcess.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace console {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// 0 when `path` is a file this process may execute, else the errno value that exec would give.
int CheckExecutable(const std::string& path)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EACCES;
    if (access(path.c_str(), X_OK) != 0) return errno;
    return 0;
}

std::string CurrentDir()
{
    std::string buf(4096, '\0');
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.c_str();
}

// The file that `program` names, or empty with `err` set.
std::string FindProgram(const std::string& program, int& err)
{
    err = ENOENT;
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) {
        const std::string path = program[0] == '/' ? program : CurrentDir() + "/" + program;
        err = CheckExecutable(path);
        return err == 0 ? path : std::string();
    }
    std::vector<std::string> dirs;
    if (QCoreApplication::instance()) dirs.push_back(QCoreApplication::applicationDirPath().toStdString());
    if (const char* path = getenv("PATH")) {
        std::string list = path;
        size_t from = 0;
        while (from <= list.size()) {
            size_t to = list.find(':', from);
            if (to == std::string::npos) to = list.size();
            // An empty entry would mean the current directory, which is not searched.
            if (to > from) dirs.push_back(list.substr(from, to - from));
            from = to + 1;
        }
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = dir + "/" + program;
        const int e = CheckExecutable(candidate);
        if (e == 0) {
            err = 0;
            return candidate;
        }
        if (e != ENOENT && e != ENOTDIR) err = e; // remember "found but not executable"
    }
    return {};
}

// Moves a descriptor above the standard ones, so that setting up 0, 1 and 2 in the child can't
// overwrite a pipe end that is still to be duplicated (only when this program runs with a
// standard stream closed).
int AboveStandard(int fd)
{
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int err = errno;
    close(fd);
    errno = err;
    return moved;
}

bool MakePipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        const int err = errno;
        if (ends[0] >= 0) close(ends[0]);
        if (ends[1] >= 0) close(ends[1]);
        errno = err;
        return false;
    }
    return true;
}

} // namespace

std::string SystemErrorText(int err)
{
    return std::string(std::strerror(err)) + " (error " + std::to_string(err) + ")";
}

void CloseFd(int& fd)
{
    if (fd >= 0) {
        // Linux releases the descriptor even when close reports an error, so there is nothing
        // to retry and the number must not be used again.
        ::close(fd);
        fd = -1;
    }
}

int WriteNonBlocking(int fd, const char* data, size_t size, size_t& written)
{
    // Block SIGPIPE on this thread for the write; a SIGPIPE that the write raises is then
    // taken back out of the pending set, unless one was already pending for someone else.
    sigset_t pipeSet, oldMask, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    int result = 0;
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) result = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (result == EPIPE && !wasPending) {
        const timespec zero{};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return result;
}

ChildProcess SpawnChild(const std::vector<std::string>& words, const std::string& directory)
{
    if (words.empty() || words[0].empty())
        throw std::runtime_error("Cannot start a console program: the command line names no program.");
    const std::string& program = words[0];

    int err = 0;
    const std::string path = FindProgram(program, err);
    if (path.empty()) throw std::runtime_error("Cannot start " + Quoted(program) + ": " + SystemErrorText(err));
    if (!directory.empty()) {
        struct stat st
        {
        };
        int e = 0;
        if (stat(directory.c_str(), &st) != 0)
            e = errno;
        else if (!S_ISDIR(st.st_mode))
            e = ENOTDIR;
        if (e != 0)
            throw std::runtime_error("Cannot start " + Quoted(program) + " in the folder " + Quoted(directory) + ": "
                                     + SystemErrorText(e));
    }

    int in[2] = {-1, -1}, out[2] = {-1, -1}, errp[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, out, errp}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
    };
    if (!MakePipe(in) || !MakePipe(out) || !MakePipe(errp)) {
        const int e = errno;
        closeAll();
        throw std::runtime_error("Cannot start " + Quoted(program)
                                 + ": no pipe for its standard streams: " + SystemErrorText(e));
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errp[1], 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // Its own session: no controlling terminal, and a process group that Stop can end as a
    // whole. Signal mask and handlers start clean, whatever this program has set up.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);

    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    ChildProcess child;
    const int rc = posix_spawn(&child.pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends now live in the child only; keeping them here would hide its end of file.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(errp[1]);
    if (rc != 0) {
        closeAll();
        if (!directory.empty() && (rc == ENOENT || rc == ENOTDIR || rc == EACCES))
            throw std::runtime_error("Cannot start " + Quoted(program) + " in the folder " + Quoted(directory) + ": "
                                     + SystemErrorText(rc));
        throw std::runtime_error("Cannot start " + Quoted(program) + ": " + SystemErrorText(rc));
    }
    child.input = in[1];
    child.output = out[0];
    child.error = errp[0];
    return child;
}

} // namespace console
