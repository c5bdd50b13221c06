/*
 * Checks the reading of a dwelling record with real LibraryUnit objects registered in the fake
 * database: defaults, links in list order and the error for an unknown unit.
 */
#include "Records/LibraryDwelling.hpp"

#include "Records/LibraryUnit.hpp"
#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryDwellingTest, EmptyRecordReadsDefaultsAndIgnoresLegacyId)
{
    const auto dwelling = readFresh<LibraryDwelling>(M({{"legacyId", S(4)}}));
    EXPECT_TRUE(dwelling.creatureIds.empty());
    EXPECT_TRUE(dwelling.objectDefs.m.empty());
    EXPECT_TRUE(dwelling.hasPlayer);
    // Stays at the default although the tree gives 4, because the reader does not take this key.
    EXPECT_EQ(dwelling.legacyId, -1);
}

TEST(LibraryDwellingTest, CreatureLinks)
{
    LibraryUnit      pikeman, archer;
    FakeGameDatabase db;
    db.container<LibraryUnit>().add("pikeman", &pikeman);
    db.container<LibraryUnit>().add("archer", &archer);

    const auto dwelling =
        readFresh<LibraryDwelling>(M({{"creatureIds", L({S("archer"), S(""), S("pikeman")})}, {"hasPlayer", S(false)}}), &db);
    // The order of the tree is kept, and the middle entry remains as a null pointer instead of
    // being removed.
    EXPECT_EQ(dwelling.creatureIds, (std::vector<const LibraryUnit*>{&archer, nullptr, &pikeman}));
    EXPECT_FALSE(dwelling.hasPlayer);

    // Only a list yields links; even a known key given as a plain scalar is ignored without an
    // error.
    EXPECT_TRUE(readFresh<LibraryDwelling>(M({{"creatureIds", S("pikeman")}}), &db).creatureIds.empty());
    EXPECT_EQ(readError<LibraryDwelling>(M({{"creatureIds", L({S("ghost")})}}), &db), "Invalid object key 'ghost' in the link.");
}
