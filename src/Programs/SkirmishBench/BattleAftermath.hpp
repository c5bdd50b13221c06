#pragma once

#include "Records/LibraryFwd.hpp"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace Zarovia::Core {
struct AdventureArmy;
struct AdventureSquad;
struct BattleArmy;
}

namespace Zarovia::SkirmishBench {

// What one side lost in a battle, from its battle army.
struct SideLosses {
    struct Entry {
        Core::LibraryUnitConstPtr unit     = nullptr;
        int32_t                   lost     = 0;
        bool                      wipedOut = false; // the battle stack ended with no creature
    };
    std::vector<Entry>        entries;              // one per adventure stack whose count changed, in squad order
    int64_t                   experience = 0;       // creatures lost times their estimated health
    Core::LibraryUnitConstPtr mainUnit   = nullptr; // the unit of highest value among the stacks
};

SideLosses computeLosses(const Core::BattleArmy& army);

// A side has won when a stack of its battle squad still has creatures.
bool hasWon(const Core::BattleArmy& army);

// Writes the battle's outcome into the army the battle army was built from a copy of: counts of
// the battle stacks (a wiped-out slot becomes empty), the hero's mana, and for the winner the
// opponent's experience value.
void writeBack(Core::AdventureArmy& army, const Core::BattleArmy& battle, const SideLosses& opponent, bool won);

// The squad takes the guards of the bank's variant: guard i goes to slot i, the other slots are
// emptied. False, with the reason in the error text, for a variant the bank does not have; the
// squad is not changed then.
bool setBankGuards(Core::AdventureSquad& squad, const Core::LibraryMapBank& bank, int variant, std::string* error = nullptr);

// The reward's creatures join the first stack of that unit, else the first empty slot; false
// when there is neither (the creatures are lost).
bool addRewardUnit(Core::AdventureSquad& squad, Core::LibraryUnitConstPtr unit, int32_t count);

// "a", "a and b", "a, b and c"; and is the translated conjunction with its blanks.
QString joinRewardTexts(const QStringList& texts, const QString& andText);

}
