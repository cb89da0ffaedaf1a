#pragma once
// Saves pictures of windows into one folder as PNG files and remembers what it saved, so the
// caller can report a failed shot instead of leaving a gap in the contact sheet unnoticed.
#include <QList>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

class ScreenGrabber
{
public:
    // Files go to `folder` as "<prefix>-<name>.png".
    ScreenGrabber(const QString& folder, const QString& prefix);

    // Runs the event loop for `ms` milliseconds: windows map, lay out, paint and the folder
    // trees read their folders. Grabbing sooner shows half-built windows.
    static void Settle(int ms);

    // The window's client area with its children (a main window's menu bar included).
    bool SaveWidget(const QString& name, QWidget* window);
    // The window with the open menus painted over it where they stand on the screen; the
    // picture grows where a menu reaches past the window.
    bool SaveWithMenus(const QString& name, QWidget* window, const QList<QMenu*>& menus);

    QStringList Saved() const { return m_saved; }
    QStringList Failed() const { return m_failed; }

private:
    QString PathFor(const QString& name) const;
    bool Keep(const QString& name, bool saved, const QString& path);

    QString m_folder;
    QString m_prefix;
    QStringList m_saved;
    QStringList m_failed;
};
