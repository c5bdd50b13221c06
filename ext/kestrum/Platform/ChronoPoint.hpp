/*
 * Holds a single signed 64-bit microsecond count that serves both as a point in time and as a
 * duration; nothing in the type tells the two apart, so the caller must keep track. Arithmetic and
 * comparisons work directly on that count, without overflow checks. Calendar fields and text are
 * computed from it on request and never stored.
 */
#pragma once

#include "KestrumPlatformExport.hpp"

#include <cstdint>
#include <ctime>
#include <string>

namespace Kestrum {

// A point in time (microseconds since 1970-01-01 00:00:00 UTC) or a duration.
class KESTRUMPLATFORM_EXPORT ChronoPoint {
public:
    static constexpr int64_t ONE_SECOND = 1000000;

    // Source of the current time in microseconds since the epoch (UTC).
    using NowSource = int64_t (*)();

    ChronoPoint() noexcept = default;
    // true takes the current time, false gives 0.
    explicit ChronoPoint(bool now);
    // The argument's type picks the meaning: ChronoPoint(1) is one second, ChronoPoint(true) is
    // the current time. A 64-bit integer is ambiguous between the constructors, so microseconds go
    // in through SetUS.
    explicit ChronoPoint(int seconds) noexcept
        : m_us(int64_t(seconds) * ONE_SECOND)
    { }
    // Fractions of a microsecond are cut off toward zero; 1.5 gives 1500000.
    explicit ChronoPoint(double seconds) noexcept
        : m_us(static_cast<int64_t>(seconds * double(ONE_SECOND)))
    { }

    ChronoPoint(const ChronoPoint&) noexcept            = default;
    ChronoPoint& operator=(const ChronoPoint&) noexcept = default;

    ChronoPoint  operator+(const ChronoPoint& other) const noexcept { return FromUS(m_us + other.m_us); }
    ChronoPoint  operator-(const ChronoPoint& other) const noexcept { return FromUS(m_us - other.m_us); }
    ChronoPoint& operator+=(const ChronoPoint& other) noexcept
    {
        m_us += other.m_us;
        return *this;
    }
    ChronoPoint& operator-=(const ChronoPoint& other) noexcept
    {
        m_us -= other.m_us;
        return *this;
    }
    ChronoPoint  operator*(int64_t factor) const noexcept { return FromUS(m_us * factor); }
    // Integer division, truncating toward zero; the divisor must not be 0.
    ChronoPoint  operator/(int64_t divisor) const noexcept { return FromUS(m_us / divisor); }
    ChronoPoint& operator*=(int64_t factor) noexcept
    {
        m_us *= factor;
        return *this;
    }
    ChronoPoint& operator/=(int64_t divisor) noexcept
    {
        m_us /= divisor;
        return *this;
    }

    bool operator<(const ChronoPoint& other) const noexcept { return m_us < other.m_us; }
    bool operator<=(const ChronoPoint& other) const noexcept { return m_us <= other.m_us; }
    bool operator>(const ChronoPoint& other) const noexcept { return m_us > other.m_us; }
    bool operator>=(const ChronoPoint& other) const noexcept { return m_us >= other.m_us; }

    // A default-constructed object and the epoch itself are both false.
    explicit operator bool() const noexcept { return m_us != 0; }

    int64_t GetUS() const noexcept { return m_us; }
    void    SetUS(int64_t us) noexcept { m_us = us; }
    int64_t GetSeconds() const noexcept { return m_us / ONE_SECOND; }
    // Has the sign of the whole value and completes GetSeconds: -1500000 us gives -1 and -500000.
    int64_t GetFractionalUS() const noexcept { return m_us % ONE_SECOND; }

    // Called on the earlier point: the result is negative if the argument precedes this one.
    ChronoPoint GetElapsedTime(const ChronoPoint& later) const noexcept { return later - *this; }

    ChronoPoint& ToLocal();
    ChronoPoint& FromLocal();

    std::tm GetTm() const noexcept;
    void    SetTm(const std::tm& value, int milliseconds) noexcept;
    // Sets the time of day, landing on the occurrence nearest to now.
    void SetTime(int hours, int minutes, int seconds, int milliseconds);

    std::string ToString(bool withMs, bool withDate) const;
    std::string ToProfilingTime() const;

    // Current time from the installed source; SetNowSource(nullptr) restores the system clock.
    static int64_t NowUS();
    // Takes a plain function pointer, so a lambda with captures does not fit; it affects every
    // later NowUS call in the process.
    static void    SetNowSource(NowSource source) noexcept;

private:
    // Builds a result from raw microseconds, since the numeric constructors take seconds.
    static ChronoPoint FromUS(int64_t us) noexcept
    {
        ChronoPoint result;
        result.m_us = us;
        return result;
    }
    static int LocalOffsetSeconds();

    int64_t m_us = 0;
};

}
