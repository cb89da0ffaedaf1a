#pragma once
// The program's one way of reporting an error to the user, without widgets: libraries that
// have no window (the runner, the engine, corvane-batch) report through here, and the window
// program makes it a message box (ShowErrorsInMessageBoxes in Desktop.h).
#include <QString>
#include <exception>
#include <functional>

namespace platform {

// The application title: the caption of message boxes and the task-bar name. It is kept
// apart from QGuiApplication::applicationDisplayName, which would change every window title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows an exception's message. Every entry point from the event loop hands what it catches
// to it. Without a presenter (a program with no window) the message goes to standard error,
// after the application title.
void ShowError(const QString& message);
void ShowException(const std::exception& e);
// How the program shows errors; an empty function goes back to standard error.
void SetErrorPresenter(std::function<void(const QString&)> presenter);
// Tests record the messages instead of showing them.
void SetErrorHook(std::function<void(const QString&)> hook);
// Start-up holds its errors: a modal box then would keep the main window from appearing, with
// nothing behind the box to repair. Held errors (each text once) are shown by
// ReleaseHeldErrors from the event loop, after the window is up.
void HoldErrors();
void ReleaseHeldErrors();

// Runs `fn` and hands any exception to ShowError; use it at every event-loop entry point.
template <typename Fn>
void Guarded(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

} // namespace platform
