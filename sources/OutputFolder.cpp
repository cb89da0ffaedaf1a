#include "OutputFolder.h"

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QLineEdit>

namespace sources {
namespace {
const char* const kSection = "setting";
const char* const kKey = "outputFolder";
} // namespace

QString LoadOutputFolder(const std::string& configFile)
{
    return platform::FromSystemBytes(platform::ReadIniString(configFile, kSection, kKey, platform::HomeDir()));
}

std::string OutputFolderBytes(const QString& folder)
{
    // The folder's own bytes: a name the locale can't show (a GBK folder on a UTF-8 desktop) is
    // text with replacement characters here, and writing that back would name no folder at all.
    std::string bytes = platform::PathBytesOf(folder);
    if (folder.endsWith(u'/') && (bytes.empty() || bytes.back() != '/')) bytes += '/'; // as the user typed it
    return bytes;
}

void SaveOutputFolder(const std::string& configFile, const QString& folder)
{
    platform::WriteIniString(configFile, kSection, kKey, OutputFolderBytes(folder));
}

void LoadOutputFolderInto(QLineEdit* field, const std::string& configFile)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [configFile](const QString& text) {
        platform::Guarded([&] { SaveOutputFolder(configFile, text); });
    });
    field->setText(LoadOutputFolder(configFile));
}

} // namespace sources
