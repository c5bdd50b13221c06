// Every formula of the shipped databases runs in the rules model: the skills at each mastery for a
// specialist and for another hero, every worn artifact, every spell's damage, battle effect and
// target check, at each mastery, with and without a speciality, on units of every tier.

#include "ContentDatabase.hpp"
#include "Battle/BattleEstimation.hpp"
#include "Battle/BattleStack.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;

namespace {

// Formulas are run here mostly to see that they evaluate at all: the first two tests fail on an
// exception or a negative damage, not on a wrong figure. Skills and artifacts go through
// estimate(), which calculates a small army led by a hero, while spells are applied to a battle
// stack made by hand, without a battle manager. The last test then pins exact figures for a few
// spells on pikemen of sod_base.
const char* const s_databases[] = {"sod_base", "hota_base", "hota_factory"};

// A hero of the database whose speciality is (or, with specialist false, is not) the skill.
const LibraryHero* heroFor(const IGameDatabase* db, const LibrarySecondarySkill* skill, bool specialist)
{
    // Comparing the match with the flag lets one loop serve both questions: with true the first
    // hero specialised in the skill is returned, with false the first one who is not.
    for (const LibraryHero* hero : db->heroes()->records())
        if ((hero->specId->skillId == skill) == specialist)
            return hero;
    // Not an error: a skill may have no specialist, and the caller then skips that half of its
    // checks.
    return nullptr;
}

bool wearable(ArtifactSlotType slot)
{
    // The slots are tested as two ranges of the enum's numbers, up to Misc and from Ring1 to
    // Misc4. A slot added to the enum is therefore accepted or refused by its position, so this
    // has to be looked at when the order changes.
    const int value = static_cast<int>(slot);
    return value <= static_cast<int>(ArtifactSlotType::Misc)
        || (value >= static_cast<int>(ArtifactSlotType::Ring1) && value <= static_cast<int>(ArtifactSlotType::Misc4));
}

void estimate(
    const IGameDatabase* db, const LibraryHero* hero, std::vector<HeroSkill> skills, const LibraryArtifact* artifact = nullptr)
{
    // A new army for each call, so no skill or artifact of an earlier call takes part.
    AdventureArmy army;
    army.hero.library   = hero;
    army.hero.level     = 12;
    army.hero.primary   = {{3, 3}, {3, 3}};
    army.hero.secSkills = std::move(skills);
    if (artifact)
        army.hero.artifactsOn[artifact->slot] = artifact;
    army.squad.stacks.emplace_back(db->units()->find("sod.unit.pikeman"), 10);
    // The result is dropped. An exception is the only thing the callers look for.
    AdventureEstimation(db).calculateArmy(army, nullptr);
}

}

TEST(ContentFormulas, SkillAndArtifactFormulasRunOnHeroes)
{
    for (const char* id : s_databases) {
        SCOPED_TRACE(id);
        const IGameDatabase* db = contentDatabase(id);
        for (const LibrarySecondarySkill* skill : db->secSkills()->records()) {
            for (bool specialist : {true, false}) {
                const LibraryHero* hero = heroFor(db, skill, specialist);
                if (!hero)
                    continue;
                // Skill masteries are counted from 0 to 2, whereas the spells in the next test go
                // from 0 to 3.
                for (int32_t level = 0; level < 3; ++level)
                    EXPECT_NO_THROW(estimate(db, hero, {{skill, level}})) << skill->id << " " << level << " " << hero->id;
            }
        }
        const LibraryHero* orrin = db->heroes()->find("sod.hero.orrin");
        for (const LibraryArtifact* artifact : db->artifacts()->records()) {
            if (!wearable(artifact->slot))
                continue;
            // The hero keeps his starting skills, so an artifact's formulas run together with
            // those of the skills.
            EXPECT_NO_THROW(estimate(db, orrin, orrin->secondarySkills, artifact)) << artifact->id;
        }
    }
}

TEST(ContentFormulas, SpellFormulasAndTargetChecksRun)
{
    for (const char* id : s_databases) {
        SCOPED_TRACE(id);
        const IGameDatabase*    db = contentDatabase(id);
        const GeneralEstimation general(db->gameRules());
        const BattleEstimation  battle(db->gameRules());
        for (const char* unitId : {"sod.unit.pikeman", "sod.unit.skeleton", "sod.unit.ballista", "sod.unit.angel"}) {
            const LibraryUnit* unit = db->units()->find(unitId);
            ASSERT_NE(unit, nullptr);
            // The battle stacks below are given its address, so it has to outlive them.
            AdventureStack adventure(unit, 10);
            for (const LibrarySpell* spell : db->spells()->records()) {
                for (int32_t level = 0; level < 4; ++level) {
                    // -1 stands for a hero without a speciality in the spell, 12 for a specialist
                    // of level 12.
                    for (int32_t specLevel : {-1, 12}) {
                        SCOPED_TRACE(spell->id + " " + std::to_string(level) + " " + std::to_string(specLevel) + " " + unitId);
                        SpellCastParams cast;
                        cast.spell         = spell;
                        cast.sp            = 5;
                        cast.level         = level;
                        cast.heroSpecLevel = specLevel;
                        // Timed effects run on a stack; the formulas of every other spell give its figure.
                        BattleStack stack(&adventure, nullptr, BattleStack::Side::Attacker);
                        // Filled in by hand, as no battle is started here; the calculation takes
                        // the unit's own figures from it.
                        stack.estimatedOnStart.primary = unit->primary;
                        if (spell->type == LibrarySpell::Type::Temp) {
                            stack.appliedEffects.push_back({cast, 3});
                            EXPECT_NO_THROW(battle.calculateUnitStats(stack));
                        } else {
                            for (int index : {0, 2}) {
                                // Starts below zero, so a formula that throws before giving a
                                // figure fails the next check as well.
                                int damage = -1;
                                // The integer division leaves the tier: levels 10 and 11 both give
                                // 1.
                                EXPECT_NO_THROW(damage = general.spellBaseDamage(unit->level / 10, cast, index, false));
                                EXPECT_GE(damage, 0);
                            }
                        }
                        // Only that the check runs is tested; whether the spell may hit the unit
                        // is not looked at.
                        EXPECT_NO_THROW(battle.checkSpellTarget(stack, spell));
                    }
                }
            }
        }
    }
}

TEST(ContentFormulas, SpellFiguresOnAStack)
{
    const IGameDatabase*   db = contentDatabase("sod_base");
    const BattleEstimation battle(db->gameRules());
    const LibraryUnit*     pike = db->units()->find("sod.unit.pikeman");
    AdventureStack         adventure(pike, 10);
    // Each call puts one effect on a new stack, so the figures below never add up over several
    // spells. The result is returned as a copy and stays valid after the stack is gone.
    auto                   under = [&](const char* spellId, int32_t level, int32_t specLevel = -1) {
        BattleStack stack(&adventure, nullptr, BattleStack::Side::Attacker);
        stack.estimatedOnStart.primary = pike->primary;
        SpellCastParams cast;
        cast.spell         = db->spells()->find(spellId);
        cast.level         = level;
        cast.heroSpecLevel = specLevel;
        stack.appliedEffects.push_back({cast, 3});
        battle.calculateUnitStats(stack);
        return stack.current;
    };
    // The sums are written as the pikeman's own figure, here defense 5, plus what the spell adds.
    EXPECT_EQ(under("sod.spell.stone_skin", 1).primary.ad.defense, 5 + 3);
    EXPECT_EQ(under("sod.spell.stone_skin", 3).primary.ad.defense, 5 + 6);
    EXPECT_EQ(under("sod.spell.stone_skin", 3, 10).primary.ad.defense, 5 + 6 + 3); // the speciality's +3 for tier 1
    EXPECT_EQ(under("sod.spell.haste", 2).primary.speed, 4 + 5);
    // Speed 4 at 50 percent gives 2.
    EXPECT_EQ(under("sod.spell.slow", 3).primary.speed, 4 * 50 / 100);
    // Pikemen deal 1 to 3. Bless at mastery 3 makes both ends the maximum plus 1, so 4, and curse
    // at mastery 1 makes both the minimum, 1.
    EXPECT_EQ(under("sod.spell.bless", 3).primary.dmg, (DamageDesc{4, 4}));
    EXPECT_EQ(under("sod.spell.curse", 1).primary.dmg, (DamageDesc{1, 1}));
    EXPECT_EQ(under("sod.spell.shield", 2).meleeDefense, BonusRatio(30, 100));
    EXPECT_EQ(under("sod.spell.protection_from_fire", 3).magicReduce.fire, BonusRatio(1, 2));
    EXPECT_EQ(under("sod.spell.prayer", 3).primary.ad, (PrimaryAttackParams{4 + 4, 5 + 4}));
    EXPECT_EQ(under("sod.spell.mirth", 1).rng.morale, 1);
    EXPECT_FALSE(under("sod.spell.blind", 1).canMove);
}
