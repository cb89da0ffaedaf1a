#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace encoder {

// One child encoder that converts a piece of a conversion made in parts: this same program,
// started with an argument list (never through a shell), its standard error on a pipe that the
// conductor reads, nothing on its input or output. It dies with the conductor (a kill of the
// conductor must not leave it writing), and signals reach it only from the conductor.
class PartChild
{
public:
    PartChild(int piece, const std::vector<std::string>& args, std::string output);
    ~PartChild();
    PartChild(const PartChild&) = delete;
    PartChild& operator=(const PartChild&) = delete;

    int piece() const { return m_piece; } // 0 for the sound, else the part number
    const std::string& output() const { return m_output; }
    int errorFd() const { return m_errorFd; }
    // Reads what is there on standard error; returns the whole lines. False at its end.
    bool ReadLines(std::vector<std::string>& lines);
    void Signal(int signal) const;
    // Waits for the child to end; its exit status (128 + N when signal N ended it).
    int Wait();

    int64_t position = 0;  // microseconds of its piece converted, from its progress lines
    std::string lastError; // its last "error: " line, without the tag

private:
    int m_piece;
    std::string m_output;
    pid_t m_pid = -1;
    int m_errorFd = -1;
    std::string m_pending;
    bool m_reaped = false;
};

// The path of this program, for starting it again.
std::string SelfPath();

} // namespace encoder
