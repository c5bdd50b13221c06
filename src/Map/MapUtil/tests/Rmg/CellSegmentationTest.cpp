#include "RmgTestUtils.hpp"

#include "Rmg/CellSegmentation.hpp"
#include "Rmg/TileZone.hpp"

#include <gtest/gtest.h>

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

TEST(CellSegmentation, MainPartHoldsARoadNode)
{
    // The spike above the right block is a lone net tile, first in tile order and as large as
    // each node; the nodes of the left block are joined to each other, not to it.
    SegmentFixture f(15, 9,
        "..............."
        "..............."
        "..............."
        "...........O..."
        "...OOOO...OOOO."
        "...OOOO...OOOO."
        "...OOOO...OOOO."
        "..............."
        "...............",
        100);
    f.zone.m_roadNodes.setLevel(f.grid.at(2, 5), int(Road::Exits));
    f.zone.m_roadNodes.setLevel(f.grid.at(4, 5), int(Road::Towns));
    makeSegments({}, f.zone);
    EXPECT_EQ(f.grid.text(f.zone.m_roadRegion),
        "..............."
        "..............."
        "..............."
        "...........O..."
        "..............."
        "..OOO.........."
        "..............."
        "..............."
        "...............");
}

TEST(CellSegmentation, PathAroundATownOpensTheBand)
{
    // A town cuts the usable area in two; the join runs through the band that obstacles may
    // cover (the top row), never through the town or the band that they must cover (the bottom row).
    SegmentFixture f(9, 5,
        "........."
        "OOO...OOO"
        "OOO...OOO"
        "OOO...OOO"
        ".........",
        100);
    f.zone.m_area.m_innerArea = f.grid.region(std::string(45, 'O'));

    f.zone.m_occupiedTiles = f.grid.region("........."
                                           "...OOO..."
                                           "...OOO..."
                                           "...OOO..."
                                           ".........");

    f.zone.m_tentativeBlocked = f.grid.region("OOOOOOOOO"
                                              "........."
                                              "........."
                                              "........."
                                              ".........");

    f.zone.m_needBeBlocked = f.grid.region("........."
                                           "........."
                                           "........."
                                           "........."
                                           "OOOOOOOOO");

    const MapTileRegion usable = f.zone.m_usableArea.m_innerArea;
    f.zone.m_roadNodes.setLevel(f.grid.at(1, 2), int(Road::Towns));
    f.zone.m_roadNodes.setLevel(f.grid.at(7, 2), int(Road::Exits));
    makeSegments({}, f.zone);

    const MapTileRegion& road = f.zone.m_roadRegion;
    EXPECT_EQ(road.splitByFloodFill(true, nullptr).size(), 1u);
    EXPECT_TRUE(road.intersectWith(f.zone.m_occupiedTiles).empty());
    EXPECT_TRUE(road.intersectWith(f.zone.m_needBeBlocked).empty());
    // The band tiles the path takes become usable, so that the heat map reaches past the town.
    const MapTileRegion opened = road.diffWith(usable);
    EXPECT_FALSE(opened.empty());
    EXPECT_EQ(f.zone.m_usableArea.m_innerArea, usable.unionWith(opened));
    EXPECT_TRUE(f.zone.m_tentativeBlocked.intersectWith(opened).empty());
}

TEST(CellSegmentation, ZoneWithoutUsableAreaHasOnlyRoads)
{
    // The town takes the whole usable area: no segments, and the nodes are joined around it.
    SegmentFixture f(5, 3, "", 100);
    f.zone.m_area.m_innerArea = f.grid.region(std::string(15, 'O'));

    f.zone.m_occupiedTiles = f.grid.region("....."
                                           ".OOO."
                                           ".....");

    f.zone.m_roadNodes.setLevel(f.grid.at(0, 1), int(Road::Exits));
    f.zone.m_roadNodes.setLevel(f.grid.at(4, 1), int(Road::Exits));
    makeSegments({}, f.zone);
    EXPECT_TRUE(f.zone.m_segments.empty());
    EXPECT_EQ(f.zone.m_roadRegion.splitByFloodFill(true, nullptr).size(), 1u);
    EXPECT_TRUE(f.zone.m_roadRegion.intersectWith(f.zone.m_occupiedTiles).empty());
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
