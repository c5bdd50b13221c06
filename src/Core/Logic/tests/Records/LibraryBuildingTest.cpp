/*
 * Checks that a building record keeps its defaults when the tree is empty and takes its id, name
 * and nested presentation texts from the tree when they are given.
 */
#include "Records/LibraryBuilding.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryBuildingTest, ReadsDefaultsAndPresentation)
{
    const auto empty = readFresh<LibraryBuilding>(M({}));
    EXPECT_EQ(empty.legacyId, -1);
    EXPECT_TRUE(empty.untranslatedName.empty());
    EXPECT_EQ(empty.pres.order, -1);
    EXPECT_TRUE(empty.pres.name.ts.empty());

    const auto building = readFresh<LibraryBuilding>(M({
        {"legacyId", S(10)},
        {"untranslatedName", S("Fort")},
        {"pres", M({{"name", M({{"ts", M({{"en_US", S("Fort")}})}})}})},
    }));
    EXPECT_EQ(building.legacyId, 10);
    EXPECT_EQ(building.untranslatedName, "Fort");
    // The tree has a pres map without an order, so reading a nested map must leave its absent
    // fields at their defaults.
    EXPECT_EQ(building.pres.order, -1);
    EXPECT_EQ(building.pres.name.ts.at("en_US"), "Fort");
}
