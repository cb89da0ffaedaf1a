#pragma once
#include "EncoderError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace encoder {

// Shared by the threads of one conversion: the first failure wins and stops every stage;
// a stop request (the "q" command or a signal) ends the reading so that the stages drain and
// the output is finalised.
class RunControl
{
public:
    void SetAbortHook(std::function<void()> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abortHook = std::move(hook);
    }

    void Fail(const EncoderError& error)
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_error) return;
            m_error = error;
            m_failed = true;
            hook = m_abortHook;
        }
        if (hook) hook();
    }

    bool Failed() const { return m_failed.load(); }

    std::optional<EncoderError> Error() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

    void RequestStop(bool bySignal)
    {
        if (bySignal) m_stoppedBySignal = true;
        if (!m_stopRequested.exchange(true)) m_stopTime = std::chrono::steady_clock::now().time_since_epoch().count();
    }
    // True once a stop has been pending for longer than the time allowed to finish the output.
    bool StopOverdue(std::chrono::milliseconds allowed) const
    {
        if (!m_stopRequested.load()) return false;
        auto since = std::chrono::steady_clock::now().time_since_epoch()
                     - std::chrono::steady_clock::duration(m_stopTime.load());
        return since > allowed;
    }
    bool StopRequested() const { return m_stopRequested.load(); }
    bool StoppedBySignal() const { return m_stoppedBySignal.load(); }

private:
    mutable std::mutex m_mutex;
    std::optional<EncoderError> m_error;
    std::function<void()> m_abortHook;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stoppedBySignal{false};
    std::atomic<std::chrono::steady_clock::rep> m_stopTime{0};
};

} // namespace encoder
