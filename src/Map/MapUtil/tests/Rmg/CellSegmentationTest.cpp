#include "RmgTestUtils.hpp"

#include "Rmg/CellSegmentation.hpp"
#include "Rmg/TileZone.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Zarovia {
namespace {

using Testing::TileGrid;
using Road = ZRRngConnectionPath::Road;

struct SegmentFixture {
    TileGrid grid;
    TileZone zone;

    SegmentFixture(int width, int height, const std::string& usable, int64_t segmentSize)
        : grid(width, height)
    {
        for (MapTile& tile : grid.m_container.m_tiles)
            tile.m_zone = &zone;
        zone.m_usableArea.m_innerArea = grid.region(usable);
        zone.m_usableArea.makeEdgeFromInnerArea();
        zone.m_rngZone.m_segmentAreaSize = segmentSize;
    }
    void checkPartition()
    {
        MapTileRegion all;
        for (const ZoneSegment& segment : zone.m_segments) {
            EXPECT_TRUE(all.intersectWith(segment.m_region.m_innerArea).empty());
            all.insert(segment.m_region.m_innerArea);
            for (MapTile* tile : segment.m_region.m_innerArea)
                EXPECT_EQ(tile->m_segmentIndex, &segment.m_index);
        }
        EXPECT_EQ(all, zone.m_segmentsArea);
    }
};

TEST(CellSegmentation, OneSegment)
{
    SegmentFixture f(6, 6, std::string(36, 'O'), 100);
    makeSegments({}, f.zone);
    ASSERT_EQ(f.zone.m_segments.size(), 1u);
    EXPECT_EQ(f.zone.m_segmentsArea, f.zone.m_usableArea.m_innerArea);
    EXPECT_TRUE(f.zone.m_roadRegion.empty());
    f.checkPartition();
}

TEST(CellSegmentation, TwoSegmentsMakeBorderJunctions)
{
    // The usable area lies inside a band of zone tiles that belong to no segment.
    SegmentFixture f(14, 7,
        ".............."
        ".OOOOOOOOOOOO."
        ".OOOOOOOOOOOO."
        ".OOOOOOOOOOOO."
        ".OOOOOOOOOOOO."
        ".OOOOOOOOOOOO."
        "..............",
        40);
    makeSegments({}, f.zone);
    ASSERT_EQ(f.zone.m_segments.size(), 2u);
    f.checkPartition();
    const MapTileRegion net = f.zone.m_usableArea.m_innerArea.diffWith(f.zone.m_segmentsArea);
    EXPECT_FALSE(net.empty());
    EXPECT_TRUE(f.zone.m_roadRegion.contains(FlatSetSortedList<MapTile*>(std::vector<MapTile*>(net.begin(), net.end()))));
    const MapTileRegion& border = f.zone.m_roadNodes.level(int(Road::BorderPoints));
    // The net column meets both segments and the band at its two ends.
    EXPECT_EQ(f.grid.text({{'B', border}, {'n', net.diffWith(border)}}),
        ".............."
        ".....B........"
        ".....n........"
        "....n........."
        "....n........."
        "....B........."
        "..............");
    for (MapTile* tile : border)
        EXPECT_TRUE(f.zone.m_usableArea.m_innerEdge.contains(tile));

    // Refinement takes the roads out of the segments and keeps them disjoint.
    for (MapTile* tile : net)
        f.zone.m_roads.setLevel(tile, int(RoadType::Dirt));
    f.zone.m_roads.setLevel(f.grid.at(0, 0), int(RoadType::None));
    refineSegments({}, f.zone);
    f.checkPartition();
    EXPECT_TRUE(f.zone.m_segmentsArea.intersectWith(f.zone.m_roads.m_all).empty());
}

TEST(CellSegmentation, Errors)
{
    SegmentFixture f(4, 4, "", 100);
    try {
        makeSegments({}, f.zone);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No segments in tile zone!");
    }
}

TEST(CellSegmentation, UnreachablePartIsNotJoined)
{
    SegmentFixture f(10, 4,
        "OOOO......"
        "OOOO......"
        "OOOO......"
        "OOOO......",
        100);
    f.zone.m_roadNodes.setLevel(f.grid.at(1, 1), int(Road::Towns));
    f.zone.m_roadNodes.setLevel(f.grid.at(8, 1), int(Road::Exits));
    f.zone.m_roadNodes.setLevel(f.grid.at(8, 2), int(Road::Exits));
    makeSegments({}, f.zone);
    EXPECT_EQ(f.grid.text(f.zone.m_roadRegion),
        ".........."
        ".O......O."
        "........O."
        "..........");
}

}
}
