#pragma once
// The processes of this machine as /proc lists them, for tests that look for encoders left
// running.
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

struct ProcStat
{
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = '?';
    std::string name; // the command name in /proc/<pid>/stat
};

std::vector<ProcStat> Processes();

} // namespace test_support
