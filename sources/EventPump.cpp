#include "EventPump.h"

#include <QCoreApplication>

namespace sources {

EventPump::EventPump(QEventLoop::ProcessEventsFlags flags)
    : m_flags(flags)
{
    m_since.start();
}

bool EventPump::Tick()
{
    if (m_since.elapsed() < kIntervalMs) return false;
    Flush();
    return true;
}

void EventPump::Flush()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents(m_flags);
    m_since.restart();
}

} // namespace sources
