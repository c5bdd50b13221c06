#pragma once

#include "KestrumPlatformExport.hpp"

#include <cstdint>

namespace Kestrum {

// A stopwatch on the monotonic clock. When bound to a variable, it stores the
// elapsed microseconds there on destruction.
class KESTRUMPLATFORM_EXPORT ScopeTimer {
public:
    using NowFunction = int64_t (*)();

    ScopeTimer();
    explicit ScopeTimer(int64_t& outputUS);
    ~ScopeTimer();

    ScopeTimer(const ScopeTimer&)            = default;
    ScopeTimer& operator=(const ScopeTimer&) = default;

    int64_t elapsedNano() const;
    int64_t elapsedUS() const;
    void    reset();

    // Monotonic clock in nanoseconds.
    static int64_t nowNano();
    // Replaces the clock (nullptr restores the system's); returns the previous one.
    // Lets tests drive timers and profiler scopes with fixed durations.
    static NowFunction setNowFunction(NowFunction now);

private:
    int64_t  m_startNs = 0;
    int64_t* m_output  = nullptr;
};

}
