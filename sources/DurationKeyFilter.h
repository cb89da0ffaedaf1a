#pragma once
// Keeps everything but digits and backspace out of the duration field, before its input mask
// sees the key. Keys that type nothing (arrows, Delete, Home, Tab) pass, so the field can
// still be navigated and left.
#include <QObject>

class QKeyEvent;

namespace sources {

class DurationKeyFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the key press would reach the field.
    static bool Passes(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace sources
