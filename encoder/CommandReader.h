#pragma once
#include <signal.h>
#include <thread>

namespace encoder {

class RunControl;

// Reads commands from standard input, one per line: "q" or "quit" stops the conversion so that
// the output is finalised up to where it got; "keep" stops a conversion made in parts and keeps
// them for a later run. End of input changes nothing. SIGINT, SIGTERM
// and SIGHUP stop it the same way (a second one ends it at once, keeping what was converted). Create it before
// any other thread so that those signals reach only this reader.
// The signals that stop a conversion as "q" does: SIGINT, SIGTERM and SIGHUP.
sigset_t StopSignals();

class CommandReader
{
public:
    explicit CommandReader(RunControl& control);
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // True when the line is a stop command (trailing blanks and CR ignored).
    static bool IsStopCommand(const char* line, size_t length);
    // True when the line is "keep": stop, keeping the finished parts for a later run.
    static bool IsKeepCommand(const char* line, size_t length);

private:
    void Run();

    RunControl& m_control;
    int m_signalFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace encoder
