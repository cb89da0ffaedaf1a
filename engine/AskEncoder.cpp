/*
 * Runs the encoder as a child process, keeps up to about 64 KiB of its standard output, and waits
 * for it to exit. AnswerFields splits such an answer into key=value pairs. Reading and waiting
 * share one deadline. A child that stays silent, holds its pipes open or never exits is killed and
 * yields nullopt.
 */
#include "AskEncoder.h"

#include "TFFMpeg.h"

#include "console/ChildProcess.h"
#include "platform/AppPaths.h"

#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

std::map<std::string, std::string> AnswerFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
        if (eq != std::string::npos && eq > 0) fields[line.substr(0, eq)] = line.substr(eq + 1);
        // After a last line without LF, begin becomes size + 1 and the loop ends. A trailing LF
        // adds no empty line.
        begin = end + 1;
    }
    return fields;
}

std::optional<std::string> AskEncoder(const std::string& programDir, const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds timeout)
{
    std::vector<std::string> words{platform::WithTrailingSlash(programDir) + TFFMpeg::ExecutableName()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    console::ChildProcess child;
    try {
        // Started as the encoder is for a conversion: each argument as one word, byte for byte,
        // without a shell.
        child = console::SpawnChild(words, {});
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    // The child reads end-of-file on its standard input instead of an open pipe.
    console::CloseFd(child.input);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    std::string out;
    bool failed = false;
    // Standard error is drained too, so the child never blocks on a full pipe.
    while (!failed && (child.output >= 0 || child.error >= 0)) {
        if (left() <= 0) {
            failed = true;
            break;
        }
        pollfd fds[2] = {{child.output, POLLIN, 0}, {child.error, POLLIN, 0}};
        // On EINTR the revents stay 0, so this pass reads nothing and the loop polls again.
        if (::poll(fds, 2, static_cast<int>(left())) < 0 && errno != EINTR) failed = true;
        for (int i = 0; i < 2 && !failed; ++i) {
            int& fd = i == 0 ? child.output : child.error;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // Standard error, and output past the cap, is still read but dropped, so the child can
            // keep writing.
            if (n > 0 && i == 0 && out.size() < 65536) out.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) console::CloseFd(fd);
        }
    }
    console::CloseFd(child.output);
    console::CloseFd(child.error);
    // Its streams are closed; it ends at once, or by force at the deadline.
    int status = 0;
    pid_t ended = 0;
    while (!failed && (ended = ::waitpid(child.pid, &status, WNOHANG)) == 0 && left() > 0) ::usleep(5000);
    // ended is 0 after the deadline or a failed read, and -1 when waitpid fails; both lead to the
    // kill.
    if (ended <= 0) {
        ::kill(-child.pid, SIGKILL); // its process group: nothing it started outlives it
        // Reaping the killed child leaves no zombie behind.
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

} // namespace engine
