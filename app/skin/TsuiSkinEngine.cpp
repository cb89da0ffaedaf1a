/*
 * Applies a skin file to the whole application and undoes it. The first successful load records
 * the style and palette then in force. Each load switches to Fusion and sets the skin's palette
 * and sheet, and Clear restores the recorded look.
 */
#include "TsuiSkinEngine.h"

#include "SkinParser.h"
#include "SkinStyleSheet.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>

namespace skin {
namespace {
// Skins are drawn over Fusion so they look the same whatever desktop theme is installed.
const char* const kBaseStyle = "Fusion";
} // namespace

TsuiSkinEngine::TsuiSkinEngine(QObject* parent) : QObject(parent) {}

TsuiSkinEngine::~TsuiSkinEngine()
{
    // The skin in force belongs to the program; it goes with the engine's owner.
    if (m_applied && qApp) Clear();
}

void TsuiSkinEngine::SetSkinFile(const QString& path)
{
    if (path.isEmpty()) {
        Clear();
        return;
    }
    // A path to a missing file is ignored: the current skin, path and signal all stay as they
    // were.
    if (!QFileInfo::exists(path)) return;

    SkinDefinition definition;
    try {
        definition = LoadSkin(path);
    } catch (...) {
        // A broken file falls back to the look from before any skin, not to the previous skin. The
        // error then goes on to the caller.
        Clear();
        throw;
    }

    // Recorded only before the first skin, so switching between skins still restores the look the
    // program started with.
    if (!m_applied) {
        m_originalStyle = qApp->style() ? qApp->style()->name() : QString();
        m_originalPalette = QApplication::palette();
    }
    if (qApp->style() && qApp->style()->name().compare(kBaseStyle, Qt::CaseInsensitive) != 0) {
        if (QStyle* base = QStyleFactory::create(kBaseStyle)) QApplication::setStyle(base);
    }
    QApplication::setPalette(BuildPalette(definition));
    qApp->setStyleSheet(BuildStyleSheet(definition));
    m_applied = true;

    // Reloading the same path restyles without emitting the signal, for example after the file has
    // been edited.
    if (m_skinFile != path) {
        m_skinFile = path;
        emit SkinFileChanged(m_skinFile);
    }
}

void TsuiSkinEngine::Clear()
{
    if (m_applied) {
        qApp->setStyleSheet(QString());
        if (!m_originalStyle.isEmpty() && qApp->style()->name().compare(m_originalStyle, Qt::CaseInsensitive) != 0) {
            if (QStyle* original = QStyleFactory::create(m_originalStyle)) QApplication::setStyle(original);
        }
        QApplication::setPalette(m_originalPalette);
        m_applied = false;
    }
    if (!m_skinFile.isEmpty()) {
        m_skinFile.clear();
        emit SkinFileChanged(m_skinFile);
    }
}

} // namespace skin
