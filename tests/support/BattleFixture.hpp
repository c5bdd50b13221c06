#pragma once

// A battle over a game database for tests and benchmarks: two armies from unit ids and counts, the
// battle manager over them, a listener that records every notification as a line of text and a
// control that records the commands it passes on. Needs ZRBattleLogic and ZRCoreResource.

#include "FixtureDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "BattleManager.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Battle/BattleArmy.hpp"
#include "Battle/BattleFieldPreset.hpp"
#include "Battle/IBattleControl.hpp"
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
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

using namespace Zarovia::Core;

// Records every notification as one line of text, for comparing whole sequences; onEvent, when
// set, also gets each line as it comes.
class NotifyRecorder : public IBattleNotify {
public:
    std::vector<std::string>                events;
    std::function<void(const std::string&)> onEvent;

    void record(const std::string& line)
    {
        events.push_back(line);
        if (onEvent)
            onEvent(line);
    }

    static std::string name(const BattleStack* stack)
    {
        if (!stack)
            return "null";
        return stack->library ? stack->library->id : std::string("?");
    }

    void beforeMove(const BattleStack* stack, const BattlePositionPath& path) override
    {
        record("beforeMove " + name(stack) + " " + std::to_string(path.size()));
    }
    void beforeAttackMelee(const BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override
    {
        record(
            "beforeAttackMelee " + name(stack) + " " + name(affected.mainTarget.stack) + (isRetaliation ? " retaliation" : ""));
    }
    void beforeAttackRanged(const BattleStack* stack, const AffectedPhysical& affected) override
    {
        record("beforeAttackRanged " + name(stack) + " " + name(affected.mainTarget.stack));
    }
    void beforeWait(const BattleStack* stack) override { record("beforeWait " + name(stack)); }
    void beforeGuard(const BattleStack* stack, int32_t defenceBonus) override
    {
        record("beforeGuard " + name(stack) + " " + std::to_string(defenceBonus));
    }
    void onStackUnderEffect(const BattleStack* stack, Effect effect) override
    {
        record("onStackUnderEffect " + name(stack) + " " + std::to_string(static_cast<int>(effect)));
    }
    void onCast(const Caster& caster, const AffectedMagic& affected, LibrarySpellConstPtr spell) override
    {
        std::string line = "onCast " + (spell ? spell->id : std::string("null"));
        for (const auto& target : affected.targets)
            line += " " + name(target.stack);
        record(line);
    }
    void onSummon(const Caster& caster, LibrarySpellConstPtr spell, const BattleStack* stack) override
    {
        record("onSummon " + (spell ? spell->id : std::string("null")) + " " + name(stack));
    }
    void onPositionReset(const BattleStack* stack) override { record("onPositionReset " + name(stack)); }
    void onStartRound(int32_t round) override { record("onStartRound " + std::to_string(round)); }
    void onBattleFinished(BattleResult result) override { record("onBattleFinished " + std::to_string(result.winner)); }
    void onStateChanged() override { record("onStateChanged"); }
    void onControlAvailableChanged(bool controlAvailable) override
    {
        record(std::string("onControlAvailableChanged ") + (controlAvailable ? "1" : "0"));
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

    // Gives a side's hero a spell book with the spells, the mana and the spell power; use prepare
    // (not make) afterwards, then build.
    void setCaster(Side side, const std::vector<std::string>& spells, int32_t mana = 100, int32_t sp = 1,
        const std::string& heroId = "sod.hero.ember")
    {
        setHero(side, heroId);
        AdventureHero& hero   = adventure(side).hero;
        hero.hasSpellBook     = true;
        hero.newBornHero      = false;
        hero.primary.magic.sp = sp;
        for (const std::string& id : spells)
            hero.spellbook.insert(spell(id));
        m_mana[side == Side::Attacker ? 0 : 1] = mana;
    }

    // Estimates the armies and gives the heroes their mana; adjust the estimated heroes afterwards,
    // then call build.
    void prepare()
    {
        estimate();
        for (Side side : {Side::Attacker, Side::Defender})
            adventure(side).hero.mana = m_mana[side == Side::Attacker ? 0 : 1];
    }

    // Moves a stack to a cell before the battle starts.
    BattleStack& put(Side side, size_t index, BattlePosition cell)
    {
        BattleStack& s = stack(side, index);
        s.pos.setMainPos(cell);
        return s;
    }

    BattlePlanCastParams heroCast(const std::string& spellId, BattlePosition target)
    {
        return {target, spell(spellId), true, false};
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
    int32_t                    m_mana[2] = {0, 0};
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


// Passes every command on to the battle and records it: one line per call, with its result.
class RecordingBattleControl : public IBattleControl {
public:
    explicit RecordingBattleControl(IBattleControl& target)
        : m_target(target)
    { }

    bool doGuard() override { return record("doGuard", m_target.doGuard()); }
    bool doWait() override { return record("doWait", m_target.doWait()); }
    bool doMoveAttack(BattlePlanMoveParams moveParams, BattlePlanAttackParams attackParams) override
    {
        moves.push_back({moveParams, attackParams});
        return record("doMoveAttack", m_target.doMoveAttack(moveParams, attackParams));
    }
    bool doCast(BattlePlanCastParams castParams) override
    {
        casts.push_back(castParams);
        return record("doCast", m_target.doCast(castParams));
    }

    std::vector<std::string>                                             calls; // "doMoveAttack 1", ...
    std::vector<std::pair<BattlePlanMoveParams, BattlePlanAttackParams>> moves;
    std::vector<BattlePlanCastParams>                                    casts;

private:
    bool record(const std::string& name, bool result)
    {
        calls.push_back(name + (result ? " 1" : " 0"));
        return result;
    }

    IBattleControl& m_target;
};

}
