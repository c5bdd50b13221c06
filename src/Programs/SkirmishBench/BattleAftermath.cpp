/*
 * Turns the end state of a battle into changes of the adventure armies, and holds the squad edits
 * that creature banks and their rewards need. The stacks of a battle army point at the adventure
 * stacks they were built from; those pointers give the losses and, by their offset in the source
 * squad, the slot to update. The losses computed for one side are the input from which writeBack
 * pays the other side's hero. Nothing is kept between calls.
 */
#include "BattleAftermath.hpp"

#include "Battle/BattleArmy.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"

#include <algorithm>

namespace Zarovia::SkirmishBench {

SideLosses computeLosses(const Core::BattleArmy& army)
{
    SideLosses losses;
    if (!army.squad)
        return losses;
    for (const Core::BattleStack& stack : army.squad->stacks) {
        const Core::AdventureStack* source = stack.adventure;
        if (!source || !source->isValid())
            continue;
        // The strict comparison keeps the earlier stack when two units have the same value. The
        // choice comes before the loss check, so a side without losses has a main unit too.
        if (!losses.mainUnit || source->library->value > losses.mainUnit->value)
            losses.mainUnit = source->library;
        // A battle count below zero is taken as zero. With 20 creatures at the start and 12 left,
        // 8 are lost; at 10 health each they add 80 to the experience.
        const int32_t lost = source->count - std::max(0, stack.count);
        if (lost == 0)
            continue;
        losses.entries.push_back({source->library, lost, stack.count <= 0});
        losses.experience += int64_t(lost) * source->estimated.primary.maxHealth;
    }
    return losses;
}

bool hasWon(const Core::BattleArmy& army)
{
    if (!army.squad)
        return false;
    for (const Core::BattleStack& stack : army.squad->stacks)
        if (stack.count > 0)
            return true;
    return false;
}

void writeBack(Core::AdventureArmy& army, const Core::BattleArmy& battle, const SideLosses& opponent, bool won)
{
    const Core::AdventureArmy* source = battle.adventure;
    if (battle.squad && source) {
        for (const Core::BattleStack& stack : battle.squad->stacks) {
            const Core::AdventureStack* built = stack.adventure;
            const auto&                 from  = source->squad.stacks;
            // Only a stack inside the source squad's own array has a slot number. A stack built
            // from elsewhere, such as a summoned one, has no slot to write to.
            if (!built || from.empty() || built < from.data() || built >= from.data() + from.size())
                continue;
            // The offset from the first element is the slot: a stack built from the fourth element
            // belongs to slot 3.
            const size_t slot = size_t(built - from.data());
            if (slot >= army.squad.stacks.size())
                continue;
            if (stack.count <= 0)
                army.squad.stacks[slot] = Core::AdventureStack();
            else
                army.squad.stacks[slot].count = stack.count;
        }
    }
    if (army.hero.library) {
        army.hero.mana = battle.hero.mana;
        if (won)
            army.hero.experience += opponent.experience;
    }
}

bool setBankGuards(Core::AdventureSquad& squad, const Core::LibraryMapBank& bank, int variant, std::string* error)
{
    if (variant < 0 || size_t(variant) >= bank.variants.size()) {
        if (error)
            *error = "The creature bank '" + bank.id + "' has no guard variant " + std::to_string(variant) + " (it has "
                + std::to_string(bank.variants.size()) + ")";
        return false;
    }
    const auto& guards = bank.variants[size_t(variant)].guards;
    // The loop runs over the squad's slots, so guards beyond the last slot are not placed. A guard
    // entry without a unit or with a count of 0 or less empties its slot.
    for (size_t i = 0; i < squad.stacks.size(); ++i) {
        Core::AdventureStack& stack = squad.stacks[i];
        const bool            guard = i < guards.size() && guards[i].id && guards[i].n > 0;
        stack.library               = guard ? guards[i].id : nullptr;
        stack.count                 = guard ? guards[i].n : 0;
    }
    return true;
}

bool addRewardUnit(Core::AdventureSquad& squad, Core::LibraryUnitConstPtr unit, int32_t count)
{
    // All slots are searched for the same unit before an empty one is taken: with slot 0 empty and
    // the unit in slot 2, the creatures join slot 2.
    for (Core::AdventureStack& stack : squad.stacks) {
        if (stack.count > 0 && stack.library == unit) {
            stack.count += count;
            return true;
        }
    }
    for (Core::AdventureStack& stack : squad.stacks) {
        if (stack.count < 1 || !stack.library) {
            stack = Core::AdventureStack(unit, count);
            return true;
        }
    }
    return false;
}

QString joinRewardTexts(const QStringList& texts, const QString& andText)
{
    // An empty list gives an empty text here, so the call to last below has an element.
    if (texts.size() <= 1)
        return texts.value(0);
    return texts.mid(0, texts.size() - 1).join(", ") + andText + texts.last();
}

}
