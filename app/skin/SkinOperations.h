#pragma once
// The skin menu's logic, which the shared context and the main window forward to: the stored
// skin number, the number-to-file table, and applying a skin after a menu click has returned.
#include <QString>

#include <functional>
#include <string>

class QObject;

namespace skin {

class TsuiSkinEngine;

constexpr int kSkinCount = 18;
constexpr int kDefaultSkinNumber = 10; // Silver

// The file name of skin `number`; numbers outside 1..18 give the default skin's file.
QString SkinFileName(int number);

// Full path of skin `number`'s file: programDir (with its trailing "/") + "skins/" + name.
QString SkinFilePath(const std::string& programDir, int number);

// Key `skin` of section `skin` in configFile; the default skin's number when the key is
// missing or not a number. The value is not range-checked: ApplySkin maps strays to Silver.
int ReadSkinNumber(const std::string& configFile);

// Writes the number as it is. Throws std::runtime_error when configFile can't be written.
void SaveSkinNumber(const std::string& configFile, int number);

// Sets the engine's SkinFile to `path`. Throws SkinFileError for a broken file.
void LoadSkinFile(TsuiSkinEngine& engine, const QString& path);

// Applies skin `number` (strays give Silver) from programDir's skins folder.
void ApplySkin(TsuiSkinEngine& engine, const std::string& programDir, int number);

// What a skin menu entry does: queues `apply(number)` on `context`'s thread, to run once the
// click's own handling has returned to the event loop, then stores the number at once. An
// exception from `apply` goes to the error box, because nothing above a queued call can catch
// it. A failing store throws here, to the handler's own error handling; the queued apply still
// runs, as the click was already taken.
void RequestSkin(QObject* context, const std::string& configFile, int number, std::function<void(int)> apply);

} // namespace skin
