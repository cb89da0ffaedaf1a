#pragma once
// Qt's own texts in the interface language: the standard buttons of every message box, the
// file dialog ("Look in", "Open"), network errors. For language 1 the Simplified Chinese
// catalogue of Qt's base module (Debian's qt6-translations-l10n) is installed on the
// application, and the default locale becomes Chinese so dates and sizes in Qt's dialogs follow.
#include <QString>

// Returns false, and leaves Qt's texts English, when the language is not Chinese or the
// catalogue is not installed. Call once, after the application object exists.
bool InstallQtTranslations(int languageId);

// Where the catalogue is looked for: Qt's translations folder.
QString QtTranslationsFolder();
