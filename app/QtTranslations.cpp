/*
 * Installs Qt's Simplified Chinese catalogue, only for language 1, on a translator whose parent is
 * the application, so it lasts as long as the application.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallQtTranslations(int languageId)
{
    if (languageId != 1 || !QCoreApplication::instance()) return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QtTranslationsFolder())) {
        // A catalogue that fails to load is deleted, and the default locale stays as it was.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return true;
}
