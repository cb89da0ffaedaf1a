#include "RunControl.h"

#include "StderrWriter.h"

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

} // namespace encoder
