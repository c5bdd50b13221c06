/*
 * Runs the application frame against real pack folders and a captured log. The fixture redirects
 * the application-data folder to a temporary directory, so per-user packs and log files land
 * there, while the shipped packs are read from beside the test binary. Most tests plant or omit
 * packs, set the scan switches, call `load` under a log capture, and then compare the log lines
 * and the services the frame hands out. The remaining checks cover sharing between copies, the
 * profiling scopes and the file logger.
 */
#include "CoreApplication.hpp"

#include "FixturePack.hpp"
#include "TestUtils.hpp"

#include "FileIOUtils.hpp"
#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IRandomGenerator.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "IResourceLibrary.hpp"
#include "Records/LibraryUnit.hpp"
#include "LoggerBackend.hpp"
#include "LoggerBackendFiles.hpp"
#include "Profiler.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace Zarovia::Core;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::LogLine;
namespace fs = std::filesystem;

namespace {

// Points the application-data folder at a fresh temporary folder. Beside the test binary are the
// packs the programs ship ("gameResources", the pack "bundled" with "sod_base"); the fixture pack
// (tests/data/gameResources) is only ever a per-user pack.
class CoreApplicationTest : public ::testing::Test {
protected:
    // Must spell the same path as `CoreApplication::getUserResourcesDir`, otherwise the planted
    // packs would lie where no scan looks; MissingPerUserPackRootIsNoted compares the two.
    fs::path userRoot() const { return m_dir.path() / "Zarovia" / "Resources"; }

    // A per-user pack holding one database index file.
    void addUserPack(const std::string& packId, const std::string& indexId) const
    {
        // The pack id is the folder name without ".zrmod", and the index id is the file name
        // without its suffix. An empty segment list is enough, because the tests look such an
        // index up but never build a database from it.
        const fs::path folder = userRoot() / (packId + ".zrmod") / "database";
        fs::create_directories(folder);
        Kestrum::writeFileFromBuffer(folder / (indexId + ".zrdbindex.json"), std::string(R"({"segments": []})"));
    }

    static fs::path binRoot() { return Kestrum::AppLocations("Zarovia", "").getBinDir() / "gameResources"; }

    // Log lines of a load with nothing to report; 6 is the number of the Info level.
    static const std::vector<LogLine> kStartEnd;

    // Must stay declared before `m_appData`, whose initializer reads this path.
    Zarovia::Testing::TempDir     m_dir;
    Zarovia::Testing::EnvOverride m_appData{"LOCALAPPDATA", m_dir.path().string()};
};

const std::vector<LogLine> CoreApplicationTest::kStartEnd{
    {6, "CoreApplication::load - start"}, {6, "CoreApplication::load - end"}};

// Only the lines of the frame itself and the duplicate and warning messages.
std::vector<LogLine> frameLines(const LogCapture& log)
{
    std::vector<LogLine> result;
    // Lower numbers are more severe. The duplicate message (level 3) passes by its level, while
    // the note about a missing per-user folder (level 5) passes only by its prefix.
    for (const auto& line : log.lines())
        if (line.level <= 4 || line.text.starts_with("CoreApplication::"))
            result.push_back(line);
    return result;
}

}

TEST_F(CoreApplicationTest, DefaultsLoadOnlyThePacksBesideTheBinary)
{
    // Planted although the per-user scan is off: its absence from the library below then shows
    // that the folder was skipped, not that it was empty.
    addUserPack("useronly", "useronly");

    CoreApplication app("Tool");
    EXPECT_STREQ(CoreApplication::getAppFolder(), "Zarovia");
    EXPECT_EQ(app.getLocations().getAppdataDir(), m_dir.path() / "Zarovia");
    EXPECT_EQ(app.getResourceLibrary(), nullptr);
    EXPECT_EQ(app.getRandomGeneratorFactory(), nullptr);
    EXPECT_EQ(app.getDatabaseContainer(), nullptr);

    LogCapture log;
    EXPECT_TRUE(app.load());
    // The comparison is exact, so any additional warning during the load fails the test too.
    EXPECT_EQ(frameLines(log), kStartEnd);

    const IResourceLibrary* library = app.getResourceLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->get(ResourceType::DatabaseIndex, "sod_base"),
        binRoot() / "bundled.zrmod" / "database" / "sod_base.zrdbindex.json");
    EXPECT_FALSE(library->hasResource(ResourceType::DatabaseIndex, "useronly"));
    EXPECT_FALSE(library->hasResource(ResourceType::DatabaseIndex, "fixture"));

    ASSERT_NE(app.getRandomGeneratorFactory(), nullptr);
    EXPECT_NE(app.getRandomGeneratorFactory()->create(), nullptr);

    ASSERT_NE(app.getDatabaseContainer(), nullptr);
    const IGameDatabase* database = app.getDatabaseContainer()->getDatabase({"sod_base"});
    ASSERT_NE(database, nullptr);
    // Finding a unit shows that the content behind the index was read, which the path lookup above
    // does not prove.
    const LibraryUnit* pikeman = database->units()->find("sod.unit.pikeman");
    ASSERT_NE(pikeman, nullptr);
    EXPECT_EQ(pikeman->primary.maxHealth, 10);
    // The same pointer for the same ids: the container hands out the database it already built.
    EXPECT_EQ(app.getDatabaseContainer()->getDatabase({"sod_base"}), database);
}

TEST_F(CoreApplicationTest, PackBesideTheBinaryWinsOverPerUserPackOfTheSameId)
{
    // Takes both the pack id and the index id of the shipped pack. `load` scans the per-user root
    // first and the folder beside the binary second, and the later scan wins.
    addUserPack("bundled", "sod_base");
    addUserPack("useronly", "useronly");

    CoreApplication app;
    app.setLoadUserMods(true);
    LogCapture log;
    EXPECT_TRUE(app.load());

    const IResourceLibrary* library = app.getResourceLibrary();
    EXPECT_EQ(library->get(ResourceType::DatabaseIndex, "sod_base"),
        binRoot() / "bundled.zrmod" / "database" / "sod_base.zrdbindex.json");
    EXPECT_EQ(library->get(ResourceType::DatabaseIndex, "useronly"),
        userRoot() / "useronly.zrmod" / "database" / "useronly.zrdbindex.json");

    // The message names the per-user path first, in scan order, so swapping the two scans in
    // `load` would show up here as well as in the lookup above.
    const std::vector<LogLine> expected{kStartEnd[0],
        {3,
            "Found duplicate paths for mod id 'bundled', both '" + (userRoot() / "bundled.zrmod").string() + "' and '"
                + (binRoot() / "bundled.zrmod").string() + "'"},
        kStartEnd[1]};
    EXPECT_EQ(frameLines(log), expected);
}

// A missing per-user root still loads: nothing was imported yet, which is only noted.
TEST_F(CoreApplicationTest, MissingPerUserPackRootIsNoted)
{
    // No pack is added, so nothing has created the per-user root.
    CoreApplication app;
    app.setLoadUserMods(true);
    EXPECT_EQ(app.getUserResourcesDir(), userRoot());
    LogCapture log;
    EXPECT_TRUE(app.load());

    const std::vector<LogLine> expected{kStartEnd[0],
        {5, "CoreApplication::load - no imported resource packs, the folder '" + userRoot().string() + "' does not exist"},
        kStartEnd[1]};
    EXPECT_EQ(frameLines(log), expected);
    EXPECT_TRUE(app.getResourceLibrary()->hasResource(ResourceType::DatabaseIndex, "sod_base"));
}

TEST_F(CoreApplicationTest, BothScansOffStillBuildsTheServices)
{
    addUserPack("useronly", "useronly");

    CoreApplication app;
    app.setLoadAppBinMods(false);
    LogCapture log;
    EXPECT_TRUE(app.load());
    EXPECT_EQ(frameLines(log), kStartEnd);

    ASSERT_NE(app.getResourceLibrary(), nullptr);
    EXPECT_FALSE(app.getResourceLibrary()->hasResource(ResourceType::DatabaseIndex, "sod_base"));
    EXPECT_FALSE(app.getResourceLibrary()->hasResource(ResourceType::DatabaseIndex, "useronly"));
    ASSERT_NE(app.getRandomGeneratorFactory(), nullptr);
    ASSERT_NE(app.getDatabaseContainer(), nullptr);
    // An id the library does not know gives null, not an exception.
    EXPECT_EQ(app.getDatabaseContainer()->getDatabase({"sod_base"}), nullptr);
}

TEST_F(CoreApplicationTest, CopiesShareTheServicesUntilTheNextLoad)
{
    Zarovia::Testing::linkFixturePack(userRoot());
    CoreApplication app;
    app.setLoadUserMods(true);
    app.setLoadUserModSequence({"fixture"});
    LogCapture log;
    app.load();

    const CoreApplication copy(app);
    EXPECT_EQ(copy.getResourceLibrary(), app.getResourceLibrary());
    EXPECT_EQ(copy.getRandomGeneratorFactory(), app.getRandomGeneratorFactory());
    EXPECT_EQ(copy.getDatabaseContainer(), app.getDatabaseContainer());
    EXPECT_EQ(copy.getLocations().getAppdataDir(), app.getLocations().getAppdataDir());

    // The copy keeps the first services alive while the frame builds new ones.
    app.load();
    // Comparing addresses is reliable only because the copy still owns the old services: a freed
    // object's address could be handed out again.
    EXPECT_NE(copy.getResourceLibrary(), app.getResourceLibrary());
    EXPECT_NE(copy.getRandomGeneratorFactory(), app.getRandomGeneratorFactory());
    EXPECT_NE(copy.getDatabaseContainer(), app.getDatabaseContainer());
    // The old container holds a plain pointer to the old library. This request works after the
    // reload because the copy kept that library alive together with the container.
    EXPECT_NE(copy.getDatabaseContainer()->getDatabase({"fixture"}), nullptr);
    EXPECT_NE(app.getDatabaseContainer()->getDatabase({"fixture"}), nullptr);
}

TEST_F(CoreApplicationTest, LoadRunsInNamedProfilingScopes)
{
    // The switcher has to be in place before `load`, so that its scopes are recorded in this
    // context.
    Kestrum::ProfilerContext                context;
    Kestrum::ProfilerDefaultContextSwitcher switcher(context);
    LogCapture                              log;
    CoreApplication                         app;
    app.load();

    std::set<std::string> paths;
    std::istringstream    report(context.printToStr());
    // Keeps the scope path before '=' and drops the measured part, which differs from run to run.
    // Nested scopes are joined by "->".
    for (std::string line; std::getline(report, line);)
        paths.insert(line.substr(0, line.find('=')));
    EXPECT_EQ(paths,
        (std::set<std::string>{"CoreApplication::load", "CoreApplication::load->ResourceLibrary search",
            "CoreApplication::load->ResourceLibrary load", "CoreApplication::load->GameDatabaseContainer load"}));
}

TEST_F(CoreApplicationTest, InitLoggerWritesIntoTheLogsFolder)
{
    CoreApplication app;
    // Level 6 is the last one kept, so the two messages below sit on either side of the limit.
    app.initLogger(6);
    Kestrum::Logger(6) << "kept message";
    Kestrum::Logger(7) << "dropped message";
    // Closes the file.
    Kestrum::Logger::SetLoggerBackend(std::make_unique<Kestrum::LoggerBackendConsole>());

    const fs::path           logs = m_dir.path() / "Zarovia" / "Logs";
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(logs)) {
        EXPECT_TRUE(Kestrum::LoggerBackendFiles::IsLogFileName(entry.path().filename().string())) << entry.path();
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    // Exactly one line: the message at level 7 was dropped and the backend adds no lines of its
    // own.
    ASSERT_EQ(lines.size(), 1u);
    // The line starts with the level because the date is switched off. The elapsed time varies, so
    // only both ends of the line are compared.
    EXPECT_TRUE(lines[0].starts_with("INFO  ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("kept message")) << lines[0];
}
