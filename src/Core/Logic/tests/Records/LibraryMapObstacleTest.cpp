/*
 * Checks reading of LibraryMapObstacle: its defaults, its type names and its links to object
 * definitions. Trees go through readFresh or readError, with a fake database where a link must be
 * resolved. An unknown type falls back, while an unknown definition or a wrong kind of legacyId
 * throws.
 */
#include "Records/LibraryMapObstacle.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryMapObstacleTest, EmptyRecordReadsDefaults)
{
    const auto obstacle = readFresh<LibraryMapObstacle>(M({}));
    EXPECT_EQ(obstacle.legacyId, -1);
    EXPECT_EQ(obstacle.type, LibraryMapObstacle::Type::Invalid);
    EXPECT_TRUE(obstacle.objectDefs.m.empty());
}

TEST(LibraryMapObstacleTest, TypeNames)
{
    using Type                                     = LibraryMapObstacle::Type;
    // The expected numbers pin the enumerator values, so inserting or reordering types breaks this
    // test. Names must match in case, and a number is not taken as a value: 1 gives 0, not BRUSH.
    const std::pair<PropertyTree, int32_t> cases[] = {
        {S("BRUSH"), 1},
        {S("DECORATION"), 26},
        {S("REEF"), 42},
        {S("ROCKLANDS"), 58},
        {S("EXCLUDED"), 59},
        {S("Brush"), 0},
        {S(""), 0},
        {S(1), 0},
        {L({}), 0},
    };
    for (const auto& [node, value] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(static_cast<int32_t>(readFresh<LibraryMapObstacle>(M({{"type", node}})).type), value);
    }
    EXPECT_EQ(Kestrum::Reflection::enumToName(Type::SAND_PIT), "SAND_PIT");
}

TEST(LibraryMapObstacleTest, ReadsLegacyIdAndDefinitions)
{
    LibraryObjectDef def;
    FakeGameDatabase db;
    db.container<LibraryObjectDef>().add("rock.def", &def);
    const auto obstacle = readFresh<LibraryMapObstacle>(M({{"legacyId", S(7)}, {"objectDefs", S("rock.def")}}), &db);
    EXPECT_EQ(obstacle.legacyId, 7);
    // A plain id becomes a single mapping entry; the dot is part of the id.
    EXPECT_EQ(obstacle.objectDefs.m, (std::map<std::string, LibraryObjectDefConstPtr>{{"", &def}}));

    EXPECT_EQ(readError<LibraryMapObstacle>(M({{"objectDefs", S("nope")}}), &db), "Invalid object key 'nope' in the link.");
    EXPECT_EQ(readError<LibraryMapObstacle>(M({{"legacyId", M({})}}), &db), "Invalid variant access, scalar expected");
}
