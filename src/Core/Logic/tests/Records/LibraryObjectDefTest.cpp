/*
 * Checks LibraryObjectDef from raw lists to derived data. makeObjectDefMask turns a flat legacy
 * map into a cropped grid, combineObjectDefMasks joins a block and a visit grid into cells and
 * positions, and prepareObjectDef aligns terrain lists, fills the masks and registers substitutes.
 * The remaining tests read definitions and their mappings from property trees through a fake
 * database.
 */
#include "Records/LibraryObjectDef.hpp"

#include "FakeGameDatabase.hpp"
#include "TreeBuilders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Kestrum::Reflection::PropertyTreeReader;
using Zarovia::Testing::FakeGameDatabase;
using Position = ObjectDefCombinedMask::Position;
using Cell     = ObjectDefCombinedMask::Cell;

namespace {

// A legacy block map (all 1) with the given entries set to 0.
std::vector<uint8_t> blockMapWith(std::initializer_list<size_t> blocked, size_t size = 48)
{
    std::vector<uint8_t> map(size, 1);
    for (size_t i : blocked)
        map[i] = 0;
    return map;
}

// Uses the opposite convention to the block map: 0 is empty here and 1 marks an entry. That is why
// the tests pass 0 as the empty value for visit maps and 1 for block maps.
std::vector<uint8_t> visitMapWith(std::initializer_list<size_t> visits)
{
    std::vector<uint8_t> map(48, 0);
    for (size_t i : visits)
        map[i] = 1;
    return map;
}

}

TEST(ObjectDefMask, BuildAndCombine)
{
    const ObjectDefMask single = makeObjectDefMask(blockMapWith({0}), 1);
    EXPECT_EQ(single, (ObjectDefMask{{{1}}, 1, 1}));
    EXPECT_EQ(combineObjectDefMasks(single, ObjectDefMask{}).blocked, (std::set<Position>{{0, 0}}));

    // Maps have 8 entries per row, so entry 9 is row 1, column 1. The mask is stored turned round,
    // highest row and column first: its first row {1, 0} is entry 9 and its last row {0, 1} is
    // entry 0.
    const ObjectDefMask diagonal = makeObjectDefMask(blockMapWith({0, 9}), 1);
    EXPECT_EQ(diagonal, (ObjectDefMask{{{1, 0}, {0, 1}}, 2, 2}));

    // The grid is cropped on the far side only. Entry 1 gives width 2, as column 0 is kept
    // although it is empty.
    const ObjectDefMask visit = makeObjectDefMask(visitMapWith({1}), 0);
    EXPECT_EQ(visit, (ObjectDefMask{{{1, 0}}, 2, 1}));

    // Masks of different sizes are aligned at entry 0, the last cell of the last row. The 2x1
    // visit mask therefore lands in the bottom row of the 2x2 result. A cell is {blocked,
    // visitable}.
    const ObjectDefCombinedMask combined = combineObjectDefMasks(diagonal, visit);
    EXPECT_EQ(combined.width, 2u);
    EXPECT_EQ(combined.height, 2u);
    EXPECT_EQ(combined.rows[0], (std::vector<Cell>{{1, 0}, {0, 0}}));
    EXPECT_EQ(combined.rows[1], (std::vector<Cell>{{0, 1}, {1, 0}}));
    EXPECT_EQ(combined.blocked, (std::set<Position>{{-1, -1}, {0, 0}}));
    EXPECT_EQ(combined.visitable, (std::set<Position>{{-1, 0}}));

    // A blocked entry at row r, column c is the position {-c, -r}.
    EXPECT_EQ(combineObjectDefMasks(makeObjectDefMask(blockMapWith({8 * 5 + 7}), 1), {}).blocked, (std::set<Position>{{-7, -5}}));
}

TEST(ObjectDefMask, EmptyShortAndLongMaps)
{
    struct Case {
        const char*          name;
        std::vector<uint8_t> map;
        uint8_t              emptyValue;
        ObjectDefMask        mask;
    };
    // An entry counts as set when it differs from emptyValue. {1, 0} with empty value 1 thus sets
    // entry 1, giving {1, 0} after the reversal, and entries beyond the end of a short map add
    // nothing.
    const Case cases[] = {
        {"all empty block map", blockMapWith({}), 1, {}},
        {"all empty visit map", visitMapWith({}), 0, {}},
        {"absent map", {}, 1, {}},
        {"absent visit map", {}, 0, {}},
        {"short map: missing entries are empty", {1, 0}, 1, {{{1, 0}}, 2, 1}},
        {"short map of zeros reads only its entries", std::vector<uint8_t>(3, 0), 1, {{{1, 1, 1}}, 3, 1}},
        {"entries past 48 are ignored",
            [] {
                auto m = blockMapWith({});
                m.resize(60, 0);
                return m;
            }(),
            1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeObjectDefMask(c.map, c.emptyValue), c.mask) << c.name;

    const ObjectDefCombinedMask empty = combineObjectDefMasks({}, {});
    EXPECT_EQ(empty, ObjectDefCombinedMask{});
}

TEST(ObjectDefPreparation, TerrainListsAlignToTheTerrainCount)
{
    // Nine bytes give nine distinct terrain addresses, which the expectations compare as pointers.
    alignas(8) static const char  tokens[9] = {};
    std::vector<ObjectDefTerrain> terrains;
    for (int32_t legacyId = 0; legacyId < 9; ++legacyId)
        terrains.push_back({legacyId, reinterpret_cast<const LibraryTerrain*>(&tokens[legacyId])});
    terrains.push_back({-1, nullptr}); // a terrain without a legacy id is never a soft terrain

    LibraryObjectDef longer;
    longer.terrainsSoft = {7, 0, 0, 0, 0, 0, 0, 0, 0, 1}; // the first entry is surplus
    longer.terrainsHard = {1, 2, 3};
    prepareObjectDef(longer, 9, terrains);
    // Lists are aligned at their end: ten entries lose the first, and three gain six zeros in
    // front.
    EXPECT_EQ(longer.terrainsSoft, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(longer.terrainsHard, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 2, 3}));
    // The list runs from the highest legacy id down, so index i belongs to id count - 1 - i. The 1
    // at index 8 is id 0; in the shorter list, the 1 moves to index 1 and is id 7.
    EXPECT_EQ(longer.terrainsSoftCache, (RecordSet<LibraryTerrain>{terrains[0].terrain}));

    LibraryObjectDef shorter;
    shorter.terrainsSoft = {1, 0, 0, 0, 0, 0, 0, 0};
    prepareObjectDef(shorter, 9, terrains);
    EXPECT_EQ(shorter.terrainsSoft, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shorter.terrainsSoftCache, (RecordSet<LibraryTerrain>{terrains[7].terrain}));
    // Absent maps give empty masks rather than reading past the lists.
    EXPECT_EQ(shorter.blockMask, ObjectDefMask{});
    EXPECT_EQ(shorter.combinedMask, ObjectDefCombinedMask{});
}

TEST(ObjectDefPreparation, LaterSubstituteUnderTheSameKeyWins)
{
    LibraryObjectDef base, first, second, plain;
    first.substituteFor  = &base;
    first.substituteKey  = "winter";
    second.substituteFor = &base;
    second.substituteKey = "winter";
    plain.substituteFor  = &base; // no key: not a substitute
    // Preparing a substitute changes the definition it points to: base gains the entry without
    // being prepared itself. The result depends on the order of the calls, with second replacing
    // first under "winter".
    for (LibraryObjectDef* def : {&first, &plain, &second})
        prepareObjectDef(*def, 0, {});
    EXPECT_EQ(base.substitutions, (std::map<std::string, LibraryObjectDefConstPtr>{{"winter", &second}}));
}

// reader keeps the address of db, so db is declared first and outlives it.
struct ObjectDefRead : ::testing::Test {
    FakeGameDatabase   db;
    PropertyTreeReader reader{.fillDefaults = true, .database = &db};
    LibraryObjectDef   tower;

    ObjectDefRead()
    {
        tower.id = "tower";
        db.container<LibraryObjectDef>().add("tower", &tower);
    }
};

TEST_F(ObjectDefRead, DefaultsMembersAndLinks)
{
    LibraryObjectDef def;
    readRecord(&db, def, M({}));
    EXPECT_EQ(def.legacyId, -1);
    EXPECT_EQ(def.objId, -1);
    EXPECT_EQ(def.subId, -1);
    EXPECT_EQ(def.type, -1);
    EXPECT_EQ(def.priority, -1);
    EXPECT_EQ(def.substituteFor, nullptr);
    EXPECT_TRUE(def.blockMap.empty());

    readRecord(&db, def,
        M({{"defFile", S("avxtower")}, {"blockMap", L({S(0), S(257), S(-1)})}, {"visitMap", S("1,0")},
            {"substituteFor", S("tower")}, {"substituteKey", S("snow")}, {"legacyId", S(12)}}));
    EXPECT_EQ(def.defFile, "avxtower");
    // Entries are narrowed to a byte, not refused: 257 - 256 = 1, and -1 becomes 255.
    EXPECT_EQ(def.blockMap, (std::vector<uint8_t>{0, 1, 255})); // low 8 bits
    EXPECT_TRUE(def.visitMap.empty());                          // not a list: unchanged
    EXPECT_EQ(def.substituteFor, &tower);
    EXPECT_EQ(def.substituteKey, "snow");
    EXPECT_EQ(def.legacyId, 12);

    try {
        readRecord(&db, def, M({{"substituteFor", S("ghost")}}));
        // FAIL() ends the test here, so a read that does not throw cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid object key 'ghost' in the link.");
    }
}

TEST_F(ObjectDefRead, MappingForms)
{
    struct Case {
        const char*                                     name;
        PropertyTree                                    tree;
        std::map<std::string, LibraryObjectDefConstPtr> m;
    };
    const Case cases[] = {
        {"plain id adds the default variant", S("tower"), {{"", &tower}, {"old", &tower}}},
        {"empty id is no mapping", S(""), {}},
        {"non-string scalar is no mapping", S(5), {}},
        {"object form merges", M({{"m", M({{"snow", S("tower")}, {"none", S("")}})}}),
            {{"old", &tower}, {"snow", &tower}, {"none", nullptr}}},
        {"m not a map keeps the entries", M({{"m", L({})}}), {{"old", &tower}}},
        {"no m gives the default", M({}), {}},
    };
    // Starting from an "old" entry shows which forms add to the mappings and which replace them. A
    // plain id and an m object add; a number, or an object with no m, clears them. An m of the
    // wrong kind leaves them alone.
    for (const auto& c : cases) {
        ObjectDefMappings mappings;
        mappings.m["old"] = &tower;
        reader.readStruct(c.tree, mappings);
        EXPECT_EQ(mappings.m, c.m) << c.name;
    }

    ObjectDefMappings mappings;
    // At the top level a list is an error, unlike a number, which just clears the mappings.
    EXPECT_THROW(reader.readStruct(L({}), mappings), std::runtime_error);
    EXPECT_THROW(reader.readStruct(S("ghost"), mappings), std::runtime_error);
}
