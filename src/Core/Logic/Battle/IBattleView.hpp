/*
 * Abstract view of a running battle for code that has to read its state: whose turn it is, what
 * that side may do, where the stacks stand and what a planned move or cast would give. The queries
 * are const, yet they hand out non-const stack and hero pointers. Apart from them, the interface
 * only registers and removes IBattleNotify listeners.
 */
#pragma once

#include "Battle/BattlePlan.hpp"
#include "Battle/BattlePosition.hpp"
#include "Battle/BattleStack.hpp"
#include "Database/IGameDatabase.hpp"
#include "ZRCoreLogicExport.hpp"

#include <unordered_map>
#include <vector>

namespace Zarovia::Core {

struct BattleHero;
class IBattleNotify;

// Read side of a running battle. Stack and hero pointers stay valid while the battle lives.
class ZRCORELOGIC_EXPORT IBattleView {
public:
    // What the active stack and its side may do.
    struct AvailableActions {
        // The flags start false, so a default-built result permits nothing and an implementation
        // has to switch on what it allows.
        bool                 baseUnitActions = false;
        bool                 move            = false;
        bool                 rangeAttack     = false;
        bool                 meleeAttack     = false;
        bool                 splashAttack    = false;
        bool                 cast            = false;
        bool                 wait            = false;
        bool                 guard           = false;
        bool                 heroCast        = false;
        LibrarySpellConstPtr unitCastSpell   = nullptr; // set when cast is true

        // Uses the attack parameters' own Alteration type, the form in which findPlanMove takes
        // its attack request.
        std::vector<BattlePlanAttackParams::Alteration> alternatives;
    };

    virtual ~IBattleView();

    virtual AvailableActions                        getAvailableActions() const                              = 0;
    virtual std::vector<BattleStack*>               getAllStacks(bool onlyAlive) const                       = 0;
    virtual std::vector<BattlePosition>             getObstacles() const                                     = 0;
    virtual BattleHero*                             getHero(BattleStack::Side side) const                    = 0;
    virtual BattleStack::Side                       getCurrentSide() const                                   = 0;
    virtual BattleStack*                            getActiveStack() const                                   = 0;
    virtual BattleStack*                            findStack(BattlePosition pos, bool onlyAlive) const      = 0;
    virtual BattlePositionSet                       findAvailable(const BattleStack* stack) const            = 0;
    // The result uses the default hasher, so BattlePosition needs a std::hash specialisation.
    virtual std::unordered_map<BattlePosition, int> findDistances(const BattleStack* stack, int limit) const = 0;
    virtual BattlePlanMove                          findPlanMove(
                                 const BattlePlanMoveParams& moveParams, const BattlePlanAttackParams& attackParams) const = 0;
    virtual BattlePlanCast findPlanCast(const BattlePlanCastParams& castParams) const                                      = 0;
    virtual DamageResult   estimateAvgDamageFromOpponentAfterMove(const BattleStack* stack, BattlePosition pos) const      = 0;

    // Listeners are passed as raw pointers, so the pointer itself ties a removal to its earlier
    // registration.
    virtual void addNotify(IBattleNotify* notify)    = 0;
    virtual void removeNotify(IBattleNotify* notify) = 0;

    virtual bool isFinished() const = 0;
};

}
