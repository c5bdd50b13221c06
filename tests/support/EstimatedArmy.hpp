#pragma once

// An adventure army of a game database as the rules model estimates it: the hero of the id at its
// record's start and stacks of units by id and count. Part of the test harness; link ZRCoreLogic.

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

// Seven stack slots; the given stacks fill the first ones. Throws for an unknown id.
inline Core::AdventureArmy estimatedArmy(
    const Core::IGameDatabase* database, const std::string& heroId, const std::vector<std::pair<std::string, int>>& stacks = {})
{
    Core::AdventureArmy army;
    const auto*         hero = database->heroes()->find(heroId);
    if (!hero)
        throw std::runtime_error("no hero '" + heroId + "'");
    Core::resetToRecordStart(army.hero, hero);
    army.squad.stacks.resize(7);
    for (size_t i = 0; i < stacks.size() && i < army.squad.stacks.size(); ++i) {
        const auto* unit = database->units()->find(stacks[i].first);
        if (!unit)
            throw std::runtime_error("no unit '" + stacks[i].first + "'");
        army.squad.stacks[i] = Core::AdventureStack(unit, stacks[i].second);
    }
    Core::AdventureEstimation(database).calculateArmy(army, nullptr);
    return army;
}

}
