/*
 * Checks the profiler's timers, nested scopes, text reports and logging with a fake nanosecond
 * clock that moves only through advanceUs or a direct change of g_fakeNow. Scopes add their time
 * to a context when they close, and printToStr turns the totals into sorted lines of path,
 * milliseconds and count. The blocks in the tests matter, because leaving one closes its scopes in
 * reverse order of declaration. The clock function, the default context and the logging switch are
 * shared state, so the tests restore them when done.
 */
#include "Logger.hpp"
#include "Profiler.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrum;

namespace {

int64_t g_fakeNow = 0;

// Drives every timer from a clock that only moves when told to.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fakeNow  = 1'000'000'000;
        // The lambda captures nothing, since g_fakeNow is a global, and can therefore serve as a
        // plain function pointer. The replaced function is kept for TearDown.
        m_previous = ScopeTimer::setNowFunction([] { return g_fakeNow; });
    }
    void TearDown() override { ScopeTimer::setNowFunction(m_previous); }

    static void advanceUs(int64_t us) { g_fakeNow += us * 1000; }

    ScopeTimer::NowFunction m_previous = nullptr;
};


}

TEST_F(ProfilerTest, ReportLinesInPathOrder)
{
    ProfilerContext context;
    EXPECT_EQ(context.printToStr(), "");

    // The first round of load lasts 400 + 1100 us and the second 1500 us, 3 ms in total.
    // Truncating each round by itself would give 1 + 1 = 2. The 400 us of scan print as 0.
    for (int i = 0; i < 2; ++i) {
        ProfilerScope load("load", context, true);
        if (i == 0) {
            ProfilerScope scan("scan", context, true);
            advanceUs(400);
        }
        advanceUs(i == 0 ? 1100 : 1500);
    }
    EXPECT_EQ(context.printToStr(), "load=3 #2\nload->scan=0 #1\n");

    {
        ProfilerScope load("load", context, true);
        ProfilerScope zz("zz", context, true);
        advanceUs(2000);
    }
    // Adds 5 ms and one call to the 3 + 2 ms and three calls already there, giving load=10 #4.
    context.addRecord("load", 5); // flat: shares the line of the top-level scope
    context.addRecord("fresh", 5);
    {
        ProfilerScope scan("scan", context, true);
    }
    EXPECT_EQ(context.printToStr(),
        "fresh=5 #1\n"
        "load=10 #4\n"
        "load->scan=0 #1\n"
        "load->zz=2 #1\n"
        "scan=0 #1\n");

    // Totals are truncated to whole milliseconds only when printed.
    ProfilerContext sums;
    // Three times 999 us are 2997 us, which print as 2; truncating each record would give 0.
    for (int i = 0; i < 3; ++i) {
        ProfilerScope s("s", sums, true);
        advanceUs(999);
    }
    EXPECT_EQ(sums.printToStr(), "s=2 #3\n");

    context.clearAll();
    EXPECT_EQ(context.printToStr(), "");
}

TEST_F(ProfilerTest, NamesAreComparedByContentNotAddress)
{
    ProfilerContext   context;
    // Two strings with equal text in separate buffers must end up on one line, even with another
    // name recorded in between.
    const std::string a = "step", b = "step";
    {
        ProfilerScope s(a, context, true);
    }
    {
        ProfilerScope s(b, context, true);
    }
    {
        ProfilerScope other("other", context, true);
    }
    {
        ProfilerScope s(std::string_view(b), context, true);
    }
    EXPECT_EQ(context.printToStr(), "other=0 #1\nstep=0 #3\n");
}

TEST_F(ProfilerTest, DeepNestingPrintsUnnamedLevels)
{
    static const char* const names[] = {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"};
    ProfilerContext          context;
    {
        std::vector<std::unique_ptr<ProfilerScope>> open;
        for (const char* name : names)
            open.push_back(std::make_unique<ProfilerScope>(name, context, true));
        // Closes the innermost scope first; destroying the vector with its elements would not
        // guarantee that order.
        while (!open.empty())
            open.pop_back();
    }
    {
        ProfilerScope after("after", context, true);
    }
    const std::string report = context.printToStr();
    EXPECT_NE(report.find("\nl1->l2->l3->l4->l5->l6->l7->l8=0 #1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nl1->l2->l3->l4->l5->l6->l7->l8->\?\?\?=0 #1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nl1->l2->l3->l4->l5->l6->l7->l8->\?\?\?->\?\?\?=0 #1\n"), std::string::npos) << report;
    // The scope opened afterwards is back at top level, and its line sorts before those starting
    // with l.
    EXPECT_EQ(report.rfind("after=0 #1\n", 0), 0u) << report;
}

TEST_F(ProfilerTest, FlatScopeWhileNestedScopesAreOpen)
{
    ProfilerContext context;
    {
        ProfilerScope load("load", context, true);
        {
            // The flat scope gets a top-level line and leaves the path alone, so scan still lands
            // under load. Its 3 ms count towards load as well.
            ProfilerScope flat("convert", context, false);
            advanceUs(3000);
        }
        ProfilerScope scan("scan", context, true);
    }
    EXPECT_EQ(context.printToStr(), "convert=3 #1\nload=3 #1\nload->scan=0 #1\n");
}

TEST_F(ProfilerTest, ClearAllWithOpenScopes)
{
    ProfilerContext context;
    {
        ProfilerScope load("load", context, true);
        ProfilerScope scan("scan", context, true);
        advanceUs(1000);
        // Clearing does not stop the running timers: both scopes still record 1 ms when they
        // close, but their names are gone, so they share the line with an empty path.
        context.clearAll();
    }
    EXPECT_EQ(context.printToStr(), "=2 #2\n");

    // Later paths must not keep the names that were open when cleared.
    context.clearAll();
    {
        ProfilerScope x("x", context, true);
    }
    context.addRecord("x", 1);
    EXPECT_EQ(context.printToStr(), "x=1 #2\n");
}

TEST_F(ProfilerTest, SwitchersNestAndRestore)
{
    ProfilerScope::clearAll();
    ProfilerContext outer, inner;
    {
        ProfilerDefaultContextSwitcher toOuter(outer);
        ProfilerScope::addRecord("a", 1);
        {
            ProfilerDefaultContextSwitcher toInner(inner);
            // Declared after toInner and so closed before it, while inner is still the default
            // context. Being open does not affect c and d, which addRecord stores without a path.
            ProfilerScope                  scope("b", true);
            ProfilerScope::addRecord("c", 1);
            {
                ProfilerDefaultContextSwitcher same(inner);
            }
            ProfilerScope::addRecord("d", 1); // still inner after the no-op switcher
        }
        ProfilerScope::addRecord("e", 1);
        {
            // Switching to the context already in use must change nothing on destruction either,
            // or f would miss outer.
            ProfilerDefaultContextSwitcher same(outer);
        }
        ProfilerScope::addRecord("f", 1);
    }
    ProfilerScope::addRecord("g", 1);
    EXPECT_EQ(outer.printToStr(), "a=1 #1\ne=1 #1\nf=1 #1\n");
    EXPECT_EQ(inner.printToStr(), "b=0 #1\nc=1 #1\nd=1 #1\n");
    EXPECT_EQ(ProfilerScope::printToStr(), "g=1 #1\n");
    ProfilerScope::clearAll();
    EXPECT_EQ(ProfilerScope::printToStr(), "");
}

TEST_F(ProfilerTest, ScopeTimer)
{
    int64_t bound = -1;
    {
        ScopeTimer timer(bound);
        advanceUs(5);
        g_fakeNow += 999; // partial microsecond is truncated
        EXPECT_EQ(timer.elapsedNano(), 5999);
        EXPECT_EQ(timer.elapsedUS(), 5);
        EXPECT_EQ(bound, -1);
        // Drops the 5999 ns measured so far, so the destructor writes only the following 42 us to
        // bound.
        timer.reset();
        advanceUs(42);
    }
    EXPECT_EQ(bound, 42);

    ScopeTimer unbound;
    advanceUs(7);
    EXPECT_EQ(unbound.elapsedUS(), 7);
}

// Uses no fixture and therefore the real clock. Two readings may be equal, so the check allows
// that.
TEST(ScopeTimerClock, SystemClockIsMonotonic)
{
    const int64_t a = ScopeTimer::nowNano();
    const int64_t b = ScopeTimer::nowNano();
    EXPECT_GE(b, a);
    EXPECT_GE(ScopeTimer().elapsedNano(), 0);
}

TEST_F(ProfilerTest, LogsOpenAndCloseWhenEnabled)
{
    Zarovia::Testing::LogCapture log;
    ProfilerContext              context;
    ProfilerContext::setLoggingEnabled(true);
    {
        ProfilerScope load("load", context, true);
        ProfilerScope scan("scan", context, true);
        ProfilerScope flat("flat", context, false);
    }
    // The switch is static and would otherwise stay on for later tests. With it off, quiet leaves
    // no line; flat is missing from the log because only nested scopes are logged.
    ProfilerContext::setLoggingEnabled(false);
    {
        ProfilerScope quiet("quiet", context, true);
    }
    using Zarovia::Testing::LogLine;
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{7, "load"}, {7, "load->scan"}, {7, "/ load->scan"}, {7, "/ load"}}));
}
