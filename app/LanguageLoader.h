#pragma once
// Applies a language file to the windows: every caption the user sees and the message texts
// that later code formats and shows. Each key is read with an empty default and assigned at
// once, so a key missing from the file empties its target.
#include "platform/IniText.h"
#include "sources/IntakeReport.h"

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
    QString msgStateSkipped; // "skipped (existing file kept)"
    QString msgStateStopped; // "stopped at %s of %s"
    QString msgRunSummary;   // "%s converted, %s skipped, %s failed."
    QString msgFailedFiles;  // heading of the list of failed files
    // The end-of-run summary and the reasons, each naming the user's file.
    QString msgStateNotStarted;   // a row the run never reached (it was stopped before)
    QString msgContinueRun;       // at start: finish the run a crash cut short? (%s: the files left)
    QString msgPartialKept;       // at start: what the encoders cut off then wrote, now "(partial)" files
    QString msgSummaryStopped;    // appended to msgRunSummary: the files the user stopped
    QString msgSummaryLeftOut;    // ... the rows left out of the run
    QString msgSummaryNotStarted; // ... the rows the run never reached
    QString msgStoppedFiles;      // heading of the stopped files
    QString msgLeftOutFiles;      // heading of the left-out files
    QString msgNotStartedFiles;   // heading of the files never started
    // Stopped and kept for later: the finished parts wait for the next run.
    QString msgStateKept;
    QString msgSummaryKept;
    QString msgKeptFiles;
    // The size limit: its box's first entry, and the message for a text that is no size (%s).
    QString msgSizeNoLimit;
    QString msgSizeLimitInvalid;
    QString msgReasonNotMedia; // a failure's reason: the file's name
    QString msgReasonInput;
    QString msgReasonOutput;
    QString msgReasonOptions;
    QString msgReasonOther;
    // A file converted to the end of what could be read, far less than the source says it lasts.
    QString msgStateShort;   // its row's state
    QString msgSummaryShort; // appended to msgRunSummary: how many
    QString msgShortFiles;   // heading of the short files
    QString msgReasonShort;  // its reason: the file's name
    // A converted file read back: as asked ("verified", with the SSIM of its pictures when it has
    // any), or not (suspicious: "%s" the reason).
    QString msgStateVerified;
    QString msgStateVerifiedSsim;
    QString msgStateSuspicious;
    QString msgSummarySuspicious; // appended to msgRunSummary: how many
    QString msgSuspiciousFiles;   // heading of the suspicious files
    QString msgReasonSuspicious;  // its reason: the file's name
    // Help -> Check for Updates where no updater ships: updates come with the package.
    QString msgUpdateFromPackage;
    // Tools -> Language: the choice applies from the next start.
    QString msgLanguageRestart;
    // The file-exists dialog's lines about the file it asks for.
    QString msgOverWriteFile;     // "%s": the output
    QString msgOverWriteSameName; // "%s" written earlier in this run, "%s" the next source
    // Several conversions at once.
    QString msgParallelAuto; // Tools -> Conversions at Once: "Automatic (%s at once)"
    QString msgStateLeftOut; // a waiting row the user took out of the run
    QString msgStatusBatch;  // "%s of %s converting, %s done, %s failed"
    QString msgTimeLeft;     // "%s left"
    QString msgNotifyTitle;  // the desktop notification at the end of a run
    QString msgStartPastEnd; // the item editor: "%s" the start, "%s" the file, "%s" its length
    // The preview: a file or format without a picture; no picture made ("%s" the file).
    QString msgPreviewSound, msgPreviewFailed, msgPreviewSource, msgPreviewResult, msgPreviewMoment;
    QString msgListTotal; // after msgStatusReady: "%s" files, "%s" their length in all
    // The quality box's steps: high, normal, small and by bitrate.
    QString msgQualityHigh, msgQualityNormal, msgQualitySmall, msgQualityBitrate;
    QString msgStateFileExists; // a row while the file-exists question about its output is open
    // The one message about the files an action did not add to the list: msgNotAdded,
    // msgNotAddedType, msgNotAddedFolder, msgNotAddedUnreadable, msgNotAddedListed and
    // msgNotAddedMore ("and %s more").
    sources::IntakeTexts NotAdded;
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
    QWidget* frmOpenAddress = nullptr;
    QWidget* frmAbout = nullptr;
};

// Largest language file read; the shipped ones are a few KiB.
constexpr std::size_t kMaxLanguageFileBytes = 4 * 1024 * 1024;

// A language file read once, at start-up: its texts, or, when the file is missing, can't be
// read or holds none of the keys, the English texts compiled into the program, so the
// windows never come up blank.
struct TLanguageSource
{
    platform::IniText Texts;
    // How the values are encoded: the Chinese file is GBK and the English one ASCII whatever
    // the locale, so the Chinese interface reads right on a UTF-8 desktop too.
    const char* Encoding = "ASCII";
    // Empty, or what the user is to be told once: which file could not be used, why, and what
    // to do about it.
    std::string Problem;
};
TLanguageSource LoadLanguageSource(const std::string& file);
// The English texts compiled in (the bytes of en.ini).
TLanguageSource BuiltinEnglishSource();

// One value of a language as display text; a key present with an empty value gives "".
QString LanguageText(const TLanguageSource& source, const char* section, const char* key);

// Every (section, key) a language file supplies, in the order they are applied.
std::vector<std::pair<std::string, std::string>> LanguageKeys();

// Sets every caption, the application title (platform::SetApplicationTitle) and `texts`.
void ApplyLanguage(const TLanguageSource& source, const TLanguageWindows& windows, TLanguageTexts& texts);
// The same after reading `file` once (its problem, if any, is not reported).
void ApplyLanguageFile(const std::string& file, const TLanguageWindows& windows, TLanguageTexts& texts);
