#pragma once
#include "EncoderError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace encoder {

// Shared by the threads of one conversion: the first failure wins and stops every stage;
// a stop request (the "q" command or a signal) ends the reading so that the stages drain and
// the output is finalised.
//
// A stop must end the process soon whatever a codec library is doing: a library may hold a
// stage's thread for seconds, or for ever (an encoder flushed before it saw a picture). So a
// stop is also a deadline. While the conversion starts up (opening the input and the codecs)
// the command reader ends the process at the deadline with nothing written (EndStartIfOverdue);
// once it runs, the transcoder finishes the output with what was written and leaves the
// stages behind.
class RunControl
{
public:
    // How long the stages may take to finish the output in order after a stop, and how long a
    // start-up may go on after one; the rest of the half second goes to the trailer and the exit.
    static constexpr std::chrono::milliseconds kStageGrace{120};
    static constexpr std::chrono::milliseconds kStartGrace{300};

    void SetAbortHook(std::function<void()> hook)
    {
        std::function<void()> now;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abortHook = std::move(hook);
            // A failure that came before the stages existed still has to release them.
            if (m_error) now = m_abortHook;
        }
        if (now) now();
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
        if (!m_stopRequested.exchange(true)) {
            m_stopTime = std::chrono::steady_clock::now().time_since_epoch().count();
            WakeWatcher();
        }
    }
    // "keep": stop, and keep the finished parts of a conversion made in parts for a later run
    // instead of making an output of them. A conversion in one piece stops as for "q".
    void RequestKeep()
    {
        m_keep = true;
        RequestStop(false);
    }
    bool KeepRequested() const { return m_keep.load(); }
    // A second stop signal: whoever sends it will not wait. The stop is overdue at once, so
    // the output is finished with what was converted so far instead of draining the stages.
    void Hurry()
    {
        RequestStop(true);
        m_hurry = true;
        WakeWatcher();
    }
    // Whoever keeps the deadline sleeps between its rounds; a stop wakes it at once.
    void SetStopWatcher(std::function<void()> wake)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeWatcher = std::move(wake);
    }
    // True once a stop has been pending for longer than `allowed`, or was hurried.
    bool StopOverdue(std::chrono::milliseconds allowed) const
    {
        if (!m_stopRequested.load()) return false;
        if (m_hurry.load()) return true;
        auto since = std::chrono::steady_clock::now().time_since_epoch()
                     - std::chrono::steady_clock::duration(m_stopTime.load());
        return since > allowed;
    }
    bool StopRequested() const { return m_stopRequested.load(); }
    // The process that started us, as it was at our start: a stop after it has gone was not
    // asked for by anyone who waits for the output.
    void SetParent(long pid) { m_parent = pid; }
    // True once that process has ended: we belong to another parent, or its main thread has
    // ended (a killed process loses its threads one by one, and its children move to a new
    // parent only after the last; the main thread's end comes first).
    bool ParentGone() const;
    bool StoppedBySignal() const { return m_stoppedBySignal.load(); }

    // Start-up: `work` runs under the start-up lock, so that a process ended by a stop during
    // start-up never leaves a working file that was created but not yet registered.
    template <class Work>
    void DuringStart(Work&& work)
    {
        std::lock_guard<std::mutex> lock(m_phaseMutex);
        work();
    }
    void SetWorkingFile(std::string path) { m_workingFile = std::move(path); } // under DuringStart
    // The conversion runs: from here the transcoder keeps the deadline itself.
    void EnterRunning()
    {
        std::lock_guard<std::mutex> lock(m_phaseMutex);
        m_running = true;
    }
    // Called by the command reader while a stop is pending. A start-up that outlasts `allowed`
    // ends the process: the working file goes, nothing else was written.
    void EndStartIfOverdue(std::chrono::milliseconds allowed);

private:
    void WakeWatcher()
    {
        std::function<void()> wake;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wake = m_wakeWatcher;
        }
        if (wake) wake();
    }

    mutable std::mutex m_mutex;
    std::function<void()> m_wakeWatcher;
    std::optional<EncoderError> m_error;
    std::function<void()> m_abortHook;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stoppedBySignal{false};
    std::atomic<bool> m_hurry{false};
    std::atomic<bool> m_keep{false};
    long m_parent = 0;
    std::atomic<std::chrono::steady_clock::rep> m_stopTime{0};
    std::mutex m_phaseMutex;
    bool m_running = false;
    std::string m_workingFile;
};

} // namespace encoder
