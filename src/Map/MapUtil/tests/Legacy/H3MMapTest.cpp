/*
 * Checks the H3MMap record: its defaults, the array sizes it takes from its format, how copies
 * behave, and how positions are stored on a byte stream. The path through most tests is to set the
 * format and m_ver1, call updateFeatures to choose the matching feature set, then call
 * prepareArrays to size the lists from it. Changing the format later means repeating both calls in
 * that order.
 */
#include "Legacy/H3MMap.hpp"

#include "Model/ZRMap.hpp"

#include "ByteOrderStream.hpp"

#include <gtest/gtest.h>

using namespace Zarovia;

namespace {

// The order matters: a new map holds the default feature set, so prepareArrays would size the
// lists for the wrong format if updateFeatures had not run first.
H3MMap preparedMap(MapFormat format, uint32_t ver1)
{
    H3MMap map;
    map.m_format         = format;
    map.m_hotaVer.m_ver1 = ver1;
    map.updateFeatures();
    map.prepareArrays();
    return map;
}

}

TEST(H3MMap, DefaultConstruction)
{
    const H3MMap map;
    EXPECT_EQ(map.m_format, MapFormat::Invalid);
    EXPECT_EQ(map.m_hotaVer.m_ver1, 3u);
    EXPECT_EQ(map.m_hotaVer.m_ver2, 0u);
    EXPECT_EQ(map.m_hotaVer.m_ver3, 12u);
    EXPECT_EQ(map.m_hotaVer.m_allowSpecialWeeks, 1u);
    EXPECT_EQ(map.m_hotaVer.m_roundLimit, 4294967295u);
    // The map supplies the five zero entries itself; a standalone H3MHotaVersion starts with an
    // empty list, as the next check shows.
    EXPECT_EQ(map.m_hotaVer.m_allowedDifficulties, std::vector<uint8_t>(5, 0));
    EXPECT_TRUE(H3MHotaVersion{}.m_allowedDifficulties.empty());
    EXPECT_TRUE(map.m_anyPlayers);
    EXPECT_EQ(map.m_victoryCondition.m_type, H3MVictoryCondition::Type::WINSTANDARD);
    // The standard conditions are stored as 255 and not 0, so a zeroed condition would mean
    // something else.
    EXPECT_EQ(static_cast<int>(map.m_victoryCondition.m_type), 255);
    EXPECT_EQ(static_cast<int>(map.m_lossCondition.m_type), 255);
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(map.m_features, nullptr);
    EXPECT_EQ(*map.m_features, MapFormatFeatures());
    EXPECT_TRUE(map.m_players.empty());
    EXPECT_TRUE(map.m_allowedHeroes.empty());
    EXPECT_EQ(map.m_tiles, H3MTileMap{});
    EXPECT_TRUE(map.m_ignoredOffsets.empty());

    // Sub-record defaults that differ from zero.
    EXPECT_EQ(H3MTile{}.m_terType, 255);
    EXPECT_EQ(H3MCustomHeroData{}.m_sex, 255);
    EXPECT_EQ(H3MDisposedHero{}.m_portrait, 255);
    EXPECT_TRUE(H3MGlobalEvent{}.m_humanAffected);
    EXPECT_EQ(H3MCustomHeroDataExt{}, (H3MCustomHeroDataExt{1, 1}));
    const H3MPlayerInfo player;
    EXPECT_EQ(player.m_aiTactic, H3MPlayerInfo::AiTactic::RANDOM);
    EXPECT_EQ(player.m_mainCustomHeroPortrait, 255);
    EXPECT_EQ(player.m_mainCustomHeroId, 255);
    EXPECT_EQ(player.m_team, 255);
}

TEST(H3MMap, PrepareArraysPerFormat)
{
    struct Case {
        MapFormat format;
        uint32_t  ver1;
        size_t    heroes, artifacts, secSkills;
    };
    // The version changes the counts only for some formats. HOTA3 goes from 178 to 179 to 198
    // heroes for m_ver1 of 1, 3 and 5, while WOG with 5 has the same sizes as SOD, and VCMI with 5
    // has those of HOTA3 with 3.
    const Case cases[] = {
        {MapFormat::ROE, 3, 128, 128, 28},
        {MapFormat::AB, 3, 156, 129, 28},
        {MapFormat::SOD, 3, 156, 141, 28},
        {MapFormat::HOTA3, 1, 178, 163, 29},
        {MapFormat::HOTA3, 3, 179, 165, 29},
        {MapFormat::HOTA3, 5, 198, 166, 29},
        {MapFormat::WOG, 5, 156, 141, 28},
        {MapFormat::VCMI, 5, 179, 165, 29},
    };
    for (const auto& c : cases) {
        // Joins format and version into one number for the failure message; since m_ver1 stays
        // below 100, the last two digits are the version.
        SCOPED_TRACE(static_cast<int>(c.format) * 100 + static_cast<int>(c.ver1));
        const H3MMap map = preparedMap(c.format, c.ver1);
        EXPECT_EQ(*map.m_features, MapFormatFeatures(c.format, static_cast<int>(c.ver1)));
        EXPECT_EQ(map.m_players.size(), 8u);
        // The three hero lists are indexed by the same hero number, so they must always have equal
        // length.
        EXPECT_EQ(map.m_allowedHeroes.size(), c.heroes);
        EXPECT_EQ(map.m_customHeroData.size(), c.heroes);
        EXPECT_EQ(map.m_customHeroDataExt.size(), c.heroes);
        EXPECT_EQ(map.m_allowedArtifacts.size(), c.artifacts);
        EXPECT_EQ(map.m_allowedSpells.size(), 70u);
        EXPECT_EQ(map.m_allowedSecSkills.size(), c.secSkills);

        // Sizing also reaches into each hero's own lists, not just the outer vector. New entries
        // keep their record defaults, so m_sex is 255 and not 0.
        for (const auto& hero : map.m_customHeroData) {
            EXPECT_EQ(hero.m_artSet.m_mainSlots.size(), 16u);
            EXPECT_EQ(hero.m_spellSet.m_spells.size(), 70u);
            EXPECT_EQ(hero.m_primSkillSet.m_primSkills.size(), 4u);
            EXPECT_EQ(hero.m_sex, 255);
        }
        for (const auto& ext : map.m_customHeroDataExt)
            EXPECT_EQ(ext, (H3MCustomHeroDataExt{1, 1}));
        for (const auto& player : map.m_players) {
            EXPECT_EQ(player.m_team, 255);
            EXPECT_EQ(player.m_mainCustomHeroId, 255);
        }
        // Lists outside the fixed ones are left alone.
        EXPECT_TRUE(map.m_disposedHeroes.empty());
        EXPECT_TRUE(map.m_placeholderHeroes.empty());
    }
}

TEST(H3MMap, PrepareArraysKeepsEntriesAndShrinksFromTheEnd)
{
    // HOTA3 with version 5 gives 198 heroes, so index 197 is the last one. The marks are placed on
    // both sides of the SOD limits: artifact 140 and hero 155 are the last entries that survive
    // the change, while hero 197 is cut off.
    H3MMap map                              = preparedMap(MapFormat::HOTA3, 5);
    map.m_allowedHeroes[0]                  = 1;
    map.m_allowedHeroes[197]                = 1;
    map.m_allowedArtifacts[140]             = 1;
    map.m_players[7].m_team                 = 3;
    map.m_customHeroData[2].m_bio           = "kept";
    map.m_customHeroDataExt[155].m_unknown1 = 9;
    // One slot too many, to show that lists inside a kept hero are cut back to 16 as well while
    // slot 0 keeps its 5.
    map.m_customHeroData[2].m_artSet.m_mainSlots.push_back(77); // 17 slots
    map.m_customHeroData[2].m_artSet.m_mainSlots[0] = 5;

    // m_ver1 is still 5 here, but SOD sizes do not follow it: the hero lists shrink to 156.
    map.m_format = MapFormat::SOD;
    map.updateFeatures();
    map.prepareArrays();
    EXPECT_EQ(map.m_allowedHeroes.size(), 156u);
    EXPECT_EQ(map.m_allowedHeroes[0], 1);
    EXPECT_EQ(map.m_allowedArtifacts.size(), 141u);
    EXPECT_EQ(map.m_allowedArtifacts[140], 1);
    EXPECT_EQ(map.m_allowedSecSkills.size(), 28u);
    EXPECT_EQ(map.m_players[7].m_team, 3);
    EXPECT_EQ(map.m_customHeroData.size(), 156u);
    EXPECT_EQ(map.m_customHeroData[2].m_bio, "kept");
    EXPECT_EQ(
        map.m_customHeroData[2].m_artSet.m_mainSlots, std::vector<uint32_t>({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(map.m_customHeroDataExt.size(), 156u);
    EXPECT_EQ(map.m_customHeroDataExt[155].m_unknown1, 9);

    // Growing again adds default entries after the kept ones.
    map.m_format         = MapFormat::HOTA1;
    // With m_ver1 of 3 the hero lists grow from 156 to 179, so index 178 is the last added entry.
    // Added m_customHeroDataExt entries start as {1, 1}, not as zeros.
    map.m_hotaVer.m_ver1 = 3;
    map.updateFeatures();
    map.prepareArrays();
    EXPECT_EQ(map.m_allowedHeroes.size(), 179u);
    EXPECT_EQ(map.m_allowedHeroes[178], 0);
    EXPECT_EQ(map.m_customHeroDataExt[178], (H3MCustomHeroDataExt{1, 1}));
}

TEST(H3MMap, CopySharesFeaturesAndObjects)
{
    H3MMap map = preparedMap(MapFormat::AB, 3);
    map.m_objects.push_back(H3MObject{1, {2, 3, 0}, 4, nullptr});
    map.m_ignoredOffsets.insert(42);

    const H3MMap copy = map;
    // This compares pointers, not contents: the copy refers to the very same feature set.
    EXPECT_EQ(copy.m_features, map.m_features);
    EXPECT_EQ(copy.m_allowedArtifacts, map.m_allowedArtifacts);
    EXPECT_EQ(copy.m_objects.size(), 1u);
    EXPECT_EQ(copy.m_objects[0].m_pos, (H3MPos{2, 3, 0}));
    EXPECT_EQ(copy.m_ignoredOffsets, std::set<int64_t>{42});

    // A new feature set replaces the pointer instead of changing the shared one.
    map.m_format = MapFormat::ROE;
    // updateFeatures must install a new set. If it changed the shared one in place, the copy would
    // report 128 heroes while its lists are still sized for 156.
    map.updateFeatures();
    EXPECT_EQ(copy.m_features->m_heroesCount, 156);
    EXPECT_EQ(map.m_features->m_heroesCount, 128);

    // Only the target is checked after the move; map itself is not used again.
    H3MMap moved = std::move(map);
    EXPECT_EQ(moved.m_features->m_heroesCount, 128);
    EXPECT_EQ(moved.m_ignoredOffsets, std::set<int64_t>{42});
}

TEST(H3MMap, GlobalEventPrepareArrays)
{
    const MapFormatFeatures features(MapFormat::SOD, 0);
    H3MGlobalEvent          event;
    // Ten entries are given so that the list has to be cut to eight, while the empty resource list
    // grows to seven zeros. The event takes the features as an argument because it holds no map.
    event.m_players = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    event.prepareArrays(features);
    EXPECT_EQ(event.m_resourceSet.m_resourceAmount, std::vector<uint32_t>(7, 0));
    EXPECT_EQ(event.m_players, std::vector<uint8_t>(8, 1));
}

TEST(H3MMap, PositionsOnTheStream)
{
    Kestrum::ByteOrderBuffer     buffer(Kestrum::ByteArrayHolder{});
    Kestrum::ByteOrderDataStream stream(buffer);
    // A position takes three bytes in the order of its fields, with no padding, so two positions
    // make six bytes. 255 is the largest value a byte can hold.
    stream.writePos(H3MPos{3, 5, 1}).writePos(H3MPos{255, 0, 0});
    EXPECT_EQ(buffer.holder().ref(), (std::vector<uint8_t>{3, 5, 1, 255, 0, 0}));

    H3MPos a, b;
    // Reading starts at the first byte although the same stream has just written six, so reading
    // and writing keep separate positions.
    stream.readPos(a).readPos(b);
    EXPECT_EQ(a, (H3MPos{3, 5, 1}));
    EXPECT_EQ(b, (H3MPos{255, 0, 0}));
    // Both positions have used up all six bytes, so a third read must throw instead of returning a
    // partly filled position.
    EXPECT_THROW(stream.readPos(a), std::runtime_error);
}
