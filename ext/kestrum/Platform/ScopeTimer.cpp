/*
 * Measures elapsed time as the difference between two reads of one process-wide clock, which a
 * replaceable function can stand in for; a bound timer writes its result when destroyed, so the
 * bound variable must outlive it.
 */
#include "ScopeTimer.hpp"

#include <atomic>
#include <chrono>

namespace Kestrum {

namespace {

std::atomic<ScopeTimer::NowFunction> g_now{nullptr};

}

int64_t ScopeTimer::nowNano()
{
    if (auto now = g_now.load(std::memory_order_relaxed))
        return now();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ScopeTimer::NowFunction ScopeTimer::setNowFunction(NowFunction now)
{
    return g_now.exchange(now);
}

ScopeTimer::ScopeTimer()
    : m_startNs(nowNano())
{ }

ScopeTimer::ScopeTimer(int64_t& outputUS)
    : m_startNs(nowNano())
    , m_output(&outputUS)
{ }

ScopeTimer::~ScopeTimer()
{
    if (m_output)
        *m_output = elapsedUS();
}

int64_t ScopeTimer::elapsedNano() const
{
    return nowNano() - m_startNs;
}

int64_t ScopeTimer::elapsedUS() const
{
    // Integer division drops the fraction: 1999 ns gives 1 us.
    return elapsedNano() / 1000;
}

void ScopeTimer::reset()
{
    m_startNs = nowNano();
}

}
