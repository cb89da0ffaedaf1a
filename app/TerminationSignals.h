#pragma once
// SIGTERM (logout, `kill`), SIGINT (Ctrl+C in the terminal that started us) and SIGHUP (that
// terminal closing) end Corvane as closing its window does: a run in progress stops, its file
// is kept as "(partial)" and never takes its final name. The signal handler only writes the
// signal's number into a socket pair; the main thread's event loop (a run's nested one too)
// reads it and does the work.
#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers; `onSignal` runs on the main thread for each signal that comes.
    // One object per process. Throws std::runtime_error when the socket pair can't be made.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    // Puts the default handling back.
    ~TerminationSignals() override;

    // The signals handled.
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void ReadSignals();

    std::function<void(int)> m_onSignal;
    int m_fds[2] = {-1, -1}; // [0]: written by the handler, [1]: read on the main thread
    QSocketNotifier* m_notifier = nullptr;
};

// What Corvane does on such a signal: the main window closes as if the user closed it (its
// close handling stops the run), and an open question or dialog is cancelled so that nothing
// waits for an answer that will not come. A signal that comes before the window is shown, or
// once it has closed, ends the event loop.
void CloseOnTerminationSignal(int signal);
