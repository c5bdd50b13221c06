/*
 * Checks the order in which an animation tree plays its steps, how often its callbacks run and who
 * deletes the steps. Each test builds a tree, looks at the animations under root() and runs it
 * synchronously, asynchronously or not at all.
 */
#include "AnimationTree.hpp"

#include "QtTestUtils.hpp"

#include <QEventLoop>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zarovia::Gui::AnimationTree;
using Zarovia::Testing::spinUntil;

// Zero and negative pauses leave the root without a child; one millisecond is the smallest that
// adds one.
TEST(AnimationTree, PauseAddsStepsOnlyForPositiveDurations)
{
    AnimationTree tree;
    tree.pause(0);
    tree.pause(-5);
    EXPECT_EQ(tree.root()->animationCount(), 0);
    tree.pause(1);
    ASSERT_EQ(tree.root()->animationCount(), 1);
    EXPECT_EQ(tree.root()->animationAt(0)->duration(), 1);
}

// The two parallel callbacks are expected in the order they were added, although the first has the
// longer duration.
TEST(AnimationTree, StepsRunInOrderAndCallbacksOnlyOnce)
{
    // QTimer's "interval" is an int property that a property animation can drive.
    QTimer                   target;
    std::vector<std::string> events;
    AnimationTree            tree;

    tree.beginParallel();
    tree.addCallback([&] { events.push_back("parallel-long"); }, 20);
    tree.addCallback([&] { events.push_back("parallel-short"); }, 0);
    tree.endGroup();
    tree.addPropertyAnimation(&target, 30, "interval", 100);
    tree.beginSequental();
    // The interval is read when the callback runs, so the text "100" proves that the property
    // animation had already reached its end.
    tree.addCallback([&] { events.push_back("after-animation " + std::to_string(target.interval())); }, 0);
    tree.endGroup();
    // The parallel group, the property animation and the sequential group are one child each; the
    // callbacks sit inside the groups.
    ASSERT_EQ(tree.root()->animationCount(), 3);

    tree.runSync(false);
    EXPECT_EQ(events, (std::vector<std::string>{"parallel-long", "parallel-short", "after-animation 100"}));
    EXPECT_EQ(target.interval(), 100);

    // A second run plays the animation again but calls no callback again.
    target.setInterval(0);
    tree.runSync(true);
    EXPECT_EQ(target.interval(), 100);
    EXPECT_EQ(events.size(), 3u);
}

TEST(AnimationTree, ZeroDurationTreesReturnAtOnce)
{
    AnimationTree empty;
    empty.runSync(false);

    int           calls = 0;
    AnimationTree instant;
    instant.addCallback([&] { ++calls; }, 0);
    instant.runSync(false);
    EXPECT_EQ(calls, 1);
}

TEST(AnimationTree, RunAsyncLeavesAnEmptyTreeAndTheStartedGroupDeletesItself)
{
    int           calls = 0;
    AnimationTree tree;
    tree.pause(5);
    tree.addCallback([&] { ++calls; }, 0);
    // QPointer turns null when its object is deleted, which makes the group's own deletion visible
    // without touching freed memory.
    QPointer<const QSequentialAnimationGroup> started = tree.root();

    tree.runAsync();
    EXPECT_NE(tree.root(), started.data());
    EXPECT_EQ(tree.root()->animationCount(), 0);
    EXPECT_TRUE(spinUntil([&] { return started.isNull(); }));
    EXPECT_EQ(calls, 1);

    // The new root takes new steps.
    tree.addCallback([&] { ++calls; }, 0);
    tree.runSync(false);
    EXPECT_EQ(calls, 2);
}

TEST(AnimationTree, DestroyingAnUnrunTreeDeletesStepsWithoutCallbacks)
{
    int                          calls = 0;
    QPointer<QAbstractAnimation> step;
    {
        AnimationTree tree;
        tree.beginSequental();
        tree.addCallback([&] { ++calls; }, 10);
        // This is the sequential group opened above, the parent of the callback step.
        step = tree.root()->animationAt(0);
        // An unmatched close is ignored.
        tree.endGroup();
        tree.endGroup();
    }
    EXPECT_TRUE(step.isNull());
    EXPECT_EQ(calls, 0);
}
