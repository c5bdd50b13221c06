/*
 * Reports battle events to listeners, with records describing who was hit and what each stack
 * lost. The before callbacks announce moves, strikes, waits and guards, while the on callbacks
 * report casts, summons, rounds, state changes and the end of the battle. The same interface also
 * tells when commands are open: onControlAvailableChanged brackets the time in which
 * IBattleControl may be used. The empty implementation lets a listener handle just the events it
 * needs.
 */
#pragma once

#include "Battle/BattlePlan.hpp"
#include "Battle/BattlePosition.hpp"
#include "Database/IGameDatabase.hpp"
#include "ZRCoreLogicExport.hpp"

#include <cstdint>
#include <vector>

namespace Zarovia::Core {

struct BattleHero;
struct BattleStack;

// Listener of battle events; called in registration order on the battle's thread.
class ZRCORELOGIC_EXPORT IBattleNotify {
public:
    // The record of a strike.
    struct AffectedPhysical {
        struct Target {
            BattleStack* stack = nullptr; // null for a shot at an empty cell
            DamageResult damage;
        };
        // Test getMainPos().isUnset(), since the extended position has no such test of its own.
        BattlePositionExtended mainTargetPos; // unset for melee
        Target                 mainTarget;
        std::vector<Target>    extra;
    };

    // The record of a cast.
    struct AffectedMagic {
        struct Target {
            BattleStack*       stack = nullptr;
            // Casts report the loss alone, without the roll and percentage that DamageResult adds
            // for strikes.
            DamageResult::Loss loss;
        };
        BattlePosition              mainPosition; // unset for casts without a cell
        // Ascending means by x, then y, the order a BattlePositionSet gives when copied: (2, 5)
        // comes before (3, 1).
        std::vector<BattlePosition> area;         // ascending
        std::vector<Target>         targets;
    };

    // Who cast; at most one member is set.
    struct Caster {
        // Test the members for null to find the kind of caster; they may all be null, so do not
        // assume that the last one is set.
        BattleHero*             hero     = nullptr;
        BattleStack*            stack    = nullptr;
        LibraryArtifactConstPtr artifact = nullptr;
    };

    enum class Effect : int32_t
    {
        GoodMorale = 0,
        BadMorale  = 1,
        GoodLuck   = 2,
        BadLuck    = 3,
        Resist     = 4,
        Regenerate = 5,
    };

    // Virtual so that a listener can be destroyed through a pointer to this interface.
    virtual ~IBattleNotify();

    virtual void beforeMove(const BattleStack* stack, const BattlePositionPath& path)                              = 0;
    virtual void beforeAttackMelee(const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) = 0;
    virtual void beforeAttackRanged(const BattleStack* stack, const AffectedPhysical& affected)                    = 0;
    virtual void beforeWait(const BattleStack* stack)                                                              = 0;
    virtual void beforeGuard(const BattleStack* stack, int32_t defenceBonus)                                       = 0;
    virtual void onStackUnderEffect(const BattleStack* stack, Effect effect)                                       = 0;
    virtual void onCast(const Caster& caster, const AffectedMagic& affected, LibrarySpellConstPtr spell)           = 0;
    virtual void onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack)              = 0;
    virtual void onPositionReset(const BattleStack* stack)                                                         = 0;
    virtual void onStartRound(int32_t round)                                                                       = 0;
    // The result may name no winner: 2 means both sides lost their last stacks, so do not treat
    // every value but 0 as a defender win.
    virtual void onBattleFinished(BattleResult result)                                                             = 0;
    virtual void onStateChanged()                                                                                  = 0;
    virtual void onControlAvailableChanged(bool controlAvailable)                                                  = 0;
};

// A listener that ignores everything; derive from it and override what is needed.
class ZRCORELOGIC_EXPORT BattleNotifyEmpty : public IBattleNotify {
public:
    ~BattleNotifyEmpty() override;

    // The overrides cover every pure virtual callback of the interface; a new one needs an empty
    // body here too, or this class and the listeners that rely on it turn abstract.
    void beforeMove(const BattleStack*, const BattlePositionPath&) override { }
    void beforeAttackMelee(const BattleStack*, const AffectedPhysical&, bool) override { }
    void beforeAttackRanged(const BattleStack*, const AffectedPhysical&) override { }
    void beforeWait(const BattleStack*) override { }
    void beforeGuard(const BattleStack*, int32_t) override { }
    void onStackUnderEffect(const BattleStack*, Effect) override { }
    void onCast(const Caster&, const AffectedMagic&, LibrarySpellConstPtr) override { }
    void onSummon(const Caster&, LibrarySpellConstPtr, const BattleStack*) override { }
    void onPositionReset(const BattleStack*) override { }
    void onStartRound(int32_t) override { }
    void onBattleFinished(BattleResult) override { }
    void onStateChanged() override { }
    void onControlAvailableChanged(bool) override { }
};

}
