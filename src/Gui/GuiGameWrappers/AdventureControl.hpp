#pragma once

#include "ZRGuiGameWrappersExport.hpp"

#include "Rules/IAdventureControl.hpp"

namespace Zarovia::Core {
class IGameDatabase;
}

namespace Zarovia::Gui {
class GuiAdventureArmy;
}

namespace Zarovia {

// The slot kind a worn slot counts as: the misc slots as Misc, the second ring slot as Ring.
ZRGUIGAMEWRAPPERS_EXPORT Core::ArtifactSlotType artifactSlotKind(Core::ArtifactSlotType slot);

// The hero screen's requests applied straight to the army behind one GUI army wrapper: artifact
// slot bookkeeping and the squad's stack actions, no game rules. Hero changes end with the hero
// wrapper refreshing its artifact models and emitting its changes; squad changes go through the
// stack wrappers, which announce their own. The owner re-estimates the army on those signals.
// An artifact that finds no slot goes to the bag. The army and the database must outlive it.
class ZRGUIGAMEWRAPPERS_EXPORT AdventureControl : public Core::IAdventureHeroControl, public Core::IAdventureSquadControl {
public:
    AdventureControl(Gui::GuiAdventureArmy* army, const Core::IGameDatabase* database);
    ~AdventureControl() override;

    bool putOnArtifact(const PutOnRequest& request) override;
    void takeOffArtifact(Core::ArtifactSlotType slot) override;
    void swapArtifacts(std::pair<Core::ArtifactSlotType, Core::ArtifactSlotType> pair) override;
    void assembleArtifact(Core::ArtifactSlotType slot) override;
    void disassembleArtifact(Core::ArtifactSlotType slot) override;

    void stackAction(const StackAction& action) override;
    void setFormation(bool compact) override;

private:
    void heroChanged();

    Gui::GuiAdventureArmy*     m_army;
    const Core::IGameDatabase* m_database;
};

}
