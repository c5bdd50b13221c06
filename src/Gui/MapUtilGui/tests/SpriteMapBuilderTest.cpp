/*
 * Builds small maps from MapWorld records, runs buildSpriteMap on them and checks the resulting
 * items, cells and error texts. The usual path is build(), then allItems() or a layer filter over
 * it, then comparisons of position, priority and info rows, whose order counts. Up to the last
 * test the builds get no graphics library, so items carry def ids, masks and colours but no
 * sprites. Failures are compared as whole messages through buildError(). Items are returned as
 * pointers or references into the built map, which must therefore stay alive while they are read.
 */
#include "MapViewFixtures.hpp"

#include "SpriteMap.hpp"
#include "SpriteMapBuilder.hpp"
#include "ViewSettings.hpp"

#include "GuiTestServices.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Item = SpriteMap::Item;
using Info = std::vector<std::pair<std::string, std::string>>;

namespace {

// Without a graphics library a plain build still succeeds, with items that have no sprite, while a
// strict one throws.
SpriteMap build(const ZRMap& map, bool strict = false, const Gui::IGraphicsLibrary* graphics = nullptr)
{
    SpriteRenderSettings settings;
    settings.m_strict = strict;
    return buildSpriteMap(settings, map, graphics);
}

// Every stored item of the level, in drawing order.
std::vector<const Item*> allItems(const SpriteMap& map, int z = 0)
{
    // The pointers lead into the given map. A temporary build may be passed only if the result is
    // used up within the same expression; otherwise the map needs a name.
    std::vector<const Item*> result;
    // The nesting is the drawing order: priority first, then row, sub-order and column, and last
    // the order within one cell. Tests that index the result depend on it.
    for (const auto& [priority, rows] : map.m_planes.at(static_cast<size_t>(z)).m_items)
        for (const auto& [y, subs] : rows)
            for (const auto& [sub, columns] : subs)
                for (const auto& [x, items] : columns)
                    for (const Item& item : items)
                        result.push_back(&item);
    return result;
}

// Looks at level 0 only, the default of allItems().
std::vector<const Item*> itemsOfLayer(const SpriteMap& map, int layer)
{
    std::vector<const Item*> result;
    for (const Item* item : allItems(map))
        if (item->m_layer == layer)
            result.push_back(item);
    return result;
}

// Throws instead of using ASSERT_EQ, because the fatal gtest macros work only in functions that
// return void. The exception fails the test that called it.
const Item& onlyItemOfLayer(const SpriteMap& map, int layer)
{
    const auto items = itemsOfLayer(map, layer);
    if (items.size() != 1)
        throw std::runtime_error("expected one item of layer " + std::to_string(layer) + ", got " + std::to_string(items.size()));
    return *items.front();
}

// Only std::runtime_error is turned into text; an exception of another kind reaches gtest. If the
// build succeeds, the marker text makes a comparison with an expected message fail visibly.
std::string buildError(const ZRMap& map, bool strict = false)
{
    try {
        build(map, strict);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

}

TEST(SpriteMapBuilder, OneTerrainTileGivesOnePlaneOneItemAndOneColouredCell)
{
    MapWorld world;
    ZRMap    map                  = world.map(1, 1, 1, world.grass);
    auto&    tile                 = map.m_tileMap.get(0, 0, 0);
    // The view number becomes the sprite group and the info row "view", and the flip is passed on
    // to the item.
    tile.m_terrainView.m_view     = 7;
    tile.m_terrainView.m_flipVert = true;

    const SpriteMap sprites = build(map);
    ASSERT_EQ(sprites.m_planes.size(), 1u);
    EXPECT_EQ(sprites.m_width, 1);
    EXPECT_EQ(sprites.m_height, 1);
    EXPECT_EQ(sprites.m_depth, 1);
    const auto items = allItems(sprites);
    ASSERT_EQ(items.size(), 1u);
    const Item& terrain = *items[0];
    EXPECT_EQ(terrain.m_layer, SpriteMap::Terrain);
    EXPECT_EQ(terrain.m_priority, -1000);
    EXPECT_EQ(terrain.m_spriteGroup, 7);
    EXPECT_TRUE(terrain.m_flipVert);
    EXPECT_EQ(terrain.m_info,
        (Info{{"def", "grastl"}, {"id", "sod.terrain.grass"}, {"view", "7"}, {"flipHor", "false"}, {"flipVert", "true"}}));
    ASSERT_EQ(sprites.m_planes[0].m_cells.size(), 1u);
    // Cells are indexed by row and then column, so at(y).at(x).
    const SpriteMap::Cell& cell = sprites.m_planes[0].m_cells.at(0).at(0);
    EXPECT_EQ(cell.m_colorUnblocked, QColor(0, 65, 0));
    EXPECT_EQ(cell.m_colorBlocked, QColor(0, 48, 0));
    EXPECT_FALSE(cell.m_blocked);
    EXPECT_EQ(terrain.m_tileColor, QColor(0, 65, 0)); // drawn while the tile has no sprite

    // A colour that is not three numbers stays invalid.
    world.grass->pres.minimapBlocked = {1, 2};
    EXPECT_FALSE(build(map).m_planes[0].m_cells.at(0).at(0).m_colorBlocked.isValid());
}

// Ground, river and road of one tile get the priorities -1000, -999 and -998, so they stack in
// that order below the objects, which are drawn near 1000. River and road have their own views:
// the flip set on the road does not show in the river's rows, and the road alone is shifted by
// half a tile.
TEST(SpriteMapBuilder, RiversAndRoadsAreTerrainPiecesAboveTheGround)
{
    MapWorld world;
    ZRMap    map                           = world.map(2, 1, 1, world.grass);
    auto&    first                         = map.m_tileMap.get(0, 0, 0);
    first.m_riverType                      = RiverType::Mud;
    first.m_riverView.m_view               = 3;
    first.m_roadType                       = RoadType::Cobblestone;
    first.m_roadView.m_flipHor             = true;
    // A cast value beyond the known river types; the build must cope with it and not fail.
    map.m_tileMap.get(1, 0, 0).m_riverType = static_cast<RiverType>(5);

    const SpriteMap sprites = build(map);
    // findItems gives one group per stacked entry of the cell, lowest priority first, hence the
    // front() on each piece.
    const auto      pieces  = sprites.findItems(0, 0, 0);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->front().m_priority, -1000);
    const Item& river = pieces[1]->front();
    EXPECT_EQ(river.m_priority, -999);
    EXPECT_EQ(river.m_spriteGroup, 3);
    EXPECT_FALSE(river.m_shiftHalfTile);
    EXPECT_EQ(river.m_info, (Info{{"def", "mudrvr"}, {"flipHor", "false"}, {"flipVert", "false"}}));
    const Item& road = pieces[2]->front();
    EXPECT_EQ(road.m_priority, -998);
    EXPECT_TRUE(road.m_shiftHalfTile);
    EXPECT_TRUE(road.m_flipHor);
    EXPECT_EQ(road.m_info.front().second, "cobbrd");
    // A river type outside the table asks for the empty id.
    EXPECT_EQ(sprites.findItems(1, 0, 0).at(1)->front().m_info.front(), std::make_pair(std::string("def"), std::string()));

    // Strict builds fail on the first missing sprite: without a graphics library every sprite is.
    EXPECT_EQ(buildError(map, true), "Some sprites are missing; make sure to convert all data from LOD files!");
}

// Checks how amounts turn into overlay texts. Below 5000 the number is written out; from 5000 on
// it is given in whole thousands with the rest cut off, so 12999 reads "12 K" and not 13; 0 means
// unknown and reads "?". Monster counts use the same "?" and add " u" for an upgraded stack.
TEST(SpriteMapBuilder, ResourceAndMonsterTextsAndScoreRows)
{
    MapWorld                     world;
    const Core::LibraryResource& gold = world.withDef<Core::LibraryResource>("gold", "avtgold0");
    ZRMap                        map  = world.map(8, 2);
    const struct {
        uint32_t    amount;
        const char* text;
    } piles[] = {{4999, "4999"}, {5000, "5 K"}, {12999, "12 K"}, {0, "?"}};
    for (int i = 0; i < 4; ++i) {
        // Even columns of one row, so the drawing order from left to right matches the order of
        // the table and texts[i] belongs to piles[i].
        ZRResource pile = placed<ZRResource>(i * 2, 0);
        pile.m_id       = &gold;
        pile.m_amount   = piles[i].amount;
        map.m_objects.m_resources.push_back(pile);
    }
    map.m_objects.m_resources[0].m_guard        = 1500;
    map.m_objects.m_resources[0].m_generationId = "zone1";
    // Listed with Resource before Gold, while the rows are expected the other way round.
    map.m_objects.m_resources[0].m_score        = {{Core::ScoreAttr::Resource, 700}, {Core::ScoreAttr::Gold, 300}};

    Core::LibraryUnit& pikeman  = world.withDef<Core::LibraryUnit>("sod.unit.pikeman", "avwpike");
    ZRMonster          upgraded = placed<ZRMonster>(1, 1);
    upgraded.m_id               = &pikeman;
    upgraded.m_count            = 0;
    upgraded.m_guardValue       = 777;
    upgraded.m_upgradedStack    = ZRMonster::UpgradedStack::Yes;
    ZRMonster random            = placed<ZRMonster>(5, 1);
    // Without a unit record the level picks the def, here avwmon3, and the id row falls back to
    // the def's id.
    random.m_randomLevel        = 3;
    random.m_count              = 12;
    map.m_objects.m_monsters    = {upgraded, random};

    const SpriteMap sprites = build(map);
    const auto      texts   = itemsOfLayer(sprites, SpriteMap::Resource);
    ASSERT_EQ(texts.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texts[static_cast<size_t>(i)]->m_overlayText, piles[i].text) << piles[i].amount;
        EXPECT_EQ(texts[static_cast<size_t>(i)]->m_overlayTextColumn, 0);
    }
    // Score rows come in attribute order; the guard and the generation layer first.
    EXPECT_EQ(texts[0]->m_info,
        (Info{{"def", "avtgold0"}, {"Guard", "1500"}, {"ScoreId", "zone1"}, {"Gold Value", "300"}, {"Resource Value", "700"},
            {"amount", "4999"}}));
    EXPECT_EQ(texts[0]->m_generationId, "zone1");
    EXPECT_EQ(texts[0]->m_score.size(), 2u);
    // A pile without guard, generation id or score gets no rows for them, instead of empty ones.
    EXPECT_EQ(texts[1]->m_info, (Info{{"def", "avtgold0"}, {"amount", "5000"}}));

    const auto monsters = itemsOfLayer(sprites, SpriteMap::Monster);
    ASSERT_EQ(monsters.size(), 2u);
    EXPECT_EQ(monsters[0]->m_overlayText, "? u");
    EXPECT_EQ(monsters[0]->m_overlayTextColumn, -1);
    EXPECT_EQ(monsters[0]->m_info, (Info{{"def", "avwpike"}, {"id", "sod.unit.pikeman"}, {"count", "0"}, {"value", "777"}}));
    EXPECT_EQ(monsters[1]->m_overlayText, "12");
    EXPECT_EQ(monsters[1]->m_info, (Info{{"def", "avwmon3"}, {"id", "avwmon3"}, {"count", "12"}, {"value", "0"}}));
}

// A guard variant of -1 stands for random guards and reads "R"; other variants are counted from 1,
// so variant 0 reads "1", with " u" added for the upgraded stack. A bank's artifacts become items
// of their own beside it.
TEST(SpriteMapBuilder, BankSizesTextsAndArtifactPlaces)
{
    MapWorld                     world;
    const Core::LibraryMapBank&  bank   = world.withDef<Core::LibraryMapBank>("sod.mapBank.crypt", "avbcrypt");
    const Core::LibraryArtifact& clover = world.withDef<Core::LibraryArtifact>("sod.artifact.clover", "ava0045");
    ZRMap                        map    = world.map(10, 10);
    ZRBank                       random = placed<ZRBank>(5, 2);
    random.m_id                         = &bank;
    random.m_guardsVariant              = -1;
    random.m_artifacts                  = {&clover};
    ZRBank upgraded                     = placed<ZRBank>(6, 7);
    upgraded.m_id                       = &bank;
    upgraded.m_guardsVariant            = 0;
    upgraded.m_upgradedStack            = ZRBank::UpgradedStack::Yes;
    upgraded.m_artifacts                = {&clover, &clover, &clover};
    upgraded.m_score                    = {{Core::ScoreAttr::ArtStat, 5}};
    map.m_objects.m_banks               = {random, upgraded};

    const SpriteMap sprites = build(map);
    const auto      banks   = itemsOfLayer(sprites, SpriteMap::Bank);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0]->m_overlayText, "R");
    EXPECT_EQ(banks[0]->m_overlayTextSize, 16);
    EXPECT_EQ(banks[0]->m_info, (Info{{"def", "avbcrypt"}, {"id", "sod.mapBank.crypt"}, {"size", "R"}}));
    EXPECT_EQ(banks[1]->m_overlayText, "1 u");

    // Artifacts go to the left of the bank. The bank at (5, 2) puts its one artifact two columns
    // away at (3, 2); the bank at (6, 7) uses (4, 7), (3, 7) and (4, 6) for its three. The opacity
    // is 0.7 at the bank with random guards and 0.9 at the other.
    std::vector<std::tuple<int, int, double>> places;
    for (const Item* artifact : itemsOfLayer(sprites, SpriteMap::Artifact)) {
        places.emplace_back(artifact->m_x, artifact->m_y, artifact->m_opacity);
        EXPECT_EQ(artifact->m_priority, 1002);
        EXPECT_TRUE(artifact->m_overlayOnly);
        // With no blocked cells in its mask, an artifact drawn beside the bank does not mark map
        // cells as blocked.
        EXPECT_TRUE(artifact->m_mask.blocked.empty());
    }
    // In drawing order: row 1 before row 6 before row 7.
    EXPECT_THAT(places,
        ElementsAre(
            std::make_tuple(3, 2, 0.7), std::make_tuple(4, 6, 0.9), std::make_tuple(3, 7, 0.9), std::make_tuple(4, 7, 0.9)));
    // The bank's score goes with its artifacts.
    EXPECT_EQ(itemsOfLayer(sprites, SpriteMap::Artifact).back()->m_info.back(),
        std::make_pair(std::string("ArtStat Value"), std::string("5")));

    // An artifact without a def (one that never stands on the map) is named by the bank instead.
    Core::LibraryArtifact& unshown       = world.record<Core::LibraryArtifact>("sod.artifact.unshown");
    map.m_objects.m_banks[0].m_artifacts = {&unshown, &clover};
    const SpriteMap withUnshown          = build(map);
    EXPECT_EQ(itemsOfLayer(withUnshown, SpriteMap::Bank)[0]->m_info,
        (Info{{"def", "avbcrypt"}, {"id", "sod.mapBank.crypt"}, {"size", "R"}, {"artifact", "sod.artifact.unshown"}}));
    // Still four: the clover of the first bank and the three of the second. The unshown artifact
    // adds a row to its bank but no item.
    EXPECT_EQ(itemsOfLayer(withUnshown, SpriteMap::Artifact).size(), 4u);
}

// The class, chosen by isWarrior, and the gender give the sprite prefix "ah00_", and the def used
// is "ah00_e". The prison needs neither hero record nor player, since it has a def of its own.
TEST(SpriteMapBuilder, PrisonsHaveNoFlagOtherHeroesAFlagAbove)
{
    MapWorld              world;
    Core::LibraryFaction& faction                 = world.record<Core::LibraryFaction>("sod.faction.castle");
    faction.warriorClass.pres.adventureSpriteMale = "ah00_";
    world.def("ah00_e", 0, {0}, {0});
    world.def("avxprsn0");
    Core::LibraryHero& hero = world.record<Core::LibraryHero>("sod.hero.orrin");
    hero.factionId          = &faction;
    hero.isWarrior          = true;
    hero.pres.gender        = Core::LibraryHero::Presentation::Gender::Male;

    ZRMap  map                         = world.map(6, 6);
    ZRHero walking                     = placed<ZRHero>(2, 3);
    walking.m_player                   = world.red;
    walking.m_data.m_army.hero.library = &hero;
    ZRHero prison                      = placed<ZRHero>(4, 3);
    prison.m_isPrison                  = true;
    map.m_wanderingHeroes              = {walking, prison};

    const SpriteMap sprites = build(map);
    const auto      heroes  = itemsOfLayer(sprites, SpriteMap::Hero);
    ASSERT_EQ(heroes.size(), 2u);
    // The prison comes first although it stands further right in the same row: 1000 is drawn
    // before the walking hero's 1001.
    EXPECT_EQ(heroes[0]->m_priority, 1000);
    EXPECT_EQ(heroes[0]->m_info, (Info{{"def", "avxprsn0"}}));
    EXPECT_EQ(heroes[1]->m_priority, 1001);
    EXPECT_EQ(heroes[1]->m_info, (Info{{"def", "ah00_e"}, {"id", "sod.hero.orrin"}}));

    const auto flags = itemsOfLayer(sprites, SpriteMap::Invalid);
    ASSERT_EQ(flags.size(), 1u);
    // The flag is an item of the layer Invalid, one cell above the hero at (2, 3) and with a
    // priority one higher, so it is drawn over the hero. Its colour is the player's "ff0000".
    EXPECT_EQ(std::make_tuple(flags[0]->m_x, flags[0]->m_y, flags[0]->m_priority), std::make_tuple(2, 2, 1002));
    EXPECT_EQ(flags[0]->m_flagColor, QColor(255, 0, 0));
    EXPECT_FALSE(flags[0]->m_sprite);
}

// A hero on a boat whose class has no boat sprite is drawn with the def the map draws it with, a
// placeholder over that def where the database lacks it; without a def of the map the class is named.
TEST(SpriteMapBuilder, HeroesOfAClassWithoutABoatSpriteTakeTheMapsDef)
{
    MapWorld              world;
    Core::LibraryFaction& faction                 = world.record<Core::LibraryFaction>("sod.faction.tower");
    faction.warriorClass.id                       = "sod.class.alchemist";
    faction.warriorClass.pres.adventureSpriteMale = "ah04_";
    Core::LibraryHero& hero                       = world.record<Core::LibraryHero>("sod.hero.piquedram");
    hero.factionId                                = &faction;
    // This def goes into the map's own list and not into the database, which is what makes the
    // first build fall back to a placeholder.
    Core::LibraryObjectDef boat;
    boat.id       = "ab04_";
    boat.blockMap = legacyMask({1}, 0, 1);
    boat.visitMap = legacyMask({1}, 1, 0);

    // The water under the hero is what puts him on a boat; the class has a sprite for land only.
    ZRMap map = world.map(6, 6, 1, world.water);
    map.m_objectDefs.push_back(boat);
    ZRHero onBoat                     = placed<ZRHero>(2, 3);
    onBoat.m_player                   = world.red;
    onBoat.m_data.m_army.hero.library = &hero;
    // Index 0 picks the boat def from the map's list; the -1 set further down means that the map
    // names no def.
    onBoat.m_defIndex.forcedIndex     = 0;
    map.m_wanderingHeroes             = {onBoat};

    LogCapture      log;
    const SpriteMap sprites = build(map);
    const Item&     item    = *itemsOfLayer(sprites, SpriteMap::Hero).at(0);
    EXPECT_TRUE(item.m_placeholder);
    EXPECT_EQ(
        item.m_info, (Info{{"def", "ab04_"}, {"placeholder", "the database has no such def"}, {"id", "sod.hero.piquedram"}}));
    // The mask is visited at entry 1, one cell left of the anchor. For the visit cell to fall on
    // the hero's x of 2, the item moves to x = 3.
    EXPECT_EQ(std::make_pair(item.m_x, item.m_y), std::make_pair(3, 3));

    // With the map's def in the database, its sprite.
    world.def("ab04_", 0, {1}, {1});
    EXPECT_EQ(itemsOfLayer(build(map), SpriteMap::Hero).at(0)->m_info, (Info{{"def", "ab04_"}, {"id", "sod.hero.piquedram"}}));

    map.m_wanderingHeroes[0].m_defIndex.forcedIndex = -1;
    EXPECT_EQ(buildError(map),
        "Can not draw the hero 0 at (2, 3, 0): Hero 'sod.hero.piquedram' at (2, 3, 0): its class 'sod.class.alchemist' has no "
        "adventure-map sprite on a boat, so the hero has no object def");
}

TEST(SpriteMapBuilder, TownVariantsOwnersAndMarkedCells)
{
    MapWorld              world;
    Core::LibraryFaction& faction = world.record<Core::LibraryFaction>("sod.faction.castle");
    // The masks block the anchor, the cell to its left and the cell above; the left one is also
    // the cell to visit.
    for (const char* variant : {"", "FORT", "CIT", "CAS", "CAP"})
        faction.objectDefs.m[variant] = &world.def(std::string("avccast_") + variant, 0, {0, 1, 8}, {1});
    auto building = [&](const char* id) -> Core::LibraryBuildingConstPtr { return &world.record<Core::LibraryBuilding>(id); };
    const Core::LibraryObjectDef& randomTown = world.def("avcranx0", 0, {0, 1, 8}, {1});

    // With custom buildings the list decides and m_hasFort is ignored for the def: townHall3 wins
    // over fort3 and gives CAP, fort2 gives CIT, and an empty list gives the plain town even with
    // the fort flag set. Without custom buildings the list is ignored and the flag alone chooses
    // between FORT and the plain town. The "fort" row repeats the flag in either case.
    const struct {
        bool                                       custom;
        bool                                       fort;
        std::vector<Core::LibraryBuildingConstPtr> buildings;
        const char*                                def;
    } cases[] = {
        {true, false, {building("fort3"), building("townHall3"), building("fort1")}, "avccast_CAP"},
        {true, true, {building("fort2")}, "avccast_CIT"},
        {true, true, {}, "avccast_"},
        {false, true, {building("fort3")}, "avccast_FORT"},
        {false, false, {}, "avccast_"},
    };
    for (const auto& c : cases) {
        ZRMap  map                = world.map(4, 4);
        ZRTown town               = placed<ZRTown>(2, 2);
        town.m_factionId          = &faction;
        town.m_player             = world.red;
        town.m_hasCustomBuildings = c.custom;
        town.m_hasFort            = c.fort;
        town.m_buildings          = c.buildings;
        map.m_towns.push_back(town);
        const SpriteMap sprites = build(map);
        const Item&     item    = onlyItemOfLayer(sprites, SpriteMap::Town);
        EXPECT_EQ(item.m_info, (Info{{"def", c.def}, {"player", "Red"}, {"fort", c.fort ? "true" : "false"}})) << c.def;
        EXPECT_EQ(item.m_keyColor, QColor(255, 0, 0));
    }

    // Without a faction the random town def; blocked cells take the owner colour, the visit cell is marked.
    ZRMap  map      = world.map(4, 4, 1, world.grass);
    // Unlike heroes and monsters, a town is not moved to its visit cell: the anchor stays at (2,
    // 2), so (1, 2) is blocked and (2, 2) is not visitable.
    ZRTown town     = placed<ZRTown>(2, 2);
    town.m_randomId = &randomTown;
    town.m_player   = world.red;
    map.m_towns.push_back(town);
    // In the corner, two of the three blocked cells of this town fall outside the map; the build
    // has to accept that.
    ZRTown lost      = placed<ZRTown>(0, 0);
    lost.m_factionId = &faction;
    map.m_towns.push_back(lost);
    const SpriteMap sprites = build(map);
    // The town without a player comes first, since row 0 is drawn before row 2. Its player row is
    // kept, with an empty text.
    EXPECT_EQ(itemsOfLayer(sprites, SpriteMap::Town).at(0)->m_info.at(1), std::make_pair(std::string("player"), std::string()));
    const auto& cells = sprites.m_planes[0].m_cells;
    EXPECT_TRUE(cells.at(2).at(2).m_blocked);
    EXPECT_TRUE(cells.at(2).at(2).m_hasOwner);
    EXPECT_EQ(cells.at(2).at(2).m_colorOwner, QColor(255, 0, 0));
    EXPECT_FALSE(cells.at(2).at(2).m_visitable);
    EXPECT_TRUE(cells.at(2).at(1).m_blocked);
    EXPECT_FALSE(cells.at(2).at(0).m_hasOwner);
    EXPECT_FALSE(cells.at(0).at(0).m_hasOwner); // the town without a player
}

// Covers three ways to reach a def: through a visitable's record, through a def fixed on the
// object, and through a unit whose def stands in for another. An object with a fixed def has no
// record, so it gets no id row.
TEST(SpriteMapBuilder, VisitableRulesSubstitutesAndShiftsToTheVisitCell)
{
    MapWorld                   world;
    Core::LibraryMapVisitable& windmill = world.withDef<Core::LibraryMapVisitable>("sod.visitable.windmill", "avmwndm0");
    Core::LibraryObjectDef&    fixed    = world.def("avxsign0");
    Core::LibraryObjectDef&    base     = world.def("avwpike0", 5, {0, 1}, {1});
    Core::LibraryObjectDef&    snow     = world.def("avwpike_snow", 5, {0, 1}, {1});
    snow.substituteFor                  = &base;
    Core::LibraryUnit& unit             = world.record<Core::LibraryUnit>("sod.unit.pikeman");
    // The unit refers to the substitute. The item still reports the def being replaced as "def"
    // and names the substitute in "substDef".
    unit.objectDefs.m[""]               = &snow;

    ZRMap       map    = world.map(6, 6);
    ZRVisitable mill   = placed<ZRVisitable>(1, 1);
    mill.m_visitableId = &windmill;
    ZRSign sign        = placed<ZRSign>(3, 1);
    sign.m_fixedDef    = &fixed;
    ZRMonster pike     = placed<ZRMonster>(4, 4);
    pike.m_id          = &unit;
    map.m_objects.m_visitables.push_back(mill);
    map.m_objects.m_signs.push_back(sign);
    map.m_objects.m_monsters.push_back(pike);

    const SpriteMap sprites = build(map);
    EXPECT_EQ(onlyItemOfLayer(sprites, SpriteMap::GeneralVisitable).m_info,
        (Info{{"def", "avmwndm0"}, {"id", "sod.visitable.windmill"}}));
    EXPECT_EQ(onlyItemOfLayer(sprites, SpriteMap::Decoration).m_info, (Info{{"def", "avxsign0"}}));
    // The substitute's sprite and mask, the def's priority; x moves onto the visit cell.
    const Item& monster = onlyItemOfLayer(sprites, SpriteMap::Monster);
    EXPECT_EQ(monster.m_info.at(0), std::make_pair(std::string("def"), std::string("avwpike0")));
    EXPECT_EQ(monster.m_info.at(1), std::make_pair(std::string("substDef"), std::string("avwpike_snow")));
    // Object priorities count down from 1000, so a def priority of 5 gives 995.
    EXPECT_EQ(monster.m_priority, 995);
    // The visit cell lies one to the left of the anchor. Moving the anchor from 4 to 5 puts that
    // cell on the monster's position, and the blocked cell checked below is the anchor itself.
    EXPECT_EQ(monster.m_x, 5);
    EXPECT_TRUE(sprites.m_planes[0].m_cells.at(4).at(4).m_visitable);
    EXPECT_TRUE(sprites.m_planes[0].m_cells.at(4).at(5).m_blocked);
}

TEST(SpriteMapBuilder, PandorasEventsPlaceholdersAndGrails)
{
    MapWorld           world;
    Core::LibraryUnit& unit              = world.withDef<Core::LibraryUnit>("sod.unit.pikeman", "avwpike");
    ZRMap              map               = world.map(6, 6, 1, world.grass);
    // A single water tile under the second box; the terrain at a box's position decides between
    // ava0128 and ava0128w.
    map.m_tileMap.get(3, 3, 0).m_terrain = world.water;
    ZRPandora land                       = placed<ZRPandora>(1, 1);
    land.m_key                           = "p1";
    land.m_reward.units                  = {{&unit, 20}};
    ZRPandora sea                        = placed<ZRPandora>(3, 3);
    map.m_objects.m_pandoras             = {land, sea};
    map.m_objects.m_localEvents          = {placed<ZRLocalEvent>(4, 1)};
    map.m_objects.m_heroPlaceholders     = {placed<ZRHeroPlaceholder>(2, 4)};
    map.m_objects.m_grails               = {placed<ZRGrail>(5, 5)};

    const SpriteMap sprites = build(map);
    const auto      boxes   = itemsOfLayer(sprites, SpriteMap::Pandora);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->m_info.front().second, "ava0128");
    // The key of the box serves as its overlay text.
    EXPECT_EQ(boxes[0]->m_overlayText, "p1");
    EXPECT_EQ(boxes[0]->m_mask, SpriteMap::oneTileMask());
    EXPECT_EQ(boxes[1]->m_info.front().second, "ava0128w");
    const Item& reward = onlyItemOfLayer(sprites, SpriteMap::Monster);
    // The reward stands one cell to the right of the box at (1, 1), half faded and as an overlay.
    // Its rows have no "value", unlike those of a monster on the map.
    EXPECT_EQ(std::make_pair(reward.m_x, reward.m_y), std::make_pair(2, 1));
    EXPECT_EQ(reward.m_opacity, 0.7);
    EXPECT_TRUE(reward.m_overlayOnly);
    EXPECT_EQ(reward.m_info, (Info{{"def", "avwpike"}, {"id", "sod.unit.pikeman"}, {"count", "20"}}));
    EXPECT_EQ(onlyItemOfLayer(sprites, SpriteMap::Event).m_mask, SpriteMap::oneTileMask());
    // The placeholder's def is anchored on the position it keeps from the legacy map, where a hero
    // of the same legacy position is anchored too.
    const Item& placeholder = onlyItemOfLayer(sprites, SpriteMap::Hero);
    EXPECT_EQ(std::make_tuple(placeholder.m_x, placeholder.m_y, placeholder.m_z), std::make_tuple(2, 4, 0));
    EXPECT_EQ(placeholder.m_info, (Info{{"def", "ahplace"}}));
    // A grail has no layer of its own and counts as an artifact.
    EXPECT_EQ(onlyItemOfLayer(sprites, SpriteMap::Artifact).m_info.front().second, "avzgrail");
}

// An object whose def the database lacks is a placeholder over the map's own def, one tile
// without it; each missing def is told once, and a strict build refuses them.
TEST(SpriteMapBuilder, ObjectsOfDefsTheDatabaseLacksArePlaceholders)
{
    MapWorld               world;
    ZRMap                  map = world.map(8, 6, 1, world.grass);
    Core::LibraryObjectDef own;
    // Known to the map alone: it supplies mask and priority for the placeholders, while the
    // database has no record of this id.
    own.id       = "avxhota1";
    own.priority = 2;
    own.blockMap = legacyMask({0, 1, 8}, 0, 1);
    own.visitMap = legacyMask({1}, 1, 0);
    map.m_objectDefs.push_back(own);
    ZRUnknownObject first          = placed<ZRUnknownObject>(4, 4);
    first.m_defId                  = "avxhota1";
    first.m_defIndex.forcedIndex   = 0;
    // The copy keeps the def id and the index, so two objects share one unknown def and must cause
    // one warning.
    ZRUnknownObject second         = first;
    second.m_pos                   = ZRPos(6, 4, 0);
    ZRUnknownObject bare           = placed<ZRUnknownObject>(1, 1);
    // No index into the map's defs is set here, so there is no mask to take over and the
    // placeholder covers one tile.
    bare.m_defId                   = "zznodef";
    ZRHero hero                    = placed<ZRHero>(6, 2);
    hero.m_isRandom                = true; // "ahrandom", which the database lacks
    hero.m_defIndex.forcedIndex    = 0;
    map.m_objects.m_unknownObjects = {first, second, bare};
    map.m_wanderingHeroes          = {hero};

    // Has to exist before the build, or the warnings would not be captured.
    LogCapture               log;
    const SpriteMap          sprites = build(map);
    std::vector<std::string> warnings;
    for (const LogLine& line : log.upTo(4))
        warnings.push_back(line.text);
    // The ids come in alphabetical order, not in that of the objects: ahrandom is first although
    // the hero is added last.
    EXPECT_THAT(warnings,
        ElementsAre("The database has no object def 'ahrandom'; its objects are drawn as placeholders",
            "The database has no object def 'avxhota1'; its objects are drawn as placeholders",
            "The database has no object def 'zznodef'; its objects are drawn as placeholders"));

    const auto decorations = itemsOfLayer(sprites, SpriteMap::Decoration);
    ASSERT_EQ(decorations.size(), 3u);
    for (const Item* item : decorations) {
        EXPECT_TRUE(item->m_placeholder);
        EXPECT_FALSE(item->m_sprite);
    }
    const Item& placeholder = *decorations[0]; // the two of priority 998 come first
    EXPECT_EQ(std::make_pair(placeholder.m_x, placeholder.m_y), std::make_pair(4, 4));
    EXPECT_EQ(placeholder.m_priority, 998);
    EXPECT_EQ(placeholder.m_info, (Info{{"def", "avxhota1"}, {"placeholder", "the database has no such def"}}));
    const auto& cells = sprites.m_planes[0].m_cells;
    // With the anchor at (4, 4), entry 1 is the cell (3, 4), blocked and visitable, and entry 8 is
    // (4, 3), just blocked. The row index comes first.
    EXPECT_TRUE(cells.at(4).at(3).m_blocked);
    EXPECT_TRUE(cells.at(3).at(4).m_blocked);
    EXPECT_TRUE(cells.at(4).at(3).m_visitable);
    EXPECT_FALSE(cells.at(4).at(4).m_visitable);
    EXPECT_EQ(decorations[2]->m_mask, SpriteMap::oneTileMask());
    // The hero's placeholder moves from its visit cell to the def's anchor as its sprite would.
    const Item& heroItem = *itemsOfLayer(sprites, SpriteMap::Hero).at(0);
    EXPECT_TRUE(heroItem.m_placeholder);
    // Entry 1 is the visit cell, so the anchor goes from x = 6 to 7. The unknown objects above
    // share the mask but keep their position.
    EXPECT_EQ(heroItem.m_x, 7);

    // This build lacks every sprite as well, yet the message is about the defs: they are checked
    // before the sprites.
    EXPECT_EQ(buildError(map, true), "The database has no object defs for: ahrandom, avxhota1, zznodef");
}

// The arguments are colour index, palette and alpha. An index from 1 upwards gives a hue that
// depends on the palette, ending at 359 for 400 in palette 0.
TEST(SpriteMapBuilder, DebugTilesBecomeMarksWithPaletteColours)
{
    EXPECT_EQ(makeDebugColor(5, 6, 200), QColor::fromHsv(210, 255, 255, 200));
    EXPECT_EQ(makeDebugColor(5, 20, 200), QColor::fromHsv(4, 255, 255, 200));
    EXPECT_EQ(makeDebugColor(400, 0, 255), QColor::fromHsv(359, 255, 255, 255));
    EXPECT_EQ(makeDebugColor(3, 7, 90), QColor::fromHsv(61, 255, 255, 90)); // the palette of 8
    EXPECT_EQ(makeDebugColor(99, 16, 90), QColor::fromHsv(341, 255, 255, 90));
    // Index 0 is fully transparent whatever alpha is asked for. -1 is black and -2 white, both
    // with the given alpha, and lower values end at hue 0.
    EXPECT_EQ(makeDebugColor(0, 6, 200), QColor(0, 0, 0, 0));
    EXPECT_EQ(makeDebugColor(-1, 6, 200), QColor(0, 0, 0, 200));
    EXPECT_EQ(makeDebugColor(-2, 0, 20), QColor(255, 255, 255, 20));
    EXPECT_EQ(makeDebugColor(-7, 0, 20), QColor::fromHsv(0, 255, 255, 20));
    // The smallest int must not overflow on its way to hue 0, and an alpha of 999 is cut to 255.
    EXPECT_EQ(makeDebugColor(std::numeric_limits<int>::min(), 0, 999), QColor::fromHsv(0, 255, 255, 255));

    MapWorld    world;
    ZRMap       map = world.map(3, 3);
    ZRDebugTile tile;
    tile.m_pos              = ZRPos(1, 2, 0);
    tile.m_text             = "7";
    tile.m_brushColor       = 5;
    tile.m_brushPalette     = 6;
    // The same tile twice: marks on one cell add up and do not replace each other.
    map.m_debugTiles        = {tile, tile};
    const SpriteMap sprites = build(map);
    const auto&     marks   = sprites.m_planes[0].m_cells.at(2).at(1).m_debug;
    ASSERT_EQ(marks.size(), 2u);
    // The brush has the hue checked above for index 5 in palette 6. The other values expected
    // here, from the alpha of 120 to the radius, come from fields that the test leaves at their
    // defaults.
    EXPECT_EQ(marks[0].m_brushColor, QColor::fromHsv(210, 255, 255, 120));
    EXPECT_EQ(marks[0].m_penColor, QColor(0, 0, 0, 0));
    EXPECT_EQ(marks[0].m_textColor, QColor(255, 255, 255, 255));
    EXPECT_EQ(marks[0].m_shape, 1);
    EXPECT_EQ(marks[0].m_shapeRadius, 2);
    EXPECT_EQ(marks[0].m_text, "7");
}

// Each case spoils a fresh map of 4 x 4 tiles and one level in one way. Messages about objects
// give the kind, the index within the list of that kind, the position and the reason, so a
// mapmaker can find the culprit.
TEST(SpriteMapBuilder, MalformedObjectsFailNamingTheObject)
{
    MapWorld                   world;
    Core::LibraryMapVisitable& noDef        = world.record<Core::LibraryMapVisitable>("sod.visitable.bare");
    Core::LibraryUnit&         pike         = world.withDef<Core::LibraryUnit>("sod.unit.pikeman", "avwpike");
    Core::LibraryMapVisitable& shrineRecord = world.withDef<Core::LibraryMapVisitable>("sod.visitable.shrine1", "avsshr1");
    Core::LibrarySpell&        nameless     = world.spell("sod.spell.slow", "");

    const struct {
        std::function<void(ZRMap&)> spoil;
        std::string                 message;
    } cases[] = {
        {[&](ZRMap& m) { m.m_objects.m_grails.push_back(placed<ZRGrail>(1, 1, 1)); },
            "Can not draw the grail 0 at (1, 1, 1): level 1 is beyond the map's 1 levels"},
        {[&](ZRMap& m) {
             // The valid grail in front shows that the index in the message is the object's place
             // in its list.
             m.m_objects.m_grails.push_back(placed<ZRGrail>(1, 1));
             m.m_objects.m_grails.push_back(placed<ZRGrail>(1, 1, -1));
         },
            "Can not draw the grail 1 at (1, 1, -1): level -1 is beyond the map's 1 levels"},
        {[&](ZRMap& m) {
             ZRDebugTile tile;
             tile.m_pos = ZRPos(0, 0, 3);
             m.m_debugTiles.push_back(tile);
         },
            "Can not draw the debug tile 0 at (0, 0, 3): level 3 is beyond the map's 1 levels"},
        {[&](ZRMap& m) { m.m_objects.m_signs.push_back(placed<ZRSign>(2, 2)); },
            "Can not draw the sign 0 at (2, 2, 0): no object def"},
        {[&](ZRMap& m) {
             ZRSkillHut hut    = placed<ZRSkillHut>(2, 2);
             hut.m_visitableId = &noDef;
             m.m_objects.m_skillHuts.push_back(hut);
         },
            "Can not draw the skill hut 0 at (2, 2, 0): visitable 'sod.visitable.bare' has no object def for the variant ''"},
        {[&](ZRMap& m) { m.m_objects.m_resources.push_back(placed<ZRResource>(1, 2)); },
            "Can not draw the resource 0 at (1, 2, 0): the object has no resource record"},
        {[&](ZRMap& m) { m.m_objects.m_randomDwellings.push_back(placed<ZRRandomDwelling>(1, 2)); },
            "Can not draw the random dwelling 0 at (1, 2, 0): no object def"},
        {[&](ZRMap& m) { m.m_towns.push_back(placed<ZRTown>(1, 2)); },
            "Can not draw the town 0 at (1, 2, 0): the town has neither a faction nor a random town def"},
        {[&](ZRMap& m) { m.m_wanderingHeroes.push_back(placed<ZRHero>(1, 2)); },
            "Can not draw the hero 0 at (1, 2, 0): Hero at (1, 2, 0) has no hero record with a faction to choose its sprite"},
        {[&](ZRMap& m) {
             // The shrine's own def is fine; the build stops at the spell, whose name it needs for
             // the text.
             ZRShrine shrine      = placed<ZRShrine>(3, 3);
             shrine.m_visitableId = &shrineRecord;
             shrine.m_spellId     = &nameless;
             m.m_objects.m_shrines.push_back(shrine);
         },
            "Can not draw the shrine 0 at (3, 3, 0): spell 'sod.spell.slow' has no \"en_US\" name"},
        {[&](ZRMap& m) {
             ZRMonster monster     = placed<ZRMonster>(3, 3);
             monster.m_id          = &pike;
             // The level is used even though a unit is set, and 8 is above the highest level with
             // a sprite.
             monster.m_randomLevel = 8;
             m.m_objects.m_monsters.push_back(monster);
         },
            "Can not draw the monster 0 at (3, 3, 0): random monster level 8 has no sprite"},
        {[&](ZRMap& m) {
             ZRRandomArtifact artifact = placed<ZRRandomArtifact>(3, 3);
             // A type outside the enum finds no def, so the message ends with an empty id.
             artifact.m_type           = static_cast<ZRRandomArtifact::Type>(6);
             m.m_objects.m_artifactsRandom.push_back(artifact);
         },
            "Can not draw the random artifact 0 at (3, 3, 0): failed to find def id:"},
        {[&](ZRMap& m) { m.m_tileMap.m_tiles.pop_back(); }, "The tile map holds 15 tiles for 4 x 4 x 1"},
    };
    for (const auto& c : cases) {
        // A new map per case keeps the damage of one case out of the next; the records in the
        // world are shared.
        ZRMap map = world.map(4, 4);
        c.spoil(map);
        EXPECT_EQ(buildError(map), c.message);
    }

    // A lone grail is enough to need the database, since its def is looked up by id.
    ZRMap noDatabase      = world.map(4, 4);
    noDatabase.m_database = nullptr;
    noDatabase.m_objects.m_grails.push_back(placed<ZRGrail>(1, 1));
    EXPECT_EQ(buildError(noDatabase), "Can not draw the grail 0 at (1, 1, 0): the map has no game database");
}

TEST(SpriteMapBuilder, ScrollsAndShrinesNameTheirSpell)
{
    MapWorld               world;
    Core::LibraryArtifact& scroll = world.withDef<Core::LibraryArtifact>("sod.artifact.scroll", "ava0001");
    // The overlay shows the English name of the spell and not its id; the info rows stay those of
    // any other artifact.
    scroll.scrollSpell            = &world.spell("sod.spell.haste", "Haste");
    ZRMap      map                = world.map(3, 3);
    ZRArtifact artifact           = placed<ZRArtifact>(1, 1);
    artifact.m_id                 = &scroll;
    map.m_objects.m_artifacts.push_back(artifact);
    const SpriteMap sprites = build(map);
    const Item&     item    = onlyItemOfLayer(sprites, SpriteMap::Artifact);
    EXPECT_EQ(item.m_overlayText, "Haste");
    EXPECT_EQ(item.m_overlayTextColumn, 0);
    EXPECT_EQ(item.m_info, (Info{{"def", "ava0001"}, {"id", "sod.artifact.scroll"}}));
}

TEST(SpriteMapBuilder, SpritesComeFromTheGraphicsLibrary)
{
    MapWorld        world;
    GuiTestServices services;
    // Sprite group 0 with two frames, which matches the tiles' default view. The pack has to be
    // filled before reload() for the library to know the sprite.
    services.pack.addSprite("grastl", QSize(32, 32), {{0, coloredFrames(2, QSize(32, 32))}});
    services.reload();
    ZRMap map = world.map(2, 2, 1, world.grass);

    // The strict build passes because the map uses a single def, grastl, and the pack has it.
    const SpriteMap sprites = build(map, true, services.graphics.get());
    const Item&     terrain = sprites.findItems(1, 1, 0).at(0)->front();
    ASSERT_TRUE(terrain.m_sprite);
    // The build has loaded the sprite already, so its frames can be read without a further loading
    // step.
    EXPECT_TRUE(terrain.m_sprite->isPreloaded());
    EXPECT_EQ(terrain.m_sprite->get()->getFramesForGroup(0)->m_frames.size(), 2);

    // One object whose sprite the pack lacks fails the strict build, not the plain one.
    map.m_objects.m_grails.push_back(placed<ZRGrail>(1, 1));
    EXPECT_EQ(build(map, false, services.graphics.get()).findItems(1, 1, 0).size(), 2u);
    SpriteRenderSettings strict;
    strict.m_strict = true;
    EXPECT_THROW(buildSpriteMap(strict, map, services.graphics.get()), std::runtime_error);
}
