#include "RunControl.h"

#include "StderrWriter.h"

#include <fstream>
#include <sstream>

#include <cstdlib>
#include <unistd.h>

namespace encoder {

void RunControl::EndStartIfOverdue(std::chrono::milliseconds allowed)
{
    if (!StopOverdue(allowed)) return;
    std::lock_guard<std::mutex> lock(m_phaseMutex);
    if (m_running) return;
    // The main thread is inside a library that opens the input or a codec and may not come
    // back soon; nothing has been converted, so nothing is lost by ending here.
    if (!m_workingFile.empty()) ::unlink(m_workingFile.c_str());
    WriteStderrLine("error: stopped on request while starting; nothing was written");
    std::_Exit(ExitSignal);
}

bool RunControl::ParentGone() const
{
    if (m_parent <= 0) return false;
    if (static_cast<long>(::getppid()) != m_parent) return true;
    // "/proc/PID/stat": "PID (NAME) STATE ..."; the name may hold anything, ")" included.
    std::ifstream stat("/proc/" + std::to_string(m_parent) + "/stat");
    if (!stat) return false; // no /proc to ask: the parent we have is the answer
    std::stringstream text;
    text << stat.rdbuf();
    const std::string line = text.str();
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

} // namespace encoder
