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
    QString key;         // its text's key in the language file
    QString description; // shown in the dialog's type box, in the interface language
    QString patterns;    // ";"-separated, e.g. "*.dv;*.dif"
};

// The title: "Open video files" in English.
QString OpenFileDialogTitle();
// The 23 filter entries, in the order the type box lists them. The first one, preselected,
// shows exactly the types the list takes (Intake::SupportedPatterns); the last, "All files",
// lets the user pick anything, and what the list does not take is told after the pick.
QList<FileFilterEntry> OpenFileFilterEntries();
// The entries as Qt name filters: each shows its description unchanged; "*.*" becomes "*" so
// names without a dot show as well. Qt's dialog matches them regardless of letter case, as
// clip.MP4 is as welcome as clip.mp4.
QStringList OpenFileNameFilters();

// The language file's texts for the dialog, by key: kOpenFileTitleKey for the title, an
// entry's key for its description. An empty text puts back the English one: a filter without
// a name would show as its bare patterns.
inline constexpr const char* kOpenFileTitleKey = "caption";
void SetOpenFileDialogText(const QString& key, const QString& text);
// The keys SetOpenFileDialogText takes: the title's, then the entries' in their order.
QStringList OpenFileDialogTextKeys();

// Gives `dialog` the title, options and filters of ActionFileAdd, the first filter selected.
void SetUpOpenFileDialog(QFileDialog& dialog);

// The folder files were last added from, by this dialog or by Add Folder (key addFolder of
// section [setting] in `configFile`, kept across starts), while it exists; else empty. With an
// empty `configFile` the last one of this session counts instead.
QString RememberedAddFolder(const std::string& configFile);
// Keeps `folder` as that folder (a failed write goes to the error box).
void RememberAddFolder(const std::string& configFile, const QString& folder);

// The folder the dialog opens in: RememberedAddFolder, else the user's Videos folder when
// there is one, else the home folder. Never the program's own folder.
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
