/*
 * Tick asks the Throttle whether a flush is due; each flush is timed to set the gap before the
 * next one.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <algorithm>

namespace sources {

Throttle::Throttle() { m_since.start(); }

bool Throttle::Due() const { return m_since.elapsed() >= m_gapMs; }

void Throttle::Start() { m_cost.start(); }

void Throttle::Done()
{
    // A 30 ms flush sets a 120 ms gap, keeping flushing to a fifth of the time; cheaper flushes
    // keep the 40 ms floor.
    m_gapMs = std::max(kIntervalMs, 4 * m_cost.elapsed());
    m_since.restart();
}

EventPump::EventPump(QEventLoop::ProcessEventsFlags flags) : m_flags(flags) {}

bool EventPump::Tick()
{
    if (!m_throttle.Due()) return false;
    Flush();
    return true;
}

void EventPump::Flush()
{
    m_throttle.Start();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(m_flags);
    m_throttle.Done();
}

} // namespace sources
