#pragma once
// SIGTERM (logout, `kill`), SIGINT (Ctrl+C in the terminal that started us) and SIGHUP (that
// terminal closing) reach a program's main thread as calls: the window closes as if the user
// closed it, the command-line converter stops its run. Either way a run in progress stops, its
// file is kept as "(partial)" and never takes its final name. The signal handler only writes
// the signal's number into a socket pair; the main thread's event loop (a run's nested one too)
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
