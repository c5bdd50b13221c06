#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Records/LibraryFwd.hpp"
#include "Values/ArtifactEnums.hpp"

#include <cstdint>
#include <utility>

namespace Zarovia::Core {

struct AdventureStack;

using AdventureStackConstPtr = const AdventureStack*;

// The requests of the hero screen's army row to the owner of the army. The owner applies each one
// to the squad it edits (through the GUI wrappers, so that their change signals fire) and then
// refreshes the screen; the screen changes nothing itself.
class ZRCORELOGIC_EXPORT IAdventureSquadControl {
public:
    struct StackAction {
        enum class Type : int32_t
        {
            DeleteStack   = 0, // from becomes empty
            SwapItems     = 1, // from (the slot that receives) and to exchange, or merge when of one unit
            EqualSplit    = 2, // the stacks of from's unit and the first empty slot share the total
            SplitOneUnit  = 3, // one creature of from goes to the first empty slot
            SplitOnesFill = 4, // every empty slot gets one creature of from while from keeps one
            GroupTogether = 5, // every other stack of from's unit joins from
        };

        Type                  type     = Type::DeleteStack;
        const AdventureStack* from     = nullptr; // a stack of the squad the control edits
        const AdventureStack* to       = nullptr; // the second stack of SwapItems; null otherwise
        int64_t               reserved = 0;       // always 0
    };

    virtual ~IAdventureSquadControl();

    virtual void stackAction(const StackAction& action) = 0;
    // True: the compact battle formation.
    virtual void setFormation(bool compact) = 0;
};

// The requests of the hero screen's artifact doll to the owner of the hero. After each change the
// owner refreshes the hero wrapper's artifact models, emits its changes and refreshes the screen.
class ZRCORELOGIC_EXPORT IAdventureHeroControl {
public:
    struct PutOnRequest {
        ArtifactSlotType        slot       = ArtifactSlotType::Invalid;
        LibraryArtifactConstPtr artifact   = nullptr;
        bool                    onlyIfFree = false;
    };

    virtual ~IAdventureHeroControl();

    // One piece of the artifact leaves the bag and is worn in the slot; what was worn there goes
    // into the bag. False, and nothing changes, when the bag holds none of it, when the slot is
    // taken and onlyIfFree is set, or when the hero lacks free slots for every slot the artifact
    // occupies (those of a replaced artifact count as free).
    virtual bool putOnArtifact(const PutOnRequest& request) = 0;
    // The artifact worn in the slot goes into the bag.
    virtual void takeOffArtifact(ArtifactSlotType slot) = 0;
    // The two slots exchange what they hold, either may be empty: first the target slot, second
    // the slot the artifact was picked up from.
    virtual void swapArtifacts(std::pair<ArtifactSlotType, ArtifactSlotType> slots) = 0;
    // With every part of the combined artifact of the slot's artifact worn, the parts make way
    // for the combined artifact; otherwise nothing.
    virtual void assembleArtifact(ArtifactSlotType slot) = 0;
    // The combined artifact worn in the slot is replaced by its parts.
    virtual void disassembleArtifact(ArtifactSlotType slot) = 0;
};

}
