/*
 * Carries out the hero screen's requests by moving artifacts between two containers of the hero,
 * artifactsOn (slot to artifact) and artifactsBag (artifact to count), and by writing squad
 * changes through the stack wrappers. Free slots are read from hero.estimated, which putting on,
 * taking off and swapping do not update, so it must be current when a request arrives.
 * disassembleArtifact recomputes it midway when there is a database. An artifact edit that goes
 * through ends in heroChanged, which refreshes the models before the hero signals.
 */
#include "AdventureControl.hpp"

#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/SquadActions.hpp"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Zarovia {

namespace {

using Slot = Core::ArtifactSlotType;

// The slots an artifact of the slot kind can be worn in, in order.
std::vector<Slot> candidateSlots(Slot kind)
{
    // The order is the order of preference: disassembleArtifact takes the first candidate that is
    // free.
    if (kind == Slot::Misc)
        return {Slot::Misc, Slot::Misc1, Slot::Misc2, Slot::Misc3, Slot::Misc4};
    if (kind == Slot::Ring)
        return {Slot::Ring, Slot::Ring1};
    return {kind};
}

// Slot kind to the number of slots of that kind the artifact occupies.
std::map<Slot, int32_t> occupiedSlots(Core::LibraryArtifactConstPtr artifact)
{
    // An artifact that lists no slots occupies one slot of its own kind.
    if (artifact->slotsUsed.empty())
        return {{artifact->slot, 1}};
    return artifact->slotsUsed;
}

Core::LibraryArtifactConstPtr wornIn(const Core::AdventureHero& hero, Slot slot)
{
    // A slot with no entry and an entry holding null both read as nothing worn.
    const auto it = hero.artifactsOn.find(slot);
    return it == hero.artifactsOn.end() ? nullptr : it->second;
}

}

Slot artifactSlotKind(Slot slot)
{
    switch (slot) {
        case Slot::Misc1:
        case Slot::Misc2:
        case Slot::Misc3:
        case Slot::Misc4: return Slot::Misc;
        case Slot::Ring1: return Slot::Ring;
        default: return slot;
    }
}

// The database may be null; disassembleArtifact then works from the last estimate.
AdventureControl::AdventureControl(Gui::GuiAdventureArmy* army, const Core::IGameDatabase* database)
    : m_army(army)
    , m_database(database)
{ }

AdventureControl::~AdventureControl() = default;

bool AdventureControl::putOnArtifact(const PutOnRequest& request)
{
    Core::AdventureHero& hero = m_army->getSource()->hero;
    if (!request.artifact)
        return false;
    const Core::LibraryArtifactConstPtr replaced = wornIn(hero, request.slot);
    // A copy, so the trial sums below, and the zero entries that operator[] adds, never reach the
    // estimate. The replaced artifact's slots are given back first: with 0 rings free, replacing a
    // worn ring makes it 1, which is enough for another ring.
    std::map<Slot, int32_t>             free     = hero.estimated.artifactSlots.freeCount;
    if (replaced)
        for (const auto& [kind, count] : occupiedSlots(replaced))
            free[kind] += count;
    for (const auto& [kind, count] : occupiedSlots(request.artifact))
        if (free[kind] < count)
            return false;
    if (replaced && request.onlyIfFree)
        return false;
    // The last check. Nothing has been changed up to here, so a refused request leaves the hero as
    // it was.
    const auto bag = hero.artifactsBag.find(request.artifact);
    if (bag == hero.artifactsBag.end() || bag->second <= 0)
        return false;
    // Taken out before the replaced artifact is put in. If both are the same artifact with a count
    // of 1, the entry is erased and then made again with 1. The iterator is not used after the
    // erase.
    if (--bag->second == 0)
        hero.artifactsBag.erase(bag);
    if (replaced)
        hero.artifactsBag[replaced] += 1;
    hero.artifactsOn[request.slot] = request.artifact;
    heroChanged();
    return true;
}

void AdventureControl::takeOffArtifact(Slot slot)
{
    Core::AdventureHero& hero = m_army->getSource()->hero;
    const auto           it   = hero.artifactsOn.find(slot);
    if (it == hero.artifactsOn.end())
        return;
    if (it->second)
        hero.artifactsBag[it->second] += 1;
    hero.artifactsOn.erase(it);
    heroChanged();
}

void AdventureControl::swapArtifacts(std::pair<Slot, Slot> pair)
{
    Core::AdventureHero&                hero   = m_army->getSource()->hero;
    const Core::LibraryArtifactConstPtr first  = wornIn(hero, pair.first);
    const Core::LibraryArtifactConstPtr second = wornIn(hero, pair.second);
    // Both artifacts were read beforehand, so the first write cannot lose the second. Swapping
    // with an empty slot is a plain move: the emptied slot's entry is erased rather than left
    // holding null.
    for (const auto& [target, artifact] : {std::pair{pair.first, second}, std::pair{pair.second, first}}) {
        if (artifact)
            hero.artifactsOn[target] = artifact;
        else
            hero.artifactsOn.erase(target);
    }
    heroChanged();
}

void AdventureControl::assembleArtifact(Slot slot)
{
    Core::AdventureHero&                hero = m_army->getSource()->hero;
    const Core::LibraryArtifactConstPtr part = wornIn(hero, slot);
    const Core::LibraryArtifact*        set  = part ? part->partOf : nullptr;
    if (!set)
        return;
    // A multiset, so a set that lists the same part twice needs it worn twice; each worn copy
    // strikes out one entry.
    std::multiset<Core::LibraryArtifactConstPtr> missing(set->parts.begin(), set->parts.end());
    std::vector<Slot>                            partSlots;
    Slot                                         target = Slot::Invalid;
    for (const auto& [wornSlot, worn] : hero.artifactsOn) {
        const auto it = missing.find(worn);
        if (!worn || it == missing.end())
            continue;
        missing.erase(it);
        partSlots.push_back(wornSlot);
        // The set goes where the first fitting part was worn. For a set of kind Ring with a part
        // in Ring1, artifactSlotKind gives Ring and the target is Ring1.
        if (target == Slot::Invalid && artifactSlotKind(wornSlot) == set->slot)
            target = wornSlot;
    }
    // With a part missing the hero stays untouched; the slots were only collected so far, which
    // also avoids erasing from artifactsOn while looping over it.
    if (!missing.empty())
        return;
    for (Slot partSlot : partSlots)
        hero.artifactsOn.erase(partSlot);
    // No part was worn in a slot of the set's own kind: the set goes to the bag.
    if (target == Slot::Invalid)
        hero.artifactsBag[set] += 1;
    else
        hero.artifactsOn[target] = set;
    heroChanged();
}

void AdventureControl::disassembleArtifact(Slot slot)
{
    Core::AdventureArmy&                army = *m_army->getSource();
    const Core::LibraryArtifactConstPtr set  = wornIn(army.hero, slot);
    if (!set || set->parts.empty())
        return;
    // Without the set, its own slot and those it blocked are free again.
    army.hero.artifactsOn.erase(slot);
    std::set<Slot> free = army.hero.estimated.artifactSlots.freeSlots;
    // Estimating again after the set is off also frees the other slots it blocked. Without a
    // database the old estimate is used, in which the set still counts as worn.
    if (m_database) {
        Core::AdventureEstimation(m_database).calculateArmy(army, nullptr);
        free = army.hero.estimated.artifactSlots.freeSlots;
    }
    // Needed for the old estimate, which does not know that the set's own slot is free now;
    // inserting it twice does no harm.
    free.insert(slot);
    for (Core::LibraryArtifactConstPtr part : set->parts) {
        Slot chosen = Slot::Invalid;
        for (Slot candidate : candidateSlots(part->slot)) {
            if (free.contains(candidate)) {
                chosen = candidate;
                break;
            }
        }
        // No candidate is left. With Ring and Ring1 free, three ring parts go to Ring, Ring1 and
        // the bag.
        if (chosen == Slot::Invalid) {
            army.hero.artifactsBag[part] += 1;
            continue;
        }
        // Keeps the next part of the same kind from taking this slot too.
        free.erase(chosen);
        army.hero.artifactsOn[chosen] = part;
    }
    heroChanged();
}

void AdventureControl::stackAction(const StackAction& action)
{
    const std::vector<Core::UnitWithCount> after = Core::squadAfterAction(m_army->getSource()->squad, action);
    Gui::GuiAdventureSquad*                squad = m_army->getSquad();
    // Stops at the shorter of the two lists, because getStack does not check its index.
    for (size_t i = 0; i < after.size() && i < squad->getCount(); ++i) {
        Gui::GuiAdventureStack*     stack  = squad->getStack(i);
        const Core::AdventureStack* source = stack->getSource();
        // Unchanged stacks are skipped so that they emit nothing: if only stacks 0 and 3 differ,
        // only those two signal.
        if (source->library == after[i].id && source->count == after[i].n)
            continue;
        if (after[i].id)
            stack->setParams(after[i].id, after[i].n);
        else
            stack->setCount(0);
    }
}

void AdventureControl::setFormation(bool compact)
{
    m_army->getSquad()->setFormation(compact);
}

void AdventureControl::heroChanged()
{
    // The refresh holds back the hero's own signal, so the hero, and through it the army, emits
    // once, after the models are up to date.
    m_army->getHero()->refreshArtifactsModels();
    m_army->getHero()->emitChanges();
}

}
