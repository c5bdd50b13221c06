#pragma once

#include "Battle/BattleArmy.hpp"
#include "Battle/BattleEnvironment.hpp"
#include "Battle/BattleFieldGeometry.hpp"
#include "Battle/BattleFieldPathFinder.hpp"
#include "Battle/BattlePlan.hpp"
#include "Battle/BattlePosition.hpp"
#include "Battle/BattleStack.hpp"
#include "Battle/IAI.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleNotify.hpp"
#include "Battle/IBattleView.hpp"
#include "Values/BonusRatio.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"
#include "ZRBattleLogicExport.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Zarovia::Core {

class IRandomGenerator;
struct AdventureStack;
struct BattleFieldPreset;

// Runs one battle between two armies on one field. Owns no stack: both armies must outlive the
// manager, which keeps pointers into them and changes their stacks in place. Every chance comes
// from the one generator; every event goes out through the registered listeners.
class ZRBATTLELOGIC_EXPORT BattleManager : public IBattleView, public IBattleControl, public IAIFactory {
public:
    // Gives the adventure stack that a summoned battle stack refers to.
    using AdventureStackSource =
        std::function<const AdventureStack*(BattleStack::Side side, LibraryUnitConstPtr unit, int32_t count)>;

    // Forwards every notification to the listeners, in registration order. Delivery goes over a
    // copy of the list, so listeners added or removed meanwhile take effect from the next one.
    class ZRBATTLELOGIC_EXPORT BattleNotifyEach : public IBattleNotify {
    public:
        ~BattleNotifyEach() override;

        void beforeMove(const BattleStack* stack, const BattlePositionPath& path) override;
        void beforeAttackMelee(const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override;
        void beforeAttackRanged(const BattleStack* stack, const AffectedPhysical& affected) override;
        void beforeWait(const BattleStack* stack) override;
        void beforeGuard(const BattleStack* stack, int32_t defenceBonus) override;
        void onStackUnderEffect(const BattleStack* stack, Effect effect) override;
        void onCast(const Caster& caster, const AffectedMagic& affected, LibrarySpellConstPtr spell) override;
        void onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack) override;
        void onPositionReset(const BattleStack* stack) override;
        void onStartRound(int32_t round) override;
        void onBattleFinished(BattleResult result) override;
        void onStateChanged() override;
        void onControlAvailableChanged(bool controlAvailable) override;

        std::vector<IBattleNotify*> m_list;
    };

    enum class LuckRoll : int32_t
    {
        None = 0,
        Good = 1,
        Bad  = 2,
    };

    BattleManager(BattleArmy& attacker, BattleArmy& defender, const BattleFieldPreset& preset,
        std::shared_ptr<IRandomGenerator> rng, LibraryGameRulesConstPtr rules, AdventureStackSource adventureStackSource);
    ~BattleManager() override;

    BattleManager(const BattleManager&)            = delete;
    BattleManager& operator=(const BattleManager&) = delete;

    // Begins round 1 and chooses the first active stack.
    void start();

    // IBattleView
    AvailableActions                        getAvailableActions() const override;
    std::vector<BattleStack*>               getAllStacks(bool alive) const override;
    std::vector<BattlePosition>             getObstacles() const override;
    BattleHero*                             getHero(BattleStack::Side side) const override;
    BattleStack::Side                       getCurrentSide() const override;
    BattleStack*                            getActiveStack() const override;
    BattleStack*                            findStack(BattlePosition pos, bool onlyAlive) const override;
    BattlePositionSet                       findAvailable(const BattleStack* stack) const override;
    std::unordered_map<BattlePosition, int> findDistances(const BattleStack* stack, int limit) const override;
    BattlePlanMove                          findPlanMove(
                                 const BattlePlanMoveParams& moveParams, const BattlePlanAttackParams& attackParams) const override;
    BattlePlanCast findPlanCast(const BattlePlanCastParams& castParams) const override;
    DamageResult   estimateAvgDamageFromOpponentAfterMove(const BattleStack* stack, BattlePosition pos) const override;

    void addNotify(IBattleNotify* notify) override;
    void removeNotify(IBattleNotify* notify) override;

    bool isFinished() const override;

    // IBattleControl
    bool doGuard() override;
    bool doWait() override;
    bool doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams) override;
    bool doCast(BattlePlanCastParams castParams) override;

    // IAIFactory
    std::unique_ptr<IAI> makeAI(const IAI::AIParams& params, IBattleControl& control) override;

private:
    // Reaches the private operations from the tests.
    friend struct BattleManagerPeer;

    // The frame of an accepted command: control is withdrawn on construction and given back
    // (when the battle goes on) by finish, or by the destructor when an exception leaves first.
    class CommandFrame {
    public:
        explicit CommandFrame(BattleManager& manager);
        ~CommandFrame();
        CommandFrame(const CommandFrame&)            = delete;
        CommandFrame& operator=(const CommandFrame&) = delete;

        // Releases the active stack when asked, runs the state update and gives control back.
        void finish(bool releaseCurrent = true);

    private:
        BattleManager& m_manager;
        bool           m_done = false;
    };

    // Construction (BattleManager.cpp).
    void makePositions(const BattleFieldPreset& preset);
    void initialParams();
    void placeStack(BattleStack& stack, BattlePosition cell, const char* armyName);

    // Lookups (BattleManager.cpp).
    BattleStack*      findStackNonConst(BattlePosition pos, bool onlyAlive) const;
    BattleStack*      findStackNonConst(const BattleStack* stack) const;
    BattleHero*       getHeroMutable(BattleStack::Side side) const;
    BattleArmy&       armyOf(BattleStack::Side side) const;
    BattleArmy&       opponentOf(BattleStack::Side side) const;
    BattleHero*       currentHero();
    const BattleHero* currentHero() const;
    bool              canMoveOrAttack(const BattleStack* stack) const;
    // A command may act: control is available, the battle runs and the active stack is a living
    // stack of this battle. Every command checks it first and refuses with false otherwise.
    bool isCommandAllowed() const;

    // Shared operations (BattleManager.cpp).
    bool                            checkRngRoll(BonusRatio chance);
    void                            recalcStack(BattleStack* stack);
    std::vector<const BattleStack*> findNeighboursOf(const BattleStack* stack) const;
    std::vector<BattleStack*>       findMutableNeighboursOf(const BattleStack* stack) const;

    // Rounds and turn order (BattleManager.cpp).
    void startNewRound();
    // The round start alone, without the state update.
    void beginRound();
    void updateState();
    void beforeCurrentActive();
    void checkSidesFirstTurn();
    void beforeFirstTurn(BattleStack::Side side);
    // Good morale after a move-and-attack.
    void applyGoodMorale(BattleStack* stack);
    void finishBattle(BattleResult result);

    // Movement (BattleManagerMove.cpp).
    BattleFieldPathFinder setupFinder(const BattleStack* stack) const;
    BattlePositionSet     getObstaclePositions(const BattleStack* stack, bool defenderSide, bool large) const;
    BattlePositionSet     getSplashExtraTargets(
            LibraryUnit::Abilities::SplashAttack kind, BattlePositionExtended attacker, BattleAttackDirection dir) const;

    // Strikes and damage (BattleManagerAttack.cpp).
    // The strikes of a move-and-attack command by stack on target (null for a shot at an empty cell).
    void resolveStrikes(BattleStack* stack, BattleStack* target, const BattlePlanMove& plan);
    void makeMelee(BattleStack* attacker, BattleStack* target, const std::vector<const BattleStack*>& extra, bool isRetaliation);
    void makeRanged(BattleStack* attacker, BattlePosition cell, BattleStack* target, const std::vector<const BattleStack*>& extra,
        int64_t denom);
    bool canRetaliate(const BattleStack* attacker, const BattleStack* retaliator) const;
    DamageResult   fullDamageEstimate(BonusRatio base, const BattleStack* attacker, const BattleStack* target, bool melee,
          BonusRatio factor, LuckRoll luck) const;
    DamageEstimate estimateDamage(
        const BattleStack* attacker, const BattleStack* target, BattlePlanMove::Attack mode, int64_t denom) const;
    DamageEstimate estimateRetaliationDamage(
        const BattleStack* attacker, const BattleStack* target, BattlePlanMove::Attack mode, const DamageEstimate& strike) const;
    BonusRatio meleeAttackFactor(const BattleStack* attacker, const BattleStack* target) const;
    int64_t    rangedDenom(const BattleStack* attacker, const BattleStack* target) const;
    int64_t    rangedDenom(const BattleStack* attacker, BattlePosition cell) const;
    int64_t    rangedDenom(const BattleStack* attacker, int distance, bool obstacle) const;
    LuckRoll   makeLuckRoll(const BattleStack* stack);
    void       applyLoss(BattleStack* stack, const DamageResult::Loss& loss, bool keepEffects);

    // Spells and summons (BattleManagerCast.cpp).
    BattlePositionSet  getSpellArea(BattlePosition center, LibrarySpell::Range range) const;
    BattlePositionSet  getSummonArea(BattleStack::Side side, bool large) const;
    DamageResult::Loss damageLoss(const BattleStack* stack, int damage) const;
    DamageResult::Loss risingLoss(const BattleStack* stack, int healing) const;
    bool               checkResist(BonusRatio successChance);
    // Brings the plan's summoned stack onto the field for the side in turn.
    BattleStack* doSummon(const BattlePlanCast& plan, const IBattleNotify::Caster& caster);

    BattleArmy&                       m_att;
    BattleArmy&                       m_def;
    BattleEnvironment                 m_env{};
    std::vector<BattlePosition>       m_obstacles;
    BattleFieldGeometry               m_field;
    std::vector<BattleStack*>         m_all;
    std::vector<BattleStack*>         m_alive;
    std::vector<BattleStack*>         m_turnQueue;
    BattleStack*                      m_current          = nullptr;
    int32_t                           m_roundIndex       = 0;
    bool                              m_finished         = false;
    bool                              m_attFirstTurnDone = false;
    bool                              m_defFirstTurnDone = false;
    std::unique_ptr<BattleNotifyEach> m_notify;
    std::shared_ptr<IRandomGenerator> m_rng;
    LibraryGameRulesConstPtr          m_rules = nullptr;
    AdventureStackSource              m_adventureStackSource;
    // No stack has become active since the round began.
    bool m_roundIdle = false;
    // Commands are taken: between onControlAvailableChanged(true) and the next (false).
    bool m_controlAvailable = false;
};

}
