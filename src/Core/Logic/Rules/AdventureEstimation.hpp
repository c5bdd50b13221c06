#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryFaction.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

class IRandomGenerator;

namespace Lua {
class State;
}

// Derives the estimated parameters of an adventure army: the hero's effective parameters (with the
// Lua formulas of skills and artifacts), the squad's luck, morale and speed, each stack's battle
// parameters, and the hero's level-ups. Keeps no state between calls; the database must outlive it.
class ZRCORELOGIC_EXPORT AdventureEstimation {
public:
    struct LevelUpResult {
        bool                                       valid    = false;
        int32_t                                    newLevel = 0;
        std::vector<LibrarySecondarySkillConstPtr> choices;
        std::vector<int32_t>                       choiceLevels;
        HeroPrimaryParamType                       primarySkillUpgrade = HeroPrimaryParamType::Attack;
    };

    explicit AdventureEstimation(const IGameDatabase* database);

    // Registers the general value types and "AdventureHeroEstimatedParams".
    void bindTypes(Lua::State& state) const;

    void calculateArmy(AdventureArmy& army, LibraryTerrainConstPtr terrain) const;
    // Estimates a stack made during a battle as a member of an army estimated before.
    void calculateArmySummon(const AdventureArmy& army, LibraryTerrainConstPtr terrain, AdventureStack* stack) const;
    void calculateDayStart(AdventureHero& hero) const;

    // Fills the level-up candidates of the hero's estimated parameters.
    void calculateHeroLevelUp(AdventureHero& hero) const;
    // Performs one level-up when one is due.
    LevelUpResult calculateHeroLevelUp(AdventureHero& hero, IRandomGenerator& rng) const;
    void          applyLevelUpChoice(AdventureHero& hero, LibrarySecondarySkillConstPtr skill) const;

    // The last level of the experience table; a hero there gains no more levels.
    static constexpr int32_t kLastHeroLevel = 99;

private:
    void calculateHeroStats(AdventureHero& hero) const;
    void calculateSquad(AdventureSquad& squad, bool alliance, LibraryTerrainConstPtr terrain) const;
    void calculateSquadHeroRng(AdventureSquad& squad, const AdventureHero& hero) const;
    void calculateSquadSpeed(AdventureSquad& squad) const;
    void calculateHeroStatsAfterSquad(AdventureHero& hero, const AdventureSquad& squad) const;
    void calculateStack(const LibraryGameRules& rules, AdventureStack& stack, const AdventureArmy& army,
        LibraryTerrainConstPtr terrain, const AdventureHero& hero) const;

    const IGameDatabase*     m_database = nullptr;
    LibraryGameRulesConstPtr m_rules    = nullptr;
};

}
