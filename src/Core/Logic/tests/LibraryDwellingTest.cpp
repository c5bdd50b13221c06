/*
 * Checks how a dwelling record is read from a property tree: the defaults, the unit links and the
 * error for an unknown link. The fake database maps keys to placeholder unit addresses, so no real
 * unit has to be built.
 */
#include "LibraryDwelling.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {
// Units are only compared by address here, never read.
const char   g_unitStorage[2] = {};
// Each pointer takes its own byte of the array, so the two addresses differ and a swapped link is
// noticed.
const auto*  g_pikeman        = reinterpret_cast<const LibraryUnit*>(&g_unitStorage[0]);
const auto*  g_archer         = reinterpret_cast<const LibraryUnit*>(&g_unitStorage[1]);
}

TEST(LibraryDwellingTest, EmptyRecordReadsDefaultsAndIgnoresLegacyId)
{
    const auto dwelling = readFresh<LibraryDwelling>(M({ { "legacyId", S(4) } }));
    EXPECT_TRUE(dwelling.creatureIds.empty());
    EXPECT_TRUE(dwelling.objectDefs.m.empty());
    EXPECT_TRUE(dwelling.hasPlayer);
    // The tree holds 4, but the reader leaves the default in place.
    EXPECT_EQ(dwelling.legacyId, -1);
}

TEST(LibraryDwellingTest, CreatureLinks)
{
    FakeGameDatabase db;
    db.m_units.add("pikeman", g_pikeman);
    db.m_units.add("archer", g_archer);

    const auto dwelling = readFresh<LibraryDwelling>(
        M({ { "creatureIds", L({ S("archer"), S(""), S("pikeman") }) }, { "hasPlayer", S(false) } }), &db);
    EXPECT_EQ(dwelling.creatureIds, (std::vector<const LibraryUnit*>{ g_archer, nullptr, g_pikeman }));
    EXPECT_FALSE(dwelling.hasPlayer);

    // A scalar where a list is expected gives an empty list, not an error.
    EXPECT_TRUE(readFresh<LibraryDwelling>(M({ { "creatureIds", S("pikeman") } }), &db).creatureIds.empty());
    EXPECT_EQ(readError<LibraryDwelling>(M({ { "creatureIds", L({ S("ghost") }) } }), &db), "Invalid object key 'ghost' in the link.");
}
