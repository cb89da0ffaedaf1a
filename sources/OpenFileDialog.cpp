#include "OpenFileDialog.h"

#include "Intake.h"

#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/TestSeams.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sources {
namespace {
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

} // namespace

QString OpenFileDialogTitle() { return QStringLiteral("Open video files"); }

const QList<FileFilterEntry>& OpenFileFilterEntries()
{
    static const QList<FileFilterEntry> entries = {
        {QStringLiteral("Support files"), QString::fromStdString(Intake::SupportedPatterns())},
        {QStringLiteral("3GPP Files (*.3gp)"), QStringLiteral("*.3gp")},
        {QStringLiteral("3GPP2 Files (*.3g2)"), QStringLiteral("*.3g2")},
        {QStringLiteral("AVI Files (*.avi)"), QStringLiteral("*.avi")},
        {QStringLiteral("DV Video Files (*.dv;*.dif)"), QStringLiteral("*.dv;*.dif")},
        {QStringLiteral("Quick Time Files (*.mov;*.qt)"), QStringLiteral("*.mov;*.qt")},
        {QStringLiteral("Macromedia Flash Files (*.swf)"), QStringLiteral("*.swf")},
        {QStringLiteral("MPEG-4 Files (*.mp4)"), QStringLiteral("*.mp4")},
        {QStringLiteral("Raw H261 Files (*.h261)"), QStringLiteral("*.h261")},
        {QStringLiteral("Raw H264 Files (*.h261;*.h264)"), QStringLiteral("*.h261;*.h264")},
        {QStringLiteral("Raw MPEG-4 Video Files (*.m4v)"), QStringLiteral("*.m4v")},
        {QStringLiteral("Raw Video Files (*.yuv)"), QStringLiteral("*.yuv")},
        {QStringLiteral("Real Media Files (*.rm;*.ra;*.ram;*.rmvb)"), QStringLiteral("*.rm;*.ra;*.ram;*.rmvb")},
        {QStringLiteral("Windows Media Files (*.wma;*.wmv;*.asf)"), QStringLiteral("*.wma;*.wmv;*.asf")},
        {QStringLiteral("MPEG Files (*.mpg;*.mpeg;*.mpa)"), QStringLiteral("*.mpg;*.mpeg;*.mpa")},
        {QStringLiteral("DVD and VCD Files (*.vob;*.dat)"), QStringLiteral("*.vob;*.dat")},
        {QStringLiteral("Monkey's Audio Files (*.ape;*.cue)"), QStringLiteral("*.ape;*.cue")},
        {QStringLiteral("MKV Video Files (*.mkv)"), QStringLiteral("*.mkv")},
        {QStringLiteral("WAV Files (*.wav;*.aiff)"), QStringLiteral("*.wav;*.aiff")},
        {QStringLiteral("Sun Au Audio Files (*.au)"), QStringLiteral("*.au")},
        {QStringLiteral("CD Audio (*.cda)"), QStringLiteral("*.cda")},
        {QStringLiteral("Sony MTS Files (*.mts)"), QStringLiteral("*.mts")},
        {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")},
    };
    return entries;
}

QStringList OpenFileNameFilters()
{
    // Qt reads a filter's patterns from its last parenthesised group, blank-separated. The
    // dialog hides that group (HideNameFilterDetails), so the description shows as it stands.
    QStringList filters;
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
    dialog.selectNameFilter(OpenFileNameFilters().first());
    dialog.setSizeGripEnabled(true);
}

QString OpenFileStartFolder(const std::string& configFile)
{
    const QString last =
        configFile.empty()
            ? LastFolder()
            : platform::FromSystemBytes(platform::ReadIniString(configFile, kSection, kAddFolderKey, ""));
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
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
    if (auto answer = Answers().Take()) {
        names = *answer;
    } else {
        QFileDialog dialog(parent, OpenFileDialogTitle(), LastStart());
        SetUpOpenFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted) names = dialog.selectedFiles();
    }
    if (!names.isEmpty() && !names.first().isEmpty()) {
        const QString folder = QFileInfo(names.first()).absolutePath();
        LastFolder() = folder;
        if (!configFile.empty() && folder != LastStart()) {
            platform::Guarded([&] {
                platform::WriteIniString(configFile, kSection, kAddFolderKey, platform::ToSystemBytes(folder));
            });
        }
    }
    return names;
}

void QueueOpenFileAnswer(const QStringList& names) { Answers().Queue(names); }
QString LastOpenFileDialogTitle() { return LastTitle(); }
QStringList LastOpenFileDialogFilters() { return LastFilters(); }
QString LastOpenFileDialogFolder() { return LastStart(); }

} // namespace sources
