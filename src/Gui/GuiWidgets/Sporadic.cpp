/*
 * Runs occasional actions at random intervals and limits how many events start within a time
 * window. A handle adds up the time passed to tick and, once its period is over, draws a new one
 * before asking the check and running the action. The orchestrator works separately, from its own
 * clock and list of start times.
 */
#include "Sporadic.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <utility>

namespace Zarovia::Gui {

SporadicHandle::SporadicHandle() = default;

SporadicHandle::SporadicHandle(const SporadicConfig& config)
    : m_config(config)
{
    drawPeriod();
}

void SporadicHandle::drawPeriod()
{
    // The upper bound is exclusive: a minimum of 1000 and a range of 500 give 1000 to 1499.
    if (m_config.randomRangeMs > 0)
        m_periodMs = m_config.minDelayMs + QRandomGenerator::global()->bounded(m_config.randomRangeMs);
}

void SporadicHandle::reset()
{
    m_elapsedMs = 0;
    drawPeriod();
}

bool SporadicHandle::tick(int msElapsed, bool force)
{
    if (!m_config.enabled)
        return false;
    m_elapsedMs += msElapsed;
    if (m_elapsedMs < m_periodMs)
        return false;
    reset();
    // The check is called even when forced, so an enabled handle needs both functions set.
    if (m_config.check() || force)
        m_config.action();
    return true;
}

void SporadicHandle::runNow()
{
    if (!m_config.enabled)
        return;
    m_elapsedMs += m_periodMs;
    reset();
    m_config.check();
    m_config.action();
}

SporadicOrchestrator::SporadicOrchestrator()
    : SporadicOrchestrator([] { return QDateTime::currentMSecsSinceEpoch(); })
{ }

SporadicOrchestrator::SporadicOrchestrator(Clock clock)
    : m_clock(std::move(clock))
{ }

bool SporadicOrchestrator::checkEventLimit(int windowMs, int maxEvents)
{
    const int64_t now = m_clock();
    m_events.erase(
        std::remove_if(m_events.begin(), m_events.end(), [&](int64_t time) { return time < now - windowMs; }), m_events.end());
    if (m_events.size() > maxEvents)
        return false;
    m_events.append(now);
    return true;
}

}
