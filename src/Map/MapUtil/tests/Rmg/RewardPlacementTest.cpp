/*
 * Checks how reward objects get their footprint, are shared out over zone segments and are finally
 * committed to tiles. computeOccupiedArea shapes one item, buildRewardPlacementContext turns a
 * zone into segments, placeItemInSegments and distributeRewards assign items to them, and
 * commitRewards places the objects and creates guards. Stub objects record the positions they
 * receive, and the log is captured in a string stream. The zone has to be filled before the
 * context is built from it, and distribution or manual filling of the context comes before the
 * commit.
 */
#include "RmgTestUtils.hpp"

#include "Rmg/RewardPlacement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace Zarovia {
namespace {

using Testing::TileGrid;
using Type = IZoneObject::Type;

// A zone object with a chosen shape; place() records the positions.
class StubObject : public IZoneObject {
public:
    // By default the object is a single visitable tile at its own position with nothing blocked
    // around it.
    StubObject(std::string id, Type type, ZRPosSet visit = {{0, 0, 0}}, ZRPosSet blocked = {})
        : m_id(std::move(id))
        , m_type(type)
        , m_visit(std::move(visit))
        , m_blocked(std::move(blocked))
    { }
    // Appends instead of overwriting, so a test can tell an object that was never placed (empty)
    // from one placed twice (two entries).
    void            place(const ZRPos& pos) override { m_placed.push_back(pos); }
    ZoneObjectScore getScore() const override { return {{Core::ScoreAttr::Gold, 1}}; }
    void            setAccepted(bool) override { }
    std::string     getId() const override { return m_id; }
    // A fixed strength, which the commit test expects to find again as the value of the guard.
    int64_t         getGuard() const override { return 100; }
    Type            getType() const override { return m_type; }
    ZRPosSet        getVisitableMask() const override { return m_visit; }
    ZRPosSet        getBlockedUnvisitableMask() const override { return m_blocked; }
    bool            preventDuplicates() const override { return false; }

    std::string        m_id;
    Type               m_type;
    ZRPosSet           m_visit, m_blocked;
    std::vector<ZRPos> m_placed;
};

RewardPlacementItem makeItem(std::shared_ptr<StubObject> object, bool guarded)
{
    RewardPlacementItem item;
    item.m_isGuarded  = guarded;
    // The type has to be read before the next statement moves the pointer away; after the move,
    // object is null.
    item.m_isPickable = object->m_type == Type::Pickable || object->m_type == Type::PickableEnclosed;
    item.m_object     = std::move(object);
    return item;
}

TEST(RewardPlacement, OccupiedAreaPerObjectType)
{
    TileGrid grid(12, 12);
    TileZone zone;
    for (MapTile& tile : grid.m_container.m_tiles)
        tile.m_zone = &zone;
    // Gives one neighbour of the centre (5, 5) a distance of its own. The guarded pickables below
    // still expect their guard at (4, 4), not on this tile.
    zone.m_distances.setLevel(grid.at(6, 4), 3);

    struct Case {
        const char* name;
        Type        type;
        bool        guarded;
        ZRPosSet    blocked;
        bool        fits;
        // The position (-1, -1, -1) stands for no guard tile, since a real tile never has negative
        // coordinates.
        ZRPos       guardTile;
        size_t      access, occupied, spacing;
        int64_t     size;
    };
    // The occupied counts can be checked by hand. For the guarded pickable, the 3 by 3 squares
    // around (5, 5) and around the guard at (4, 4) share 4 tiles: 9 + 9 - 4 = 14. For the guarded
    // visitable, the square around the guard at (6, 5) already holds the object, and the blocked
    // tile (4, 5) adds one: 10. Rows that do not fit leave out the remaining values, which are
    // then not compared.
    const std::vector<Case> cases{
        {"unguarded pickable", Type::Pickable, false, {}, true, {-1, -1, -1}, 0, 1, 0, 1},
        {"guarded pickable", Type::Pickable, true, {}, true, {4, 4, 0}, 5, 14, 14, 23},
        {"guarded enclosed pickable", Type::PickableEnclosed, true, {}, true, {4, 4, 0}, 7, 14, 14, 23},
        {"guarded visitable", Type::Visitable, true, {{-1, 0, 0}}, true, {6, 5, 0}, 0, 10, 12, 18},
        {"unguarded visitable", Type::Visitable, false, {{-1, 0, 0}}, true, {-1, -1, -1}, 0, 2, 6, 5},
        {"front fully blocked", Type::Visitable, true, {{-1, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}}, false},
        {"guarded removable", Type::Removable, true, {}, false},
    };
    for (const Case& c : cases) {
        auto                object = std::make_shared<StubObject>(c.name, c.type, ZRPosSet{{0, 0, 0}}, c.blocked);
        RewardPlacementItem item   = makeItem(object, c.guarded);
        // Ends the whole test on a mismatch, because the checks that follow would read an item
        // whose area was not worked out as expected.
        ASSERT_EQ(computeOccupiedArea(item, grid.at(5, 5)), c.fits) << c.name;
        if (!c.fits)
            continue;
        EXPECT_EQ(item.m_guardTile ? item.m_guardTile->m_pos : ZRPos(-1, -1, -1), c.guardTile) << c.name;
        EXPECT_EQ(item.m_access.size(), c.access) << c.name;
        EXPECT_EQ(item.m_occupiedArea.size(), c.occupied) << c.name;
        EXPECT_EQ(item.m_spacing.size(), c.spacing) << c.name;
        EXPECT_EQ(item.m_size, c.size) << c.name;
        EXPECT_EQ(item.m_anchor, grid.at(5, 5)) << c.name;
    }

    // Near the border the occupied area never fits; a known centre offset moves the anchor.
    RewardPlacementItem border = makeItem(std::make_shared<StubObject>("a", Type::Pickable), false);
    EXPECT_FALSE(computeOccupiedArea(border, grid.at(0, 3)));
    RewardPlacementItem shifted = makeItem(std::make_shared<StubObject>("b", Type::Pickable), false);
    // The offset is subtracted from the requested centre: centre (5, 5) with offset (1, 0) puts
    // the anchor at (4, 5).
    shifted.m_centreOffset      = ZRPos(1, 0, 0);
    ASSERT_TRUE(computeOccupiedArea(shifted, grid.at(5, 5)));
    EXPECT_EQ(shifted.m_anchor, grid.at(4, 5));
    EXPECT_FALSE(computeOccupiedArea(shifted, nullptr));
}

// Two segments side by side; all tiles at heat 0 unless changed.
struct PlacementFixture {
    // The context points to this grid and log, so the fixture must not be copied. Members are
    // built in the order written, before the constructor body fills the zone.
    TileGrid           grid{20, 8};
    TileZone           zone;
    StageContext       ctx;
    std::ostringstream log;

    PlacementFixture()
    {
        zone.m_id                = "z";
        zone.m_rngZone.m_maxHeat = 5;
        for (MapTile& tile : grid.m_container.m_tiles)
            tile.m_zone = &zone;
        const auto regions = grid.regions("...................."
                                          ".AAAAAAA...BBBBBBB.."
                                          ".AAAAAAA...BBBBBBB.."
                                          ".AAAAAAA...BBBBBBB.."
                                          ".AAAAAAA...BBBBBBB.."
                                          ".AAAAAAA...BBBBBBB.."
                                          ".AAAAAAA...BBBBBBB.."
                                          "....................");
        // The order of the keys fixes the indexes: A becomes segment 0 and B segment 1, which the
        // ranking test relies on. Each covers 7 by 6 = 42 tiles.
        for (char key : {'A', 'B'}) {
            ZoneSegment segment;
            segment.m_region.m_innerArea = regions.at(key);
            // Derives the edge from the inner area, so the inner area must be set first.
            segment.m_region.makeEdgeFromInnerArea();
            zone.m_segments.push_back(segment);
            for (MapTile* tile : regions.at(key)) {
                zone.m_heat.setLevel(tile, 0);
                zone.m_spaceHeat.setLevel(tile, 0);
            }
        }
        ctx.m_tileContainer = &grid.m_container;
        ctx.m_log           = &log;
        // Nine spaces that begin the log lines; the expected log texts further down contain them
        // literally.
        ctx.m_indent        = "         ";
    }
    // Where an unguarded pickable aimed at target goes.
    size_t placedSegment(RewardPlacementContext context, MapTile* target, int32_t heat = 0)
    {
        // The context comes in by value, so each call starts from the caller's state and items
        // placed by one call never affect the next.
        RewardPlacementItem item = makeItem(std::make_shared<StubObject>("p", Type::Pickable), false);
        item.m_objectType        = ZRScoreSettings::ObjectType::RoadScatter; // ordered by target distance
        item.m_target            = target;
        item.m_placedHeat        = heat;
        // Gives the item its footprint before it is placed. The centre (10, 4) lies in the gap
        // between the segments and is far enough from the border for a footprint to fit.
        computeOccupiedArea(item, grid.at(10, 4));
        std::vector<RewardSegment*> candidates;
        for (RewardSegment& segment : context.m_segments)
            candidates.push_back(&segment);
        EXPECT_TRUE(placeItemInSegments(ctx, context, item, candidates));
        // One item was placed, so the first segment that holds anything is the answer. The largest
        // size_t value means that none does.
        for (size_t i = 0; i < context.m_segments.size(); ++i)
            if (!context.m_segments[i].m_items.empty())
                return i;
        return size_t(-1);
    }
};

TEST(RewardPlacement, SegmentRankingPenalties)
{
    PlacementFixture       f;
    RewardPlacementContext context = buildRewardPlacementContext(f.zone);
    MapTile* const         target  = f.grid.at(8, 3); // 4 tiles from the centroid of A, 6 from B
    EXPECT_EQ(f.placedSegment(context, target), 0u);

    // Less than 60 percent free: the nearer segment ranks half as far again.
    RewardPlacementContext crowded = context;
    MapTileRegion          taken;
    for (int x = 5; x <= 7; ++x)
        for (int y = 1; y <= 6; ++y)
            taken.insert(f.grid.at(x, y));
    // Takes 3 columns of 6 tiles out of A: 42 - 18 = 24 free tiles, about 57 percent and so just
    // below the limit. The factor lifts the distance of 4 to about 6, close to that of B, so a
    // small change of target or area can flip the result.
    crowded.m_segments[0].m_free.erase(taken);
    // The free tiles were changed directly, so the heat levels of the segment have to be brought
    // in line by hand.
    refreshSegmentHeatLevels(crowded.m_segments[0]);
    EXPECT_EQ(f.placedSegment(crowded, target), 1u);

    // A segment whose first level with tiles has another heat pays the same factor.
    for (MapTile* tile : f.zone.m_segments[0].m_region.m_innerArea)
        f.zone.m_heat.setLevel(tile, 1);
    // Has to be built after the heat change to see it. The earlier context keeps the old levels,
    // which is why the same target (9, 3), 5 tiles from either centroid, gives 1 here and 0 there.
    RewardPlacementContext hotter = buildRewardPlacementContext(f.zone);
    EXPECT_EQ(f.placedSegment(hotter, f.grid.at(9, 3)), 1u);
    EXPECT_EQ(f.placedSegment(context, f.grid.at(9, 3)), 0u); // equal ranks keep segment order
}

TEST(RewardPlacement, DistributionErrorsAndEmptyList)
{
    PlacementFixture f;
    TileZone         empty;
    // The inner catch checks the message and throws again, so that the outer macro can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                buildRewardPlacementContext(empty);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "No segments in tile zone!");
                throw;
            }
        },
        std::runtime_error);

    RewardPlacementContext context = buildRewardPlacementContext(f.zone);
    EXPECT_TRUE(distributeRewards(f.ctx, context, {}));
    EXPECT_EQ(f.log.str(), "");

    f.zone.m_townMids.insert(f.grid.at(3, 3));
    f.zone.m_townMids.insert(f.grid.at(13, 3));
    GeneratedObjectList list;
    GeneratedZoneObject object;
    object.m_object     = std::make_shared<StubObject>("t", Type::Pickable);
    // The zone has just two such points, so a request for a third must be refused.
    object.m_objectType = ZRScoreSettings::ObjectType::TownMid3;
    list.m_objects      = {object};
    try {
        distributeRewards(f.ctx, context, list);
        // Reached if nothing was thrown. FAIL records a fatal failure and returns from the test;
        // it does not throw, so the catch below is not entered.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Special point is invalid, not enough points in this zone (6)");
    }

    // An explicit empty set replaces the default single visitable tile. The object type changes as
    // well, so that the town point error does not come up first.
    object.m_object     = std::make_shared<StubObject>("shapeless", Type::Pickable, ZRPosSet{});
    object.m_objectType = ZRScoreSettings::ObjectType::Segment;
    list.m_objects      = {object};
    try {
        distributeRewards(f.ctx, context, list);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object 'shapeless' has no visitable tiles!");
    }
}

TEST(RewardPlacement, DistributeAndCommit)
{
    PlacementFixture       f;
    RewardPlacementContext context = buildRewardPlacementContext(f.zone);
    // The fixture's segments are at heat 0, so this limit shuts out none of them: the estimate
    // below still counts 84 tiles.
    context.m_heatLimit            = 0;
    GeneratedObjectList list;
    GeneratedZoneObject guarded;
    auto                chest = std::make_shared<StubObject>("chest", Type::Pickable);
    guarded.m_object          = chest;
    guarded.m_isGuarded       = true;
    guarded.m_count           = 1;
    guarded.m_targetName      = "target1";
    list.m_objects            = {guarded};
    list.m_ids                = {"chest"};
    ASSERT_TRUE(distributeRewards(f.ctx, context, list));
    // 23 is the size of a guarded pickable from the footprint table above, and 84 is the two
    // segments of 42 tiles together.
    EXPECT_NE(f.log.str().find("         estimation tiles= 23 / 84 \n"), std::string::npos) << f.log.str();
    commitRewards(f.ctx, context);
    ASSERT_EQ(chest->m_placed.size(), 1u);
    ASSERT_EQ(context.m_guards.size(), 1u);
    EXPECT_EQ(context.m_guards[0].m_value, 100);
    // The guard takes its id from the target name of the generated object, not from the id of the
    // chest.
    EXPECT_EQ(context.m_guards[0].m_generationId, "target1");
    EXPECT_EQ(context.m_guards[0].m_tile, context.m_items[0].m_guardTile);
    // The access tiles of the item are handed on as tiles to be blocked; with a single item the
    // two sets are equal.
    EXPECT_EQ(context.m_needBeBlocked, context.m_items[0].m_access);
}

// Six guarded chests and two road-scattered gems over one road cell: too much for the two segments.
// Asked for all, the placement gives up; placing what fits, it leaves out and logs the rest once
// each, and the commit finds exactly the placed objects.
TEST(RewardPlacement, PlaceWhatFitsLeavesOutTheRest)
{
    PlacementFixture f;
    MapTile* const   road = f.grid.at(9, 3);
    // The road cell lies in the gap between the segments, so it is added to the usable area by
    // hand. Being the sole road cell, it has room for one gem.
    f.zone.m_usableArea.m_innerArea.insert(road);
    f.zone.m_roads.setLevel(road, 1);

    GeneratedObjectList                      list;
    std::vector<std::shared_ptr<StubObject>> objects;
    for (int i = 1; i <= 8; ++i) {
        // Numbers 1 to 6 are guarded chests, 7 and 8 are gems, so the gems sit at indexes 6 and 7
        // of the list.
        const bool          gem = i > 6;
        GeneratedZoneObject object;
        objects.push_back(std::make_shared<StubObject>((gem ? "gem" : "chest") + std::to_string(i), Type::Pickable));
        object.m_object     = objects.back();
        object.m_isGuarded  = !gem;
        object.m_isScatter  = gem;
        object.m_objectType = gem ? ZRScoreSettings::ObjectType::RoadScatter : ZRScoreSettings::ObjectType::Segment;
        object.m_index      = size_t(i - 1);
        object.m_count      = 6;
        list.m_objects.push_back(object);
        list.m_ids.push_back(objects.back()->m_id);
    }
    std::sort(list.m_ids.begin(), list.m_ids.end());

    RewardPlacementContext strict = buildRewardPlacementContext(f.zone);
    EXPECT_FALSE(distributeRewards(f.ctx, strict, list));
    EXPECT_NE(f.log.str().find("too many generated objects to fit in area!\n"), std::string::npos) << f.log.str();

    // The strict attempt has already written to the log. Without clearing it, its lines could be
    // mistaken for those of the second attempt.
    f.log.str("");
    RewardPlacementContext context = buildRewardPlacementContext(f.zone);
    ASSERT_TRUE(distributeRewards(f.ctx, context, list, true));
    // The commit throws if generated ids and placed objects disagree, so this passes only if the
    // left-out objects are gone from the ids as well.
    ASSERT_NO_THROW(commitRewards(f.ctx, context)) << f.log.str();

    size_t placed = 0;
    for (const auto& object : objects) {
        // The comma closes the id, so that a longer id with the same beginning would not match.
        const std::string line = "Left out the object= id=" + object->m_id + ",";
        const size_t      at   = f.log.str().find(line);
        // Placed and logged must exclude each other: an object that is both, or neither, fails
        // here.
        EXPECT_EQ(object->m_placed.empty(), at != std::string::npos) << object->m_id << "\n" << f.log.str();
        if (at != std::string::npos)
            EXPECT_EQ(f.log.str().find(line, at + 1), std::string::npos) << object->m_id;
        // Adds up positions, not objects, so an object placed twice would raise the sum and upset
        // the guard and total checks below.
        placed += object->m_placed.size();
    }
    EXPECT_GT(placed, 1u);
    EXPECT_LT(placed, objects.size());
    EXPECT_EQ(objects[6]->m_placed, Testing::xy({{9, 3}}));
    EXPECT_TRUE(objects[7]->m_placed.empty());
    // One of the placed objects is the unguarded gem; the others are chests with one guard each.
    EXPECT_EQ(context.m_guards.size(), placed - 1);
    // The generated total is expected to equal the placed count and not the eight requested, since
    // left-out objects no longer count.
    EXPECT_NE(f.log.str().find("Total generated: " + std::to_string(placed) + ", placed: " + std::to_string(placed) + "\n"),
        std::string::npos);
}

// Scattered items over prepared cells, committed without a heat limit.
struct ScatterFixture : PlacementFixture {
    // The base fixture is complete before this initializer runs, so the zone already has its
    // segments.
    RewardPlacementContext                   context = buildRewardPlacementContext(zone);
    std::vector<std::shared_ptr<StubObject>> objects;

    void addScattered(const std::string& id, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            objects.push_back(std::make_shared<StubObject>(id, Type::Pickable));
            RewardPlacementItem item = makeItem(objects.back(), false);
            item.m_objectType        = ZRScoreSettings::ObjectType::RoadScatter;
            item.m_isScatter         = true;
            // Only the footprint matters here; the commit chooses the final cell from the road
            // region.
            computeOccupiedArea(item, grid.at(10, 4));
            context.m_items.push_back(std::move(item));
            context.m_generatedIds.push_back(id);
        }
        // Pointers are gathered once the items are all in, so growth of m_items cannot leave them
        // behind. The loop covers the whole list, so a second call of addScattered would enter the
        // earlier items again.
        for (RewardPlacementItem& item : context.m_items)
            context.m_roadScatter.push_back(&item);
    }
};

TEST(RewardCommit, ScatteredItemsSpreadOverTheCells)
{
    ScatterFixture f;
    f.addScattered("gem", 3);
    for (int x = 2; x <= 8; ++x)
        f.context.m_roadRegion.insert(f.grid.at(x, 7));
    commitRewards(f.ctx, f.context);
    std::vector<ZRPos> placed;
    for (const auto& object : f.objects)
        placed.insert(placed.end(), object->m_placed.begin(), object->m_placed.end());
    // Three items over the seven cells from x = 2 to 8 land two cells apart, at 2, 4 and 6, and
    // not side by side at the start.
    EXPECT_EQ(placed, Testing::xy({{2, 7}, {4, 7}, {6, 7}}));
    EXPECT_NE(f.log.str().find("Total generated: 3, placed: 3\n"), std::string::npos);

    ScatterFixture few;
    few.addScattered("gem", 3);
    // One cell for three items: the commit must throw and not stack them or drop two silently.
    few.context.m_roadRegion.insert(few.grid.at(2, 7));
    EXPECT_THROW(commitRewards(few.ctx, few.context), std::runtime_error);
}

TEST(RewardCommit, PlacementLogicIsCorrupted)
{
    ScatterFixture f;
    f.addScattered("gem", 1);
    f.context.m_roadRegion.insert(f.grid.at(2, 7));
    // Claims two gems while a single one exists. The comparison has to count equal ids, as a plain
    // set of names would find no difference.
    f.context.m_generatedIds = {"gem", "gem"};
    try {
        commitRewards(f.ctx, f.context);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Placement logic is corrupted!");
    }
    EXPECT_NE(f.log.str().find("         Some items were generated, but never placed:\n           gem\n"), std::string::npos)
        << f.log.str();
    // Two gem lines in a row would mean that the placed one was reported too; just the surplus one
    // may appear.
    EXPECT_EQ(f.log.str().find("  gem\n           gem"), std::string::npos);
    EXPECT_EQ(f.log.str().find("More items were placed"), std::string::npos);
}

}
}
