#pragma once
// Applies a language file to the windows: every caption the user sees and the message texts
// that later code formats and shows. Each key is read with an empty default and assigned at
// once, so a key missing from the file empties its target.
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class TfrmUnSupportFormat;

// Message texts kept for later use under the names of their keys.
struct TLanguageTexts
{
    QString StringStartCaption;
    QString StringStopCaption;
    QString msgStatusReady;
    QString msgStatusRun;
    QString msgClearAll;
    QString msgFolderView;
    QString msgFinishInfo;
    // The state column of the source list and the end-of-run report.
    QString msgStateWaiting;    // "waiting"
    QString msgStateConverting; // "converting (%s)": the percentage
    QString msgStateConverted;
    QString msgStateFailed;
    QString msgStateSkipped;    // "skipped (existing file kept)"
    QString msgStateStopped;    // "stopped at %s of %s"
    QString msgRunSummary;      // "%s converted, %s skipped, %s failed."
    QString msgFailedFiles;     // heading of the list of failed files
    // Help -> Check for Updates where no updater ships: updates come with the package.
    QString msgUpdateFromPackage;
    // Tools -> Language: the choice applies from the next start.
    QString msgLanguageRestart;
    // The file-exists dialog's lines about the file it asks for.
    QString msgOverWriteFile;     // "%s": the output
    QString msgOverWriteSameName; // "%s" written earlier in this run, "%s" the next source
};

// The windows whose captions a language file sets; a null window is passed over.
struct TLanguageWindows
{
    QWidget* frmMain = nullptr;
    QWidget* frmDirectory = nullptr;
    QWidget* frmBatchAdd = nullptr;
    QWidget* frmOverWrite = nullptr;
    TfrmUnSupportFormat* frmUnSupportFormat = nullptr;
    QWidget* frmHelpDialog = nullptr;
};

// Reads one value of a language file as display text. The Chinese file is GBK and the
// English one ASCII whatever the locale, so the Chinese interface reads right on a UTF-8
// desktop too.
QString ReadLanguageText(const std::string& file, const char* section, const char* key);

// Every (section, key) a language file supplies, in the order they are applied.
std::vector<std::pair<std::string, std::string>> LanguageKeys();

// Sets every caption, the application title (platform::SetApplicationTitle) and `texts`.
void ApplyLanguageFile(const std::string& file, const TLanguageWindows& windows, TLanguageTexts& texts);
