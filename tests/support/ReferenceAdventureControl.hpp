#pragma once

// A reference owner of an adventure army for tests of the hero widgets: it implements the squad and
// the hero control over one GUI army wrapper, records every request, applies it through the
// wrappers (stack actions by the rules model's squadAfterAction), estimates the army again and
// then calls its refresh hook (for example the hero dialog's refresh), as the program that owns an
// army does. Part of the GUI test harness; link ZRGuiGameWrappers and ZRCoreLogic.

#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/IAdventureControl.hpp"
#include "Rules/SquadActions.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

class ReferenceAdventureControl : public Core::IAdventureSquadControl, public Core::IAdventureHeroControl {
public:
    using Slot = Core::ArtifactSlotType;

    // One request to the hero control, as received, with the answer of putOnArtifact.
    struct HeroRequest {
        enum class Kind
        {
            PutOn,
            TakeOff,
            Swap,
            Assemble,
            Disassemble,
        };
        Kind                          kind;
        Slot                          slot;
        Slot                          second     = Slot::Invalid; // the source slot of a swap
        Core::LibraryArtifactConstPtr artifact   = nullptr;
        bool                          onlyIfFree = false;
        bool                          result     = false;
    };

    // The army, the database and whatever the hook reads must outlive the control.
    ReferenceAdventureControl(
        Gui::GuiAdventureArmy* army, const Core::IGameDatabase* database, std::function<void()> refresh = {})
        : m_army(army)
        , m_database(database)
        , m_refresh(std::move(refresh))
    { }

    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    void stackAction(const StackAction& action) override
    {
        stackActions.push_back(action);
        const std::vector<Core::UnitWithCount> after = Core::squadAfterAction(m_army->getSource()->squad, action);
        Gui::GuiAdventureSquad*                squad = m_army->getSquad();
        for (size_t i = 0; i < after.size() && i < squad->getCount(); ++i)
            squad->getStack(i)->setParams(after[i].id, after[i].n);
        changed();
    }

    void setFormation(bool compact) override
    {
        formations.push_back(compact);
        m_army->getSquad()->setFormation(compact);
        changed();
    }

    bool putOnArtifact(const PutOnRequest& request) override
    {
        const bool result = putOn(request);
        heroRequests.push_back(
            {HeroRequest::Kind::PutOn, request.slot, Slot::Invalid, request.artifact, request.onlyIfFree, result});
        if (result)
            heroChanged();
        return result;
    }

    void takeOffArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::TakeOff, slot});
        Core::AdventureHero& hero = this->hero();
        if (Core::LibraryArtifactConstPtr worn = wornIn(slot)) {
            hero.artifactsBag[worn] += 1;
            hero.artifactsOn.erase(slot);
        }
        heroChanged();
    }

    void swapArtifacts(std::pair<Slot, Slot> pair) override
    {
        heroRequests.push_back({HeroRequest::Kind::Swap, pair.first, pair.second});
        const Core::LibraryArtifactConstPtr first  = wornIn(pair.first);
        const Core::LibraryArtifactConstPtr second = wornIn(pair.second);
        put(pair.first, second);
        put(pair.second, first);
        heroChanged();
    }

    void assembleArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::Assemble, slot});
        const Core::LibraryArtifactConstPtr part = wornIn(slot);
        const Core::LibraryArtifact*        set  = part ? part->partOf : nullptr;
        if (!set)
            return;
        std::vector<Slot> partSlots;
        Slot              target = Slot::Invalid;
        for (Core::LibraryArtifactConstPtr member : set->parts) {
            bool found = false;
            for (const auto& [wornSlot, worn] : hero().artifactsOn) {
                if (worn == member && !contains(partSlots, wornSlot)) {
                    partSlots.push_back(wornSlot);
                    found = true;
                    break;
                }
            }
            if (!found)
                return;
        }
        for (const auto& [wornSlot, worn] : hero().artifactsOn)
            if (target == Slot::Invalid && contains(partSlots, wornSlot) && kind(wornSlot) == set->slot)
                target = wornSlot;
        for (Slot partSlot : partSlots)
            hero().artifactsOn.erase(partSlot);
        if (target == Slot::Invalid)
            hero().artifactsBag[set] += 1;
        else
            hero().artifactsOn[target] = set;
        heroChanged();
    }

    void disassembleArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::Disassemble, slot});
        const Core::LibraryArtifactConstPtr set = wornIn(slot);
        if (!set || set->parts.empty())
            return;
        // The slots the set frees, its own and those it blocked, count as free.
        hero().artifactsOn.erase(slot);
        estimate();
        std::set<Slot> free = hero().estimated.artifactSlots.freeSlots;
        for (Core::LibraryArtifactConstPtr part : set->parts) {
            Slot chosen = Slot::Invalid;
            for (Slot candidate : candidates(part->slot)) {
                if (free.contains(candidate)) {
                    chosen = candidate;
                    break;
                }
            }
            if (chosen == Slot::Invalid) {
                hero().artifactsBag[part] += 1;
                continue;
            }
            free.erase(chosen);
            hero().artifactsOn[chosen] = part;
        }
        heroChanged();
    }

    // The slots an artifact of that slot kind can be worn in, in order.
    static std::vector<Slot> candidates(Slot kind)
    {
        if (kind == Slot::Misc)
            return {Slot::Misc, Slot::Misc1, Slot::Misc2, Slot::Misc3, Slot::Misc4};
        if (kind == Slot::Ring)
            return {Slot::Ring, Slot::Ring1};
        return {kind};
    }

    std::vector<StackAction> stackActions;
    std::vector<bool>        formations;
    std::vector<HeroRequest> heroRequests;
    int                      refreshes = 0;

private:
    Core::AdventureHero& hero() { return m_army->getSource()->hero; }

    Core::LibraryArtifactConstPtr wornIn(Slot slot)
    {
        const auto it = hero().artifactsOn.find(slot);
        return it == hero().artifactsOn.end() ? nullptr : it->second;
    }

    void put(Slot slot, Core::LibraryArtifactConstPtr artifact)
    {
        if (artifact)
            hero().artifactsOn[slot] = artifact;
        else
            hero().artifactsOn.erase(slot);
    }

    static Slot kind(Slot slot)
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

    static bool contains(const std::vector<Slot>& list, Slot slot)
    {
        for (Slot entry : list)
            if (entry == slot)
                return true;
        return false;
    }

    // Slot kind to the number of slots the artifact occupies.
    static std::map<Slot, int32_t> occupied(Core::LibraryArtifactConstPtr artifact)
    {
        if (artifact->slotsUsed.empty())
            return {{artifact->slot, 1}};
        return artifact->slotsUsed;
    }

    bool putOn(const PutOnRequest& request)
    {
        Core::AdventureHero& hero = this->hero();
        const auto           bag  = hero.artifactsBag.find(request.artifact);
        if (!request.artifact || bag == hero.artifactsBag.end() || bag->second <= 0)
            return false;
        const Core::LibraryArtifactConstPtr replaced = wornIn(request.slot);
        if (replaced && request.onlyIfFree)
            return false;
        std::map<Slot, int32_t> free = hero.estimated.artifactSlots.freeCount;
        if (replaced)
            for (const auto& [slotKind, count] : occupied(replaced))
                free[slotKind] += count;
        for (const auto& [slotKind, count] : occupied(request.artifact))
            if (free[slotKind] < count)
                return false;
        if (replaced)
            hero.artifactsBag[replaced] += 1;
        if (--bag->second == 0)
            hero.artifactsBag.erase(bag);
        hero.artifactsOn[request.slot] = request.artifact;
        return true;
    }

    void estimate() { Core::AdventureEstimation(m_database).calculateArmy(*m_army->getSource(), nullptr); }

    void changed()
    {
        estimate();
        ++refreshes;
        if (m_refresh)
            m_refresh();
    }

    void heroChanged()
    {
        estimate();
        m_army->getHero()->refreshArtifactsModels();
        m_army->getHero()->emitChanges();
        ++refreshes;
        if (m_refresh)
            m_refresh();
    }

    Gui::GuiAdventureArmy*     m_army;
    const Core::IGameDatabase* m_database;
    std::function<void()>      m_refresh;
};

// An estimated army of the provider's database (hero at its record's start, stacks by unit id and
// count) with its GUI wrapper, whose skills, artifact and spell book models are made, and the
// reference control over it. The members refer to each other, so the object stays where it is made.
struct ControlledArmy {
    ControlledArmy(const Gui::LibraryModelsProvider* provider, const std::string& heroId,
        const std::vector<std::pair<std::string, int>>& stacks = {})
        : army(estimatedArmy(provider->database(), heroId, stacks))
        , gui(provider->units(), provider->heroes(), &army)
        , control(&gui, provider->database())
        , database(provider->database())
    {
        gui.getHero()->createSkillsModelsIfNeeded(provider->skills());
        gui.getHero()->createArtifactsModelsIfNeeded(provider->artifacts());
        gui.getHero()->createSpellsModelsIfNeeded(provider->spells());
    }
    ControlledArmy(const ControlledArmy&)            = delete;
    ControlledArmy& operator=(const ControlledArmy&) = delete;

    // After the army was changed by hand: estimates it again and lets the wrappers announce it.
    void estimate()
    {
        Core::AdventureEstimation(database).calculateArmy(army, nullptr);
        gui.getHero()->refreshArtifactsModels();
        gui.getHero()->refreshSkillsModels();
        gui.getHero()->refreshSpellsModels();
        gui.externalChange();
    }

    Core::AdventureArmy        army;
    Gui::GuiAdventureArmy      gui;
    ReferenceAdventureControl  control;
    const Core::IGameDatabase* database;
};

}
