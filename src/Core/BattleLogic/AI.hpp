#pragma once

#include "Battle/BattleFieldGeometry.hpp"
#include "Battle/BattlePlan.hpp"
#include "Battle/BattlePosition.hpp"
#include "Battle/IAI.hpp"
#include "Profiler.hpp"
#include "ZRBattleLogicExport.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarovia::Core {

struct BattleStack;
class IBattleControl;
class IBattleView;

// Greedy battle AI: plays the active stack of either side one command at a time, scoring the
// options by the battle's own damage estimates. Never casts.
class ZRBATTLELOGIC_EXPORT AI : public IAI {
public:
    struct Enemy {
        const BattleStack* stack       = nullptr;
        bool               large       = false;
        int64_t            rangedValue = 0;
    };

    // One way to strike one enemy.
    struct AttackOption {
        const BattleStack*     target = nullptr;
        BattlePlanMoveParams   move;
        BattlePlanAttackParams attack;
        int32_t                turns    = 0; // rounds of movement needed
        int32_t                distance = 0;
        int64_t                value    = 0;
    };

    AI(const AIParams& params, IBattleControl& control, const IBattleView& view, BattleFieldGeometry field);
    ~AI() override;

    int32_t     runSteps(int32_t limit) override;
    void        step() override;
    std::string getProfilingReport() const override;
    void        clearProfiling() override;

    // Score of a planned strike; a plan without stacks scores 0.
    int64_t planValue(const BattlePlanMove& plan) const;

private:
    void    prepReachable();
    void    makeMelee();
    void    makeRanged();
    bool    makeMoveToClosest();
    int32_t turnsFor(int32_t distance) const;

    AIParams           m_params;
    IBattleControl&    m_control;
    const IBattleView& m_view;

    const BattleStack* m_active      = nullptr;
    bool               m_canShoot    = false;
    bool               m_activeLarge = false;
    int32_t            m_activeSpeed = 0;

    std::vector<Enemy>                      m_enemies;
    std::vector<AttackOption>               m_meleeNow;
    std::vector<AttackOption>               m_reachable;
    std::unordered_map<BattlePosition, int> m_distancesNow;
    std::unordered_map<BattlePosition, int> m_distancesAll;

    Kestrum::ProfilerContext m_profiler;
    BattleFieldGeometry      m_field;
};

}
