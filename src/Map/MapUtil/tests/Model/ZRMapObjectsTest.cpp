/*
 * Pins down the values that freshly built map objects start with, which members their equality
 * compares, how an object definition is picked, and how enums turn into names and back. Expected
 * defaults and fallbacks are written as literal values, so changing one in the model fails here.
 * The equality and selection tests run tables of cases and print the case's name or index on
 * failure. The tests share no state.
 */
#include "Model/ZRMap.hpp"

#include "Records/LibraryObjectDef.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Zarovia;

TEST(ZRMapObjects, DefaultsThatAreNotZero)
{
    const ZRVisitable visitable;
    // 0 is a real coordinate, so an object that has not been placed sits at -1 on each axis,
    // outside any map.
    EXPECT_EQ(visitable.m_pos, ZRPos(-1, -1, -1));
    EXPECT_EQ(visitable.m_defIndex.forcedIndex, -1);
    EXPECT_EQ(visitable.m_customChoice, -1);
    EXPECT_EQ(visitable.m_creatureCount, -1);
    EXPECT_EQ(visitable.m_unknown0, 0u);
    EXPECT_EQ(visitable.m_unknown1, 1u);
    EXPECT_EQ(visitable.m_unknown2, 1u);
    EXPECT_EQ(visitable.m_unknown3, 0u);
    EXPECT_EQ(visitable.m_unknown4, 0u);

    const ZRRandomDwelling dwelling;
    EXPECT_TRUE(dwelling.m_hasFaction);
    EXPECT_TRUE(dwelling.m_hasLevel);
    EXPECT_TRUE(ZRGarison().m_removableUnits);
    const ZRLocalEvent event;
    // The human flag starts true and the computer flag false, the same split as in the town event
    // below.
    EXPECT_TRUE(event.m_humanActivate);
    EXPECT_FALSE(event.m_computerActivate);
    EXPECT_FALSE(event.m_removeAfterVisit);
    // The default type has the value 0, which has no name: EnumNamesAndFallbacks turns it into an
    // empty string.
    EXPECT_EQ(static_cast<int>(ZRRandomArtifact().m_type), 0);

    const ZRMonster monster;
    EXPECT_EQ(monster.m_randomLevel, -1);
    EXPECT_EQ(monster.m_aggressionMin, 1);
    EXPECT_EQ(monster.m_aggressionMax, 10);
    EXPECT_EQ(monster.m_joinPercent, 100);
    EXPECT_EQ(monster.m_upgradedStack, ZRMonster::UpgradedStack::Random);
    EXPECT_EQ(monster.m_splitStackExact, -1);
    EXPECT_EQ(ZRBank().m_upgradedStack, ZRBank::UpgradedStack::Random);
    EXPECT_EQ(ZRBank().m_guardsVariant, -1);
    EXPECT_EQ(ZRShrine().m_randomLevel, -1);
    EXPECT_EQ(ZRScholar().m_type, ZRScholar::Type::Random);

    ZRQuest quest;
    quest.m_type = ZRQuest::Type::KillHero;
    // Setting the type alone leaves both day members at -1.
    EXPECT_EQ(quest.m_lastDay, -1);
    EXPECT_EQ(quest.m_minimumDay, -1);

    const ZRHero hero;
    EXPECT_EQ(hero.m_pos, ZRPos(-1, -1, -1));
    EXPECT_EQ(hero.m_patrolRadius, -1);
    EXPECT_EQ(hero.m_unknown1, 1u);
    EXPECT_EQ(hero.m_unknown2, 1u);
    EXPECT_EQ(ZRPlayer().m_team, -1);
    EXPECT_EQ(ZRPlayer().m_mainCustomHeroPortrait, 255);
    // This is the default of a new player, not the fallback for an unknown tactic name, which is
    // NONE.
    EXPECT_EQ(ZRPlayer().m_aiTactic, ZRPlayer::AiTactic::RANDOM);
    EXPECT_TRUE(ZRTown().m_spellResearch);
    EXPECT_TRUE(ZRTownEvent().m_humanAffected);
    EXPECT_FALSE(ZRTownEvent().m_computerAffected);
    EXPECT_TRUE(ZRGlobalMapEvent().m_humanAffected);
    EXPECT_EQ(ZRVictoryCondition().m_type, ZRVictoryCondition::Type::WINSTANDARD);
    EXPECT_EQ(ZRLossCondition().m_type, ZRLossCondition::Type::LOSSSTANDARD);
    EXPECT_EQ(ZRDebugTile().m_textColor, -2);

    const ZRMap map;
    EXPECT_TRUE(map.m_anyPlayers);
    EXPECT_TRUE(map.m_config.m_allowSpecialWeeks);
    EXPECT_EQ(map.m_config.m_roundLimit, 100);
    EXPECT_EQ(map.m_rngTemplate.m_roughTilePercentage, 12);
    EXPECT_EQ(map.m_rngTemplate.m_userSettings.m_mapSize, 144);
    EXPECT_EQ(ZRCustomHeroDataExt().m_unknown1, 1);
}

// Each case changes one thing on a copy of a common base and states whether the two still compare
// equal.
TEST(ZRMapObjects, EqualityNoticesEveryCommonMember)
{
    // The stacks keep the addresses of these units, so both have to outlive the cases.
    const Core::LibraryUnit unitA, unitB;
    struct Case {
        const char*                     name;
        std::function<void(ZRGarison&)> change;
        bool                            equal;
    };
    // A case only proves something if its new value differs from the base: the forced index goes
    // from -1 to 0, and z from -1 to 0. The last two cases expect equality, because the garison's
    // formation flag and its estimate take no part in the comparison.
    const std::vector<Case> cases{
        {"nothing", [](ZRGarison&) {}, true},
        {"x", [](ZRGarison& o) { o.m_pos.m_x = 3; }, false},
        {"z", [](ZRGarison& o) { o.m_pos.m_z = 0; }, false},
        {"order", [](ZRGarison& o) { o.m_order = 1; }, false},
        {"variant", [](ZRGarison& o) { o.m_defIndex.variant = "v"; }, false},
        {"substitution", [](ZRGarison& o) { o.m_defIndex.substitution = "s"; }, false},
        {"forced index", [](ZRGarison& o) { o.m_defIndex.forcedIndex = 0; }, false},
        {"guard", [](ZRGarison& o) { o.m_guard = 5; }, false},
        {"score entry", [](ZRGarison& o) { o.m_score[Core::ScoreAttr::Gold] = 0; }, false},
        {"generationId", [](ZRGarison& o) { o.m_generationId = "g"; }, false},
        {"fixedDef",
            [](ZRGarison& o) {
                // Static, so that the address stored in m_fixedDef stays valid after the lambda
                // returns.
                static const Core::LibraryObjectDef def;
                o.m_fixedDef = &def;
            },
            false},
        {"removableUnits", [](ZRGarison& o) { o.m_removableUnits = false; }, false},
        {"garison stack", [&](ZRGarison& o) { o.m_garison.stacks.emplace_back(&unitB, 4); }, false},
        {"garison formation only", [](ZRGarison& o) { o.m_garison.useCompactFormation = true; }, true},
        {"garison estimate only", [](ZRGarison& o) { o.m_garison.estimated.armySpeed = 9; }, true},
    };
    for (const Case& c : cases) {
        ZRGarison base;
        // With gold at 1 in the base, the "score entry" case changes an existing entry from 1 to 0
        // instead of adding one.
        base.m_score[Core::ScoreAttr::Gold] = 1;
        base.m_garison.stacks.emplace_back(&unitA, 2);
        ZRGarison changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal) << c.name;
    }

    ZRMessageWithBattle message, guarded;
    guarded.m_guards.m_creatures.stacks.emplace_back(&unitA, 1);
    EXPECT_FALSE(message == guarded);
    // Both objects now hold one stack of the same unit and count, so r alone, 2 against -1, has to
    // make them unequal.
    guarded.m_guards.m_creatures.stacks.back().r = 2;
    ZRMessageWithBattle other                    = guarded;
    other.m_guards.m_creatures.stacks.back().r   = -1;
    EXPECT_FALSE(other == guarded);

    ZRQuest quest, withText;
    withText.m_completedText = "done";
    EXPECT_FALSE(quest == withText);
}

// The lookup takes two steps. The variant is searched first, falling back to the entry under the
// empty key; then the definition found is replaced by its substitution of the given name, if it
// has one. So "missing" with "snow" falls back to plain, and plain's substitution gives snow.
// Without a match or a default entry the result is null.
TEST(ZRMapObjects, DefSelection)
{
    Core::LibraryObjectDef plain, snow, substitute;
    plain.substitutions["snow"] = &snow;

    Core::ObjectDefMappings withDefault;
    withDefault.m[""]      = &plain;
    withDefault.m["other"] = &substitute;
    Core::ObjectDefMappings noDefault;
    noDefault.m["other"] = &substitute;

    struct Case {
        const Core::ObjectDefMappings* mappings;
        Core::ObjectDefIndex           index;
        const Core::LibraryObjectDef*  expected;
    };
    // The forced indexes 3 and 7 do not affect the result. "other" with "snow" stays substitute,
    // since the substitutions belong to plain and are not searched for another definition.
    const std::vector<Case> cases{
        {&withDefault, {"", "", -1}, &plain},
        {&withDefault, {"other", "", -1}, &substitute},
        {&withDefault, {"missing", "", -1}, &plain},
        {&withDefault, {"missing", "snow", 3}, &snow},
        {&withDefault, {"", "snow", -1}, &snow},
        {&withDefault, {"", "sand", -1}, &plain},
        {&withDefault, {"other", "snow", -1}, &substitute},
        {&noDefault, {"missing", "", -1}, nullptr},
        {&noDefault, {"", "", -1}, nullptr},
        {&withDefault, {"", "", 7}, &plain},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].mappings->get(cases[i].index), cases[i].expected) << "case " << i;
}

// An unknown name gives a fallback chosen for each enum instead of an error, and a value without a
// name gives an empty string.
TEST(ZRMapObjects, EnumNamesAndFallbacks)
{
    using Kestrum::Reflection::enumFromName;
    using Kestrum::Reflection::enumToName;
    EXPECT_EQ(enumToName(ZRVictoryCondition::Type::WINSTANDARD), "WINSTANDARD");
    EXPECT_EQ(enumFromName<ZRVictoryCondition::Type>("WINBIG"), ZRVictoryCondition::Type::WINSTANDARD);
    EXPECT_EQ(enumFromName<ZRLossCondition::Type>(""), ZRLossCondition::Type::LOSSSTANDARD);
    EXPECT_EQ(enumFromName<ZRPlayer::AiTactic>("SLEEPER"), ZRPlayer::AiTactic::NONE);
    EXPECT_EQ(enumToName(ZRRandomArtifact::Type{}), "");
    EXPECT_EQ(enumFromName<ZRRandomArtifact::Type>("Relic"), ZRRandomArtifact::Type::Relic);
    EXPECT_EQ(enumToName(MapFormat::HC), "HC");
    EXPECT_EQ(enumFromName<MapFormat>("H4"), MapFormat::Invalid);
    EXPECT_EQ(enumFromName<ZRRngConnectionPath::Road>("Highway"), ZRRngConnectionPath::Road::NoRoad);
    EXPECT_EQ(enumFromName<ZRScoreSettings::ObjectType>("Nowhere"), ZRScoreSettings::ObjectType::Segment);
    EXPECT_EQ(ZRScoreSettings::attrToString(Core::ScoreAttr::SpellAny), "SpellAny");
    EXPECT_EQ(ZRScoreSettings::attrToString(static_cast<Core::ScoreAttr>(99)), "");
}
