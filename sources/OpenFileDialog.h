#pragma once
// The open-file dialog of ActionFileAdd: title, filters and options, with a seam that lets
// tests give the dialog's answer in advance.
#include <QList>
#include <QString>
#include <QStringList>
#include <string>

class QFileDialog;
class QWidget;

namespace sources {

struct FileFilterEntry
{
    QString description; // shown in the dialog's type box
    QString patterns;    // ";"-separated, e.g. "*.dv;*.dif"
};

// "Open video files".
QString OpenFileDialogTitle();
// The 23 filter entries, in the order the type box lists them. The first one, preselected,
// shows exactly the types the list takes (Intake::SupportedPatterns); the last, "All files",
// lets the user pick anything, and what the list does not take is told after the pick.
const QList<FileFilterEntry>& OpenFileFilterEntries();
// The entries as Qt name filters: each shows its description unchanged; "*.*" becomes "*" so
// names without a dot show as well. Qt's dialog matches them regardless of letter case, as
// clip.MP4 is as welcome as clip.mp4.
QStringList OpenFileNameFilters();

// Gives `dialog` the title, options and filters of ActionFileAdd, the first filter selected.
void SetUpOpenFileDialog(QFileDialog& dialog);

// The folder the dialog opens in: the folder of the last choice (key addFolder of section
// [setting] in `configFile`, kept across starts) while it exists, else the user's Videos
// folder when there is one, else the home folder. Never the program's own folder. With an
// empty `configFile` the last choice of this session counts instead.
QString OpenFileStartFolder(const std::string& configFile);

// Shows the dialog (several files, resizable) in OpenFileStartFolder and returns the chosen
// files as full paths in the dialog's order; empty when cancelled. The folder of a choice is
// written back to `configFile` (a failed write goes to the error box).
QStringList ChooseSourceFiles(QWidget* parent, const std::string& configFile = {});

// Tests: the next ChooseSourceFiles returns `names` without showing anything (an empty list
// stands for Cancel). Answers are used in the order they were queued.
void QueueOpenFileAnswer(const QStringList& names);
// The title, name filters and start folder of the last dialog shown or answered from the
// queue.
QString LastOpenFileDialogTitle();
QStringList LastOpenFileDialogFilters();
QString LastOpenFileDialogFolder();

} // namespace sources
