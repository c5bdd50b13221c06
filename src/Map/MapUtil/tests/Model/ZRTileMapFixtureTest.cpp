/*
 * Runs the terrain view pass over small maps whose terrains come from the shared fixture database.
 * Each map is written as rows of letters, turned into tiles that point at database records, and
 * handed to determineViewRotation, which fills in a range of views per tile. Log output is
 * captured around the pass, because a missing or ambiguous pattern shows up there and not as an
 * exception.
 */
#include "FixtureDatabase.hpp"
#include "Model/ZRTileMap.hpp"

#include "MapTestUtils.hpp"
#include "TestUtils.hpp"

#include "Database/GameDatabaseContainer.hpp"
#include "IResourceLibrary.hpp"
#include "Records/LibraryTerrain.hpp"
#include "ResourceLibraryFactory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zarovia {
namespace {

using Zarovia::Testing::LogLine;

// The view passes over terrains read from the shared fixture pack rather than built in memory.
class FixtureViewPassTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so mapOf can dereference the pointer
    // without a check.
    void SetUp() override
    {
        m_database = Testing::fixtureDatabase();
        ASSERT_NE(m_database, nullptr);
    }

    // Map rows written as text: d dirt, g grass, w water.
    ZRTileMap mapOf(std::initializer_list<const char*> rows) const
    {
        // The first row sets the width, so the rows must be of equal length.
        ZRTileMap   map   = Testing::makeMap(int32_t(std::string(*rows.begin()).size()), int32_t(rows.size()), 1);
        const auto* dirt  = m_database->terrains()->find("sod.terrain.dirt");
        const auto* grass = m_database->terrains()->find("sod.terrain.grass");
        const auto* water = m_database->terrains()->find("sod.terrain.water");
        int32_t     y     = 0;
        for (const char* row : rows) {
            // Letters other than d and g become water, so a typo in a row is not reported.
            for (int32_t x = 0; row[x]; ++x)
                map.get(x, y, 0).m_terrain = row[x] == 'd' ? dirt : row[x] == 'g' ? grass : water;
            ++y;
        }
        return map;
    }

    const Core::IGameDatabase* m_database = nullptr;
};

TEST_F(FixtureViewPassTest, MixedMapFindsAPatternForEveryTile)
{
    ZRTileMap                    map = mapOf({
                           "wwwwwww",
                           "wwgggww",
                           "wgggddw",
                           "wggdddw",
                           "wwgdddw",
                           "wwwwwww",
    });
    // The capture has to exist before the pass runs, or its lines would be missed.
    Zarovia::Testing::LogCapture log;
    ASSERT_NO_THROW(map.determineViewRotation(m_database));
    // Neither a missing pattern nor an ambiguous one.
    EXPECT_EQ(log.lines(), std::vector<LogLine>{});

    // Every view lies inside the sprite blocks the records declare (0..62).
    bool anyBorder = false;
    for (const auto& tile : map.m_tiles) {
        EXPECT_LE(tile.m_terrainView.m_viewMin, tile.m_terrainView.m_viewMax);
        EXPECT_LE(tile.m_terrainView.m_viewMax, 62);
        // Centre tiles start at 49, so another minimum proves that some tile was given a border.
        anyBorder = anyBorder || tile.m_terrainView.m_viewMin != 49;
    }
    EXPECT_TRUE(anyBorder);
    // This grass tile has water to its left and above it.
    EXPECT_TRUE(map.get(2, 1, 0).m_coastal);
}

TEST_F(FixtureViewPassTest, SingleTerrainGivesUniformCentreWithoutLog)
{
    ZRTileMap                    map = mapOf({"ggg", "ggg"});
    Zarovia::Testing::LogCapture log;
    map.determineViewRotation(m_database);
    EXPECT_EQ(log.lines(), std::vector<LogLine>{});
    // Views 49 to 52 and 53 to 56 form the two halves of the centre range, with the middle value
    // belonging to the lower half.
    for (const auto& tile : map.m_tiles) {
        EXPECT_EQ(tile.m_terrainView.m_viewMin, 49);
        EXPECT_EQ(tile.m_terrainView.m_viewMid, 52);
        EXPECT_EQ(tile.m_terrainView.m_viewMax, 56);
        EXPECT_FALSE(tile.m_terrainView.m_recommendedFlipHor);
        EXPECT_FALSE(tile.m_terrainView.m_recommendedFlipVert);
    }
}

}
}
