#include "PartChild.h"

#include "CommandReader.h"
#include "EncoderError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace encoder {

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw EncoderError("cannot find this program's own file to convert in parts", ExitBadOptions);
    return std::string(path, static_cast<size_t>(n));
}

PartChild::PartChild(int piece, const std::vector<std::string>& args, std::string output)
    : m_piece(piece), m_output(std::move(output))
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw EncoderError("cannot start an encoder for a part: " + std::string(std::strerror(errno)), ExitBadOptions);
    const std::string self = SelfPath();
    std::vector<std::string> words{self};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child names us as its parent and dies with us outright: a part that goes on after
    // the conductor is gone would race the next run for the same file.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ROZA9D_PARENT_PID=", 0) == 0 || entry.rfind("ROZA9D_DIE_WITH_PARENT=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("ROZA9D_PARENT_PID=" + std::to_string(::getpid()));
    env.push_back("ROZA9D_DIE_WITH_PARENT=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with every signal at its default and the stop signals held, as it holds
    // them itself before anything else: a stop sent while it is still starting waits for its
    // command reader and ends it as a stop (ExitSignal), instead of killing it outright, which
    // would look like a part that failed.
    const sigset_t held = StopSignals();
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &held);
    posix_spawnattr_setsigdefault(&attr, &all);
    // A process group of its own: a terminal's Ctrl+C reaches the conductor alone, which tells
    // its children in its own time; the kernel still ends them with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // Started from our own file as the kernel holds it, not by its name: an encoder installed
    // anew while a long conversion runs does not change the encoder in the middle of it.
    const int rc = ::posix_spawn(&m_pid, "/proc/self/exe", &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw EncoderError("cannot start an encoder for a part: " + std::string(std::strerror(rc)), ExitBadOptions);
    }
    m_errorFd = pipeFds[0];
    ::fcntl(m_errorFd, F_SETFL, ::fcntl(m_errorFd, F_GETFL) | O_NONBLOCK);
}

PartChild::~PartChild()
{
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_errorFd >= 0) ::close(m_errorFd);
}

bool PartChild::ReadLines(std::vector<std::string>& lines)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_errorFd, buf, sizeof buf);
        if (n > 0) {
            m_pending.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        size_t nl;
        while ((nl = m_pending.find('\n')) != std::string::npos) {
            lines.push_back(m_pending.substr(0, nl));
            m_pending.erase(0, nl + 1);
        }
        if (n == 0) {
            if (!m_pending.empty()) lines.push_back(m_pending);
            m_pending.clear();
            return false;
        }
        return true; // EAGAIN: all there is for now
    }
}

void PartChild::Signal(int signal) const
{
    if (!m_reaped) ::kill(m_pid, signal);
}

int PartChild::Wait()
{
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return ExitBadOptions;
}

} // namespace encoder
