/*
 * Builds each picture's path from the folder and prefix, grabs a visible widget, or paints a
 * window and its open menus onto one canvas in screen coordinates. Every outcome goes through
 * Keep, which files the path under saved or the name under failed and prints one line at once.
 * Settle pumps the event loop beforehand so windows are painted when grabbed. The constructor
 * creates the folder, including missing parents, before any save.
 */
#include "ScreenGrabber.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

ScreenGrabber::ScreenGrabber(const QString& folder, const QString& prefix) : m_folder(folder), m_prefix(prefix)
{
    // The result is not checked, so a folder that cannot be made only shows up later as failed
    // saves.
    QDir().mkpath(m_folder);
}

void ScreenGrabber::Settle(int ms)
{
    QElapsedTimer t;
    // Each processEvents call runs for up to 20 ms, so the wait can overshoot ms by about that
    // much; zero or a negative ms returns at once.
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString ScreenGrabber::PathFor(const QString& name) const
{
    // Example: folder "out", prefix "en" and name "01-main" give "out/en-01-main.png".
    return QDir(m_folder).filePath(m_prefix + QLatin1Char('-') + name + QStringLiteral(".png"));
}

bool ScreenGrabber::Keep(const QString& name, bool saved, const QString& path)
{
    (saved ? m_saved : m_failed) << (saved ? path : name);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(saved ? path : name));
    // Flushed so each line appears at once even when stdout is a buffered pipe.
    std::fflush(stdout);
    return saved;
}

bool ScreenGrabber::SaveWidget(const QString& name, QWidget* window)
{
    const QString path = PathFor(name);
    // Short-circuit: a null or hidden window never reaches grab, and a failed save is recorded
    // like a hidden window.
    return Keep(name, window && window->isVisible() && window->grab().save(path), path);
}

bool ScreenGrabber::SaveWithMenus(const QString& name, QWidget* window, const QList<QMenu*>& menus)
{
    const QString path = PathFor(name);
    if (!window || !window->isVisible()) return Keep(name, false, path);
    // Everything in screen coordinates: the window's client area and each open menu.
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // Starts as the window and grows by union with each open menu. Example: window at (100,100)
    // sized 800x600 and menu at (850,120) sized 200x300 give 950x600; the window lands at (0,0)
    // and the menu at (750,20).
    QRect all = windowRect;
    QList<QMenu*> open;
    for (QMenu* m : menus) {
        if (m && m->isVisible()) {
            open << m;
            all |= m->geometry();
        }
    }
    // A null or closed menu fails the whole shot rather than saving a picture without it.
    if (open.size() != menus.size()) return Keep(name, false, path);

    QPixmap canvas(all.size());
    // The grey of an empty desktop, so a menu reaching past the window stands out.
    canvas.fill(QColor(128, 128, 128));
    QPainter p(&canvas);
    p.drawPixmap(windowRect.topLeft() - all.topLeft(), window->grab());
    // Menus are drawn after the window and in list order, so each covers what lies under it.
    for (QMenu* m : open) p.drawPixmap(m->geometry().topLeft() - all.topLeft(), m->grab());
    p.end();
    return Keep(name, canvas.save(path), path);
}
