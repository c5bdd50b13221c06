/*
 * Checks the nested start and end lines of TaskScopeLogger under a fake clock, including when an
 * exception unwinds the scopes.
 */
#include "TaskScopeLogger.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace Kestrum;

namespace {
int64_t fakeNow()
{
    static int64_t t = 0;
    t += 1500; // each reading advances 1.5 us
    return t;
}
}

TEST(TaskScopeLogger, WritesIndentedStartAndEndAlsoOnException)
{
    const auto         previous = ScopeTimer::setNowFunction(&fakeNow);
    std::ostringstream out;
    try {
        TaskScopeLogger outer("LoadZR", 0, &out);
        // Indent 2 gives four spaces, and this scope is destroyed first, so its end line comes
        // first.
        TaskScopeLogger inner("readBinaryBufferData", 2, &out);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) { }
    // Restored only after both destructors have written their timings.
    ScopeTimer::setNowFunction(previous);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("start LoadZR\n    start readBinaryBufferData\n    end readBinaryBufferData (", 0), 0u) << text;
    EXPECT_NE(text.find(" us.)\nend LoadZR ("), std::string::npos) << text;

    TaskScopeLogger silent("x", 1, nullptr); // no stream: nothing to write, no crash
}
