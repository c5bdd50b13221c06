// The control plan: the effective attack alternative under the buttons and the Alt key, and the
// signals of its three operations.

#include "BattleControlPlan.hpp"

#include "ContentDatabase.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibrarySpell.hpp"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Alteration = BattleControlPlan::Alteration;

namespace {

// Counts the plan's signals from its construction on, so a test creates it after preparing the
// plan and before the first operation. The counts add up and are not reset between steps.
struct Spies {
    explicit Spies(BattleControlPlan& plan)
        : planUpdated(&plan, &BattleControlPlan::planUpdated)
        , altUpdated(&plan, &BattleControlPlan::altUpdated)
        , modifiersChanged(&plan, &BattleControlPlan::modifiersChanged)
        , spellChanged(&plan, &BattleControlPlan::spellChanged)
    { }

    // The signals seen so far, in the order they were declared, as "alt mod spell" counts.
    std::string counts() const
    {
        // planUpdated is left out of the text; the table test checks it separately.
        return std::to_string(altUpdated.count()) + " " + std::to_string(modifiersChanged.count()) + " "
            + std::to_string(spellChanged.count());
    }

    QSignalSpy planUpdated;
    QSignalSpy altUpdated;
    QSignalSpy modifiersChanged;
    QSignalSpy spellChanged;
};

// The plan keeps its alternatives as plain integers. The table below also needs these values not
// to be negative, since -1 in setAlt marks a modifier step.
constexpr int s_none       = static_cast<int>(Alteration::none);
constexpr int s_forceMelee = static_cast<int>(Alteration::forceMelee);
constexpr int s_freeAttack = static_cast<int>(Alteration::freeAttack);

}

// A new plan holds no move, target, spell or stack, and control is off until someone enables it.
// Code that reads the plan can rely on these unset values before the first planning.
TEST(BattleControlPlan, StartsEmpty)
{
    BattleControlPlan plan(nullptr);
    EXPECT_FALSE(plan.m_planMove.isValid);
    EXPECT_TRUE(plan.m_planMoveParams.target.getMainPos().isUnset());
    EXPECT_TRUE(plan.m_planMoveParams.targetDbg.getMainPos().isUnset());
    EXPECT_TRUE(plan.m_planAttackParams.target.isUnset());
    EXPECT_EQ(plan.m_planAttackParams.dir, Core::BattleAttackDirection::None);
    EXPECT_EQ(plan.m_planAttackParams.alt, Alteration::none);
    EXPECT_TRUE(plan.m_planCastParams.target.isUnset());
    EXPECT_EQ(plan.m_planCastParams.spell, nullptr);
    EXPECT_FALSE(plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast);
    EXPECT_EQ(plan.m_hoveredStack, nullptr);
    EXPECT_EQ(plan.m_selectedStack, nullptr);
    EXPECT_TRUE(plan.m_alternatives.empty());
    EXPECT_FALSE(plan.m_controlEnabled);
    EXPECT_EQ(plan.m_alt, s_none);
    EXPECT_EQ(plan.m_altSelected, s_none);
    EXPECT_EQ(plan.m_modifiers, Qt::NoModifier);
}

// Each step of a case acts on the plan left by the previous one.
TEST(BattleControlPlan, EffectiveAlternativeAndSignals)
{
    // One operation, either setAlt or setModifiers, and the state expected after it.
    struct Step {
        const char*           what;
        int                   setAlt; // -1: a modifier step
        // Ignored when setAlt is given. An empty value in a button step therefore does not release
        // Alt: setModifiers is not called, and the plan keeps the modifiers it had.
        Qt::KeyboardModifiers modifiers;
        // The effective value, m_alt: the first alternative while Alt is held and the list is not
        // empty, otherwise the selected one.
        int                   alt;
        // The value chosen by button, m_altSelected. Alt does not touch it, which is how the
        // choice comes back on release.
        int                   selected;
        // altUpdated counts changes of the effective value only. In the second case free attack is
        // chosen while Alt holds force melee, so the count stays at 1; releasing Alt makes free
        // attack effective and the count 2.
        const char*           emitted; // altUpdated, modifiersChanged, spellChanged so far
    };
    struct Case {
        const char*             name;
        // Order matters, as Alt takes the first entry.
        std::vector<Alteration> alternatives;
        std::vector<Step>       steps;
    };
    const std::vector<Case> cases{
        {"buttons alone", {Alteration::forceMelee},
            {
                {"choose free attack", s_freeAttack, {}, s_freeAttack, s_freeAttack, "1 0 0"},
                {"the same again", s_freeAttack, {}, s_freeAttack, s_freeAttack, "1 0 0"},
                {"back to none", s_none, {}, s_none, s_none, "2 0 0"},
            }},
        {"Alt switches to the first alternative", {Alteration::forceMelee, Alteration::freeAttack},
            {
                {"press Alt", -1, Qt::AltModifier, s_forceMelee, s_none, "1 1 0"},
                {"the same modifiers", -1, Qt::AltModifier, s_forceMelee, s_none, "1 1 0"},
                {"a button while Alt is held", s_freeAttack, {}, s_forceMelee, s_freeAttack, "1 1 0"},
                {"release Alt", -1, Qt::NoModifier, s_freeAttack, s_freeAttack, "2 2 0"},
                {"Shift changes no alternative", -1, Qt::ShiftModifier, s_freeAttack, s_freeAttack, "2 3 0"},
            }},
        {"the selected value again while Alt holds another", {Alteration::forceMelee},
            {
                {"press Alt", -1, Qt::AltModifier, s_forceMelee, s_none, "1 1 0"},
                {"none again", s_none, {}, s_forceMelee, s_none, "1 1 0"},
            }},
        {"Alt without alternatives", {},
            {
                {"choose free attack", s_freeAttack, {}, s_freeAttack, s_freeAttack, "1 0 0"},
                {"press Alt", -1, Qt::AltModifier, s_freeAttack, s_freeAttack, "1 1 0"},
            }},
        {"Alt when the first alternative is the selected one", {Alteration::forceMelee},
            {
                {"choose force melee", s_forceMelee, {}, s_forceMelee, s_forceMelee, "1 0 0"},
                {"press Alt", -1, Qt::AltModifier, s_forceMelee, s_forceMelee, "1 1 0"},
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleControlPlan plan(nullptr);
        // Filled in directly and before the spies exist, so each case starts from counts of zero.
        plan.m_alternatives = c.alternatives;
        Spies spies(plan);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            if (step.setAlt >= 0)
                plan.setAlt(step.setAlt);
            else
                plan.setModifiers(step.modifiers);
            EXPECT_EQ(plan.m_alt, step.alt);
            EXPECT_EQ(plan.m_altSelected, step.selected);
            EXPECT_EQ(spies.counts(), step.emitted);
        }
        EXPECT_EQ(spies.planUpdated.count(), 0) << "the plan never announces a planning itself";
    }
}

// A receiver of altUpdated can thus rely on modifiersChanged having been emitted already. The one
// alternative is needed: with an empty list, Alt would not change the effective value and
// altUpdated would not come at all.
TEST(BattleControlPlan, ModifiersChangedComesBeforeAltUpdated)
{
    BattleControlPlan plan(nullptr);
    plan.m_alternatives = {Alteration::forceMelee};
    std::vector<std::string> order;
    QObject::connect(&plan, &BattleControlPlan::modifiersChanged, [&] { order.push_back("modifiers"); });
    QObject::connect(&plan, &BattleControlPlan::altUpdated, [&] { order.push_back("alt"); });
    plan.setModifiers(Qt::AltModifier);
    EXPECT_EQ(order, (std::vector<std::string>{"modifiers", "alt"}));
}

// spellChanged is emitted when the stored spell or the hero cast flag changes, and once even if
// both change. Passing null ends the cast and clears both.
TEST(BattleControlPlan, HeroSpell)
{
    const Core::IGameDatabase* db    = Testing::contentDatabase("sod_base");
    const Core::LibrarySpell*  bless = db->spells()->find("sod.spell.bless");
    const Core::LibrarySpell*  arrow = db->spells()->find("sod.spell.magic_arrow");
    // Both must be found, because a null spell is itself a valid argument that means no cast, and
    // the checks below would then test something else.
    ASSERT_TRUE(bless && arrow);

    BattleControlPlan plan(nullptr);
    Spies             spies(plan);
    plan.setHeroSpell(nullptr);
    EXPECT_EQ(spies.spellChanged.count(), 0) << "no spell stored and no hero cast";

    plan.setHeroSpell(bless);
    EXPECT_EQ(plan.m_planCastParams.spell, bless);
    EXPECT_TRUE(plan.m_planCastParams.isHeroCast);
    EXPECT_EQ(spies.spellChanged.count(), 1);
    plan.setHeroSpell(bless);
    EXPECT_EQ(spies.spellChanged.count(), 1) << "the stored spell while casting";

    // Changing the spell in the middle of a cast needs no null in between and gives a single
    // signal.
    plan.setHeroSpell(arrow);
    EXPECT_EQ(plan.m_planCastParams.spell, arrow);
    EXPECT_EQ(spies.spellChanged.count(), 2);

    // The stored spell with the cast ended elsewhere (the field item clears the flag on a click).
    plan.m_planCastParams.isHeroCast = false;
    // The spell is the same as before, but the flag has to be set again, so this counts as a
    // change. Comparing the spell alone would leave the plan without a cast.
    plan.setHeroSpell(arrow);
    EXPECT_TRUE(plan.m_planCastParams.isHeroCast);
    EXPECT_EQ(spies.spellChanged.count(), 3);

    plan.setHeroSpell(nullptr);
    EXPECT_EQ(plan.m_planCastParams.spell, nullptr);
    EXPECT_FALSE(plan.m_planCastParams.isHeroCast);
    EXPECT_EQ(spies.spellChanged.count(), 4);
    // Four signals in all: bless, arrow, arrow again after the flag was cleared, and null.
    // Choosing a spell leaves the attack alternative and the modifiers alone.
    EXPECT_EQ(spies.counts(), "0 0 4");
}
