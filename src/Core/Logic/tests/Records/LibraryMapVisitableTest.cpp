/*
 * Checks reading of LibraryMapVisitable, a flat record of numbers, two enums and object
 * definitions. One test reads an empty tree for the defaults, the other a filled tree and then bad
 * values. Bad enum values fall back without an error, but a bad number throws.
 */
#include "Records/LibraryMapVisitable.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryMapVisitableTest, EmptyRecordReadsDefaults)
{
    const auto visitable = readFresh<LibraryMapVisitable>(M({}));
    // -1 is the default for both zone limits and the map limit, whereas value and frequency start
    // at 0.
    EXPECT_EQ(visitable.legacyId, -1);
    EXPECT_EQ(visitable.attr, ScoreAttr::Invalid);
    EXPECT_EQ(visitable.value, 0);
    EXPECT_EQ(visitable.frequency, 0);
    EXPECT_EQ(visitable.minZone, -1);
    EXPECT_EQ(visitable.maxZone, -1);
    EXPECT_EQ(visitable.maxMap, -1);
    EXPECT_EQ(visitable.visitKind, LibraryMapVisitable::VisitKind::Normal);
    EXPECT_TRUE(visitable.objectDefs.m.empty());
}

TEST(LibraryMapVisitableTest, ReadsFieldsAndEnumFallbacks)
{
    const auto visitable = readFresh<LibraryMapVisitable>(M({
        {"attr", S("SpellOffensive")},
        {"value", S(1500)},
        {"frequency", S(20)},
        {"minZone", S(1)},
        {"maxZone", S(3)},
        {"maxMap", S(32)},
        {"visitKind", S("Pick")},
    }));
    EXPECT_EQ(visitable.attr, ScoreAttr::SpellOffensive);
    EXPECT_EQ(visitable.value, 1500);
    EXPECT_EQ(visitable.frequency, 20);
    EXPECT_EQ(visitable.minZone, 1);
    EXPECT_EQ(visitable.maxZone, 3);
    EXPECT_EQ(visitable.maxMap, 32);
    EXPECT_EQ(visitable.visitKind, LibraryMapVisitable::VisitKind::Pick);

    // A name not in the table reads as Invalid, not as the record default Normal.
    for (const PropertyTree& node : {S("normal"), S("Visit"), S(1)}) {
        // One node feeds both enums, so a wrong case, an unlisted name and a number are each tried
        // on both at once.
        const auto fallback = readFresh<LibraryMapVisitable>(M({{"visitKind", node}, {"attr", node}}));
        EXPECT_EQ(fallback.visitKind, LibraryMapVisitable::VisitKind::Invalid);
        EXPECT_EQ(fallback.attr, ScoreAttr::Invalid);
    }
    EXPECT_EQ(readError<LibraryMapVisitable>(M({{"value", L({})}})), "Invalid variant access, scalar expected");
}
