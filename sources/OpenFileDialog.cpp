/*
 * Builds and shows the open-file dialog for adding sources, and remembers the folder the files
 * came from. Its title and filter descriptions start from an English table, and texts set per key
 * through SetOpenFileDialogText replace them. OpenFileNameFilters turns the entries into Qt filter
 * strings, which SetUpOpenFileDialog hands to the dialog. ChooseSourceFiles records the title,
 * filters and start folder it used, takes a queued test answer instead of showing the dialog when
 * one is waiting, and keeps the chosen files' folder for the next time. Function-local statics
 * hold this session's state.
 */
#include "OpenFileDialog.h"

#include "Intake.h"

#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/TestSeams.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace sources {
namespace {
// The queue of test answers; the lambda gives an answer as text: "Cancel" for an empty list, else
// each name in double quotes, separated by commas.
platform::TestAnswers<QStringList>& Answers()
{
    static platform::TestAnswers<QStringList> answers("sources::QueueOpenFileAnswer", [](const QStringList& names) {
        return names.isEmpty() ? std::string("Cancel") : ("\"" + names.join("\", \"") + "\"").toStdString();
    });
    return answers;
}
QString& LastTitle()
{
    static QString title;
    return title;
}
QStringList& LastFilters()
{
    static QStringList filters;
    return filters;
}
// LastFolder is this session's remembered add folder and stands in for the config file when none
// is given; LastStart only records where the last dialog started.
QString& LastFolder()
{
    static QString folder;
    return folder;
}
QString& LastStart()
{
    static QString folder;
    return folder;
}
const char* const kSection = "setting";
const char* const kAddFolderKey = "addFolder";

// The English texts, which the language file's replace.
const QList<FileFilterEntry>& EnglishEntries()
{
    // Key, English description, then ";"-separated patterns; the first entry's patterns come from
    // Intake::SupportedPatterns once, on first use.
    static const QList<FileFilterEntry> entries = {
        {"filterSupported", "Supported files", QString::fromStdString(Intake::SupportedPatterns())},
        {"filter3gp", "3GPP Files (*.3gp)", "*.3gp"},
        {"filter3g2", "3GPP2 Files (*.3g2)", "*.3g2"},
        {"filterAvi", "AVI Files (*.avi)", "*.avi"},
        {"filterDv", "DV Video Files (*.dv;*.dif)", "*.dv;*.dif"},
        {"filterQuickTime", "Quick Time Files (*.mov;*.qt)", "*.mov;*.qt"},
        {"filterFlash", "Macromedia Flash Files (*.swf)", "*.swf"},
        {"filterMp4", "MPEG-4 Files (*.mp4)", "*.mp4"},
        {"filterH261", "Raw H261 Files (*.h261)", "*.h261"},
        {"filterH264", "Raw H264 Files (*.h261;*.h264)", "*.h261;*.h264"},
        {"filterM4v", "Raw MPEG-4 Video Files (*.m4v)", "*.m4v"},
        {"filterYuv", "Raw Video Files (*.yuv)", "*.yuv"},
        {"filterRealMedia", "Real Media Files (*.rm;*.ra;*.ram;*.rmvb)", "*.rm;*.ra;*.ram;*.rmvb"},
        {"filterWindowsMedia", "Windows Media Files (*.wma;*.wmv;*.asf)", "*.wma;*.wmv;*.asf"},
        {"filterMpeg", "MPEG Files (*.mpg;*.mpeg;*.mpa)", "*.mpg;*.mpeg;*.mpa"},
        {"filterDvd", "DVD and VCD Files (*.vob;*.dat)", "*.vob;*.dat"},
        {"filterApe", "Monkey's Audio Files (*.ape;*.cue)", "*.ape;*.cue"},
        {"filterMkv", "MKV Video Files (*.mkv)", "*.mkv"},
        {"filterWav", "WAV Files (*.wav;*.aiff)", "*.wav;*.aiff"},
        {"filterAu", "Sun Au Audio Files (*.au)", "*.au"},
        {"filterCda", "CD Audio (*.cda)", "*.cda"},
        {"filterMts", "Sony MTS Files (*.mts)", "*.mts"},
        {"filterAll", "All files (*.*)", "*.*"},
    };
    return entries;
}
// The language file's texts, by key; a key not here shows in English.
QHash<QString, QString>& Translated()
{
    static QHash<QString, QString> texts;
    // Registers a test seam whose reset empties every translation, so all texts show in English
    // again.
    static const platform::TestSeamRegistration seam("sources::SetOpenFileDialogText", {}, [] { texts.clear(); });
    return texts;
}
QString TextOf(const QString& key, const QString& english)
{
    // An empty value counts as missing, so an absent key and a blank translation both give the
    // English text.
    const QString text = Translated().value(key);
    return text.isEmpty() ? english : text;
}
} // namespace

QString OpenFileDialogTitle() { return TextOf(kOpenFileTitleKey, QStringLiteral("Open video files")); }

QList<FileFilterEntry> OpenFileFilterEntries()
{
    QList<FileFilterEntry> entries = EnglishEntries();
    for (FileFilterEntry& e : entries) e.description = TextOf(e.key, e.description);
    return entries;
}

void SetOpenFileDialogText(const QString& key, const QString& text) { Translated()[key] = text; }

QStringList OpenFileDialogTextKeys()
{
    QStringList keys{kOpenFileTitleKey};
    for (const FileFilterEntry& e : EnglishEntries()) keys << e.key;
    return keys;
}

QStringList OpenFileNameFilters()
{
    // Qt reads a filter's patterns from its last parenthesised group, blank-separated. The
    // dialog hides that group (HideNameFilterDetails), so the description shows as it stands.
    QStringList filters;
    // For example, "*.dv;*.dif" with its description becomes "DV Video Files (*.dv;*.dif) (*.dv
    // *.dif)"; the hidden last group feeds the matcher, and "*.*" turns into "*".
    for (const FileFilterEntry& e : OpenFileFilterEntries()) {
        QStringList patterns;
        for (const QString& p : e.patterns.split(u';', Qt::SkipEmptyParts)) {
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        filters << e.description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

void SetUpOpenFileDialog(QFileDialog& dialog)
{
    dialog.setWindowTitle(OpenFileDialogTitle());
    // Qt's own dialog, so the filter descriptions appear exactly as written on every desktop.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(OpenFileNameFilters());
    // Preselects the supported-types entry, which is always first.
    dialog.selectNameFilter(OpenFileNameFilters().first());
    dialog.setSizeGripEnabled(true);
}

QString RememberedAddFolder(const std::string& configFile)
{
    const QString last =
        configFile.empty()
            ? LastFolder()
            : platform::FromSystemBytes(platform::ReadIniString(configFile, kSection, kAddFolderKey, ""));
    // A remembered path that is gone, or that names a file rather than a folder, gives empty so
    // the caller falls back.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
}

void RememberAddFolder(const std::string& configFile, const QString& folder)
{
    LastFolder() = folder;
    // The session copy is set before this return, so a choice holds until exit even without a
    // config file.
    if (configFile.empty()) return;
    platform::Guarded(
        [&] { platform::WriteIniString(configFile, kSection, kAddFolderKey, platform::ToSystemBytes(folder)); });
}

QString OpenFileStartFolder(const std::string& configFile)
{
    // Tries the remembered folder first, then Videos, then home.
    if (const QString last = RememberedAddFolder(configFile); !last.isEmpty()) return last;
    // Qt names ~/Videos (or the XDG_VIDEOS_DIR of user-dirs.dirs) even when it is missing.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) return videos;
    return QDir::homePath();
}

QStringList ChooseSourceFiles(QWidget* parent, const std::string& configFile)
{
    LastTitle() = OpenFileDialogTitle();
    LastFilters() = OpenFileNameFilters();
    LastStart() = OpenFileStartFolder(configFile);
    QStringList names;
    // A queued test answer replaces the dialog, but the title, filters and start folder above are
    // still recorded.
    if (auto answer = Answers().Take()) {
        names = *answer;
    } else {
        QFileDialog dialog(parent, OpenFileDialogTitle(), LastStart());
        SetUpOpenFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted) names = dialog.selectedFiles();
    }
    if (!names.isEmpty() && !names.first().isEmpty()) {
        const QString folder = QFileInfo(names.first()).absolutePath();
        // If the start folder is /home/u/Videos and the user picks /home/u/Videos/a.mp4, the
        // folder is unchanged, so only the session copy is set and the config file is not written.
        if (folder != LastStart())
            RememberAddFolder(configFile, folder);
        else
            LastFolder() = folder;
    }
    return names;
}

void QueueOpenFileAnswer(const QStringList& names) { Answers().Queue(names); }
QString LastOpenFileDialogTitle() { return LastTitle(); }
QStringList LastOpenFileDialogFilters() { return LastFilters(); }
QString LastOpenFileDialogFolder() { return LastStart(); }

} // namespace sources
