#pragma once
// Services of the desktop for the windows: opening addresses and folders, the error box and the
// modal questions, each with a seam so tests can answer in advance. The error channel itself is
// widget-free (Errors.h); this header brings it along.
#include "Errors.h"

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

// Hands a web address, a mailto: address or a local folder to the desktop: to xdg-open where it
// is installed, else to Qt's own search for a browser. When nothing takes it (no opener, or the
// opener gives up within kOpenerAnswerMs, as xdg-open does on a desktop without a browser or
// file manager) the address goes to the presenter of SetUnopenedAddressPresenter, so the user
// can still copy it; without a presenter it is named on standard error. Returns at once.
void OpenAddress(const QString& address);
// An opener still running after this long has handed the address on (a browser that xdg-open
// runs in the foreground keeps it waiting): how it ends later says nothing about the address.
inline constexpr int kOpenerAnswerMs = 10000;
// Tests replace the desktop with a recorder, which takes every address; an empty function
// restores the desktop.
void SetOpenAddressHook(std::function<void(const QString&)> hook);
// What the user is shown of an address that nothing opened. The window program sets it once,
// as its windows are made; an empty function puts back the line on standard error.
void SetUnopenedAddressPresenter(std::function<void(const QString&)> presenter);

// Makes ShowError (Errors.h) show each error in the application's one error box, captioned
// with the application title. The window program calls it once, at start.
void ShowErrorsInMessageBoxes();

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
QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon = QMessageBox::Question);
void QueueAnswer(QMessageBox::StandardButton answer);
// The texts of the questions asked while a test records (RecordForTest in TestSeams.h); the
// program itself keeps none.
QStringList& AskedQuestions();

} // namespace platform
