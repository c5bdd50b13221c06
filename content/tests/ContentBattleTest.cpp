// Quick combats of seven stacks against seven of the shipped databases' units: the battle engine
// and its AI play both sides to the end.

#include "BattleTestFixture.hpp"

#include "AI.hpp"
#include "ContentDatabase.hpp"
#include "RandomGenerator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Side = BattleStack::Side;

namespace {

// Three match-ups are each fought with the seeds 1, 2 and 3, nine combats in all. Every run fills
// a new fixture with the stacks, heroes and random generator, lets it build the manager, starts
// the battle and leaves both sides to the AI. Who wins is left open: the checks ask only that the
// battle finishes with steps to spare and at least one side wiped out. The limit here turns a
// battle that never ends into a failure instead of a hang.
constexpr int32_t s_stepLimit = 2000;

struct Armies {
    const char*                               database;
    std::vector<BattleTestFixture::StackSpec> attacker;
    std::vector<BattleTestFixture::StackSpec> defender;
    const char*                               attackerHero;
    // Null when the defender fights without a hero, as in the hota_base case.
    const char*                               defenderHero;
};

// The number of stacks of a side still alive.
size_t alive(const BattleManager& manager, Side side)
{
    size_t n = 0;
    for (const BattleStack* stack : manager.getAllStacks(true))
        n += stack->side == side ? 1 : 0;
    return n;
}

}

TEST(ContentBattle, QuickCombatsOfRealUnitsEnd)
{
    // The HotA databases also hold SoD units, so ids of both prefixes may stand in one army, such
    // as the rogues beside the satyrs.
    const Armies cases[] = {
        {"sod_base",
            {{"sod.unit.pikeman", 20}, {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.swordsman", 6},
                {"sod.unit.monk", 4}, {"sod.unit.cavalier", 2}, {"sod.unit.angel", 1}},
            {{"sod.unit.skeleton", 30}, {"sod.unit.walking_dead", 15}, {"sod.unit.wight", 8}, {"sod.unit.vampire", 5},
                {"sod.unit.lich", 4}, {"sod.unit.black_knight", 2}, {"sod.unit.bone_dragon", 1}},
            "sod.hero.orrin", "sod.hero.sandro"},
        {"hota_base",
            {{"hota.unit.nymph", 20}, {"hota.unit.crew_mate", 12}, {"hota.unit.pirate", 8}, {"hota.unit.stormbird", 5},
                {"hota.unit.sea_witch", 4}, {"hota.unit.nix", 2}, {"hota.unit.sea_serpent", 1}},
            {{"hota.unit.satyr", 6}, {"hota.unit.fangarm", 2}, {"hota.unit.leprechaun", 12}, {"hota.unit.steel_golem", 3},
                {"sod.unit.rogue", 10}, {"sod.unit.nomad", 5}, {"sod.unit.sharpshooter", 3}},
            "hota.hero.jeremy", nullptr},
        {"hota_factory",
            {{"sod.unit.halfling", 20}, {"hota.unit.mechanic", 10}, {"hota.unit.armadillo", 8}, {"hota.unit.automaton", 5},
                {"hota.unit.sandworm", 3}, {"hota.unit.gunslinger", 2}, {"hota.unit.couatl", 1}},
            {{"hota.unit.nymph", 20}, {"hota.unit.crew_mate", 12}, {"hota.unit.pirate", 8}, {"hota.unit.stormbird", 5},
                {"hota.unit.sea_witch", 4}, {"hota.unit.nix", 2}, {"hota.unit.sea_serpent", 1}},
            "hota.hero.henrietta", "hota.hero.jeremy"},
    };
    for (const Armies& c : cases) {
        SCOPED_TRACE(c.database);
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            // Built anew for every seed, so that no losses or spent generator state carry over
            // from the combat before.
            BattleTestFixture f(contentDatabase(c.database));
            f.setStacks(Side::Attacker, c.attacker);
            f.setStacks(Side::Defender, c.defender);
            f.setHero(Side::Attacker, c.attackerHero);
            if (c.defenderHero)
                f.setHero(Side::Defender, c.defenderHero);
            // Seeded and handed over before make(), so that the seed shown in the trace is enough
            // to repeat a failing combat.
            auto rng = std::make_shared<RandomGenerator>();
            rng->setSeed(seed);
            f.rng = rng;
            f.make();
            f.manager->start();
            const std::unique_ptr<IAI> ai   = f.manager->makeAI(AI::defaultParams(), *f.manager);
            const int32_t              left = ai->runSteps(s_stepLimit);
            // The result is read as the steps left of the limit, so 0 counts as a battle that did
            // not end.
            EXPECT_GT(left, 0) << "the battle did not end within " << s_stepLimit << " steps";
            EXPECT_TRUE(f.manager->isFinished());
            EXPECT_TRUE(alive(*f.manager, Side::Attacker) == 0 || alive(*f.manager, Side::Defender) == 0);
        }
    }
}
