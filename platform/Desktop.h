#pragma once
// Services of the desktop: opening addresses and folders, the error box for exceptions and
// the modal questions, each with a seam so tests can answer in advance.
#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// The application title: the caption of message boxes and the task-bar name. It is kept
// apart from QGuiApplication::applicationDisplayName, which would change every window title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Hands a web address, a mailto: address or a local folder to the desktop. The result is not
// examined: a request the desktop can't carry out changes nothing.
void OpenAddress(const QString& address);
// Tests replace the desktop with a recorder; an empty function restores the desktop.
void SetOpenAddressHook(std::function<void(const QString&)> hook);

// The application's one error box: shows an exception's message, captioned with the
// application title. Every entry point from the event loop hands what it catches to it.
void ShowError(const QString& message);
void ShowException(const std::exception& e);
// Tests record the messages instead of showing a box.
void SetErrorHook(std::function<void(const QString&)> hook);
// Start-up holds its errors: a modal box then would keep the main window from appearing, with
// nothing behind the box to repair. Held errors (each text once) are shown by
// ReleaseHeldErrors from the event loop, after the window is up.
void HoldErrors();
void ReleaseHeldErrors();

// Runs `fn` and hands any exception to the error box; use it at every event-loop entry point.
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

// A message box captioned with the application title, wide enough that the window manager
// shows the whole title (Qt's own allowance is too small for a bold title with CJK text and
// the title bar's buttons). Every box the program shows is made here.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent);
// The width a window needs so that its title bar shows `title` whole.
int WidthForTitle(const QString& title);

// A modal question in a message box captioned with the application title. Tests queue the
// next answers with QueueAnswer; each call then takes the oldest queued answer instead of
// showing the box. ResetTestSeams (TestSeams.h) empties the queue and names what was left.
QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon = QMessageBox::Question);
void QueueAnswer(QMessageBox::StandardButton answer);
// The texts of the questions asked while a test records (RecordForTest in TestSeams.h); the
// program itself keeps none.
QStringList& AskedQuestions();

} // namespace platform
