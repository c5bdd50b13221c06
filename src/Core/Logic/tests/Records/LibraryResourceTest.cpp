/*
 * Checks reading of LibraryResource: defaults, rarity names, and links to object definitions for
 * piles and mines. Trees go through readFresh, with a fake database in the test that resolves
 * links, and the mappings are compared by the address of the registered definition. An unknown
 * rarity falls back, while an unknown definition throws.
 */
#include "Records/LibraryResource.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryResourceTest, EmptyRecordReadsDefaults)
{
    const auto resource = readFresh<LibraryResource>(M({}));
    EXPECT_EQ(resource.legacyId, -1);
    EXPECT_EQ(resource.pileSize, 1);
    EXPECT_EQ(resource.value, 0);
    EXPECT_EQ(resource.rarity, LibraryResource::Rarity::Invalid);
    EXPECT_TRUE(resource.objectDefs.m.empty());
    EXPECT_TRUE(resource.minesDefs.m.empty());
    EXPECT_EQ(resource.pres, LibraryResource::Presentation{});
}

TEST(LibraryResourceTest, RarityNames)
{
    using R                                  = LibraryResource::Rarity;
    // Rarity names are case-sensitive, so "rare" is not Rare. A number or a map also gives Invalid
    // and does not throw, so bad data here looks the same as an absent rarity.
    const std::pair<PropertyTree, R> cases[] = {
        {S("Gold"), R::Gold},
        {S("Common"), R::Common},
        {S("Rare"), R::Rare},
        {S("rare"), R::Invalid},
        {S(3), R::Invalid},
        {M({}), R::Invalid},
    };
    for (const auto& [node, value] : cases)
        EXPECT_EQ(readFresh<LibraryResource>(M({{"rarity", node}})).rarity, value);
}

TEST(LibraryResourceTest, ReadsDefinitionsAndPresentation)
{
    LibraryObjectDef pile, mine;
    FakeGameDatabase db;
    // "ore" and "ore.mine" are separate ids with separate records, so a mix-up between the two
    // mapping fields would show as a wrong address.
    db.container<LibraryObjectDef>().add("ore", &pile);
    db.container<LibraryObjectDef>().add("ore.mine", &mine);
    const auto resource = readFresh<LibraryResource>(M({
                                                         {"pileSize", S(5)},
                                                         {"value", S(250)},
                                                         {"objectDefs", S("ore")},
                                                         {"minesDefs", M({{"m", M({{"", S("ore.mine")}, {"snow", S("")}})}})},
                                                         {"pres", M({{"orderCommon", S(2)}, {"iconTrade", S("ore.trade")}})},
                                                     }),
        &db);
    EXPECT_EQ(resource.pileSize, 5);
    EXPECT_EQ(resource.value, 250);
    // objectDefs uses the short form, a plain id that gives one entry, while minesDefs lists its
    // variants in an m object.
    EXPECT_EQ(resource.objectDefs.m, (std::map<std::string, LibraryObjectDefConstPtr>{{"", &pile}}));
    EXPECT_EQ(resource.minesDefs.m, (std::map<std::string, LibraryObjectDefConstPtr>{{"", &mine}, {"snow", nullptr}}));
    EXPECT_EQ(resource.pres.orderCommon, 2);
    EXPECT_EQ(resource.pres.orderKingdom, 0);
    EXPECT_EQ(resource.pres.iconTrade, "ore.trade");
    EXPECT_TRUE(resource.pres.icon.empty());

    EXPECT_EQ(readError<LibraryResource>(M({{"minesDefs", S("gone")}}), &db), "Invalid object key 'gone' in the link.");
}
