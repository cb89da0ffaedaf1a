#pragma once
// The open-file dialog of ActionFileAdd: title, filters and options, with a seam that lets
// tests give the dialog's answer in advance.
#include <QList>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace sources {

struct FileFilterEntry
{
    QString description;   // shown in the dialog's type box
    QString patterns;      // ";"-separated, e.g. "*.dv;*.dif"
};

// "Open video files".
QString OpenFileDialogTitle();
// The 23 filter entries, in the order the type box lists them; the first one is preselected.
const QList<FileFilterEntry>& OpenFileFilterEntries();
// The entries as Qt name filters: each shows its description unchanged; "*.*" becomes "*" so
// names without a dot show as well. Qt's dialog matches them regardless of letter case, as
// clip.MP4 is as welcome as clip.mp4.
QStringList OpenFileNameFilters();

// Gives `dialog` the title, options and filters of ActionFileAdd, the first filter selected.
void SetUpOpenFileDialog(QFileDialog& dialog);

// Shows the dialog (several files, resizable) and returns the chosen files as full paths in
// the dialog's order; empty when cancelled. The dialog opens in the folder of the last
// choice of this session.
QStringList ChooseSourceFiles(QWidget* parent);

// Tests: the next ChooseSourceFiles returns `names` without showing anything (an empty list
// stands for Cancel). Answers are used in the order they were queued.
void QueueOpenFileAnswer(const QStringList& names);
// The title and name filters of the last dialog shown or answered from the queue.
QString LastOpenFileDialogTitle();
QStringList LastOpenFileDialogFilters();

} // namespace sources
