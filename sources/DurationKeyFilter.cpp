/*
 * Filters key presses on a watched widget, letting through only digits, Backspace, Tab and keys
 * that type nothing.
 */
#include "DurationKeyFilter.h"

#include <QKeyEvent>

namespace sources {

bool DurationKeyFilter::Passes(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        return true;
    }
    const QString text = key.text();
    if (text.isEmpty()) return true; // navigation and editing keys type no character
    for (const QChar c : text) {
        // Every character must be a digit, so a text of several characters with one non-digit is
        // refused whole.
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

bool DurationKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !Passes(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sources
