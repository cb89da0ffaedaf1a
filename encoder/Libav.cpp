#include "Libav.h"

#include "StderrWriter.h"

#include <cctype>
#include <cstdio>
#include <mutex>

namespace encoder {
namespace {

// The log callback of the libraries is process-wide by their design. The last error is kept per
// thread, so that a stream's thread reports its own library call's reason and never another
// stream's; a codec's own worker threads log too, so the last error of any thread is kept
// beside it, guarded by its own mutex, for a call whose reason was logged elsewhere.
std::mutex g_logMutex;
std::string g_lastError;
thread_local std::string t_lastError;
int g_printLevel = AV_LOG_WARNING;

void LogCallback(void* avcl, int level, const char* fmt, va_list args)
{
    if (level > g_printLevel && level > AV_LOG_ERROR) return;
    // Without a context the message is a value parser's complaint, which our own error line
    // repeats in the user's terms.
    const bool quiet = avcl == nullptr;
    char line[1024];
    int printPrefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    if (level <= AV_LOG_ERROR) {
        // Keep only the reason part, without the "[codec @ 0x...]" prefix.
        std::string reason = text;
        if (!reason.empty() && reason[0] == '[') {
            size_t close = reason.find("] ");
            if (close != std::string::npos) reason = reason.substr(close + 2);
        }
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' '; // our message about it is one line
        t_lastError = reason;
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_lastError = reason;
    }
    if (level <= g_printLevel && !quiet) WriteStderrLine(text);
}

} // namespace

FramePtr MakeFrame()
{
    FramePtr f(av_frame_alloc());
    if (!f) throw std::bad_alloc();
    return f;
}

PacketPtr MakePacket()
{
    PacketPtr p(av_packet_alloc());
    if (!p) throw std::bad_alloc();
    return p;
}

std::string AvErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    std::string s = buf;
    if (!s.empty() && std::isupper(static_cast<unsigned char>(s[0]))
        && !(s.size() > 1 && std::isupper(static_cast<unsigned char>(s[1]))))
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

void InstallLibavLog(bool debug)
{
    g_printLevel = debug ? AV_LOG_DEBUG : AV_LOG_WARNING;
    av_log_set_level(debug ? AV_LOG_DEBUG : AV_LOG_WARNING);
    av_log_set_callback(LogCallback);
}

std::string LastLibavError()
{
    if (!t_lastError.empty()) return t_lastError;
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_lastError;
}

void ClearLastLibavError()
{
    t_lastError.clear();
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_lastError.clear();
}

std::string AvFailureReason(int err)
{
    std::string logged = LastLibavError();
    std::string text = AvErrorText(err);
    if (logged.empty()) return text;
    return logged + " (" + text + ")";
}

} // namespace encoder
