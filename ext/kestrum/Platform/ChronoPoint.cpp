/*
 * Turns a count of microseconds since the epoch into calendar fields and text and back, with its
 * own calendar arithmetic. Both directions pass through a day number relative to 1970-01-01. The
 * current time comes through one process-wide function pointer, which the constructor and SetTime
 * read by way of NowUS. Local time is a plain shift of the count, so a shifted point carries no
 * mark of it.
 */
#include "ChronoPoint.hpp"

#include <atomic>
#include <chrono>
#include <iomanip>
#include <sstream>

namespace Kestrum {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t US_PER_DAY      = SECONDS_PER_DAY * ChronoPoint::ONE_SECOND;
constexpr int64_t HALF_DAY_US     = US_PER_DAY / 2;

int64_t systemNowUS()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<ChronoPoint::NowSource> g_nowSource{nullptr};

int64_t floorDiv(int64_t a, int64_t b)
{
    // Division in C++ truncates toward zero, so an inexact negative quotient is lowered by one: -1
    // / 86400 gives 0, but the second before the epoch belongs to day -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Proleptic Gregorian calendar, eras of 400 years (146097 days) starting on 1 March.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count to the previous year, which puts the leap day at the very end of
    // a year.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;                                  // [0, 399]
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1; // [0, 365]
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
    // The shift makes 1970-01-01 day 0: year 1969 has era 4, yoe 369 and doy 306, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                      // [0, 146096]
    // Leap days are taken out before dividing by 365. On the era's last day, (146096 - 100 + 4 -
    // 1) / 365 gives 399, where the plain quotient would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
    const int64_t mp  = (5 * doy + 2) / 153;                                   // [0, 11]
    d                 = doy - (153 * mp + 2) / 5 + 1;
    m                 = mp < 10 ? mp + 3 : mp - 9;
    y                 = yoe + era * 400 + (m <= 2);
}

std::tm tmFromSeconds(int64_t seconds)
{
    const int64_t days   = floorDiv(seconds, SECONDS_PER_DAY);
    const int64_t secDay = seconds - days * SECONDS_PER_DAY;
    int64_t       y, m, d;
    civilFromDays(days, y, m, d);

    std::tm result{};
    result.tm_year  = int(y - 1900);
    result.tm_mon   = int(m - 1);
    result.tm_mday  = int(d);
    result.tm_hour  = int(secDay / 3600);
    result.tm_min   = int(secDay / 60 % 60);
    result.tm_sec   = int(secDay % 60);
    // The floored remainder stays in 0 to 6 before the epoch too: day -5 gives -1 + 7 = 6, a
    // Saturday.
    result.tm_wday  = int((days + 4) - floorDiv(days + 4, 7) * 7); // 1970-01-01 was a Thursday
    result.tm_yday  = int(days - daysFromCivil(y, 1, 1));
    result.tm_isdst = 0;
    return result;
}

}

ChronoPoint::ChronoPoint(bool now)
    : m_us(now ? NowUS() : 0)
{ }

int64_t ChronoPoint::NowUS()
{
    // Loaded once, so that the null check and the call see the same pointer even if another thread
    // replaces it.
    const NowSource source = g_nowSource.load(std::memory_order_relaxed);
    return source ? source() : systemNowUS();
}

void ChronoPoint::SetNowSource(NowSource source) noexcept
{
    g_nowSource.store(source, std::memory_order_relaxed);
}

int ChronoPoint::LocalOffsetSeconds()
{
    // Standard offset only; daylight saving is not considered.
    static const int offset = [] {
        ::tzset();
        // The C library counts seconds west of UTC, hence the sign: one hour east is -3600 there
        // and 3600 here.
        return int(-::timezone);
    }();
    return offset;
}

ChronoPoint& ChronoPoint::ToLocal()
{
    // Changes the point itself, so a second call shifts it again; FromLocal takes one shift back.
    m_us += int64_t(LocalOffsetSeconds()) * ONE_SECOND;
    return *this;
}

ChronoPoint& ChronoPoint::FromLocal()
{
    m_us -= int64_t(LocalOffsetSeconds()) * ONE_SECOND;
    return *this;
}

std::tm ChronoPoint::GetTm() const noexcept
{
    return tmFromSeconds(m_us / ONE_SECOND);
}

void ChronoPoint::SetTm(const std::tm& value, int milliseconds) noexcept
{
    // The day of the month is added to the day number of the 1st, so it may run past the month's
    // end: 32 January becomes 1 February.
    const int64_t days    = daysFromCivil(int64_t(value.tm_year) + 1900, value.tm_mon + 1, 1) + value.tm_mday - 1;
    const int64_t seconds = ((days * 24 + value.tm_hour) * 60 + value.tm_min) * 60 + value.tm_sec;
    m_us                  = (seconds * 1000 + milliseconds) * 1000;
}

void ChronoPoint::SetTime(int hours, int minutes, int seconds, int milliseconds)
{
    std::tm fields = GetTm();
    fields.tm_hour = hours;
    fields.tm_min  = minutes;
    fields.tm_sec  = seconds;
    SetTm(fields, milliseconds);

    const int64_t now = NowUS();
    // Moves by one day at most, so the point's date must already be close to now. With now at
    // 23:59, setting 00:01 lands 23 h 58 min back and is moved to the next day.
    if (m_us - now >= HALF_DAY_US)
        m_us -= US_PER_DAY;
    else if (now - m_us >= HALF_DAY_US)
        m_us += US_PER_DAY;
}

std::string ChronoPoint::ToString(bool withMs, bool withDate) const
{
    // Points before the epoch are shown as the calendar time they denote (floored to the second).
    const int64_t      seconds = floorDiv(m_us, ONE_SECOND);
    // Never negative thanks to the floored seconds: -1 us is second -1 plus 999999 us, shown as
    // 999 ms.
    const int64_t      ms      = (m_us - seconds * ONE_SECOND) / 1000;
    const std::tm      fields  = tmFromSeconds(seconds);
    std::ostringstream os;
    os << std::setfill('0');
    if (withDate) {
        os << std::setw(4) << (int64_t(fields.tm_year) + 1900) << '-' << std::setw(2) << (fields.tm_mon + 1) << '-'
           << std::setw(2) << fields.tm_mday << ' ' << std::setw(2) << fields.tm_hour << ':';
    } else if (fields.tm_hour != 0) {
        // Without the date, a zero hour is left out and whole days are dropped: 65 s reads 01:05,
        // 25 hours read 01:00:00.
        os << std::setw(2) << fields.tm_hour << ':';
    }
    os << std::setw(2) << fields.tm_min << ':' << std::setw(2) << fields.tm_sec;
    if (withMs)
        os << '.' << std::setw(3) << ms;
    return os.str();
}

std::string ChronoPoint::ToProfilingTime() const
{
    // Exactly two seconds still prints as 2000000 us.
    if (m_us > 2 * ONE_SECOND)
        return ToString(false, false);
    return std::to_string(m_us) + " us.";
}

}
