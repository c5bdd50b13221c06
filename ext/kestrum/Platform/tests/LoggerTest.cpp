/*
 * Checks how Logger builds a line, filters by level and hands the result to a backend. Most tests
 * install a CaptureBackend, which stores finished lines in memory, and compare them with exact
 * text under a frozen clock. The global allocation functions are replaced as well, so that one
 * test can show a filtered message allocates nothing. The replacement applies to the whole
 * program, but it counts only on a thread that has switched counting on.
 */
#include "Logger.hpp"
#include "LoggerBackend.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

using namespace Kestrum;

// Counts allocations made on the current thread while counting is switched on.
namespace {
thread_local bool   t_countAllocs = false;
thread_local size_t t_allocs      = 0;
}

void* operator new(std::size_t size)
{
    if (t_countAllocs)
        ++t_allocs;
    // malloc(0) may return null, which would look like a failed allocation, so a zero size asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must release it
// with free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

int64_t g_now = 0;
int64_t fakeNow()
{
    return g_now;
}

constexpr int64_t S       = ChronoPoint::ONE_SECOND;
constexpr int64_t NOON_US = (1704153600LL + 45054) * S + 123000; // 2024-01-02 12:30:54.123 UTC
constexpr int64_t DAY0_US = 1704153600LL * S;                    // 2024-01-02 00:00:00 UTC

class CaptureBackend : public AbstractLoggerBackend {
public:
    CaptureBackend(int level, bool printLevel, bool printDate, bool printElapsed, bool appendNewLine = true)
        : AbstractLoggerBackend(level, printLevel, printDate, printElapsed, appendNewLine)
    { }

    // Mutable because the backend interface delivers messages through a const method.
    mutable std::vector<std::string> lines;
    mutable std::vector<int>         levels;
    bool                             throwOnFlush = false;

protected:
    void FlushMessageInternal(const std::string& line, int level) const override
    {
        // Throws before storing anything, so a failed message leaves no trace in lines or levels.
        if (throwOnFlush)
            throw std::runtime_error("disk gone");
        lines.push_back(line);
        levels.push_back(level);
    }
};

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = NOON_US;
        ChronoPoint::SetNowSource(&fakeNow);
    }
    void TearDown() override
    {
        Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());
        ChronoPoint::SetNowSource(nullptr);
    }
    // Returns a reference to the backend after handing its ownership to Logger; moving the pointer
    // does not move the object. Use the reference only until another backend is installed. Unlike
    // the CaptureBackend constructor, the default here adds no newline.
    CaptureBackend& install(
        int level, bool printLevel = false, bool printDate = false, bool printElapsed = false, bool appendNewLine = false)
    {
        auto  backend = std::make_unique<CaptureBackend>(level, printLevel, printDate, printElapsed, appendNewLine);
        auto& ref     = *backend;
        Logger::SetLoggerBackend(std::move(backend));
        return ref;
    }
};

}

TEST_F(LoggerTest, LineLayoutWithPrefixes)
{
    CaptureBackend& backend = install(9, true, true, true, true);
    // Moves the clock to 12:30:59.123123: the time of day shows only milliseconds, while the
    // elapsed time keeps microseconds, 5.000123.
    g_now += 5 * S + 123;
    Logger(6) << "hello " << 42 << ' ' << std::string("world");
    Logger(2) << "x";
    Logger(9) << "odd";

    // 307 seconds after midnight print as 05:07.000. The backend started at 45054.123 s, so the
    // elapsed time is 307 - 45054.123 = -44747.123 and must keep its sign.
    g_now = DAY0_US + 307 * S; // first UTC hour: no hours in the time of day; before the start
    Logger(3) << "early";

    ASSERT_EQ(backend.lines.size(), 4u);
    EXPECT_EQ(backend.lines[0], "INFO  [12:30:59.123] [5.000123] hello 42 world\n");
    EXPECT_EQ(backend.lines[1], "CRIT  [12:30:59.123] [5.000123] x\n");
    EXPECT_EQ(backend.lines[2], "????? [12:30:59.123] [5.000123] odd\n");
    EXPECT_EQ(backend.lines[3], "ERROR [05:07.000] [-44747.123000] early\n");
    EXPECT_EQ(backend.levels, (std::vector<int>{6, 2, 9, 3}));

    const char* names[] = {"EMERG", "ALERT", "CRIT ", "ERROR", "WARNI", "NOTIC", "INFO ", "DEBUG"};
    for (int level = 0; level < 8; ++level)
        EXPECT_STREQ(loggerLevelName(level), names[level]);
    EXPECT_STREQ(loggerLevelName(-1), "?????");
    EXPECT_STREQ(loggerLevelName(8), "?????");
}

TEST_F(LoggerTest, BareLineAndPrefixConstructor)
{
    CaptureBackend& backend = install(7);
    // A non-empty prefix is put in braces, an empty one leaves nothing behind, and a Logger
    // without arguments logs at level 7. Each vector element is followed by a space, the last one
    // too.
    Logger("Net", 4) << "up";
    Logger("", 5) << "plain";
    Logger() << std::vector<int>{1, 2, 3};
    ASSERT_EQ(backend.lines.size(), 3u);
    EXPECT_EQ(backend.lines[0], "{Net} up");
    EXPECT_EQ(backend.lines[1], "plain");
    EXPECT_EQ(backend.lines[2], "1 2 3 ");
    EXPECT_EQ(backend.levels, (std::vector<int>{4, 5, 7}));
}

TEST_F(LoggerTest, LevelFilteringAndDisabledMessageCostsNothing)
{
    CaptureBackend& backend = install(4);
    EXPECT_TRUE(Logger::IsLogLevelEnabled(4));
    EXPECT_FALSE(Logger::IsLogLevelEnabled(5));
    EXPECT_TRUE(Logger(-3));
    // Discards whatever the temporary Logger(-3) above may have left, so the later comparison sees
    // only this test's own messages.
    backend.lines.clear();

    t_allocs      = 0;
    t_countAllocs = true;
    {
        // The inner block ends the object's life while counting is still on, so its destruction is
        // measured along with the streaming.
        Logger disabled("prefix", 5);
        EXPECT_FALSE(disabled);
        disabled << "a fairly long piece of text that would need a heap buffer" << 12345 << 2.5 << Logger::Binary{nullptr, 0, 0};
    }
    Logger(7) << "more text";
    t_countAllocs = false;
    EXPECT_EQ(t_allocs, 0u);
    EXPECT_TRUE(backend.lines.empty());

    t_countAllocs = true;
    Logger(4) << "kept";
    t_countAllocs = false;
    EXPECT_GT(t_allocs, 0u); // the counter does see the enabled message
    EXPECT_EQ(backend.lines, (std::vector<std::string>{"kept"}));
}

TEST_F(LoggerTest, BinaryDump)
{
    CaptureBackend& backend = install(7);
    const uint8_t   beef[]  = {0xDE, 0xAD, 0xBE, 0xEF};
    uint8_t         hundred[100];
    for (int i = 0; i < 100; ++i)
        hundred[i] = uint8_t(i);

    // The third value limits how many bytes are shown. Above it, half the limit is taken from each
    // end: 6 gives three and three, 2 gives one and one, and 1 gives none, leaving just the dots.
    // The 255 shows that hex output does not carry over to later numbers.
    Logger() << Logger::Binary{beef, 4, 10} << 255;
    Logger() << Logger::Binary{beef, 4, 4};
    Logger() << Logger::Binary{beef, 4, 2};
    Logger() << Logger::Binary{hundred, 100, 6};
    Logger() << Logger::Binary{hundred, 100, 1};
    Logger() << Logger::Binary{nullptr, 0, 0};
    EXPECT_EQ(backend.lines,
        (std::vector<std::string>{
            "[4] de ad be ef 255",
            "[4] de ad be ef ",
            "[4] de ... ef ",
            "[100] 00 01 02 ... 61 62 63 ",
            "[100] ... ",
            "[0] ",
        }));
}

TEST_F(LoggerTest, BackendFailureDoesNotEscapeTheMessage)
{
    CaptureBackend& backend = install(7);
    backend.throwOnFlush    = true;
    EXPECT_NO_THROW(Logger(3) << "lost");
    backend.throwOnFlush = false;
    // The next message arrives alone, so neither the exception nor the lost text affects it.
    Logger(3) << "next";
    EXPECT_EQ(backend.lines, (std::vector<std::string>{"next"}));
}

TEST_F(LoggerTest, ConsoleBackend)
{
    Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());
    testing::internal::CaptureStdout();
    // The default console backend drops level 6, lets level 5 through to stdout and ends the line
    // with a newline.
    Logger(6) << "hidden";
    Logger(5) << "shown " << 7;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 7\n");

    Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>(7, 1));
    testing::internal::CaptureStderr();
    Logger(7) << "to stderr";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}
