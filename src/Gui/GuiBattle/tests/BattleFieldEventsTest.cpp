// The field item's animations of a real battle's events, as the ordered steps each notification
// queues, and the field as a listener that goes away before the battle does.

#include "FieldTestFixture.hpp"

#include "SpriteItem.hpp"

#include "Battle/BattleStack.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;
using Core::BattlePosition;
using Side  = Core::BattleStack::Side;
using Lines = std::vector<std::string>;

namespace {

// A battle of one stack a side placed by hand, the field over it with the events logged, started:
// the attacker acts first.
struct Duel : FieldTestFixture {
    // Sets both armies, runs the optional hook, builds the battle and only then places the stacks,
    // since put moves a stack that build has already created. Tests that need a hero caster, a
    // second stack or no fixed cells go through these steps themselves and share only start().
    void setUp(const std::string& attacker, int attackers, BattlePosition attackerCell, const std::string& defender,
        int defenders, BattlePosition defenderCell, const std::function<void()>& beforeBuild = {})
    {
        battle.setStacks(Side::Attacker, {{attacker, attackers}});
        battle.setStacks(Side::Defender, {{defender, defenders}});
        // The hook runs while the units can still be changed, before prepare and build. The
        // shooting tests use it to give the archer a projectile or another battle sprite; an empty
        // function is skipped.
        if (beforeBuild)
            beforeBuild();
        battle.prepare();
        battle.build();
        battle.put(Side::Attacker, 0, attackerCell);
        battle.put(Side::Defender, 0, defenderCell);
    }

    // The order matters: the event log and the field are both in place before the manager starts,
    // so the field is there for the first turn. Anything a test changes on a stack by hand, such
    // as a count of zero, has to be done before this call.
    void start()
    {
        logEvents();
        makeField();
        battle.manager->start();
    }

    Core::BattleStack& attacker() { return battle.stack(Side::Attacker, 0); }
    Core::BattleStack& defender() { return battle.stack(Side::Defender, 0); }
};

}

// Stub sprites: moving 100 ms, turn 60 ms, start and stop 40 ms. A walker steps cell by cell with
// its walking sound over the whole walk; the mirrored defender turns on its first step and turns
// back when its position is reset.
TEST(BattleFieldEvents, Walk)
{
    Duel f;
    f.setUp("sod.unit.pikeman", 5, {2, 5}, "sod.unit.peasant", 10, {10, 5});
    f.start();
    // Capturing begins only after start(), so the expected lists open with the player's own action
    // and hold nothing from the start of the battle.
    LogCapture log;
    // The hover makes the plan and the click on the same cell sends it; a click without a hover
    // before it would have nothing to send.
    f.hover({4, 5});
    f.click({4, 5});
    // Each step goes to a cell centre: x is 44 per column, plus 22 in even rows, and y is 42 per
    // row, so (3, 5) gives 132,210. At rest the zValue is 100 * (row + 1) + column, and 20 more
    // while walking: 623 and 624 on the way, 604 once arrived. Two steps of 100 ms make the 200 ms
    // of the moving sound.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeMove sod.unit.pikeman 2",
            "parallel",
            "  sod.unit.pikeman anim StartMoving 40",
            "  sod.unit.pikeman sound StartMoving 40 1",
            "sod.unit.pikeman anim Moving 1",
            "sod.unit.pikeman sound Moving 200 1",
            "sod.unit.pikeman pos 132,210 100",
            "sod.unit.pikeman zValue 623 1",
            "sod.unit.pikeman pos 176,210 100",
            "sod.unit.pikeman zValue 624 1",
            "sod.unit.pikeman zValue 604 1",
            "parallel",
            "  sod.unit.pikeman anim StopMoving 40",
            "  sod.unit.pikeman sound StopMoving 40 1",
            "run",
            "event: onPositionReset sod.unit.pikeman",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
    // Clearing the log leaves only the peasant's move in the second list. Control has come back by
    // now, with the defender as the active stack.
    log.clear();
    f.hover({12, 4});
    f.click({12, 4});
    // The first step goes from (10, 5) to (10, 4), which is half a cell to the right because even
    // rows are shifted, so the left-facing peasant has to turn. A turn is the group played
    // forwards, the mirroring switched, then the group played backwards; Moving is set again
    // afterwards. The sound covers the three steps, 300 ms, and not the turn. On the step up a row
    // the zValue changes before the position, on steps within a row after it. Both stacks have now
    // acted, so round 2 starts.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeMove sod.unit.peasant 3",
            "parallel",
            "  sod.unit.peasant anim StartMoving 40",
            "  sod.unit.peasant sound StartMoving 40 1",
            "sod.unit.peasant anim Moving 1",
            "sod.unit.peasant sound Moving 300 1",
            "sod.unit.peasant anim Turn 60",
            "sod.unit.peasant mirror 0 1",
            "sod.unit.peasant anim Turn as 60 reverse 60",
            "sod.unit.peasant anim Moving 1",
            "sod.unit.peasant zValue 530 1",
            "sod.unit.peasant pos 462,168 100",
            "sod.unit.peasant pos 506,168 100",
            "sod.unit.peasant zValue 531 1",
            "sod.unit.peasant pos 550,168 100",
            "sod.unit.peasant zValue 532 1",
            "sod.unit.peasant zValue 512 1",
            "parallel",
            "  sod.unit.peasant anim StopMoving 40",
            "  sod.unit.peasant sound StopMoving 40 1",
            "run",
            "event: onPositionReset sod.unit.peasant",
            "sod.unit.peasant anim Turn 60",
            "sod.unit.peasant mirror 1 1",
            "sod.unit.peasant anim Turn as 60 reverse 60",
            "sod.unit.peasant anim Standing 1",
            "run",
            "event: onStartRound 2",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// A two-cell walker steps from cell pair to cell pair and never turns.
TEST(BattleFieldEvents, WalkLarge)
{
    Duel f;
    // The peasant stands far off at (12, 9), so that it neither blocks the way nor comes into the
    // expected steps.
    f.setUp("sod.unit.cavalier", 5, {2, 5}, "sod.unit.peasant", 10, {12, 9});
    f.start();
    LogCapture log;
    f.hover({5, 3});
    f.click({5, 3});
    // The position is the middle of the two cells and the zValue uses the main one. At the end the
    // cavalier stands on (5, 3) and (6, 3), with centres at 220 and 264, hence 242,126 and a
    // resting zValue of 405. Four steps make 400 ms of sound. The two steps that climb a row, to
    // 522 and 423, set the zValue first.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeMove sod.unit.cavalier 4",
            "parallel",
            "  sod.unit.cavalier anim StartMoving 40",
            "  sod.unit.cavalier sound StartMoving 40 1",
            "sod.unit.cavalier anim Moving 1",
            "sod.unit.cavalier sound Moving 400 1",
            "sod.unit.cavalier zValue 522 1",
            "sod.unit.cavalier pos 132,168 100",
            "sod.unit.cavalier zValue 423 1",
            "sod.unit.cavalier pos 154,126 100",
            "sod.unit.cavalier pos 198,126 100",
            "sod.unit.cavalier zValue 424 1",
            "sod.unit.cavalier pos 242,126 100",
            "sod.unit.cavalier zValue 425 1",
            "sod.unit.cavalier zValue 405 1",
            "parallel",
            "  sod.unit.cavalier anim StopMoving 40",
            "  sod.unit.cavalier sound StopMoving 40 1",
            "run",
            "event: onPositionReset sod.unit.cavalier",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// Six cells of flight take a third of six steps; the griffin lands with its rear cell on the
// hovered one.
TEST(BattleFieldEvents, Fly)
{
    Duel f;
    f.setUp("sod.unit.griffin", 5, {2, 5}, "sod.unit.peasant", 10, {12, 9});
    f.start();
    LogCapture log;
    f.hover({7, 8});
    f.click({7, 8});
    // The whole flight is one position step: 6 cells * 100 ms / 3 = 200 ms, the same as the sound.
    // The main cell is (6, 8) and the hovered (7, 8) is the other one, so the centre is 308,336.
    // Unlike a walker, the flyer gets its resting zValue of 906 straight away, after the landing,
    // with no raised value on the way.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeMove sod.unit.griffin 6",
            "parallel",
            "  sod.unit.griffin anim StartMoving 40",
            "  sod.unit.griffin sound StartMoving 40 1",
            "sod.unit.griffin anim Moving 1",
            "sod.unit.griffin sound Moving 200 1",
            "sod.unit.griffin pos 308,336 200",
            "sod.unit.griffin zValue 906 1",
            "parallel",
            "  sod.unit.griffin anim StopMoving 40",
            "  sod.unit.griffin sound StopMoving 40 1",
            "run",
            "event: onPositionReset sod.unit.griffin",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// A teleporter plays no moving group and is placed at once.
TEST(BattleFieldEvents, Teleport)
{
    Duel f;
    f.setUp("sod.unit.devil", 5, {2, 5}, "sod.unit.peasant", 10, {12, 9});
    f.start();
    LogCapture log;
    f.hover({8, 2});
    f.click({8, 2});
    // The starting and stopping groups still play around the jump; only the moving group and its
    // sound are missing. The jump takes 1 ms and ends at the centre of (8, 2), which is 374,84,
    // with the resting zValue 100 * 3 + 8 = 308.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeMove sod.unit.devil 8",
            "parallel",
            "  sod.unit.devil anim StartMoving 40",
            "  sod.unit.devil sound StartMoving 40 1",
            "sod.unit.devil teleport 374,84 1",
            "sod.unit.devil zValue 308 1",
            "parallel",
            "  sod.unit.devil anim StopMoving 40",
            "  sod.unit.devil sound StopMoving 40 1",
            "run",
            "event: onPositionReset sod.unit.devil",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// An attacker striking to its left turns, and so does its target; the retaliation needs no turn and
// kills the attacker; the target turns back when its position is reset.
TEST(BattleFieldEvents, MeleeTurn)
{
    Duel f;
    // A hundred peasants survive the blow of five pikemen and are strong enough to kill them all
    // in return, so one click covers a defence, a retaliation, a death and the end of the battle.
    f.setUp("sod.unit.pikeman", 5, {6, 5}, "sod.unit.peasant", 100, {5, 5});
    f.start();
    LogCapture log;
    // The mouse is 10 to the right of the target's centre, which plans a blow towards the left.
    // The pikeman already stands on the right-hand cell, so it attacks without moving first.
    f.hover({5, 5}, {10, 0});
    f.click({5, 5}, Qt::LeftButton, {10, 0});
    // Attacker and target turn side by side for the same time, so the target's pause of 80 counts
    // from the start of the blow and its reaction begins before the 100 ms of the attack are over.
    // The dead pikeman does not go back to Standing; its zValue drops to 1, below the 100 that is
    // the least for a living stack, so others are drawn over the body. Control stays off because
    // the battle has finished.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeAttackMelee sod.unit.pikeman sod.unit.peasant",
            "parallel",
            "  sequence",
            "    sod.unit.pikeman anim Turn 60",
            "    sod.unit.pikeman mirror 1 1",
            "    sod.unit.pikeman anim Turn as 60 reverse 60",
            "    parallel",
            "      sod.unit.pikeman anim AttackStraight 100",
            "      sod.unit.pikeman sound AttackStraight 80 1",
            "    sod.unit.pikeman anim Standing 1",
            "  sequence",
            "    sod.unit.peasant anim Turn 60",
            "    sod.unit.peasant mirror 0 1",
            "    sod.unit.peasant anim Turn as 60 reverse 60",
            "    sod.unit.peasant anim Standing 1",
            "    pause 80",
            "    parallel",
            "      sod.unit.peasant anim Defend 90",
            "      sod.unit.peasant sound Defend 20 1",
            "    sod.unit.peasant anim Standing 1",
            "run",
            "event: beforeAttackMelee sod.unit.peasant sod.unit.pikeman retaliation",
            "parallel",
            "  sequence",
            "    pause 60",
            "    parallel",
            "      sod.unit.peasant anim AttackStraight 100",
            "      sod.unit.peasant sound AttackStraight 80 1",
            "    sod.unit.peasant anim Standing 1",
            "  sequence",
            "    pause 60",
            "    sod.unit.pikeman anim Standing 1",
            "    pause 80",
            "    parallel",
            "      sod.unit.pikeman anim Death 120",
            "      sod.unit.pikeman sound Death 20 1",
            "    sod.unit.pikeman zValue 1 1",
            "run",
            "event: onPositionReset sod.unit.peasant",
            "sod.unit.peasant anim Turn 60",
            "sod.unit.peasant mirror 1 1",
            "sod.unit.peasant anim Turn as 60 reverse 60",
            "sod.unit.peasant anim Standing 1",
            "run",
            "event: onPositionReset sod.unit.pikeman",
            "event: onBattleFinished 1",
            "event: onControlAvailableChanged 0",
        }));
}

// Shooting groups of five frames released at frame 3; eight cells away the arrow flies four frames.
TEST(BattleFieldEvents, Ranged)
{
    Duel f;
    f.setUp("sod.unit.archer", 5, {2, 5}, "sod.unit.peasant", 100, {10, 5},
        [&f] { f.presentUnit("sod.unit.archer", [](Core::LibraryUnit& u) { u.pres.spriteProjectile = "arrow"; }); });
    f.start();
    LogCapture log;
    f.hover({10, 5});
    f.click({10, 5});
    // Five frames in 100 ms are 20 ms each. The arrow leaves after two frames, 40 ms, and flies
    // four frames, 80 ms, so the target reacts at 40 + 80 = 120. The shooter holds frame 2,
    // counted from zero, for the four frames of flight, which stretches its group from 100 to 180
    // ms. The arrow ends at the centre of (10, 5), 440,210.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: beforeAttackRanged sod.unit.archer sod.unit.peasant",
            "parallel",
            "  sequence",
            "    parallel",
            "      sod.unit.archer anim ShootStraight as 100 hold 2 for 4 180",
            "      sod.unit.archer sound ShootStraight 100 1",
            "    sod.unit.archer anim Standing 1",
            "  sequence",
            "    pause 120",
            "    parallel",
            "      sod.unit.peasant anim Hit 90",
            "      sod.unit.peasant sound Hit 90 1",
            "    sod.unit.peasant anim Standing 1",
            "  sequence",
            "    pause 40",
            "    projectile show 1",
            "    projectile pos 440,210 80",
            "    projectile hide 1",
            "run",
            "event: onPositionReset sod.unit.peasant",
            "event: onPositionReset sod.unit.archer",
            "event: onStateChanged",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// A stack raised from nothing plays its death backwards, without a sound.
TEST(BattleFieldEvents, CastRestore)
{
    Duel f;
    // The caster is set before prepare and build, like the armies. setUp is not used because the
    // attacker needs a second stack, the one to be raised.
    f.battle.setCaster(Side::Attacker, {"sod.spell.resurrection"}, 100, 1, "sod.hero.orrin");
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}, {"sod.unit.peasant", 4}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}});
    f.battle.prepare();
    f.battle.build();
    f.battle.put(Side::Attacker, 0, {2, 5});
    Core::BattleStack& dead = f.battle.put(Side::Attacker, 1, {3, 3});
    // The stack is emptied after it is placed and before start(), so the field is created over a
    // stack that is already dead and still has a cell to aim at.
    dead.count              = 0;
    dead.health             = 0;
    f.battle.put(Side::Defender, 0, {12, 5});
    f.start();
    LogCapture log;
    // With a hero spell set in the plan, the next hover aims the spell at the cell instead of
    // planning a move for the active stack.
    f.plan.setHeroSpell(f.battle.spell("sod.spell.resurrection"));
    f.hover({3, 3});
    f.click({3, 3});
    // The target waits for half of the 1500 ms spell, 750 ms, before it rises. Its inner parallel
    // block holds the animation alone: in a normal death a sound line would stand beside it.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: onCast sod.spell.resurrection sod.unit.peasant",
            "parallel",
            "  spell sound 1500 1",
            "  sequence",
            "    effect show 1500",
            "    effect hide 1",
            "  parallel",
            "    sequence",
            "      pause 750",
            "      parallel",
            "        sod.unit.peasant anim Death reverse 120",
            "      sod.unit.peasant anim Standing 1",
            "run",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// A summoned stack fades in over the spell time.
TEST(BattleFieldEvents, Summon)
{
    Duel f;
    f.battle.setCaster(Side::Attacker, {"sod.spell.fire_elemental"}, 100, 1, "sod.hero.orrin");
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}});
    f.battle.prepare();
    f.battle.build();
    // No stack is put on a cell by hand here: both armies stay where build left them.
    f.start();
    LogCapture log;
    f.plan.setHeroSpell(f.battle.spell("sod.spell.fire_elemental"));
    f.hover({5, 5});
    f.click({5, 5});
    // The opacity step lasts 1500 ms, as long as the spell's sound, and runs beside it. There is
    // no effect to show or hide and no pause, unlike in the cast on an existing stack.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (Lines{
            "event: onControlAvailableChanged 0",
            "event: onSummon sod.spell.fire_elemental sod.unit.fire_elemental",
            "parallel",
            "  spell sound 1500 1",
            "  sod.unit.fire_elemental opacity 1 1500",
            "run",
            "event: onStateChanged",
            "event: onControlAvailableChanged 1",
        }));
}

// The shooting direction picks the group, the projectile's frame and its mirroring; a shot to the
// left turns the shooter first and delays the target by the turn.
TEST(BattleFieldEvents, RangedDirectionTable)
{
    struct Case {
        const char*    name;
        BattlePosition shooter;
        BattlePosition target;
        const char*    group;
        // The frame the projectile should start at. Frames run from 0 for straight up, through 4
        // for level, towards straight down; a shot to the left uses the frame of its mirror image
        // on the right.
        int            frame;
        bool           mirrored;
        bool           turns;
        int            targetWaits; // turn + release (40) + flight (20 per two cells)
    };
    // Level to the right over eight columns: 40 + 80 = 120. The same shot to the left adds the 60
    // of the turn: 180. The diagonal cases span four columns and four rows and expect the same 40
    // of flight as the four rows straight up, so 80, or 140 with a turn.
    const std::vector<Case> cases{
        {"straight up", {2, 5}, {2, 1}, "ShootUp", 0, false, false, 80},
        {"up and right", {2, 9}, {6, 5}, "ShootUp", 2, false, false, 80},
        {"right", {2, 5}, {10, 5}, "ShootStraight", 4, false, false, 120},
        {"down and right", {2, 1}, {6, 5}, "ShootDown", 6, false, false, 80},
        {"left", {10, 5}, {2, 5}, "ShootStraight", 4, true, true, 180},
        {"down and left", {10, 1}, {6, 5}, "ShootDown", 6, true, true, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a battle of its own, so the projectile's settings read below can come
        // only from this case's shot.
        Duel f;
        f.setUp("sod.unit.archer", 5, c.shooter, "sod.unit.peasant", 100, c.target,
            [&f] { f.presentUnit("sod.unit.archer", [](Core::LibraryUnit& u) { u.pres.spriteProjectile = "arrow"; }); });
        f.start();
        LogCapture log;
        f.hover(c.target);
        f.click(c.target);
        const Lines steps = FieldTestFixture::steps(log);
        // Looks for the text anywhere in a line, so a check may leave out the indentation and the
        // durations that end a step.
        const auto  has   = [&steps](const std::string& part) {
            return std::any_of(
                   steps.begin(), steps.end(), [&part](const std::string& line) { return line.find(part) != std::string::npos; });
        };
        EXPECT_TRUE(has(std::string("archer anim ") + c.group + " as 100 hold 2")) << testing::PrintToString(steps);
        // Compared with the flag rather than just expected, so a needless turn on a shot to the
        // right fails as well as a missing one on a shot to the left.
        EXPECT_EQ(has("archer anim Turn 60"), c.turns);
        EXPECT_TRUE(has("    pause " + std::to_string(c.targetWaits)));
        EXPECT_TRUE(has("projectile show 1"));
        // The field keeps the projectile item after the shot and only hides it, so its frame and
        // mirroring can still be read here.
        const SpriteItemObj* projectile = f.field->projectileItem();
        EXPECT_EQ(projectile->currentSettings().startFrame, c.frame) << "nine direction frames";
        EXPECT_EQ(projectile->isMirroredHor(), c.mirrored);
        EXPECT_FALSE(projectile->isVisible());
    }
}

// A shooter whose sprite lacks the shooting group, or has it without frames, shoots without a
// projectile: the target reacts right after the shooter's turn.
TEST(BattleFieldEvents, ShooterWithoutShootingFrames)
{
    // Both ways of having no shooting frames must behave alike: the group is absent from the
    // sprite, or it is present with a frame count of zero.
    for (const bool emptyGroup : {false, true}) {
        SCOPED_TRACE(emptyGroup ? "an empty group" : "no group");
        Duel                      f;
        BattleViewFixture::Groups groups = BattleViewFixture::stubUnitGroups();
        for (int group : {BattleGroup::ShootUp, BattleGroup::ShootStraight, BattleGroup::ShootDown}) {
            if (emptyGroup)
                groups[group].frames = 0;
            else
                groups.erase(group);
        }
        // The sprite is added and the fixture rebuilt before the armies are set, so that the hook
        // can point the archer to the sprite by name.
        f.addBattleSprite("archer_without_shots", QSize(60, 80), groups);
        f.rebuild();
        f.setUp("sod.unit.archer", 5, {2, 5}, "sod.unit.peasant", 100, {10, 5}, [&f] {
            f.presentUnit("sod.unit.archer", [](Core::LibraryUnit& u) {
                u.pres.spriteBattle     = "archer_without_shots";
                // The projectile is named all the same, so its absence below is due to the
                // sprite's groups and not to a unit without a projectile.
                u.pres.spriteProjectile = "arrow";
            });
        });
        f.start();
        LogCapture log;
        f.hover({10, 5});
        f.click({10, 5});
        const Lines steps = FieldTestFixture::steps(log);
        // The attack must still be announced exactly once; without this check the two that follow
        // would also pass if no shot were fired at all.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "event: beforeAttackRanged sod.unit.archer sod.unit.peasant"), 1);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "projectile show 1"), 0);
        // The target stands to the right, so there is no turn to wait for either, and no pause may
        // appear anywhere in the steps.
        EXPECT_FALSE(std::any_of(
            steps.begin(), steps.end(), [](const std::string& line) { return line.find("pause") != std::string::npos; }))
            << "the target reacts at once: " << testing::PrintToString(steps);
        // The shot still does its damage: only the projectile and the waiting are dropped.
        EXPECT_LT(f.defender().count, 100);
    }
}
