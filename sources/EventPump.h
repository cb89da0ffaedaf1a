#pragma once
// Keeps the window live during long loops on the main thread (a folder scan, a large drop)
// without paying for an event round trip on every item.
#include <QElapsedTimer>
#include <QEventLoop>

namespace sources {

// Spaces out a costly step of a long loop (handling events, repainting): it runs at most
// every kIntervalMs, and never takes more than about a fifth of the loop's time, since
// laying out a list of 100,000 rows costs far more than one of ten.
class Throttle
{
public:
    static constexpr qint64 kIntervalMs = 40;

    Throttle();
    // True when the step is due; then run it and call Done().
    bool Due() const;
    void Start();
    void Done();

private:
    QElapsedTimer m_since;
    QElapsedTimer m_cost;
    qint64 m_gapMs = kIntervalMs;
};

class EventPump
{
public:
    explicit EventPump(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // Processes pending events when the throttle allows; returns true when it did.
    // Does nothing without a QCoreApplication.
    bool Tick();
    // Processes pending events now.
    void Flush();

private:
    QEventLoop::ProcessEventsFlags m_flags;
    Throttle m_throttle;
};

} // namespace sources
