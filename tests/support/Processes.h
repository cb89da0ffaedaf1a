#pragma once
// The processes of this machine as /proc lists them, for tests that look for encoders left
// running.
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

struct ProcStat
{
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t group = 0; // the process group
    char state = '?';
    std::string name; // the command name in /proc/<pid>/stat
};

std::vector<ProcStat> Processes();

// The argument list a process was started with, from /proc/<pid>/cmdline, byte for byte; empty
// once it has ended.
std::vector<std::string> CommandLineOf(pid_t pid);

// Watches, on a thread of its own, for encoders (roza9d.exe) started by `parent` or by a child of
// it (corvane-batch started by a test) and keeps the argument list of each, in the order they
// were first seen: what the real encoder was
// started with, read from the kernel rather than from what the starter says it did. An encoder
// that lives only a few milliseconds may be missed; the conversions tests watch take longer.
class EncoderArgvRecorder
{
public:
    explicit EncoderArgvRecorder(pid_t parent);
    ~EncoderArgvRecorder();
    EncoderArgvRecorder(const EncoderArgvRecorder&) = delete;
    EncoderArgvRecorder& operator=(const EncoderArgvRecorder&) = delete;

    // Switches to another parent (the process a test started after making the recorder).
    void Watch(pid_t parent);
    // What was seen so far; the probes ("-probe FILE") and the one-picture JPEG jobs of the
    // list and the preview are left out unless asked for.
    std::vector<std::vector<std::string>> Seen(bool withProbes = false) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace test_support
