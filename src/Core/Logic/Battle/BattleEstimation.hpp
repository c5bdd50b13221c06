#pragma once

#include "Battle/BattleArmy.hpp"
#include "Battle/BattleEnvironment.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryUnit.hpp"
#include "ZRCoreLogicExport.hpp"

namespace Zarovia::Core {

namespace Lua {
class State;
}

// Battle parameters of heroes and stacks. Keeps no state beyond the rules record, which must
// outlive it; made on the spot wherever needed.
class ZRCORELOGIC_EXPORT BattleEstimation {
public:
    explicit BattleEstimation(LibraryGameRulesConstPtr rules)
        : m_rules(rules)
    { }

    void calculateEnvironmentOnBattleStart(
        BattleEnvironment& environment, const BattleArmy& attacker, const BattleArmy& defender) const;
    void calculateArmyOnBattleStart(BattleArmy& army, const BattleArmy& opponent, const BattleEnvironment& environment) const;
    void calculateArmyOnRoundStart(BattleArmy& army) const;
    void calculateArmySummon(
        const BattleArmy& army, const BattleArmy& opponent, const BattleEnvironment& environment, BattleStack& stack) const;
    // Recomputes current from the start parameters and the applied effects; nothing for a dead stack.
    void calculateUnitStats(BattleStack& stack) const;

    bool checkAttackElementPossibility(const BattleStack& stack, LibraryUnit::Abilities::AttackWithElement element) const;
    // The spell must not be null.
    bool checkSpellTarget(const BattleStack& stack, LibrarySpellConstPtr spell) const;

private:
    static void bindTypes(Lua::State& state);
    void        calculateHeroStatsStartBattle(
               BattleHero& hero, const BattleSquad& squad, const BattleArmy& opponent, const BattleEnvironment& environment) const;
    void calculateUnitStatsStartBattle(
        BattleStack& stack, const BattleArmy& opponent, const BattleEnvironment& environment) const;

    LibraryGameRulesConstPtr m_rules = nullptr;
};

}
