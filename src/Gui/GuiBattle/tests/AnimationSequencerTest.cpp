// The animation sequencer: group durations under the speed settings, animation settings, unit
// sounds, turning and the steps it queues and plays.

#include "AnimationSequencer.hpp"
#include "BattleStackSpriteItem.hpp"

#include "FieldTestFixture.hpp"
#include "GuiTestServices.hpp"
#include "TestUtils.hpp"

#include "Battle/BattlePosition.hpp"
#include "Battle/BattleStack.hpp"
#include "Records/LibraryUnit.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using A      = AnimationSequencer;
using Handle = AnimationSequencer::AnimationSequencerHandle;

namespace {

// A unit sprite with the groups and cycle times given, one-pixel frames.
struct UnitSprite {
    // The map goes from group number to cycle time in ms. Each listed group gets the same four
    // frames, and a group left out is missing from the sprite, which the duration tests use on
    // purpose.
    explicit UnitSprite(const std::map<int, int>& cycles)
    {
        Testing::GroupSpecs              groups;
        Testing::SpritePack::GroupParams params;
        for (const auto& [group, ms] : cycles) {
            groups[group]                          = Testing::coloredFrames(4, QSize(8, 8));
            params[group].m_animationCycleDuration = ms;
        }
        // The sprite goes into the pack before reload(), and the animation is looked up by name
        // only after it, so the lookup sees the new sprite.
        services.pack.addSprite("unit", QSize(8, 8), groups, true, params);
        services.reload();
        item = std::make_unique<BattleStackSpriteItem>(services.graphics->getObjectAnimation("unit")->get(), 44, nullptr);
        // The step texts compared in the tests below begin with this name, so changing it breaks
        // their expected lists.
        item->setObjectName("unit");
        // The stack points at the member unit. Tests can therefore still fill in unit.pres after
        // construction, but a copied or moved UnitSprite would leave the pointer on the old
        // object.
        stack.library = &unit;
    }

    // Declared before item and so destroyed after it: item is built on a raw animation pointer
    // obtained from these services.
    Testing::GuiTestServices               services;
    Core::LibraryUnit                      unit;
    Core::BattleStack                      stack;
    std::unique_ptr<BattleStackSpriteItem> item;
};

using Testing::FieldTestFixture;

}

// A duration is the group's cycle time, or 1000 ms if the sprite lacks the group, scaled by the
// walk or other percentage and again by the Shift percentage. Turn and StartMoving results below
// 20 ms drop to 0, while Moving keeps 19 ms. Other scaled groups get at least 1 ms.
TEST(AnimationSequencer, DurationTable)
{
    struct Case {
        const char* name;
        int         group;
        int         cycleMs; // 0: the sprite lacks the group
        // Applies to moving, turning, starting and stopping; otherPercent applies to hits, deaths,
        // attacks and the like. Standing, idle and unknown groups ignore both.
        int         walkPercent;
        int         otherPercent;
        bool        shift;
        int         expected;
    };
    // Percentages multiply: a 200 ms move at 30 % is 60 ms, and Shift halves that to 30. The
    // missing turn starts from 1000 ms, so Shift gives 500.
    const std::vector<Case> cases{
        {"turn at 100 %", A::Turn, 100, 100, 100, false, 100},
        {"turn with Shift at 50 %", A::Turn, 100, 100, 100, true, 50},
        {"a 30 ms turn with Shift is 15 ms: skipped", A::Turn, 30, 100, 100, true, 0},
        {"19 ms start is skipped", A::StartMoving, 19, 100, 100, false, 0},
        {"20 ms stop stays", A::StopMoving, 20, 100, 100, false, 20},
        {"19 ms moving stays", A::Moving, 19, 100, 100, false, 19},
        {"moving at the walk setting", A::Moving, 200, 50, 100, false, 100},
        {"walk and Shift together", A::Moving, 200, 30, 100, true, 30},
        {"hit at the other setting", A::Hit, 200, 100, 25, false, 50},
        {"group 17 at the other setting", 17, 200, 100, 25, false, 50},
        {"standing is never scaled", A::Standing, 300, 10, 10, true, 300},
        {"idle is never scaled", A::Idle, 300, 10, 10, true, 300},
        {"an unknown group is never scaled", 9, 300, 10, 10, true, 300},
        {"a missing group lasts 1000 ms", A::Death, 0, 100, 100, false, 1000},
        {"a missing group at 40 %", A::Death, 0, 100, 40, false, 400},
        {"a missing turn with Shift", A::Turn, 0, 100, 100, true, 500},
        {"0 % still gives 1 ms", A::Hit, 100, 100, 0, false, 1},
        {"a short group at 1 % gives 1 ms", A::Defend, 10, 100, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Standing is present in every sprite. The standing row overwrites the 1000 with its own
        // 300, so its expected 300 shows that the sprite's time is read and not the default for a
        // missing group.
        std::map<int, int> cycles{{A::Standing, 1000}};
        if (c.cycleMs > 0)
            cycles[c.group] = c.cycleMs;
        UnitSprite           u(cycles);
        // shiftSpeedupPercent keeps its default, and the Shift rows rely on that being 50: a 100
        // ms turn becomes 50 ms.
        IAppSettings::Battle settings;
        settings.walkTimePercent  = c.walkPercent;
        settings.otherTimePercent = c.otherPercent;
        A sequencer(settings, &u.services.musicBox);
        sequencer.setSpeedUp(c.shift);
        EXPECT_EQ(sequencer.addHandle(u.item.get(), &u.stack).animDuration(c.group), c.expected);
    }
}

// The percentage depends on the settings, the group and the Shift state alone, so no handle,
// sprite or music box is needed.
TEST(AnimationSequencer, TimePercent)
{
    IAppSettings::Battle settings;
    settings.walkTimePercent     = 80;
    settings.otherTimePercent    = 3;
    settings.shiftSpeedupPercent = 25;
    A sequencer(settings, nullptr);
    // The walk setting covers the whole movement, including the turn and the start and stop
    // groups. The int casts give the list one element type and make a failure print the group
    // number.
    for (int group : {int(A::Moving), int(A::Turn), int(A::StartMoving), int(A::StopMoving)})
        EXPECT_EQ(sequencer.timePercent(group), 80) << group;
    for (int group : {3, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        EXPECT_EQ(sequencer.timePercent(group), 3) << group;
    // Groups outside both settings stay at 100 %, including numbers without a name here.
    for (int group : {int(A::Idle), int(A::Standing), 6, 8, 10, 22})
        EXPECT_EQ(sequencer.timePercent(group), 100) << group;
    // Shift multiplies the group's own percentage: 80 % of 25 % is 20 %. The result is raised to
    // at least 1, and unscaled groups stay at 100 even now.
    sequencer.setSpeedUp(true);
    EXPECT_EQ(sequencer.timePercent(A::Moving), 20);
    EXPECT_EQ(sequencer.timePercent(A::Hit), 1) << "3 % of 25 % is below 1";
    EXPECT_EQ(sequencer.timePercent(A::Standing), 100);
}

// Covers how a group's settings are derived and how changeAnim applies them. changeAnim acts on
// the sprite at once, so the state is read back without running the sequencer.
TEST(AnimationSequencer, AnimSettings)
{
    UnitSprite u({{A::Moving, 400}, {A::Standing, 800}, {A::Hit, 300}});
    A          sequencer(IAppSettings::Battle{}, nullptr);
    Handle&    handle = sequencer.addHandle(u.item.get(), &u.stack);

    // Only the moving group starts at frame 2 among those checked here. Moving and standing loop,
    // while a hit plays once from frame 0.
    const SpriteItem::AnimGroupSettings moving = handle.makeAnimSettings(A::Moving);
    EXPECT_EQ(moving.startFrame, 2);
    EXPECT_TRUE(moving.loop);
    EXPECT_EQ(moving.durationMs, 400);
    EXPECT_TRUE(handle.makeAnimSettings(A::Standing).loop);
    const SpriteItem::AnimGroupSettings hit = handle.makeAnimSettings(A::Hit);
    EXPECT_EQ(hit.startFrame, 0);
    EXPECT_FALSE(hit.loop);
    EXPECT_EQ(hit.pauseAtFrame, -1);
    EXPECT_FALSE(hit.reverse);

    // The second argument asks for the group to be played backwards.
    handle.changeAnim(A::Hit, true);
    EXPECT_EQ(u.item->currentSettings().group, A::Hit);
    EXPECT_TRUE(u.item->currentSettings().reverse);
    handle.changeAnim(A::Moving, false);
    EXPECT_EQ(u.item->currentFrame(), 2) << "the moving group starts at frame 2";

    // A skipped turn (0 ms) leaves the sprite as it was.
    A fast(IAppSettings::Battle{}, nullptr);
    fast.setSpeedUp(true);
    // With Shift the 30 ms turn becomes 15 ms, which is under the 20 ms limit and counts as 0.
    UnitSprite shortTurn({{A::Turn, 30}, {A::Standing, 100}});
    Handle&    h = fast.addHandle(shortTurn.item.get(), &shortTurn.stack);
    // Standing is set first so that the skipped turn has a known state to leave alone; without it
    // the final check could not tell a skip from a sprite that was never set.
    h.changeAnim(A::Standing, false);
    h.changeAnim(A::Turn, false);
    EXPECT_EQ(shortTurn.item->currentSettings().group, A::Standing);
}

// The resource id is the unit's sound id plus a suffix for the group, such as "cava" and "move".
// Walks and turns loop with 200 ms fades, the others play once with a 100 ms fade out. Short times
// are raised: a walk of 50 ms and a stop of 100 ms both become 200, a death of 120 ms becomes 300.
TEST(AnimationSequencer, SoundTable)
{
    struct Case {
        const char* name;
        // Chooses between the shot sound and the attack sound for shooting groups; a unit without
        // a shot sound is still heard.
        bool        hasShoot;
        // Without this flag the start and stop groups are silent; there is no fallback to the walk
        // sound.
        bool        hasMovementStart;
        int         group;
        // A negative value asks for the group's own duration, so the last row gets the 240 ms of
        // the sprite's hit group.
        int         soundMs;
        const char* id; // empty: nothing played
        bool        loop;
        int         fadeIn;
        int         fadeOut;
        int         duration;
    };
    const std::vector<Case> cases{
        {"a walk loops with fades", false, false, A::Moving, 900, "cavamove", true, 200, 200, 900},
        {"a turn sounds like a walk", false, false, A::Turn, 250, "cavamove", true, 200, 200, 250},
        {"a short walk plays 200 ms", false, false, A::Moving, 50, "cavamove", true, 200, 200, 200},
        {"hit", false, false, A::Hit, 300, "cavawnce", false, 0, 100, 300},
        {"defend", false, false, A::Defend, 300, "cavadfnd", false, 0, 100, 300},
        {"a short death plays 300 ms", false, false, A::Death, 120, "cavakill", false, 0, 100, 300},
        {"a long death", false, false, A::Death, 700, "cavakill", false, 0, 100, 700},
        {"attack", false, false, A::AttackDown, 400, "cavaattk", false, 0, 100, 400},
        {"a shot without a shot sound attacks", false, false, A::ShootUp, 400, "cavaattk", false, 0, 100, 400},
        {"a shot with a shot sound", true, false, A::ShootStraight, 400, "cavashot", false, 0, 100, 400},
        {"no start sound without movement start", false, false, A::StartMoving, 300, "", false, 0, 0, 0},
        {"no stop sound without movement start", false, false, A::StopMoving, 300, "", false, 0, 0, 0},
        {"start sound", false, true, A::StartMoving, 300, "cavaext1", false, 0, 100, 300},
        {"stop sound", false, true, A::StopMoving, 100, "cavaext2", false, 0, 100, 200},
        {"standing has no sound", false, false, A::Standing, 300, "", false, 0, 0, 0},
        {"idle has no sound", false, true, A::Idle, 300, "", false, 0, 0, 0},
        {"a negative time is the group's duration", false, false, A::Hit, -1, "cavawnce", false, 0, 100, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only hit and standing exist in the sprite. The rows for other groups pass their own
        // time, so the missing groups do not affect them.
        UnitSprite u({{A::Hit, 240}, {A::Standing, 100}});
        u.unit.pres.soundId               = "cava";
        u.unit.pres.soundHasShoot         = c.hasShoot;
        u.unit.pres.soundHasMovementStart = c.hasMovementStart;
        A sequencer(IAppSettings::Battle{}, &u.services.musicBox);
        sequencer.addHandle(u.item.get(), &u.stack).playEffect(c.group, c.soundMs);

        const auto& effects = u.services.musicBox.m_effects;
        // The id is turned into a string because comparing the char pointers would compare
        // addresses. Silent rows stop here, and their remaining columns are unused.
        if (std::string(c.id).empty()) {
            EXPECT_TRUE(effects.empty());
            continue;
        }
        // An assertion and not an expectation, since the lines below index the first effect. A
        // failure leaves the whole test, so later rows do not run.
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].resourceId, c.id);
        EXPECT_EQ(effects[0].preset, Sound::IMusicBox::EffectSettings::Preset::None);
        EXPECT_EQ(effects[0].loop, c.loop);
        EXPECT_EQ(effects[0].fadeIn, c.fadeIn);
        EXPECT_EQ(effects[0].fadeOut, c.fadeOut);
        EXPECT_EQ(effects[0].duration, c.duration);
        EXPECT_EQ(effects[0].delay, 0);
        // Recording the settings is not enough: the prepared effect must also have been started,
        // exactly once.
        EXPECT_EQ(u.services.musicBox.m_prepared.at(0)->m_plays, 1);
    }

    UnitSprite silent({{A::Hit, 240}});
    A          sequencer(IAppSettings::Battle{}, &silent.services.musicBox);
    sequencer.addHandle(silent.item.get(), &silent.stack).playEffect(A::Hit, 300);
    EXPECT_TRUE(silent.services.musicBox.m_effects.empty()) << "a unit without a sound id plays nothing";
}

// The calls return whether the facing had to change. An animated turn queues the turn group, the
// mirroring and the turn group reversed, in that order. turnTo with the facing already right
// queues a pause as long as a turn, while turnTowards and turnToDefault then queue nothing.
TEST(AnimationSequencer, TurnsQueueWhatTheyShould)
{
    using Sight = Core::BattlePositionExtended::Sight;
    struct Case {
        const char*                  name;
        std::function<bool(Handle&)> call;
        // Mirrored means facing left.
        bool                         mirroredBefore;
        // turnToDefault takes its target from this: tl leads to the mirrored facing.
        Sight                        sight;
        bool                         result;
        bool                         mirroredAfter;
        std::vector<std::string>     steps;
    };
    // Turn 60 ms. Doubled columns: (3, 4) is 7, (3, 5) is 6, (4, 5) is 8.
    const std::vector<Case> cases{
        {"towards the right while facing right",
            [](Handle& h) {
                return h.turnTowards({3, 4}, {4, 5}, true);
            },
            false, Sight::tr, false, false, {}},
        {"towards the same doubled column",
            [](Handle& h) {
                return h.turnTowards({3, 4}, {3, 4}, true);
            },
            false, Sight::tr, false, false, {}},
        {"towards the left while facing right",
            [](Handle& h) {
                return h.turnTowards({3, 4}, {3, 5}, true);
            },
            false, Sight::tr, true, true, {"unit anim Turn 60", "unit mirror 1 1", "unit anim Turn as 60 reverse 60"}},
        {"towards the right without animation",
            [](Handle& h) {
                return h.turnTowards({3, 5}, {3, 4}, false);
            },
            true, Sight::tl, true, false, {"unit mirror 0 1"}},
        {"to the mirroring it has", [](Handle& h) { return h.turnTo(true, true); }, true, Sight::tr, false, true, {"pause 60"}},
        {"to the other mirroring", [](Handle& h) { return h.turnTo(false, true); }, true, Sight::tr, true, false,
            {"unit anim Turn 60", "unit mirror 0 1", "unit anim Turn as 60 reverse 60"}},
        {"back to the default of a defender", [](Handle& h) { return h.turnToDefault(true); }, false, Sight::tl, true, false,
            {"unit anim Turn 60", "unit mirror 1 1", "unit anim Turn as 60 reverse 60", "unit anim Standing 1"}},
        {"a defender at its default", [](Handle& h) { return h.turnToDefault(true); }, true, Sight::tl, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSprite u({{A::Turn, 60}, {A::Standing, 100}});
        // Sight and mirroring are set before the handle is made, because the rows expect it to
        // start from them: turnTo(true, true) on a mirrored sprite must queue only the pause.
        u.stack.pos.setSight(c.sight);
        u.item->setMirrorHor(c.mirroredBefore);
        // The steps are read from the log, so the capture has to exist before the call that queues
        // them.
        Testing::LogCapture log;
        A                   sequencer(IAppSettings::Battle{}, nullptr);
        Handle&             handle = sequencer.addHandle(u.item.get(), &u.stack);
        EXPECT_EQ(c.call(handle), c.result);
        // Nothing has been run at this point, so isMirrored has to tell the facing that the queued
        // turn leads to.
        EXPECT_EQ(handle.isMirrored(), c.mirroredAfter);
        EXPECT_EQ(FieldTestFixture::steps(log), c.steps);
    }
}

// Queues a parallel group and then a sequence, runs them and compares both the logged tree and the
// final sprite state. Each begin needs its endGroup before the next group, or the second would
// nest inside the first.
TEST(AnimationSequencer, PlaysItsTree)
{
    UnitSprite u({{A::Turn, 60}, {A::Standing, 100}, {A::Death, 80}});
    u.unit.pres.soundId = "gob";
    Testing::LogCapture log;
    A                   sequencer(IAppSettings::Battle{}, &u.services.musicBox);
    Handle&             handle = sequencer.addHandle(u.item.get(), &u.stack);
    sequencer.beginParallel();
    handle.addTurning(true, false);
    handle.queuePlayEffect(A::Death, 0, 1); // no sound time: nothing queued
    handle.queuePlayEffect(A::Death, 500, 1);
    sequencer.endGroup();
    sequencer.beginSequental();
    handle.addPosAnimation(30, QPointF(10, 20));
    // Queued after the move, so the sprite ends at 44,42 and not at the 10,20 it moves to first.
    handle.addPosTeleport(QPointF(44, 42));
    // Queues two steps, the z value and a fade to opacity 0 that lasts the 80 ms of the death
    // group.
    handle.queueDeath(true);
    sequencer.endGroup();
    sequencer.runSync(false);

    // Steps are logged when queued and "run" when the run starts, hence its place at the end. The
    // two leading spaces show that a step belongs to the group above it.
    EXPECT_EQ(FieldTestFixture::steps(log),
        (std::vector<std::string>{"parallel", "  unit anim Turn 60", "  unit mirror 1 1", "  unit anim Turn as 60 reverse 60",
            "  unit sound Death 500 1", "sequence", "  unit pos 10,20 30", "  unit teleport 44,42 1", "  unit zValue 1 1",
            "  unit opacity 0 80", "run"}));
    EXPECT_TRUE(u.item->isMirroredHor());
    // No standing step follows the turn here, unlike with turnToDefault, so the reversed turn
    // group stays on the sprite.
    EXPECT_EQ(u.item->currentSettings().group, A::Turn);
    EXPECT_TRUE(u.item->currentSettings().reverse);
    EXPECT_EQ(u.item->pos(), QPointF(44, 42));
    EXPECT_EQ(u.item->zValue(), 1.0);
    EXPECT_EQ(u.item->opacity(), 0.0);
    // Two effects were requested but the one with 0 ms was dropped. The other keeps its 500 ms,
    // being above the 300 ms minimum of a death.
    ASSERT_EQ(u.services.musicBox.m_effects.size(), 1u);
    EXPECT_EQ(u.services.musicBox.m_effects[0].resourceId, "gobkill");
    EXPECT_EQ(u.services.musicBox.m_effects[0].duration, 500);
}
