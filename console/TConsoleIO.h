#pragma once
// The console process runner: one console program at a time as a child process with its
// standard streams on pipes. Its output and error text, the failures of reading them and the
// start and end of the child all reach the owner as events on the main thread, while the owner's
// event loop runs. The conversion run drives the encoder through it.
#include "SplitMode.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class TConsoleIO;

namespace console {
class ConsoleMailbox;
class ConsoleSession;
} // namespace console

// Sender and text. The text holds the bytes as the child wrote them: no conversion, NUL and CR
// included.
using TReceiveEvent = std::function<void(TConsoleIO* sender, const std::string& Cmd)>;
using TProcessStatusChangeEvent = std::function<void(TConsoleIO* sender, bool IsRunning)>;

// How the last child ended, known once its end has been handled.
enum class TProcessEnd {
    NotEnded, // no child yet, or one is running
    Exited,   // it returned an exit code: LastExitCode
    Killed,   // Stop (or release) ended it by force: LastSignal is SIGKILL
    Crashed,  // a signal ended it that Stop didn't send: LastSignal
    Unknown,  // its status could not be had (it was reaped elsewhere)
};

class TConsoleIO : public QObject
{
    Q_OBJECT
public:
    explicit TConsoleIO(QObject* owner = nullptr);
    // Release: with StopProcessOnFree, a running child is stopped and, should it outlast Stop,
    // killed with its process group and reaped; without it, the child is left running with its
    // pipes closed and is reaped whenever it ends. OnProcessStatusChange(false) fires when a
    // child was held. Never blocks on a worker.
    ~TConsoleIO() override;

    // Events; all fire on the main thread. An exception a handler throws goes to the
    // application's error box and changes nothing of the runner.
    TReceiveEvent OnReceiveOutput;                   // pieces of standard output
    TReceiveEvent OnReceiveError;                    // standard error, read by read, never cut
    TReceiveEvent OnError;                           // the text of a failed read
    TProcessStatusChangeEvent OnProcessStatusChange; // true after Start, false after the end

    // Settings.
    std::string TerminateCommand = "quit"; // what Stop writes to the child
    bool StopProcessOnFree = true;
    bool EnableKill = false; // may Stop end the child by force
    int WaitTimeout = 1000;  // ms Stop waits after the command before killing
    TSplitMode SplitMode = sm0D0A;
    char SplitChar = '\n';
    bool SplitReceive = true; // cut the output into pieces
    bool SplitSend = true;    // end every command with the separator

    // Starts `commandLine` (cut into words by the Windows command-line rules, never run by a
    // shell) in `directory` (empty: the current one). `showWindow` is accepted for the callers'
    // sake; there is no console window to show here. Fires OnProcessStatusChange(true).
    // Throws std::logic_error while a child is held, and std::runtime_error naming what failed
    // when the program can't be started; the runner then stays idle and fires nothing.
    // The text is only a front over the argument list below.
    void Start(const std::string& commandLine, const std::string& directory = {}, bool showWindow = false);
    // Starts the program `arguments[0]` with the arguments after it, each handed over as the
    // exact bytes it holds; otherwise as above. The conversion run starts the encoder this way.
    void Start(const std::vector<std::string>& arguments, const std::string& directory = {});
    // Writes `text` and the terminator of SplitMode to the child's standard input, after the
    // commands sent before it, and never waits for the child: what its input pipe doesn't take
    // at once is queued and written by a thread of its own as the child reads.
    // Throws std::runtime_error when the command can't reach the child: it has closed its input
    // (it has ended, as a rule), also while earlier commands are still queued.
    // Commands still queued when the child closes its input, when its end is handled or when the
    // runner is released are dropped; nothing reports that, SendCommand has long returned.
    void SendCommand(const std::string& text);
    // Writes TerminateCommand after any queued commands; with EnableKill, waits up to
    // WaitTimeout for the child to end (the queue keeps being written meanwhile) and kills its
    // process group otherwise (at once when TerminateCommand is empty). Does nothing while idle.
    // The end itself is reported later, by the event loop.
    void Stop();
    // From Start until the end of the child has been handled.
    bool IsRunning() const { return session_ != nullptr; }

    // How the last child ended; set just before OnProcessStatusChange(false) fires and kept
    // until the next Start.
    TProcessEnd LastEnd() const { return lastEnd_; }
    int LastExitCode() const { return lastExitCode_; }
    int LastSignal() const { return lastSignal_; }
    // The process id of the last child started, kept after its end until the next Start (so
    // that what a killed child leaves under a name made from its id can be found); -1 before
    // the first Start.
    long LastProcessId() const { return lastPid_; }

private:
    int WriteCommand(const std::string& text);
    void HandleMessages();
    void DeliverOutput(const char* data, size_t size);
    std::string TakeReceived(); // empties the buffer of received output, returns what it held
    void HandleExit(const std::shared_ptr<console::ConsoleSession>& session);
    void EndSession(const std::shared_ptr<console::ConsoleSession>& session, bool orphan);
    void FireStatus(bool running);
    void Fire(const TReceiveEvent& event, const std::string& text);

    std::shared_ptr<console::ConsoleMailbox> mailbox_;
    QSocketNotifier* notifier_ = nullptr;
    std::shared_ptr<console::ConsoleSession> session_;
    std::string receiveBuffer_;
    size_t searched_ = 0;     // leading bytes of receiveBuffer_ known to hold no whole separator
    std::string searchedFor_; // the separator they were searched for
    TProcessEnd lastEnd_ = TProcessEnd::NotEnded;
    int lastExitCode_ = 0;
    int lastSignal_ = 0;
    long lastPid_ = -1;
};
