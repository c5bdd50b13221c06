#pragma once

// Shared helpers of the battle tests: the fixture database, two armies built from unit ids and
// counts, a scripted random generator that records its draws, and a listener that records events.

#include "FixtureDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "BattleManager.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Battle/BattleArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "Database/GameDatabaseContainer.hpp"
#include "Database/IGameDatabase.hpp"
#include "IRandomGenerator.hpp"
#include "IResourceLibrary.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "ResourceLibraryFactory.hpp"

#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Core {

// The private operations that the battle tests call directly. Add to it here, in one place.
struct BattleManagerPeer {
    static bool                            checkRngRoll(BattleManager& m, BonusRatio chance) { return m.checkRngRoll(chance); }
    static void                            recalcStack(BattleManager& m, BattleStack* stack) { m.recalcStack(stack); }
    static std::vector<const BattleStack*> findNeighboursOf(const BattleManager& m, const BattleStack* stack)
    {
        return m.findNeighboursOf(stack);
    }
    static void applyGoodMorale(BattleManager& m, BattleStack* stack) { m.applyGoodMorale(stack); }

    // Strikes, damage and movement.
    static DamageResult fullDamageEstimate(const BattleManager& m, BonusRatio base, const BattleStack* attacker,
        const BattleStack* target, bool melee, BonusRatio factor, BattleManager::LuckRoll luck)
    {
        return m.fullDamageEstimate(base, attacker, target, melee, factor, luck);
    }
    static void makeMelee(BattleManager& m, BattleStack* attacker, BattleStack* target, bool isRetaliation)
    {
        m.makeMelee(attacker, target, {}, isRetaliation);
    }
    static void applyLoss(BattleManager& m, BattleStack* stack, const DamageResult::Loss& loss, bool keepEffects)
    {
        m.applyLoss(stack, loss, keepEffects);
    }
    static int64_t rangedDenom(const BattleManager& m, const BattleStack* attacker, const BattleStack* target)
    {
        return m.rangedDenom(attacker, target);
    }
    static int64_t rangedDenom(const BattleManager& m, const BattleStack* attacker, int distance, bool obstacle)
    {
        return m.rangedDenom(attacker, distance, obstacle);
    }
    static BattlePositionSet getObstaclePositions(const BattleManager& m, const BattleStack* stack, bool defenderSide, bool large)
    {
        return m.getObstaclePositions(stack, defenderSide, large);
    }
    static BattlePositionSet getSplashExtraTargets(const BattleManager& m, LibraryUnit::Abilities::SplashAttack kind,
        BattlePositionExtended attacker, BattleAttackDirection dir)
    {
        return m.getSplashExtraTargets(kind, attacker, dir);
    }

    // Spells and summons.
    static BattlePositionSet getSpellArea(const BattleManager& m, BattlePosition center, LibrarySpell::Range range)
    {
        return m.getSpellArea(center, range);
    }
    static BattlePositionSet getSummonArea(const BattleManager& m, BattleStack::Side side, bool large)
    {
        return m.getSummonArea(side, large);
    }
    static DamageResult::Loss damageLoss(const BattleManager& m, const BattleStack* stack, int damage)
    {
        return m.damageLoss(stack, damage);
    }
    static DamageResult::Loss risingLoss(const BattleManager& m, const BattleStack* stack, int healing)
    {
        return m.risingLoss(stack, healing);
    }
    static bool checkResist(BattleManager& m, BonusRatio chance) { return m.checkResist(chance); }
};

}

namespace Zarovia::Testing {

using namespace Zarovia::Core;

// Records every notification as one line of text, for comparing whole sequences.
class NotifyRecorder : public IBattleNotify {
public:
    std::vector<std::string> events;

    static std::string name(const BattleStack* stack)
    {
        if (!stack)
            return "null";
        return stack->library ? stack->library->id : std::string("?");
    }

    void beforeMove(const BattleStack* stack, const BattlePositionPath& path) override
    {
        events.push_back("beforeMove " + name(stack) + " " + std::to_string(path.size()));
    }
    void beforeAttackMelee(const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override
    {
        events.push_back(
            "beforeAttackMelee " + name(stack) + " " + name(affected.mainTarget.stack) + (isRetaliation ? " retaliation" : ""));
    }
    void beforeAttackRanged(const BattleStack* stack, const AffectedPhysical& affected) override
    {
        events.push_back("beforeAttackRanged " + name(stack) + " " + name(affected.mainTarget.stack));
    }
    void beforeWait(const BattleStack* stack) override { events.push_back("beforeWait " + name(stack)); }
    void beforeGuard(const BattleStack* stack, int32_t defenceBonus) override
    {
        events.push_back("beforeGuard " + name(stack) + " " + std::to_string(defenceBonus));
    }
    void onStackUnderEffect(const BattleStack* stack, Effect effect) override
    {
        events.push_back("onStackUnderEffect " + name(stack) + " " + std::to_string(static_cast<int>(effect)));
    }
    void onCast(const Caster& caster, const AffectedMagic& affected, LibrarySpellConstPtr spell) override
    {
        std::string line = "onCast " + (spell ? spell->id : std::string("null"));
        for (const auto& target : affected.targets)
            line += " " + name(target.stack);
        events.push_back(line);
    }
    void onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack) override
    {
        events.push_back("onSummon " + (spell ? spell->id : std::string("null")) + " " + name(stack));
    }
    void onPositionReset(const BattleStack* stack) override { events.push_back("onPositionReset " + name(stack)); }
    void onStartRound(int32_t round) override { events.push_back("onStartRound " + std::to_string(round)); }
    void onBattleFinished(BattleResult result) override { events.push_back("onBattleFinished " + std::to_string(result.winner)); }
    void onStateChanged() override { events.push_back("onStateChanged"); }
    void onControlAvailableChanged(bool controlAvailable) override
    {
        events.push_back(std::string("onControlAvailableChanged ") + (controlAvailable ? "1" : "0"));
    }
};

// Two armies from unit ids and counts on a standard 15 x 11 field of dirt, native to no faction, over
// the fixture database unless another is given.
// Configure the adventure armies, the preset and the generator, then call make (or estimate, adjust
// the estimated stacks, and build); the manager runs over the fixture's own armies.
class BattleTestFixture {
public:
    using Side = BattleStack::Side;

    struct StackSpec {
        std::string unit;
        int32_t     count = 0;
    };

    const IGameDatabase* db;
    AdventureArmy        attAdv;
    AdventureArmy        defAdv;
    BattleFieldPreset    preset;

    std::shared_ptr<ScriptedRandomGenerator> scripted = std::make_shared<ScriptedRandomGenerator>();
    std::shared_ptr<IRandomGenerator>        rng      = scripted;

    std::unique_ptr<BattleArmy>    att;
    std::unique_ptr<BattleArmy>    def;
    std::unique_ptr<BattleManager> manager;

    explicit BattleTestFixture(const IGameDatabase* database = fixtureDatabase())
        : db(database)
    {
        preset.field = {15, 11};
    }

    const LibraryUnit*      unit(const std::string& id) const { return found(db->units()->find(id), id); }
    const LibrarySpell*     spell(const std::string& id) const { return found(db->spells()->find(id), id); }
    const LibraryArtifact*  artifact(const std::string& id) const { return found(db->artifacts()->find(id), id); }
    const LibraryGameRules* rules() const { return db->gameRules(); }
    const LibraryTerrain*   terrain() const { return found(db->terrains()->find("sod.terrain.dirt"), "sod.terrain.dirt"); }

    AdventureArmy& adventure(Side side) { return side == Side::Attacker ? attAdv : defAdv; }

    // Replaces the squad of a side.
    void setStacks(Side side, const std::vector<StackSpec>& stacks)
    {
        AdventureSquad& squad = adventure(side).squad;
        squad.stacks.clear();
        for (const StackSpec& spec : stacks)
            squad.stacks.emplace_back(unit(spec.unit), spec.count);
    }

    // Gives a side a hero wearing the artifacts (each in its own slot).
    void setHero(Side side, const std::string& heroId, const std::vector<std::string>& artifacts = {})
    {
        AdventureHero& hero = adventure(side).hero;
        hero                = {};
        hero.library        = found(db->heroes()->find(heroId), heroId);
        hero.level          = 1;
        hero.primary        = {{1, 1}, {1, 1}};
        for (const std::string& id : artifacts) {
            const LibraryArtifact* record  = artifact(id);
            hero.artifactsOn[record->slot] = record;
        }
    }

    // A war machine for a side, placed by build.
    void setWarMachine(Side side, const std::string& unitId) { m_machineIds[side == Side::Attacker ? 0 : 1] = unitId; }

    // Estimates both adventure armies, builds the battle armies and the manager.
    BattleManager& make()
    {
        estimate();
        return build();
    }

    void estimate()
    {
        AdventureEstimation estimation(db);
        estimation.calculateArmy(attAdv, terrain());
        estimation.calculateArmy(defAdv, terrain());
    }

    // Builds the battle armies from the adventure armies as they are, then the manager.
    BattleManager& build()
    {
        manager.reset();
        att = std::make_unique<BattleArmy>(&attAdv, Side::Attacker);
        def = std::make_unique<BattleArmy>(&defAdv, Side::Defender);
        for (int i = 0; i < 2; ++i) {
            if (m_machineIds[i].empty())
                continue;
            const Side      side    = i == 0 ? Side::Attacker : Side::Defender;
            AdventureArmy&  army    = adventure(side);
            AdventureStack& machine = m_machines.emplace_back(unit(m_machineIds[i]), 1);
            AdventureEstimation(db).calculateArmySummon(army, terrain(), &machine);
            BattleArmy& battleArmy = i == 0 ? *att : *def;
            battleArmy.warMachine =
                std::make_unique<BattleStack>(&machine, battleArmy.hero.isPresent() ? &battleArmy.hero : nullptr, side);
        }
        return makeManager();
    }

    // Builds the manager again over the battle armies as they are (for armies changed by hand).
    BattleManager& makeManager()
    {
        manager.reset();
        manager = std::make_unique<BattleManager>(*att, *def, preset, rng, rules(),
            [this](Side side, LibraryUnitConstPtr unit, int32_t count) -> const AdventureStack* {
                AdventureArmy&  army  = adventure(side);
                AdventureStack& stack = army.squad.summonedStacks.emplace_back(unit, count);
                AdventureEstimation(db).calculateArmySummon(army, terrain(), &stack);
                return &stack;
            });
        return *manager;
    }

    BattleStack& stack(Side side, size_t index) { return (side == Side::Attacker ? att : def)->squad->stacks.at(index); }

private:
    std::string                m_machineIds[2];
    std::deque<AdventureStack> m_machines;

    template<class T>
    static const T* found(const T* record, const std::string& id)
    {
        if (!record)
            throw std::runtime_error("the database has no record '" + id + "'");
        return record;
    }
};

}
