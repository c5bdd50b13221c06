/*
 * Pins down how SpriteMap stores items by depth and tile and hands them back in drawing order. The
 * first two tests build a small map, tag each item through its first info row and compare the tags
 * returned by the tile lookup and by the cell lookup. The last test checks the static tables:
 * layer names, the filter categories for layers and attributes, and the one-tile mask. In these
 * tests the planes are resized before an item is added, because adding to a depth without a plane
 * throws.
 */
#include "SpriteMap.hpp"

#include "Model/ZRRngTemplate.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace Zarovia;
using Item = SpriteMap::Item;

namespace {

// The tag becomes info row 0, which is the row both lookup helpers read back, so further rows can
// be added without changing what they report.
Item item(int x, int y, int priority, int subPriority, const std::string& tag)
{
    Item result;
    result.m_x           = x;
    result.m_y           = y;
    result.m_priority    = priority;
    result.m_subPriority = subPriority;
    result.addInfo("tag", tag);
    return result;
}

// Flattens the lists in the order findItems returns them, then each list in its stored order, so
// one comparison covers both orderings.
std::vector<std::string> tagsAt(const SpriteMap& map, int x, int y, int depth)
{
    std::vector<std::string> tags;
    for (const SpriteMap::ItemList* list : map.findItems(x, y, depth))
        for (const Item& i : *list)
            tags.push_back(i.m_info.at(0).second);
    return tags;
}

}

TEST(SpriteMap, ItemsAreFoundInDrawingOrderAndKeepTheirInsertionOrder)
{
    SpriteMap map;
    map.m_planes.resize(2);
    map.addItem(item(2, 3, 0, 0, "object"));
    map.addItem(item(2, 3, 0, 0, "second object"));
    map.addItem(item(2, 3, 0, -1, "decoration"));
    map.addItem(item(2, 3, -1000, 0, "terrain"));
    map.addItem(item(3, 3, -1000, 0, "neighbour"));
    // addItem returns a reference to the item inside the map, so rows can still be added after
    // insertion; one tag row plus two more gives the 3 checked below.
    Item& stored = map.addItem(item(2, 3, 1002, 0, "flag"));
    stored.addInfo("more", "rows").addInfo("and", "more");
    EXPECT_EQ(stored.m_info.size(), 3u);

    // Priority decides first and sub-priority second: -1000, then 0 with -1, then the two items at
    // 0 with 0 in insertion order, then 1002.
    EXPECT_EQ(tagsAt(map, 2, 3, 0), (std::vector<std::string>{"terrain", "decoration", "object", "second object", "flag"}));
    // Five items but four lists, since the two objects with equal priority and sub-priority share
    // one list.
    EXPECT_EQ(map.findItems(2, 3, 0).size(), 4u);
    EXPECT_TRUE(map.findItems(2, 4, 0).empty());
    // Depth 1 has a plane without items, while 2 and -1 have no plane; lookups answer all three
    // with an empty result instead of throwing.
    EXPECT_TRUE(map.findItems(2, 3, 1).empty());
    EXPECT_TRUE(map.findItems(2, 3, 2).empty());
    EXPECT_TRUE(map.findItems(2, 3, -1).empty());

    Item below = item(0, 0, 0, 0, "below");
    // Two planes allow depths 0 and 1, so 2 is the first one addItem refuses.
    below.m_z  = 2;
    EXPECT_THROW(map.addItem(below), std::out_of_range);
    // A fresh item has the defaults.
    const Item fresh;
    EXPECT_FALSE(fresh.m_keyColor.isValid());
    EXPECT_FALSE(fresh.m_flagColor.isValid());
    EXPECT_EQ(fresh.m_opacity, 1.0);
    EXPECT_EQ(fresh.m_overlayTextColumn, -1);
    EXPECT_EQ(fresh.m_overlayTextSize, 12);
}

// A cell holds the items of its tile and those whose block or visit cells reach it, in drawing order.
TEST(SpriteMap, ItemsOnACellIncludeTheFootprintsThatCoverIt)
{
    SpriteMap map;
    map.m_planes.resize(1);
    Item town             = item(5, 4, 0, 0, "town");
    // Mask cells are offsets from the item's own tile: with the town at (5,4), (-2,-1) is map cell
    // (3,3), (-1,-1) is (4,3) and (-1,0) is (4,4).
    town.m_mask.blocked   = {{-2, -1}, {-1, -1}, {-1, 0}};
    town.m_mask.visitable = {{0, 0}};
    map.addItem(town);
    map.addItem(item(3, 3, -1000, 0, "terrain"));
    map.addItem(item(3, 3, 0, 0, "object"));
    map.addItem(item(3, 3, 1002, 0, "flag"));
    Item pile             = item(6, 4, 0, 0, "pile");
    pile.m_mask.visitable = {{0, 0}};
    map.addItem(pile);

    auto tagsOn = [&](int x, int y, int depth) {
        std::vector<std::string> tags;
        for (const Item* on : map.itemsOnCell(x, y, depth))
            tags.push_back(on->m_info.at(0).second);
        return tags;
    };
    // On (3,3) the object comes before the town although the town was added first and both have
    // priority 0, so insertion order does not decide between items of different tiles.
    const std::vector<std::tuple<int, int, std::vector<std::string>>> cases{
        {3, 3, {"terrain", "object", "town", "flag"}}, // a block cell of the town, which comes in drawing order
        {4, 4, {"town"}},
        {5, 4, {"town"}}, // its own tile
        {4, 3, {"town"}},
        {5, 3, {}}, // inside the town's box but neither blocked nor visited
        {6, 4, {"pile"}},
        {2, 3, {}},
    };
    for (const auto& [x, y, expected] : cases)
        EXPECT_EQ(tagsOn(x, y, 0), expected) << x << "," << y;
    EXPECT_TRUE(map.itemsOnCell(3, 3, 1).empty());
    EXPECT_TRUE(map.itemsOnCell(3, 3, -1).empty());
}

TEST(SpriteMap, LayerNamesAndFilterCategories)
{
    EXPECT_EQ(SpriteMap::layerToString(SpriteMap::Terrain), "Terrain");
    EXPECT_EQ(SpriteMap::layerToString(SpriteMap::GeneralVisitable), "GeneralVisitable");
    EXPECT_EQ(SpriteMap::layerToString(SpriteMap::Event), "Event");
    // Named layers run from 1 to 18, so 0 and 19 are the nearest values outside on either side.
    for (int outside : {0, 19, -1, 1000})
        EXPECT_EQ(SpriteMap::layerToString(outside), "Invalid") << outside;

    const auto& layers = SpriteMap::layerCategories();
    // 21 entries: an empty filter at 0, one per layer at 1 to 18 where the index equals the layer
    // value, and two named groups at 19 and 20.
    ASSERT_EQ(layers.size(), 21u);
    EXPECT_TRUE(layers[0].m_values.empty());
    for (int i = 1; i <= 18; ++i) {
        EXPECT_EQ(layers[static_cast<size_t>(i)].m_values, std::set<int>{i});
        EXPECT_TRUE(layers[static_cast<size_t>(i)].m_name.empty());
    }
    EXPECT_EQ(layers[19].m_name, "Any visitable");
    EXPECT_EQ(layers[19].m_values,
        (std::set<int>{SpriteMap::Dwelling, SpriteMap::Bank, SpriteMap::Mine, SpriteMap::Shrine, SpriteMap::SkillHut,
            SpriteMap::Scholar, SpriteMap::QuestHut, SpriteMap::QuestGuard, SpriteMap::GeneralVisitable}));
    EXPECT_EQ(layers[20].m_name, "Any pickable");
    EXPECT_EQ(layers[20].m_values, (std::set<int>{SpriteMap::Resource, SpriteMap::Artifact, SpriteMap::Pandora}));

    const auto& attrs = SpriteMap::attrCategories();
    // 20 entries: index 0, the single attributes at 1 to 15, and the four groups from 16 on.
    ASSERT_EQ(attrs.size(), 20u);
    EXPECT_EQ(ZRScoreSettings::attrToString(static_cast<Core::ScoreAttr>(*attrs[1].m_values.begin())), "Army");
    EXPECT_EQ(ZRScoreSettings::attrToString(static_cast<Core::ScoreAttr>(*attrs[15].m_values.begin())), "Support");
    // The groups split the attributes 1 to 15 with no overlap: 3 + 3 + 3 + 6 = 15. A new attribute
    // would need a place here and would shift the group indices.
    const std::vector<std::pair<std::string, std::set<int>>> groups{
        {"Any army", {1, 2, 3}}, {"Any art", {4, 5, 10}}, {"Any spell", {12, 13, 14}}, {"Misc", {6, 7, 8, 9, 11, 15}}};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(attrs[16 + i].m_name, groups[i].first);
        EXPECT_EQ(attrs[16 + i].m_values, groups[i].second);
    }

    const auto& tile = SpriteMap::oneTileMask();
    EXPECT_EQ(tile.width, 1u);
    EXPECT_EQ(tile.height, 1u);
    EXPECT_EQ(tile.blocked, (std::set<Core::ObjectDefCombinedMask::Position>{{0, 0}}));
    EXPECT_EQ(tile.visitable, (std::set<Core::ObjectDefCombinedMask::Position>{{0, 0}}));
    ASSERT_EQ(tile.rows.size(), 1u);
    EXPECT_EQ(tile.rows[0], (std::vector<Core::ObjectDefCombinedMask::Cell>{{1, 1}}));
}
