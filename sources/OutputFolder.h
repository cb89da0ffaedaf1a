#pragma once
// The output folder setting: key outputFolder of section [setting] in config.ini.
#include <QString>
#include <string>

class QLineEdit;

namespace sources {

// The saved output folder, or the user's home folder (with a trailing "/") when none is
// saved. The folder is not tested: a missing folder shows up when the encoder writes.
QString LoadOutputFolder(const std::string& configFile);

// The exact bytes of the folder shown as `folder`, ending in "/" when the text does.
std::string OutputFolderBytes(const QString& folder);

// editOutputFolderChange: writes the folder as shown, trailing "/" or not. Throws
// std::runtime_error("Unable to write to <file>") when the settings file can't be written.
void SaveOutputFolder(const std::string& configFile, const QString& folder);

// The main window's first show: from now on every change of `field`'s text is written back
// (a failed write goes to the error box and the field keeps its text), then the saved folder
// is put into the field, which writes it back only when it differs from what the field
// showed.
void LoadOutputFolderInto(QLineEdit* field, const std::string& configFile);

} // namespace sources
