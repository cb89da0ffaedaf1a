#pragma once
// Starting a console program on pipes, and the small descriptor helpers around it.
#include <string>
#include <sys/types.h>
#include <vector>

namespace console {

// The runner's ends of a started child: it writes commands to `input` and reads `output` and
// `error`. All three are close-on-exec, so no later child inherits them.
struct ChildProcess
{
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts `words[0]` with the arguments `words[1..]` in `directory` (empty: the current one),
// with the program's own environment, its standard streams on fresh pipes, in a session and
// process group of its own and without a terminal. Nothing passes through a shell.
// A program name without "/" is looked for in the program folder and then in PATH, never in
// the current directory; a relative path counts from the current directory of this program,
// not from `directory`.
// Throws std::runtime_error naming what failed with the system's text for it; nothing is left
// open or running then.
ChildProcess SpawnChild(const std::vector<std::string>& words, const std::string& directory);

// The system's text for an errno value, with its number: "No such file or directory (error 2)".
std::string SystemErrorText(int err);

// Writes as much of `size` bytes to the non-blocking descriptor `fd` as it takes now, and
// counts them in `written`. Returns 0 (also when the pipe is full) or the errno value of the
// failed write. A reader that has gone away gives EPIPE and never raises SIGPIPE, which would
// otherwise end this program.
int WriteNonBlocking(int fd, const char* data, size_t size, size_t& written);

// Closes `fd` when it is open and marks it closed.
void CloseFd(int& fd);

} // namespace console
