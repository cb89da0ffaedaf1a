/*
 * Maps skin numbers to file names in the program's skins folder, keeps the chosen number under key
 * skin of section [skin], and passes a menu choice through the event loop before the skin engine
 * loads the file.
 */
#include "SkinOperations.h"

#include "TsuiSkinEngine.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QMetaObject>
#include <QObject>

#include <array>

namespace skin {
namespace {
// Index number - 1 holds the file for that skin number, so this order decides what every stored
// number means. Number 10 is index 9, Silver.ssk.
constexpr std::array<const char*, kSkinCount> kSkinFiles = {
    "Calmness.ssk",  "DiamondBlue.ssk", "DiamondGreen.ssk", "GlassGreen.ssk", "Longhorn.ssk",    "MacOS.ssk",
    "MP10.ssk",      "MSN.ssk",         "OneBlue.ssk",      "Silver.ssk",     "SportsBlack.ssk", "SportsBlue.ssk",
    "Midsummer.ssk", "Emerald.ssk",     "Warm.ssk",         "XPBlue.ssk",     "XPGreen.ssk",     "XPSilver.ssk",
};
const char* const kSection = "skin";
const char* const kKey = "skin";
} // namespace

QString SkinFileName(int number)
{
    // Zero, negative numbers and 19 upward all fall back to the default instead of reading past
    // the table.
    if (number < 1 || number > kSkinCount) number = kDefaultSkinNumber;
    return QString::fromLatin1(kSkinFiles[std::size_t(number - 1)]);
}

QString SkinFilePath(const std::string& programDir, int number)
{
    return QString::fromStdString(programDir) + QStringLiteral("skins/") + SkinFileName(number);
}

int ReadSkinNumber(const std::string& configFile)
{
    return platform::ReadIniInt(configFile, kSection, kKey, kDefaultSkinNumber);
}

void SaveSkinNumber(const std::string& configFile, int number)
{
    platform::WriteIniInt(configFile, kSection, kKey, number);
}

void LoadSkinFile(TsuiSkinEngine& engine, const QString& path) { engine.SetSkinFile(path); }

void ApplySkin(TsuiSkinEngine& engine, const std::string& programDir, int number)
{
    // Anything the engine's load throws, such as SkinFileError, passes to the caller. The engine
    // ignores a path to a file that doesn't exist and keeps the current skin.
    LoadSkinFile(engine, SkinFilePath(programDir, number));
}

void RequestSkin(QObject* context, const std::string& configFile, int number, std::function<void(int)> apply)
{
    // The queued call is dropped if `context` goes away before the event loop gets to it.
    QMetaObject::invokeMethod(
        context, [number, apply = std::move(apply)] { platform::Guarded([&] { apply(number); }); },
        Qt::QueuedConnection);
    SaveSkinNumber(configFile, number);
}

} // namespace skin
