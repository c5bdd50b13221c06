/*
 * Checks reading of LibraryPlayer: the defaults from an empty tree, then a tree that sets part of
 * the presentation. Members left out of the nested block keep their defaults, and text in place of
 * that block throws.
 */
#include "Records/LibraryPlayer.hpp"

#include "RecordTestUtils.hpp"

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

TEST(LibraryPlayerTest, EmptyRecordReadsDefaults)
{
    const auto player = readFresh<LibraryPlayer>(M({}));
    EXPECT_EQ(player.legacyId, -1);
    EXPECT_TRUE(player.isPlayable);
    EXPECT_TRUE(player.untranslatedName.empty());
    EXPECT_EQ(player.pres, LibraryPlayer::Presentation{});
    EXPECT_EQ(player.pres.order, -1);
}

TEST(LibraryPlayerTest, PartialPresentationKeepsItsDefaults)
{
    const auto player = readFresh<LibraryPlayer>(M({
        {"legacyId", S(2)},
        {"isPlayable", S(false)},
        {"pres", M({{"order", S(3)}, {"name", M({{"ts", M({{"en_US", S("Tan")}})}})}})},
    }));
    EXPECT_EQ(player.legacyId, 2);
    EXPECT_FALSE(player.isPlayable);
    EXPECT_EQ(player.pres.order, 3);
    // Translations are keyed by locale; at() throws if the entry is missing, which also fails the
    // test.
    EXPECT_EQ(player.pres.name.ts.at("en_US"), "Tan");
    EXPECT_TRUE(player.pres.color.empty());
    EXPECT_TRUE(player.pres.icon.empty());

    EXPECT_EQ(readError<LibraryPlayer>(M({{"pres", S("red")}})), "Invalid variant access, map expected");
}
