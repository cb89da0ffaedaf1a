#pragma once
// The start-up sequence up to the message loop: the shared context, the splash window, the
// main window and its dialogs, then the main window shown. Whatever goes wrong on the way (a
// settings file that can't be read, a broken language file, profile or skin) is reported
// once the main window is up, never by a box that keeps it from appearing.
#include <string>

class TfrmMain;

// `programDir` empty: the executable's folder. Returns the main window, shown; the held
// messages are shown from the event loop after its first paint.
TfrmMain* StartUp(const std::string& programDir = {});

// After the message loop: the windows, and whatever the close handling left (the updater's way
// out skips it), and the private temporary folder.
void ShutDown();
