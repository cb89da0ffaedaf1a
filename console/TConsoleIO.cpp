#include "TConsoleIO.h"

#include "ChildProcess.h"
#include "CommandLine.h"
#include "ConsoleMailbox.h"
#include "ConsoleSession.h"
#include "platform/Errors.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <vector>

using console::ConsoleMailbox;
using console::ConsoleSession;

TConsoleIO::TConsoleIO(QObject* owner) : QObject(owner), mailbox_(std::make_shared<ConsoleMailbox>())
{
    // The workers' hand-offs arrive through this descriptor, so they are handled by whatever
    // event loop the main thread runs, nested ones included.
    notifier_ = new QSocketNotifier(mailbox_->NotifyFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TConsoleIO::HandleMessages);
}

TConsoleIO::~TConsoleIO()
{
    if (const std::shared_ptr<ConsoleSession> session = session_) {
        if (StopProcessOnFree) {
            try {
                Stop();
            } catch (const std::exception&) {
                // Nothing to report to at this point; the child is killed below if need be.
            }
            // Once released, nobody reads the child's output any more: a child that is still
            // there after Stop (no kill allowed, or no command to ask it) would block or die on
            // its next write anyway, so it is ended now rather than left behind.
            const bool asked = !TerminateCommand.empty() && !EnableKill;
            const auto grace = std::chrono::milliseconds(asked ? std::max(0, WaitTimeout) : 0);
            if (!session->WaitForExit(grace)) session->KillGroup();
            EndSession(session, false);
        } else {
            EndSession(session, true);
        }
        FireStatus(false);
    }
    delete notifier_;
    notifier_ = nullptr;
}

void TConsoleIO::Start(const std::string& commandLine, const std::string& directory, bool showWindow)
{
    (void)showWindow; // a child here has no console window of its own
    Start(console::SplitCommandLine(commandLine), directory);
}

void TConsoleIO::Start(const std::vector<std::string>& arguments, const std::string& directory)
{
    if (session_) throw std::logic_error("The console runner can run one program at a time, and one is still running.");
    const console::ChildProcess child = console::SpawnChild(arguments, directory);
    session_ = ConsoleSession::Start(mailbox_, child);
    lastPid_ = static_cast<long>(child.pid);
    TakeReceived();
    lastEnd_ = TProcessEnd::NotEnded;
    lastExitCode_ = 0;
    lastSignal_ = 0;
    FireStatus(true);
}

int TConsoleIO::WriteCommand(const std::string& text)
{
    const std::string bytes = text + (SplitSend ? console::SeparatorFor(SplitMode, SplitChar) : std::string());
    return session_->WriteInput(bytes);
}

void TConsoleIO::SendCommand(const std::string& text)
{
    if (!session_) throw std::logic_error("No console program is running to receive the command.");
    const int err = WriteCommand(text);
    if (err != 0)
        throw std::runtime_error("Cannot send a command to the console program: " + console::SystemErrorText(err));
}

void TConsoleIO::Stop()
{
    if (!session_) return;
    const std::shared_ptr<ConsoleSession> session = session_;
    int err = 0;
    if (!TerminateCommand.empty()) {
        err = WriteCommand(TerminateCommand);
        // The child has closed its input, as a child does when it ends: it can't take the
        // command, which is no failure of Stop, and the kill below still applies.
        if (err == EPIPE) err = 0;
    }
    if (EnableKill) {
        if (TerminateCommand.empty() || !session->WaitForExit(std::chrono::milliseconds(std::max(0, WaitTimeout))))
            session->KillGroup();
    }
    if (err != 0)
        throw std::runtime_error("Cannot send the stop command to the console program: "
                                 + console::SystemErrorText(err));
}

void TConsoleIO::HandleMessages()
{
    mailbox_->Drain();
    ConsoleMailbox::Entry entry;
    while (mailbox_->Take(entry)) {
        console::Handoff* message = entry.message;
        // Messages of a child that has been torn down were purged; this guards the rest.
        if (entry.session == session_) {
            switch (message->kind) {
            case console::Handoff::Output: DeliverOutput(message->data, message->size); break;
            case console::Handoff::Error:
                if (OnReceiveError && message->size > 0)
                    Fire(OnReceiveError, std::string(message->data, message->size));
                break;
            case console::Handoff::Failure:
                if (OnError) Fire(OnError, message->text);
                break;
            case console::Handoff::Exit: HandleExit(entry.session); break;
            }
        }
        mailbox_->Done(message);
        entry = {};
    }
}

void TConsoleIO::DeliverOutput(const char* data, size_t size)
{
    if (size == 0) return;
    receiveBuffer_.append(data, size);
    if (!OnReceiveOutput) return;
    // A copy, so that a handler that reassigns the event doesn't pull the one running away.
    const TReceiveEvent handler = OnReceiveOutput;
    const std::string separator = SplitReceive ? console::SeparatorFor(SplitMode, SplitChar) : std::string();
    if (separator.empty()) {
        Fire(handler, TakeReceived());
        return;
    }
    // Only the bytes not searched yet are searched, and while no separator comes the bytes are
    // moved back as they are: a long line that arrives read by read costs time in proportion to
    // its length, not to its length times the number of reads.
    const size_t searchFrom = separator == searchedFor_ ? console::ResumeSearchAt(searched_, separator) : 0;
    searchedFor_ = separator;
    std::string work = TakeReceived();
    std::vector<std::string_view> pieces;
    const size_t used = console::CutPieces(work, separator, pieces, searchFrom);
    if (pieces.empty()) {
        receiveBuffer_ = std::move(work);
        searched_ = receiveBuffer_.size();
        return;
    }
    // The rest goes back before any handler runs: a handler that throws or pumps events then
    // can neither lose nor repeat a piece. It follows a separator found in this read, so
    // copying it costs no more than the read itself.
    receiveBuffer_.assign(work, used, std::string::npos);
    searched_ = receiveBuffer_.size();
    if (pieces.size() == 1) {
        // One piece, at the front: it is handed over in the buffer it arrived in instead of a
        // copy, which for a long line saves as many bytes again.
        work.resize(pieces.front().size());
        Fire(handler, work);
        return;
    }
    std::string piece;
    for (const std::string_view& view : pieces) {
        piece.assign(view);
        Fire(handler, piece);
    }
}

void TConsoleIO::HandleExit(const std::shared_ptr<ConsoleSession>& session)
{
    // Everything the child wrote has been delivered by now (the waiter saw to that); what
    // follows the last separator is the final piece, delivered also when it is empty.
    const std::string rest = TakeReceived();
    if (OnReceiveOutput) Fire(OnReceiveOutput, rest);
    EndSession(session, false);
    FireStatus(false);
}

void TConsoleIO::EndSession(const std::shared_ptr<ConsoleSession>& session, bool orphan)
{
    // Idle before anything else, so that a handler of the status event may start the next child.
    session_.reset();
    const int status = session->Finish(orphan);
    TakeReceived();
    lastExitCode_ = 0;
    lastSignal_ = 0;
    if (status == -1) {
        lastEnd_ = TProcessEnd::Unknown;
    } else if (WIFEXITED(status)) {
        lastEnd_ = TProcessEnd::Exited;
        lastExitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        lastSignal_ = WTERMSIG(status);
        lastEnd_ = session->KilledByStop() && lastSignal_ == SIGKILL ? TProcessEnd::Killed : TProcessEnd::Crashed;
    } else {
        lastEnd_ = TProcessEnd::Unknown;
    }
}

std::string TConsoleIO::TakeReceived()
{
    std::string taken;
    taken.swap(receiveBuffer_);
    searched_ = 0;
    return taken;
}

void TConsoleIO::FireStatus(bool running)
{
    if (!OnProcessStatusChange) return;
    const TProcessStatusChangeEvent handler = OnProcessStatusChange;
    platform::Guarded([&] { handler(this, running); });
}

void TConsoleIO::Fire(const TReceiveEvent& event, const std::string& text)
{
    platform::Guarded([&] { event(this, text); });
}
