#pragma once
// Keeps the window live during long loops on the main thread (a folder scan, a large drop)
// without paying for an event round trip on every item.
#include <QElapsedTimer>
#include <QEventLoop>

namespace sources {

class EventPump
{
public:
    // How often a long loop lets the window repaint: rows still appear one by one to the
    // eye, but 100,000 rows cost a few hundred pumps instead of 100,000.
    static constexpr int kIntervalMs = 40;

    explicit EventPump(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // Processes pending events when kIntervalMs have passed since the last time.
    // Returns true when it did. Does nothing without a QCoreApplication.
    bool Tick();
    // Processes pending events now.
    void Flush();

private:
    QEventLoop::ProcessEventsFlags m_flags;
    QElapsedTimer m_since;
};

} // namespace sources
