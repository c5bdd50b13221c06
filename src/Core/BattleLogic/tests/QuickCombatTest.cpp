// Quick combat: one AI plays both sides through a replay recorder until the battle ends. The same
// seed gives the same replay file, and the replay played on a fresh battle gives the same result.

#include "BattleTestFixture.hpp"

#include "AI.hpp"
#include "Battle/AdventureReplayData.hpp"
#include "Battle/BattleReplay.hpp"
#include "FileIOUtils.hpp"
#include "RandomGenerator.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia::Core;
using namespace Zarovia::Testing;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::TempDir;

namespace {

using Side = BattleStack::Side;

// A quick combat stops when the AI has used this many steps.
constexpr int32_t s_stepLimit = 1000;

// Both armies: ranged, two-cell, flying and regenerating units; heroes with spellbooks.
void setUpArmies(BattleTestFixture& f)
{
    f.setStacks(Side::Attacker,
        {{"sod.unit.pikeman", 20}, {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.cavalier", 2},
            {"sod.unit.angel", 1}, {"sod.unit.marksman", 6}});
    f.setStacks(Side::Defender,
        {{"sod.unit.skeleton", 30}, {"sod.unit.wraith", 8}, {"sod.unit.troll", 4}, {"sod.unit.magog", 10},
            {"sod.unit.redDragon", 1}, {"sod.unit.peasant", 40}});
    f.setHero(Side::Attacker, "sod.hero.orrin", {"sod.artifact.special.spellbook"});
    f.setHero(Side::Defender, "sod.hero.valeska", {"sod.artifact.special.spellbook"});
    for (AdventureArmy* army : {&f.attAdv, &f.defAdv}) {
        army->hero.hasSpellBook = true;
        army->hero.spellbook    = {f.spell("sod.spell.magicArrow"), f.spell("sod.spell.bless")};
        army->hero.mana         = 20;
    }
    f.preset.obstacles = {{7, 2}, {6, 8}};
}

// The end state of every stack, side by side in placement order.
struct StackState {
    Side        side;
    std::string unit;
    int32_t     count;
    int32_t     health;

    bool operator==(const StackState&) const = default;
};

void PrintTo(const StackState& s, std::ostream* os)
{
    *os << static_cast<int>(s.side) << " " << s.unit << " x" << s.count << " hp " << s.health;
}

std::vector<StackState> stackStates(const BattleManager& m)
{
    std::vector<StackState> result;
    for (const BattleStack* stack : m.getAllStacks(false))
        result.push_back({stack->side, stack->library->id, stack->count, stack->health});
    return result;
}

// One battle over the fixture: the armies, the seeded generator, the manager and its events.
struct Battle {
    BattleTestFixture f;
    NotifyRecorder    events;

    void start(uint64_t seed)
    {
        auto rng = std::make_shared<RandomGenerator>();
        rng->setSeed(seed);
        f.rng = rng;
        f.make();
        f.manager->addNotify(&events);
        f.manager->start();
    }
};

class QuickCombatTest : public ::testing::Test {
protected:
    TempDir dir;

    // Plays a quick combat and fills the replay with the start state and the accepted commands.
    std::unique_ptr<Battle> play(uint64_t seed, AdventureReplayData& replay)
    {
        auto battle = std::make_unique<Battle>();
        setUpArmies(battle->f);
        replay.att     = battle->f.attAdv;
        replay.def     = battle->f.defAdv;
        replay.terrain = battle->f.terrain();
        replay.field   = battle->f.preset;
        replay.seed    = seed;
        battle->start(seed);
        // The AI never casts, but both heroes could: their spells take part in the estimates.
        EXPECT_FALSE(battle->f.att->hero.castableSpells.empty());
        EXPECT_FALSE(battle->f.def->hero.castableSpells.empty());

        BattleReplayRecorder       recorder(*battle->f.manager, replay.bat);
        const std::unique_ptr<IAI> ai = battle->f.manager->makeAI(AI::defaultParams(), recorder);
        EXPECT_NE(dynamic_cast<AI*>(ai.get()), nullptr);
        const int32_t left = ai->runSteps(s_stepLimit);
        EXPECT_GT(left, 0) << "the battle did not finish within " << s_stepLimit << " steps";
        EXPECT_TRUE(battle->f.manager->isFinished());
        EXPECT_EQ(replay.bat.records.size(), static_cast<size_t>(s_stepLimit - left)) << "every AI step is one accepted command";
        return battle;
    }

    std::string saved(const AdventureReplayData& replay, const std::string& name)
    {
        const auto path = dir.path() / name;
        EXPECT_TRUE(replay.save(path));
        return Kestrum::readFileIntoBuffer(path);
    }
};

TEST_F(QuickCombatTest, SameSeedSameReplayAndTheReplayRepeatsTheBattle)
{
    LogCapture          log(4); // warnings and errors of the battle
    const uint64_t      seed = 20261215;
    AdventureReplayData first;
    AdventureReplayData second;
    const auto          original = play(seed, first);
    const auto          again    = play(seed, second);
    ASSERT_FALSE(HasFailure());

    const std::string firstText = saved(first, "first.json");
    EXPECT_EQ(firstText, saved(second, "second.json"));
    EXPECT_EQ(original->events.events, again->events.events);

    // The battle was fought: casualties on both sides.
    const std::vector<StackState> end  = stackStates(*original->f.manager);
    const auto                    lost = [&](Side side) {
        for (const StackState& s : end)
            if (s.side == side && s.count == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(lost(Side::Attacker));
    EXPECT_TRUE(lost(Side::Defender));

    // A fresh battle set up from the saved file, fed the recorded commands.
    AdventureReplayData loaded;
    ASSERT_TRUE(loaded.load(dir.path() / "first.json", original->f.db));
    ASSERT_EQ(loaded.bat, first.bat);
    Battle replayed;
    replayed.f.attAdv = loaded.att;
    replayed.f.defAdv = loaded.def;
    replayed.f.preset = loaded.field;
    replayed.start(loaded.seed);

    BattleReplayPlayer player(*replayed.f.manager, loaded.bat);
    while (player.getPos() < player.getSize())
        ASSERT_NO_THROW(player.executeCurrent()) << "at record " << player.getPos();
    EXPECT_FALSE(player.executeCurrent());
    EXPECT_TRUE(replayed.f.manager->isFinished());
    EXPECT_EQ(replayed.events.events, original->events.events);
    EXPECT_EQ(stackStates(*replayed.f.manager), end);
    EXPECT_EQ(log.upTo(4), std::vector<Zarovia::Testing::LogLine>{});
}

TEST_F(QuickCombatTest, OtherSeedOtherBattle)
{
    LogCapture          log(4);
    AdventureReplayData first;
    AdventureReplayData second;
    const auto          a = play(1, first);
    const auto          b = play(2, second);
    ASSERT_FALSE(HasFailure());
    // The damage rolls differ, and so do the commands that follow them.
    EXPECT_NE(first.bat, second.bat);
    EXPECT_NE(a->events.events, b->events.events);
}

}
