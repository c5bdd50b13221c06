#pragma once

// A recording owner of an adventure army for tests of the hero widgets: it records every request to
// the squad and the hero control, applies it with the program's AdventureControl, estimates the
// army again and then calls its refresh hook (for example the hero dialog's refresh), as the
// program that owns an army does. Part of the GUI test harness; link ZRGuiGameWrappers and ZRCoreLogic.

#include "AdventureControl.hpp"
#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "Database/IGameDatabase.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/IAdventureControl.hpp"

#include <functional>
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
        , m_control(army, database)
        , m_refresh(std::move(refresh))
    { }

    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    void stackAction(const StackAction& action) override
    {
        stackActions.push_back(action);
        m_control.stackAction(action);
        changed();
    }

    void setFormation(bool compact) override
    {
        formations.push_back(compact);
        m_control.setFormation(compact);
        changed();
    }

    bool putOnArtifact(const PutOnRequest& request) override
    {
        const bool result = m_control.putOnArtifact(request);
        heroRequests.push_back(
            {HeroRequest::Kind::PutOn, request.slot, Slot::Invalid, request.artifact, request.onlyIfFree, result});
        if (result)
            changed();
        return result;
    }

    void takeOffArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::TakeOff, slot});
        m_control.takeOffArtifact(slot);
        changed();
    }

    void swapArtifacts(std::pair<Slot, Slot> pair) override
    {
        heroRequests.push_back({HeroRequest::Kind::Swap, pair.first, pair.second});
        m_control.swapArtifacts(pair);
        changed();
    }

    void assembleArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::Assemble, slot});
        m_control.assembleArtifact(slot);
        changed();
    }

    void disassembleArtifact(Slot slot) override
    {
        heroRequests.push_back({HeroRequest::Kind::Disassemble, slot});
        m_control.disassembleArtifact(slot);
        changed();
    }

    std::vector<StackAction> stackActions;
    std::vector<bool>        formations;
    std::vector<HeroRequest> heroRequests;
    int                      refreshes = 0;

private:
    // What the owner does on the wrappers' change signals: estimate the army, redraw the screen.
    void changed()
    {
        Core::AdventureEstimation(m_database).calculateArmy(*m_army->getSource(), nullptr);
        m_army->getHero()->refreshArtifactsModels();
        ++refreshes;
        if (m_refresh)
            m_refresh();
    }

    Gui::GuiAdventureArmy*     m_army;
    const Core::IGameDatabase* m_database;
    AdventureControl           m_control;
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
