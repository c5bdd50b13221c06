// Nested structs: their defaults, the omission of members equal to them, rewards and filters.

#include "Json/MapJsonFixture.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureSquad.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Records/Reward.hpp"

#include <set>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Zarovia::Core::AdventureArmy;
using Zarovia::Core::AdventureSquad;
using Zarovia::Core::AdventureStack;
using Zarovia::Core::ArtifactClass;
using Zarovia::Core::ArtifactTag;
using Zarovia::Core::Reward;
using Zarovia::Core::SpellTag;

namespace {

using MapJsonNestedTest = MapJsonTest;

// {} reads as the struct's default instance, every member included, and writes back as {}.
template<class V>
void expectEmptyIsDefault(const MapJsonTest& test)
{
    // Takes the codec's own default as the starting value and compares it below with V(), so the
    // two notions of a default cannot drift apart.
    V value = MapJson::defaultValue<V>();
    MapJson::readStruct(test.filling(), M({}), value);
    PropertyTree full, expected, omitted;
    // Compared in the full written form and not with ==, because the equality of some of these
    // types leaves stored members out. A difference in such a member still shows here.
    MapJson::writeStruct(MapJsonTest::s_full, value, full);
    MapJson::writeStruct(MapJsonTest::s_full, V(), expected);
    EXPECT_EQ(full, expected);
    MapJson::writeStruct(MapJsonTest::s_omitting, value, omitted);
    EXPECT_EQ(omitted, M({}));
}

TEST_F(MapJsonNestedTest, EmptyObjectsReadTheDefaults)
{
    // The helper is a free function, so the fixture is passed in to supply the reader with its
    // database.
    expectEmptyIsDefault<ZRPos>(*this);
    expectEmptyIsDefault<Core::ObjectDefIndex>(*this);
    expectEmptyIsDefault<Core::UnitWithCount>(*this);
    expectEmptyIsDefault<Core::HeroPrimaryParams>(*this);
    expectEmptyIsDefault<AdventureSquad>(*this);
    expectEmptyIsDefault<ZRGuards>(*this);
    expectEmptyIsDefault<ZRMessageWithBattle>(*this);
    expectEmptyIsDefault<ZRHeroData>(*this);
    expectEmptyIsDefault<ZRQuest>(*this);
    expectEmptyIsDefault<Reward>(*this);
    expectEmptyIsDefault<Core::SpellFilter>(*this);
    expectEmptyIsDefault<Core::ArtifactFilter>(*this);
    expectEmptyIsDefault<ZRDebugTile>(*this);

    // The values that are not zero, false or empty are part of the format.
    const Core::ObjectDefIndex index = read<Core::ObjectDefIndex>(M({}), {"x", "y", 7});
    // Starting from 7 and two texts, each member is replaced, and the number becomes -1 and not 0.
    EXPECT_EQ(index, (Core::ObjectDefIndex{"", "", -1}));

    // Changes one direct member and one two levels down. The node has no "army" key, so the nested
    // hero must return to its default together with the whole army.
    ZRHeroData changed;
    changed.m_portrait              = 3;
    changed.m_army.hero.newBornHero = false;
    const ZRHeroData data           = read<ZRHeroData>(M({}), changed);
    EXPECT_EQ(data.m_portrait, -1);
    EXPECT_EQ(data.m_sex, -1);
    EXPECT_TRUE(data.m_army.hero.newBornHero);
    EXPECT_EQ(data.m_army.hero.levelupsWithoutWisdom, 1);
    EXPECT_EQ(data.m_army.hero.levelupsWithoutSchool, 1);

    // Starts both days at values other than -1, so that the result can only come from filling the
    // absent keys.
    const ZRQuest quest = read<ZRQuest>(M({}), ZRQuest{.m_lastDay = 4, .m_minimumDay = 5});
    EXPECT_EQ(quest.m_lastDay, -1);
    EXPECT_EQ(quest.m_minimumDay, -1);
    EXPECT_EQ(quest.m_type, ZRQuest::Type::Invalid);

    EXPECT_EQ(read<Reward>(M({}), Reward{.mpMode = Reward::MovePointsMode::Set}).mpMode, Reward::MovePointsMode::Give);

    // The three members set to 0 here must come back as 120, 180 and -2. The others already start
    // at their defaults and must still hold them after the read.
    const ZRDebugTile tile = read<ZRDebugTile>(M({}), ZRDebugTile{.m_brushAlpha = 0, .m_penAlpha = 0, .m_textColor = 0});
    EXPECT_EQ(tile.m_brushAlpha, 120);
    EXPECT_EQ(tile.m_penAlpha, 180);
    EXPECT_EQ(tile.m_textColor, -2);
    EXPECT_EQ(tile.m_textAlpha, 255);
    EXPECT_EQ(tile.m_shape, 1);
    EXPECT_EQ(tile.m_shapeRadius, 2);

    AdventureSquad squad;
    // The list has one element, an empty object, so a stack is created with its own defaults.
    // Writing keeps that element as {}, since a list with one default stack is not an empty list.
    MapJson::readStruct(filling(), M({{"stacks", L({M({})})}}), squad);
    // Stops the test here if the size is wrong, because the next line indexes the list.
    ASSERT_EQ(squad.stacks.size(), 1u);
    EXPECT_EQ(squad.stacks[0].r, -1);
    EXPECT_EQ(write(squad), M({{"stacks", L({M({})})}}));
}

TEST_F(MapJsonNestedTest, MembersThatOnlyTheWrittenFormTellApartSurvive)
{
    // Squads compare equal by their stacks alone, heroes leave some stored members out of their
    // comparison; the writer still keeps every member that differs from the default.
    ZRMessageWithBattle message;
    // The squad still has no stacks, so by == it equals the default. Had the writer decided by ==,
    // the whole "guards" key would be left out and the flag lost. The difference sits two structs
    // down, and each level on the way has to notice it.
    message.m_guards.m_creatures.useCompactFormation = true;
    const PropertyTree written                       = write(message);
    EXPECT_EQ(written, M({{"guards", M({{"creatures", M({{"useCompactFormation", S(true)}})}})}}));
    EXPECT_TRUE(read<ZRMessageWithBattle>(written).m_guards.m_creatures.useCompactFormation);

    ZRHeroData data;
    // Each of these members is moved off its default, so a value lost on the way would come back
    // as the default and fail its check below.
    data.m_army.hero.newBornHero           = false;
    data.m_army.hero.thisDayMovePoints     = 1500;
    data.m_army.hero.levelupsWithoutSchool = 4;
    data.m_army.hero.artifactsBagList      = {&axe};
    data.m_army.squad.useCompactFormation  = true;
    const ZRHeroData back                  = read<ZRHeroData>(write(data));
    EXPECT_FALSE(back.m_army.hero.newBornHero);
    EXPECT_EQ(back.m_army.hero.thisDayMovePoints, 1500);
    EXPECT_EQ(back.m_army.hero.levelupsWithoutSchool, 4);
    EXPECT_EQ(back.m_army.hero.artifactsBagList, data.m_army.hero.artifactsBagList);
    EXPECT_TRUE(back.m_army.squad.useCompactFormation);
    // The full form compares each stored member, including those that the hero's == ignores.
    EXPECT_EQ(write(back, s_full), write(data, s_full));

    // An army that differs in its squad alone writes the hero as {} (always written) and the squad.
    ZRHeroData stacked;
    // The stack's r is at its default and stays out, which leaves the count and the unit.
    stacked.m_army.squad.stacks = {AdventureStack(&pike, 4)};
    EXPECT_EQ(write(stacked),
        M({{"army", M({{"hero", M({})}, {"squad", M({{"stacks", L({M({{"n", S(4)}, {"id", T("unit.pike")}})})}})}})}}));

    // Order and case count.
    ZRQuest quest;
    // The ring before the axe is not id order, so a writer that sorted this list would be caught.
    // A spellbook, by contrast, is written sorted.
    quest.m_artifacts     = {&ring, &axe};
    quest.m_completedText = "Done";
    EXPECT_EQ(write(quest), M({{"artifacts", L({T("art.ring"), T("art.axe")})}, {"completedText", T("Done")}}));
}

TEST_F(MapJsonNestedTest, NestedStructForms)
{
    // With a single key given, the other members take their defaults on reading and drop out again
    // on writing, so each text comes back as it was.
    EXPECT_EQ(write(read<Core::ObjectDefIndex>(M({{"v", T("a")}}))), M({{"v", T("a")}}));
    EXPECT_EQ(write(read<Core::ObjectDefIndex>(M({{"f", S(3)}}))), M({{"f", S(3)}}));

    // One value three levels down fills the rest with 0. On writing, the zeros beside it and the
    // untouched second half disappear, leaving just the path to attack.
    const ZRQuest quest = read<ZRQuest>(M({{"primary", M({{"ad", M({{"attack", S(2)}})}})}}));
    EXPECT_EQ(quest.m_primary, (Core::HeroPrimaryParams{{2, 0}, {0, 0}}));
    EXPECT_EQ(write(quest), M({{"primary", M({{"ad", M({{"attack", S(2)}})}})}}));

    const ZRMessageWithBattle message = read<ZRMessageWithBattle>(M({{"hasMessage", S(true)}}));
    EXPECT_TRUE(message.m_hasMessage);
    EXPECT_EQ(message.m_message, "");
    EXPECT_FALSE(message.m_guards.m_hasGuards);
    // A struct member refuses a node of the wrong kind, whereas a list or set member ignores one
    // and keeps its content.
    EXPECT_EQ(errorOf([&] { read<ZRMessageWithBattle>(M({{"guards", L({})}})); }), "Invalid variant access, map expected");

    // A hero's data round-trips with its army's lists and maps.
    ZRHeroData data;
    // Sets links, a set, maps and a 64-bit number together, since each takes a different path
    // through the codec.
    data.m_hasName                = true;
    data.m_name                   = "Valeska";
    data.m_army.hero.library      = &valeska;
    data.m_army.hero.spellbook    = {&haste, &bolt};
    data.m_army.hero.artifactsOn  = {{Core::ArtifactSlotType::Ring, &ring}};
    data.m_army.hero.artifactsBag = {{&axe, 2}};
    data.m_army.hero.secSkills    = {{&wisdom, 2}};
    // Larger than the 4294967295 that 32 bits can hold, so a narrowing anywhere in the round trip
    // would change it.
    data.m_army.hero.experience   = 5'000'000'000;
    const PropertyTree written    = write(data);
    // Haste is listed first above and is registered first, yet bolt comes first here because the
    // spells are written in id order.
    EXPECT_EQ(written["army"]["hero"]["spellbook"], L({T("spell.bolt"), T("spell.haste")}));
    // Skills use their own names, skillId and level, in place of the "key" and "value" of the
    // generic key-value lists.
    EXPECT_EQ(written["army"]["hero"]["secSkills"], L({M({{"skillId", T("skill.wisdom")}, {"level", S(2)}})}));
    EXPECT_EQ(write(read<ZRHeroData>(written), s_full), write(data, s_full));
}

TEST_F(MapJsonNestedTest, RewardsAndFilters)
{
    // Mixes repeats, alternative names, unknown names and both unit forms in one reward, so that
    // the writer's normalised output differs visibly from this input.
    const Reward reward = read<Reward>(M({
        {"randomUnits", L({M({{"levels", L({S(3), S(1), S(3)})}, {"value", S(9)}})})},
        {"artifacts",
            L({M({}), M({{"classes", L({T("relic"), T("relic2")})}, {"tags", L({T("stats"), T("xx"), T("control")})}})})},
        {"spells",
            M({{"levels", L({S(3), S(1), S(3)})}, {"notTags", L({T("ice"), T("fire")})}, {"onlySpells", L({T("spell.haste")})}})},
        {"units", L({T("unit.archer=3"), M({{"n", S(5)}})})},
        {"mpMode", T("set")},
        {"exp", S(int64_t(5'000'000'000))},
    }));
    // These levels are a set, so 3, 1, 3 becomes 1, 3. The spell filter's levels further down are
    // a list and keep all three values in their order.
    EXPECT_EQ(reward.randomUnits.at(0).levels, (std::set<int32_t>{1, 3}));
    ASSERT_EQ(reward.artifacts.size(), 2u);
    // An empty filter object stays in the list as a default filter and is not skipped.
    EXPECT_EQ(reward.artifacts[0], Core::ArtifactFilter());
    // Some names are aliases: "relic2" reads as Special, and "fire" in the spell tags reads as
    // Mind.
    EXPECT_EQ(reward.artifacts[1].classes, (std::vector<ArtifactClass>{ArtifactClass::Relic, ArtifactClass::Special}));
    // The unknown tag "xx" keeps its place as Invalid, so the tags after it do not move.
    EXPECT_EQ(
        reward.artifacts[1].tags, (std::vector<ArtifactTag>{ArtifactTag::Stats, ArtifactTag::Invalid, ArtifactTag::Control}));
    EXPECT_EQ(reward.spells.levels, (std::vector<int32_t>{3, 1, 3}));
    EXPECT_EQ(reward.spells.notTags, (std::vector<SpellTag>{SpellTag::Ice, SpellTag::Mind}));
    // Both unit forms may stand in one list. The object without an id gives a null unit that keeps
    // its count of 5.
    EXPECT_EQ(reward.units, (std::vector<Core::UnitWithCount>{{&archer, 3}, {nullptr, 5}}));
    // The name is matched by case: the lower-case "set" gives Invalid, not Set.
    EXPECT_EQ(reward.mpMode, Reward::MovePointsMode::Invalid);
    EXPECT_EQ(reward.exp, 5'000'000'000);

    // Aliases come out under their main names, "special" and "mind". Invalid has no common
    // spelling: an artifact tag writes "" and mpMode writes "Invalid".
    const PropertyTree written = write(reward);
    EXPECT_EQ(written,
        M({
            {"randomUnits", L({M({{"levels", L({S(1), S(3)})}, {"value", S(9)}})})},
            {"artifacts",
                L({M({}), M({{"classes", L({T("relic"), T("special")})}, {"tags", L({T("stats"), T(""), T("control")})}})})},
            {"spells",
                M({{"levels", L({S(3), S(1), S(3)})}, {"notTags", L({T("ice"), T("mind")})},
                    {"onlySpells", L({T("spell.haste")})}})},
            {"units", L({M({{"id", T("unit.archer")}, {"n", S(3)}}), M({{"n", S(5)}})})},
            {"mpMode", T("Invalid")},
            {"exp", S(int64_t(5'000'000'000))},
        }));
    // The text has changed from the first input, but its meaning must not, so both spellings of
    // Invalid have to read back as Invalid.
    EXPECT_EQ(read<Reward>(written), reward);

    // Luck and morale, and the primary parameters, leave out what is 0.
    Reward stats;
    stats.rng.morale              = -1;
    // The stored key is the short "int", not the member's name.
    stats.stat.magic.intelligence = 2;
    EXPECT_EQ(write(stats), M({{"rng", M({{"morale", S(-1)}})}, {"stat", M({{"magic", M({{"int", S(2)}})}})}}));
    EXPECT_EQ(read<Reward>(write(stats)), stats);
}

TEST_F(MapJsonNestedTest, ContainersOfStructsAndScalars)
{
    // Lists of structs: a non-list leaves the list, an element that is not an object fails after
    // the elements before it.
    std::vector<ZRPos> tiles{{1, 1, 1}};
    MapJson::readList(filling(), M({}), tiles);
    EXPECT_EQ(tiles.size(), 1u);
    // The old position (1, 1, 1) is dropped, then {x: 2} and {} are read as (2, 0, 0) and (0, 0,
    // 0) before the text "x" throws. Both stay in the list, so a failed read leaves a partial
    // result and not the former one.
    EXPECT_EQ(errorOf([&] {
        MapJson::readList(filling(), L({M({{"x", S(2)}}), M({}), T("x")}), tiles);
    }),
        "Invalid variant access, map expected");
    EXPECT_EQ(tiles, (std::vector<ZRPos>{{2, 0, 0}, {0, 0, 0}}));
    PropertyTree node;
    // A default element is still written, as {}, because leaving it out would change the list's
    // length and the place of later elements.
    MapJson::writeList(s_omitting, tiles, node);
    EXPECT_EQ(node, L({M({{"x", S(2)}}), M({})}));
    // The node still holds the previous list, so [] shows that writing an empty list clears it.
    MapJson::writeList(s_omitting, std::vector<uint8_t>{}, node);
    EXPECT_EQ(node, L({}));

    // Integer lists keep their width.
    std::vector<int32_t> heats;
    // 4294967297 is 2^32 + 1, and its low 32 bits are 1.
    MapJson::readList(filling(), L({S(int64_t(4294967297)), S(-2)}), heats);
    EXPECT_EQ(heats, (std::vector<int32_t>{1, -2}));

    // Sets of texts.
    std::set<std::string> names;
    // The number 5 is no text and reads as "", which becomes an element of its own; the second "b"
    // collapses into the first.
    MapJson::readSet(filling(), L({T("b"), T("a"), T("b"), S(5)}), names);
    EXPECT_EQ(names, (std::set<std::string>{"", "a", "b"}));
    EXPECT_EQ(errorOf([&] { MapJson::readSet(filling(), L({L({})}), names); }), "Invalid variant access, scalar expected");

    // Score maps keyed by attribute name: unknown names give "Invalid", the last in key order wins.
    std::map<Core::ScoreAttr, int64_t> score{{Core::ScoreAttr::Army, 1}};
    // "aaa" and "zzz" both become Invalid, so 7 is stored first and then replaced by 3. Army is
    // not in the node and keeps its 1, and 2.9 is cut to 2.
    MapJson::readMap(filling(), M({{"Gold", S(5)}, {"aaa", S(7)}, {"zzz", S(3)}, {"Upgrade", S(2.9)}}), score);
    EXPECT_EQ(score,
        (std::map<Core::ScoreAttr, int64_t>{{Core::ScoreAttr::Invalid, 3}, {Core::ScoreAttr::Army, 1}, {Core::ScoreAttr::Gold, 5},
            {Core::ScoreAttr::Upgrade, 2}}));
    EXPECT_EQ(errorOf([&] {
        MapJson::readMap(filling(), M({{"Gold", L({})}}), score);
    }),
        "Invalid variant access, scalar expected");
    // Omitting defaults applies to struct members, not to map entries: a score of 0 is written,
    // since its key would otherwise be lost.
    MapJson::writeMap(s_omitting, std::map<Core::ScoreAttr, int64_t>{{Core::ScoreAttr::Gold, 0}}, node);
    EXPECT_EQ(node, M({{"Gold", S(0)}}));
    MapJson::writeMap(s_omitting, std::map<Core::ScoreAttr, int64_t>{}, node);
    EXPECT_EQ(node, M({}));

    // Hero data lists: an element whose members are all default is {}.
    std::vector<ZRHeroData> heroes(2);
    // Changes the second hero alone, so the first must keep its place as {} for the second to be
    // found at index 1 again.
    heroes[1].m_sex = 1;
    MapJson::writeList(s_omitting, heroes, node);
    EXPECT_EQ(node, L({M({}), M({{"sex", S(1)}})}));
    std::vector<ZRHeroData> back;
    MapJson::readList(filling(), node, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].m_sex, 1);
    // The {} element gets the default of -1, not 0.
    EXPECT_EQ(back[0].m_sex, -1);
}

}
