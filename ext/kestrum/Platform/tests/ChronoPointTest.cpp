/*
 * Checks a signed microsecond time value: its conversion from seconds, to and from calendar
 * fields, into text, and the placing of a time of day on the date nearest to now. Tests that
 * depend on the current time create a FakeClock, which replaces the global now source until it
 * leaves scope. The calendar cases run both ways, GetTm and then SetTm, and include dates before
 * 1970.
 */
#include "ChronoPoint.hpp"

#include <gtest/gtest.h>

using Kestrum::ChronoPoint;

namespace {

// Kept in a global because the now source is a plain function pointer, which cannot carry state of
// its own.
int64_t g_fakeNow = 0;
int64_t fakeNow()
{
    return g_fakeNow;
}

// Use one at a time: the destructor sets the source to nullptr rather than to the previous one, so
// the end of an inner clock would also end an outer one.
struct FakeClock {
    explicit FakeClock(int64_t us)
    {
        g_fakeNow = us;
        ChronoPoint::SetNowSource(&fakeNow);
    }
    ~FakeClock() { ChronoPoint::SetNowSource(nullptr); }
};

ChronoPoint fromUS(int64_t us)
{
    ChronoPoint p;
    p.SetUS(us);
    return p;
}

constexpr int64_t S   = ChronoPoint::ONE_SECOND;
constexpr int64_t DAY = 86400 * S;

}

TEST(ChronoPoint, ConstructionAndAccess)
{
    EXPECT_EQ(ChronoPoint().GetUS(), 0);
    EXPECT_FALSE(ChronoPoint());
    EXPECT_FALSE(ChronoPoint(false));
    EXPECT_EQ(ChronoPoint(1.5).GetUS(), 1500000);
    EXPECT_EQ(ChronoPoint(-1.5).GetUS(), -1500000);
    // An int counts as seconds and must not fall into the bool constructor, where true means now.
    EXPECT_EQ(ChronoPoint(3).GetUS(), 3000000);

    const ChronoPoint neg = fromUS(-1500000);
    // Both parts are cut toward zero and carry the sign, so -1 s and -500000 us add up to the
    // value again.
    EXPECT_EQ(neg.GetSeconds(), -1);
    EXPECT_EQ(neg.GetFractionalUS(), -500000);

    FakeClock clock(1234567);
    EXPECT_EQ(ChronoPoint(true).GetUS(), 1234567);
    // The result is the argument minus the object: 1234567 - 1000000.
    EXPECT_EQ(fromUS(1000000).GetElapsedTime(ChronoPoint(true)).GetUS(), 234567);
}

TEST(ChronoPoint, Arithmetic)
{
    ChronoPoint p = fromUS(7);
    p *= 3;
    EXPECT_EQ(p.GetUS(), 21);
    p /= 3;
    EXPECT_EQ(p.GetUS(), 7);
    // Integer division cuts toward zero, so -3.5 becomes -3 and not -4.
    EXPECT_EQ((fromUS(-7) / 2).GetUS(), -3);
    EXPECT_EQ((p + fromUS(3)).GetUS(), 10);
    EXPECT_EQ((p - fromUS(10)).GetUS(), -3);
    EXPECT_EQ((p * -2).GetUS(), -14);
    EXPECT_TRUE(fromUS(1) < fromUS(2));
    EXPECT_TRUE(fromUS(2) <= fromUS(2));
    EXPECT_FALSE(fromUS(1) >= fromUS(2));

    ChronoPoint local = fromUS(5 * S);
    // Tested as a round trip because the local offset depends on the machine.
    local.ToLocal().FromLocal();
    EXPECT_EQ(local.GetUS(), 5 * S);
}

TEST(ChronoPoint, CalendarFieldsRoundTrip)
{
    struct Case {
        int64_t seconds;
        // Year and month are written as people read them. wday counts from Sunday as 0 and yday
        // from 0, so 29 February is 31 + 28 = 59.
        int     year, mon, mday, hour, min, sec, wday, yday;
    };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {951782400, 2000, 2, 29, 0, 0, 0, 2, 59}, // leap day of a 400-year
        {951868800, 2000, 3, 1, 0, 0, 0, 3, 60},
        {-2203891200, 1900, 3, 1, 0, 0, 0, 4, 59}, // 1900 is not a leap year
        {4107542400, 2100, 3, 1, 0, 0, 0, 1, 59},  // nor is 2100
        {1735603200 + 86399, 2024, 12, 31, 23, 59, 59, 2, 365},
        {-11670998400, 1600, 2, 29, 0, 0, 0, 2, 59},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
        {1704153600 + 45054, 2024, 1, 2, 12, 30, 54, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::tm t = fromUS(c.seconds * S).GetTm();
        EXPECT_EQ(t.tm_year + 1900, c.year);
        EXPECT_EQ(t.tm_mon + 1, c.mon);
        EXPECT_EQ(t.tm_mday, c.mday);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.min);
        EXPECT_EQ(t.tm_sec, c.sec);
        EXPECT_EQ(t.tm_wday, c.wday);
        EXPECT_EQ(t.tm_yday, c.yday);
        EXPECT_EQ(t.tm_isdst, 0);

        ChronoPoint back;
        back.SetTm(t, 0);
        EXPECT_EQ(back.GetUS(), c.seconds * S);
    }

    // The fraction is dropped toward zero before the date is taken.
    const std::tm nearEpoch = fromUS(-500000).GetTm();
    // Year 70 means 1970, as -0.5 s becomes 0 s. ToString rounds down instead and gives 1969-12-31
    // 23:59:59.500 for the same value.
    EXPECT_EQ(nearEpoch.tm_year, 70);
    EXPECT_EQ(nearEpoch.tm_sec, 0);
}

TEST(ChronoPoint, SetTmCountsFieldsLinearly)
{
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon  = 0;
    t.tm_mday = 2;
    t.tm_hour = 25;
    ChronoPoint p;
    // Hour 25 of 2 January carries into 01:00 on the 3rd. The second argument is in milliseconds.
    p.SetTm(t, 250);
    EXPECT_EQ(p.ToString(true, true), "2024-01-03 01:00:00.250");

    t.tm_hour = 0;
    t.tm_mday = 32; // 32 January
    p.SetTm(t, 0);
    EXPECT_EQ(p.ToString(false, true), "2024-02-01 00:00:00");

    t.tm_mon  = 2;
    t.tm_mday = 0; // the day before 1 March of a leap year
    p.SetTm(t, 0);
    EXPECT_EQ(p.ToString(false, true), "2024-02-29 00:00:00");

    t.tm_mday = 1;
    // The month is still March, so one second before its first midnight falls on the leap day.
    t.tm_sec  = -1;
    p.SetTm(t, 0);
    EXPECT_EQ(p.ToString(false, true), "2024-02-29 23:59:59");
}

TEST(ChronoPoint, TextForms)
{
    // 45054 s is 12 * 3600 + 30 * 60 + 54. The 123456 us are cut to 123 ms.
    const ChronoPoint noon = fromUS((1704153600 + 45054) * S + 123456);
    EXPECT_EQ(noon.ToString(true, true), "2024-01-02 12:30:54.123");
    EXPECT_EQ(noon.ToString(true, false), "12:30:54.123");
    EXPECT_EQ(noon.ToString(false, false), "12:30:54");

    const ChronoPoint firstHour = fromUS(1704153600 * S + 307 * S);
    // Without the date, an hour of zero is dropped: 307 s gives 05:07. With the date the hour
    // stays.
    EXPECT_EQ(firstHour.ToString(false, false), "05:07");
    EXPECT_EQ(firstHour.ToString(false, true), "2024-01-02 00:05:07");
    EXPECT_EQ(fromUS(9500000).ToString(false, false), "00:09");
    EXPECT_EQ(fromUS(9500000).ToString(true, false), "00:09.500");

    // Before the epoch: the calendar time the value denotes.
    EXPECT_EQ(fromUS(-500000).ToString(true, true), "1969-12-31 23:59:59.500");
    EXPECT_EQ(fromUS(-DAY * 365).ToString(false, true), "1969-01-01 00:00:00");

    // Exactly two seconds still prints as microseconds; one microsecond more switches to the clock
    // form.
    EXPECT_EQ(fromUS(2000000).ToProfilingTime(), "2000000 us.");
    EXPECT_EQ(fromUS(2000001).ToProfilingTime(), "00:02");
    EXPECT_EQ(fromUS(75 * S).ToProfilingTime(), "01:15");
    EXPECT_EQ(fromUS(3723 * S).ToProfilingTime(), "01:02:03");
    EXPECT_EQ(fromUS(-5).ToProfilingTime(), "-5 us.");
}

TEST(ChronoPoint, SetTimeLandsNearestToNow)
{
    const int64_t day0 = 1704153600 * S; // 2024-01-02 00:00 UTC
    struct Case {
        int64_t now;
        int     hour;
        int64_t expected;
    };
    // A gap of 12 hours or more moves the result by one day, once. In the two ties the moved time
    // is again 12 hours away on the other side, so testing it a second time would move it back.
    const Case cases[] = {
        {day0 + 23 * 3600 * S, 1, day0 + DAY + 3600 * S},  // just after midnight: tomorrow
        {day0 + 3600 * S, 23, day0 - DAY + 23 * 3600 * S}, // late evening: yesterday
        {day0 + 10 * 3600 * S, 12, day0 + 12 * 3600 * S},  // same day
        {day0, 12, day0 - DAY + 12 * 3600 * S},            // exactly 12 hours ahead: moved back
        {day0 + 12 * 3600 * S, 0, day0 + DAY},             // exactly 12 hours behind: moved on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        FakeClock   clock(c.now);
        ChronoPoint p = fromUS(day0 + 5 * 3600 * S);
        p.SetTime(c.hour, 0, 0, 0);
        EXPECT_EQ(p.GetUS(), c.expected);
    }
    // The clocks of the loop are gone by now, so this part needs its own. 09:15 is 45 minutes
    // before now and stays on the same day.
    FakeClock   clock(day0 + 10 * 3600 * S);
    ChronoPoint p = fromUS(day0);
    p.SetTime(9, 15, 30, 250);
    EXPECT_EQ(p.ToString(true, true), "2024-01-02 09:15:30.250");
}
