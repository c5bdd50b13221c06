/*
 * Runs the file logging backend against a temporary folder and a hand-driven clock, then compares
 * folder listings and file contents with exact expectations. The fixture freezes time at NOON_US,
 * so file names and elapsed times are predictable and change only when a test adds to g_now.
 * Messages go through the global Logger to the installed backend and are read back from disk.
 * Backend and clock source are global state, so TearDown replaces both after each test.
 */
#include "LoggerBackendFiles.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Kestrum;
using Zarovia::Testing::TempDir;
namespace fs = std::filesystem;

namespace {

int64_t g_now = 0;
int64_t fakeNow()
{
    return g_now;
}

constexpr int64_t S       = ChronoPoint::ONE_SECOND;
// 45054 seconds are 12 h 30 min 54 s (43200 + 1800 + 54); the 123000 microseconds give the .123 in
// the file names.
constexpr int64_t NOON_US = (1704153600LL + 45054) * S + 123000; // 2024-01-02 12:30:54.123 UTC

// Lists files and subfolders without descending, sorted because directory iteration has no defined
// order. A missing folder makes the iterator throw, so a successful call also proves that the
// folder exists.
std::vector<std::string> listNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readAll(const fs::path& path)
{
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

void touch(const fs::path& path, const std::string& content = "old")
{
    std::ofstream(path, std::ios::binary) << content;
}

class LoggerBackendFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = NOON_US;
        ChronoPoint::SetNowSource(&fakeNow);
    }
    void TearDown() override
    {
        // Replaced here while dir still exists, since members are destroyed only after TearDown.
        Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());
        ChronoPoint::SetNowSource(nullptr);
    }
    // Accepts levels up to 6 and prints level name and elapsed time, but no date and no copy to
    // stderr.
    void install(size_t maxFiles, size_t maxMessages, const fs::path& folder)
    {
        Logger::SetLoggerBackend(
            std::make_unique<LoggerBackendFiles>(6, false, true, false, true, maxFiles, maxMessages, folder));
    }

    TempDir dir;
};

}

TEST_F(LoggerBackendFilesTest, FileNamePattern)
{
    for (const char* good : {"20240102_123054.123.log", "20240102_123054.123_1.log", "20240102_123054.123_42.log"})
        EXPECT_TRUE(LoggerBackendFiles::IsLogFileName(good)) << good;
    for (const char* bad : {"notes.txt", "20240102_123054.123.log.bak", "20240102_123054.123_.log", "2024010_123054.123.log",
             "20240102-123054.123.log", "20240102_123054.12a.log", "x20240102_123054.123.log", "20240102_123054.123.txt", ""})
        EXPECT_FALSE(LoggerBackendFiles::IsLogFileName(bad)) << bad;
}

TEST_F(LoggerBackendFilesTest, RotatesAfterMessageCount)
{
    const fs::path folder = dir / "Logs" / "nested";
    install(0, 3, folder);
    EXPECT_TRUE(listNames(folder).empty()); // no file before the first message

    // A file takes maxMessages + 1 lines: with 3, m1 to m4 share the first file and m5 opens the
    // next, named after its own time, 54 + 4 = 58 seconds. The level 7 messages do not count
    // towards the limit.
    for (int i = 1; i <= 5; ++i) {
        Logger(6) << "m" << i;
        Logger(7) << "filtered";
        g_now += S;
    }
    Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());

    const auto names = listNames(folder);
    ASSERT_EQ(names, (std::vector<std::string>{"20240102_123054.123.log", "20240102_123058.123.log"}));
    EXPECT_EQ(readAll(folder / names[0]), "INFO  [0.000000] m1\nINFO  [1.000000] m2\nINFO  [2.000000] m3\nINFO  [3.000000] m4\n");
    EXPECT_EQ(readAll(folder / names[1]), "INFO  [4.000000] m5\n");
}

TEST_F(LoggerBackendFilesTest, CleanupKeepsNewestLogsAndForeignFiles)
{
    std::vector<std::string> logs;
    for (int i = 0; i < 12; ++i) {
        logs.push_back("202301" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "_000000.000.log");
        touch(dir / logs.back());
    }
    touch(dir / "notes.txt");
    touch(dir / "00000000_000000.000.log.bak");
    fs::create_directory(dir / "00000000_000000.000.log"); // a folder is never removed

    // Twelve old logs plus the new one make 13, so a limit of 10 drops the three oldest, 20230101
    // to 20230103. If the matching folder counted too, a fourth log would go.
    install(10, 100, dir.path());
    Logger(6) << "new";

    std::vector<std::string> expected = {"00000000_000000.000.log", "00000000_000000.000.log.bak"};
    expected.insert(expected.end(), logs.begin() + 3, logs.end());
    expected.push_back("20240102_123054.123.log");
    expected.push_back("notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listNames(dir.path()), expected);
}

TEST_F(LoggerBackendFilesTest, MaxFilesZeroAndOne)
{
    touch(dir / "20230101_000000.000.log");
    // maxFiles 0 turns removal off and maxMessages 0 gives each message its own file: the old log,
    // a and b make three.
    install(0, 0, dir.path());
    Logger(6) << "a";
    g_now += S;
    Logger(6) << "b";
    EXPECT_EQ(listNames(dir.path()).size(), 3u); // nothing removed

    touch(dir / "keep.txt");
    // With a limit of 1 the file for d displaces every earlier log, including those of the
    // previous backend. Elapsed time restarts with the new backend: installed at +1 s, d written
    // at +3 s, hence 2.000000.
    install(1, 0, dir.path());
    g_now += S;
    Logger(6) << "c";
    g_now += S;
    Logger(6) << "d";
    EXPECT_EQ(listNames(dir.path()), (std::vector<std::string>{"20240102_123057.123.log", "keep.txt"}));
    EXPECT_EQ(readAll(dir / "20240102_123057.123.log"), "INFO  [2.000000] d\n");
}

TEST_F(LoggerBackendFilesTest, NewFileNeverTruncatesAnother)
{
    touch(dir / "20240102_123054.123.log", "other program\n");

    // Two backends starting in the same millisecond, as two programs sharing the folder would.
    auto first  = std::make_unique<LoggerBackendFiles>(6, false, false, false, false, 10, 100, dir.path());
    auto second = std::make_unique<LoggerBackendFiles>(6, false, false, false, false, 10, 100, dir.path());
    Logger::SetLoggerBackend(std::move(first));
    Logger(6) << "first";
    Logger::SetLoggerBackend(std::move(second));
    Logger(6) << "second";
    Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());

    // A taken name gets a counter: the first backend finds the plain name in use and takes _1, the
    // second then takes _2.
    EXPECT_EQ(listNames(dir.path()),
        (std::vector<std::string>{"20240102_123054.123.log", "20240102_123054.123_1.log", "20240102_123054.123_2.log"}));
    EXPECT_EQ(readAll(dir / "20240102_123054.123.log"), "other program\n");
    EXPECT_EQ(readAll(dir / "20240102_123054.123_1.log"), "first\n");
    EXPECT_EQ(readAll(dir / "20240102_123054.123_2.log"), "second\n");
}

TEST_F(LoggerBackendFilesTest, MissingFolderIsContained)
{
    const fs::path folder = dir / "Logs";
    install(10, 100, folder);
    fs::remove_all(folder);

    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Logger(6) << "dropped");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to open:\"" + (folder / "20240102_123054.123.log").string() + "\""), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(folder));

    // A failed open is not final: the next message tries again, under a name made from its own
    // time.
    fs::create_directory(folder);
    g_now += S;
    Logger(6) << "back";
    EXPECT_EQ(readAll(folder / "20240102_123055.123.log"), "INFO  [1.000000] back\n");
}

TEST_F(LoggerBackendFilesTest, CopiesToStderrAndFolderCreationFails)
{
    Logger::SetLoggerBackend(std::make_unique<LoggerBackendFiles>(6, true, false, false, false, 10, 100, dir.path()));
    testing::internal::CaptureStderr();
    Logger(6) << "twice";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "twice\n");
    EXPECT_EQ(readAll(dir / "20240102_123054.123.log"), "twice\n");

    touch(dir / "file");
    // The parent is a regular file, so the folder cannot be created and the constructor itself
    // throws, unlike a failed open while logging.
    EXPECT_THROW(LoggerBackendFiles(6, false, false, false, false, 10, 100, dir / "file" / "sub"), fs::filesystem_error);
}

TEST_F(LoggerBackendFilesTest, ThreadsShareTheFilesWithoutLosingLines)
{
    // The clock stands still, so the files' names differ only by counter. A limit of 7 allows 8
    // lines per file, so 200 lines need at least 25 files, and maxFiles 0 keeps them all for the
    // count.
    install(0, 7, dir.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                Logger(6) << "t" << t << " " << i;
        });
    for (auto& thread : threads)
        thread.join();
    Logger::SetLoggerBackend(std::make_unique<LoggerBackendConsole>());

    size_t total = 0;
    for (const auto& name : listNames(dir.path())) {
        const std::string text  = readAll(dir / name);
        const auto        lines = size_t(std::count(text.begin(), text.end(), '\n'));
        EXPECT_LE(lines, 8u) << name;
        total += lines;
    }
    EXPECT_EQ(total, 200u);
}
