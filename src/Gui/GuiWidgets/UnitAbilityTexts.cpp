// The sentences of the unit card about a unit's abilities, resistances, immunities and casts.

#include "UnitInfoWidget.hpp"

#include "FormatUtils.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "LibraryModelsProvider.hpp"
#include "LocalizedText.hpp"
#include "RecordListModels.hpp"

#include "Battle/BattleStack.hpp"
#include "Records/LibraryUnit.hpp"
#include "Records/SpellFilter.hpp"
#include "Rules/AdventureStack.hpp"
#include "Values/BonusRatio.hpp"
#include "Values/MagicParams.hpp"

#include <vector>

namespace Zarovia::Gui {

namespace {

using Abilities = Core::LibraryUnit::Abilities;
using Element   = Abilities::AttackWithElement;

QString percent(const Core::BonusRatio& ratio)
{
    return FormatUtils::formatBonus(ratio, false, 0);
}

QString signedPercent(const Core::BonusRatio& ratio)
{
    return FormatUtils::formatBonus(ratio, true, 0);
}

// Turns a multiplier for what remains into the part taken away: 0.75 becomes 1 + -0.75 = 0.25.
Core::BonusRatio oneMinus(const Core::BonusRatio& ratio)
{
    return Core::BonusRatio(1) + -ratio;
}

// A multiplier of 1 changes nothing, so callers use this test to leave out a sentence, or the
// chance within it.
bool isOne(const Core::BonusRatio& ratio)
{
    return ratio == Core::BonusRatio(1);
}

}

// Looks up the GUI wrapper of a library spell. A null spell, or one the model does not hold, gives
// an empty string.
QString UnitInfoWidget::spellName(Core::LibrarySpellConstPtr spell) const
{
    const GuiSpell* wrapper = spell ? m_modelsProvider->spells()->find(spell) : nullptr;
    return wrapper ? wrapper->getName(-1) : QString();
}

QString UnitInfoWidget::unitName(Core::LibraryUnitConstPtr unit) const
{
    const GuiUnit* wrapper = unit ? m_modelsProvider->units()->find(unit) : nullptr;
    return wrapper ? wrapper->getName(-1) : QString();
}

// Builds the first part of the description from the library record alone, so nothing here depends
// on the stack or the battle. The sentences carry no full stop because the constructor adds one
// when joining them.
QStringList UnitInfoWidget::abilitiesText(const Core::LibraryUnit* unit) const
{
    QStringList      texts;
    const Abilities& abilities = unit->abilities;
    const auto&      traits    = unit->traits;
    using NonLiving            = Abilities::NonLivingType;
    // Living comes from type and the other natures from nonLivingType. The two fields are read
    // independently, and None adds nothing.
    if (abilities.type == Abilities::Type::Living)
        texts << tr("Living");
    switch (abilities.nonLivingType) {
        case NonLiving::Undead: texts << tr("Undead"); break;
        case NonLiving::Golem: texts << tr("Golem"); break;
        case NonLiving::Gargoyle: texts << tr("Gargoyle"); break;
        case NonLiving::Elemental: texts << tr("Elemental"); break;
        case NonLiving::BM: texts << tr("Battle machine"); break;
        case NonLiving::None: break;
    }
    const std::pair<bool, QString> flags[] = {
        {traits.fly, tr("Flies")},
        {traits.ranged, tr("Shoots")},
        {traits.teleport, tr("Teleportation")},
        {traits.dblAttack, tr("Double attack")},
        {traits.freeAttack, tr("Target no retaliation")},
        {traits.catapultShoot, tr("Attacks walls")},
        {traits.autoReturn, tr("Return after attack")},
    };
    for (const auto& [set, text] : flags)
        if (set)
            texts << text;
    if (abilities.minimalLuckLevel > 0)
        texts << tr("Always positive luck");
    if (abilities.minimalMoraleLevel > 0)
        texts << tr("Always positive morale");

    // Zero means no bonus for the three plain numbers, while the luck chance after them is a
    // multiplier whose neutral value is 1.
    const Abilities::ArmyBonus& squad = abilities.squadBonus;
    if (squad.luck != 0)
        texts << signedArg(tr("+%1 to army luck"), squad.luck);
    if (squad.morale != 0)
        texts << signedArg(tr("+%1 to army morale"), squad.morale);
    if (squad.manaCost != 0)
        texts << tr("Reduces spell cost %1 mana").arg(squad.manaCost);
    // Shown as the change from neutral: a multiplier of 1.25 gives 1.25 - 1 = 0.25, formatted as a
    // signed percentage.
    if (!isOne(squad.rngMult.luckPositive))
        texts << tr("Increases luck chance %1").arg(signedPercent(squad.rngMult.luckPositive + Core::BonusRatio(-1)));

    // Luck and morale bring their own sign, so those texts have none: -1 gives "-1 to enemy luck".
    const Abilities::ArmyBonus& opponent = abilities.opponentBonus;
    if (opponent.luck != 0)
        texts << tr("%1 to enemy luck").arg(opponent.luck);
    if (opponent.morale != 0)
        texts << tr("%1 to enemy morale").arg(opponent.morale);
    if (opponent.manaCost != 0)
        texts << tr("Increases enemy spell cost +%1 mana").arg(opponent.manaCost);

    // These multiply what is left of the opposing value, so the sentence needs the complement: 0.6
    // left means 0.4 ignored.
    if (!isOne(abilities.reduceTargetDefense))
        texts << tr("Ignores %1 of target defense").arg(percent(oneMinus(abilities.reduceTargetDefense)));
    if (!isOne(abilities.reduceAttackerAttack))
        texts << tr("Ignores %1 of attacker's attack").arg(percent(oneMinus(abilities.reduceAttackerAttack)));

    const Abilities::ExtraDamage& extra = abilities.extraDamage;
    if (!extra.enemies.empty() && !(extra.bonus == Core::BonusRatio(0))) {
        QStringList names;
        for (Core::LibraryUnitConstPtr enemy : extra.enemies)
            names << unitName(enemy);
        texts << tr("Extra damage (%1) against (%2)").arg(signedPercent(extra.bonus), names.join(", "));
    }
    return texts;
}

// Adds the sentences that depend on the stack's estimated values; the library record only decides
// whether the shooting ones apply.
QStringList UnitInfoWidget::abilitiesTextExtra(const Core::AdventureStack* stack) const
{
    QStringList texts;
    if (stack->estimated.regenerate)
        texts << tr("Regenerates health");
    // A unit without the ranged trait gets none of these sentences, even if noPenalty has entries.
    if (stack->library && stack->library->traits.ranged) {
        using Penalty                                 = Core::RangeAttackPenalty;
        const std::pair<Penalty, QString> penalties[] = {
            {Penalty::Distance, tr("No distance penalty")},
            {Penalty::Melee, tr("No melee penalty")},
            {Penalty::Obstacle, tr("No penalty through walls")},
            {Penalty::Blocked, tr("Range attack cannot be blocked")},
        };
        for (const auto& [penalty, text] : penalties)
            if (stack->estimated.noPenalty.contains(penalty))
                texts << text;
    }
    return texts;
}

// Describes only what departs from a single retaliation: 2 gives "Retaliate 2 attacks", -1 stands
// for all attacks, and 0 or 1 give an empty list, which adds nothing when the constructor appends
// it.
QStringList UnitInfoWidget::retaliationsDescription(int count) const
{
    if (count > 1)
        return {tr("Retaliate %1 attacks").arg(count)};
    if (count == -1)
        return {tr("Retaliate all attacks")};
    return {};
}

// Takes damage multipliers and the chance that a hostile spell succeeds, all neutral at 1. With
// everything neutral the list is empty.
QStringList UnitInfoWidget::resistInfo(const Core::MagicReduce& reduce, const Core::BonusRatio& chance) const
{
    QStringList texts;
    const bool  neutral =
        isOne(reduce.all) && isOne(reduce.air) && isOne(reduce.earth) && isOne(reduce.fire) && isOne(reduce.water);
    if (!neutral) {
        // Equal elements fold into one line, so any of the four can stand for the rest. With all
        // at 0.5 and each element at 1 it shows 0.5 * 1 as a percentage.
        if (reduce.air == reduce.earth && reduce.air == reduce.fire && reduce.air == reduce.water) {
            texts << tr("Damage from any magic:") + percent(reduce.all * reduce.air);
        } else {
            // The general factor applies on top of each element's own: all 0.5 with air 0.5 and
            // the others 1 gives 0.25 for air and 0.5 elsewhere. This is damage taken, not
            // prevented.
            texts << tr("Damage from air:") + percent(reduce.all * reduce.air);
            texts << tr("Damage from earth:") + percent(reduce.all * reduce.earth);
            texts << tr("Damage from fire:") + percent(reduce.all * reduce.fire);
            texts << tr("Damage from water:") + percent(reduce.all * reduce.water);
        }
    }
    // Here the sentence tells the resisted part, the complement of the success chance: 0.7 becomes
    // 0.3.
    if (!isOne(chance))
        texts << tr("Chance to resist spell:") + signedPercent(oneMinus(chance));
    return texts;
}

// Turns a spell filter into sentences by levels, tags, schools and single spells. These parts are
// independent, so one filter can give several sentences.
QStringList UnitInfoWidget::immuneInfo(const Core::SpellFilter& filter) const
{
    // The two whole cases return early: a default filter gives no text, and a filter for all
    // spells needs no details after its one sentence.
    if (filter.isDefault())
        return {};
    if (filter.isAll())
        return {tr("Immune to all magic")};

    QStringList texts;
    // Two full runs from level 1 are written as ranges. The comparison is by exact content and
    // order, so {1, 2, 3} gives "1-3", while {2, 3, 4} falls to the list below as "2,3,4".
    if (filter.levels == std::vector<int32_t>{1, 2, 3, 4}) {
        texts << tr("Immune to magic levels %1").arg("1-4");
    } else if (filter.levels == std::vector<int32_t>{1, 2, 3}) {
        texts << tr("Immune to magic levels %1").arg("1-3");
    } else if (!filter.levels.empty()) {
        QStringList levels;
        for (int32_t level : filter.levels)
            levels << QString::number(level);
        texts << tr("Immune to magic levels %1").arg(levels.join(","));
    }
    using Tag = Core::SpellTag;
    for (Tag tag : filter.tags) {
        switch (tag) {
            case Tag::Mind: texts << tr("Immune to mind control spells"); break;
            case Tag::Vision: texts << tr("Blind, immune to spells targeting vision"); break;
            case Tag::Ice: texts << tr("Immune to Ice"); break;
            case Tag::Lightning: texts << tr("Immune to Lightnings"); break;
            case Tag::AirElem: texts << tr("Immune to Lightnings and Armageddon"); break;
            case Tag::FireElem: texts << tr("Immune to pure Fire spells"); break;
            // These two tags have no sentence. Naming them instead of using default lets the
            // compiler warn about a tag that is added but not handled.
            case Tag::Control:
            case Tag::Offensive: break;
        }
    }
    using School = Core::MagicSchool;
    for (School school : filter.schools) {
        switch (school) {
            case School::Air: texts << tr("Immune to Air magic"); break;
            case School::Earth: texts << tr("Immune to Earth magic"); break;
            case School::Fire: texts << tr("Immune to Fire magic"); break;
            case School::Water: texts << tr("Immune to Water magic"); break;
            case School::Any: break;
        }
    }
    for (Core::LibrarySpellConstPtr spell : filter.onlySpells)
        texts << tr("Immune to '%1' spell").arg(spellName(spell));
    return texts;
}

// Mirrors immuneInfo for weaknesses, but reads just the tags and single spells of the filter, and
// also tells the element of the unit's own attack. It works from the library record, not from
// battle values.
QStringList UnitInfoWidget::vulnerabilityInfo(const Core::LibraryUnit* unit) const
{
    QStringList      texts;
    const Abilities& abilities = unit->abilities;
    using Tag                  = Core::SpellTag;
    for (Tag tag : abilities.vulnerable.tags) {
        switch (tag) {
            case Tag::Mind: texts << tr("Vulnerable to mind control spells"); break;
            case Tag::Vision: texts << tr("Vulnerable to spells targeting vision"); break;
            case Tag::Ice: texts << tr("Vulnerable to Ice"); break;
            case Tag::Lightning: texts << tr("Vulnerable to Lightnings"); break;
            case Tag::AirElem: texts << tr("Vulnerable to Lightnings and Armageddon"); break;
            case Tag::FireElem: texts << tr("Vulnerable to pure Fire spells"); break;
            case Tag::Control:
            case Tag::Offensive: break;
        }
    }
    for (Core::LibrarySpellConstPtr spell : abilities.vulnerable.onlySpells)
        texts << tr("Vulnerable to '%1' spell").arg(spellName(spell));
    switch (abilities.vulnerableAgainstElement) {
        case Element::Fire: texts << tr("Vulnerable to fire charges"); break;
        case Element::Earth: texts << tr("Vulnerable to earth charges"); break;
        case Element::Air: texts << tr("Vulnerable to air charges"); break;
        case Element::Ice: texts << tr("Vulnerable to ice charges"); break;
        default: break;
    }
    switch (abilities.attackWithElement) {
        case Element::Fire: texts << tr("Attack charged with fire"); break;
        case Element::Earth: texts << tr("Attack charged with earth"); break;
        case Element::Air: texts << tr("Attack charged with air"); break;
        case Element::Ice: texts << tr("Attack charged with ice"); break;
        case Element::Mind: texts << tr("Attack charged against mind"); break;
        case Element::Magic: texts << tr("Weak attack against magic immune"); break;
        default: break;
    }
    return texts;
}

// Takes both kinds of cast from the battle stack when there is one, otherwise from the stack's
// estimated values.
QStringList UnitInfoWidget::castsInfo(const Core::BattleStack* battleStack, const Core::AdventureStack* stack) const
{
    const auto& castsOnHit = battleStack ? battleStack->current.castsOnHit : stack->estimated.castsOnHit;
    const auto& fixedCast  = battleStack ? battleStack->current.fixedCast : stack->estimated.fixedCast;
    QStringList texts;
    for (const Abilities::CastOnHit& cast : castsOnHit) {
        // A certain cast leaves the chance out; 0.2 uses the longer sentence. The two-argument arg
        // fills both places in one pass, so a percent sign in a spell name is not taken for a
        // place marker.
        if (isOne(cast.chance))
            texts << tr("Casting '%1' on hit").arg(spellName(cast.params.spell));
        else
            texts << tr("Casting '%1' on hit with %2 chance").arg(spellName(cast.params.spell), percent(cast.chance));
    }
    // The count is used twice: tr picks the plural form by it, and arg fills in the number, so 2
    // gives "2 times". A count of 0 means there is no such cast.
    if (fixedCast.count != 0)
        texts << tr("Casting '%1' (%2)")
                     .arg(spellName(fixedCast.params.spell), tr("%1 times", "", fixedCast.count).arg(fixedCast.count));
    return texts;
}

}
