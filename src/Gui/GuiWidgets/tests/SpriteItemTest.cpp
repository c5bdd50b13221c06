/*
 * Checks sprite animation from the single item up to the portrait, and the timers that drive it.
 * The items have no clock of their own: a test passes milliseconds to tick() and then compares the
 * frame number and the colour of the picture, as each frame of a group has its own colour. The
 * sporadic handle and the event limit are driven the same way, by passed or injected time. Only
 * the timer and portrait tests wait for real time, and they use loose bounds for it.
 */
#include "Sporadic.hpp"
#include "SpriteItem.hpp"
#include "TickTimer.hpp"
#include "UnitAnimatedPortrait.hpp"

#include "GuiTestServices.hpp"
#include "QtTestUtils.hpp"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsView>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::frameColor;
using Settings = SpriteItem::AnimGroupSettings;

namespace {

constexpr int s_sporadicGroup = 5;

// Group 0: ten frames; group 2: three; group 5: four, coloured from index 20 on. Frames are 8 x 8
// at padding (2, 3) in a 20 x 30 canvas.
class SpriteItemTest : public ::testing::Test {
protected:
    // Builds a sprite pack in memory. The sprite has to be added before reload(), and only after
    // that can it be fetched from the graphics library.
    SpriteItemTest()
    {
        Testing::GroupSpecs groups{
            {0, Testing::coloredFrames(10, {8, 8})}, {2, Testing::coloredFrames(3, {8, 8})}, {s_sporadicGroup, {}}};
        // Colours from 20 on can not be mistaken for those of the other groups, which start at 0,
        // so a colour alone tells whether the sporadic group is showing.
        for (int index = 0; index < 4; ++index)
            groups[s_sporadicGroup].push_back({{8, 8}, frameColor(20 + index), {}});
        for (auto& [group, frames] : groups)
            for (Testing::FrameSpec& frame : frames)
                frame.padding = {2, 3};
        services.pack.addSprite("unit", {20, 30}, groups);
        services.reload();
        sprite = services.graphics->getObjectAnimation("unit")->get();
        item.setSprite(sprite);
    }

    // The frame index and whether the picture shown is the given frame of group 0.
    void expectShown(int frame, int shown) const
    {
        EXPECT_EQ(item.currentFrame(), frame);
        EXPECT_EQ(Testing::pixelColor(item.currentPixmap()), frameColor(shown));
    }

    Testing::GuiTestServices services;
    ISpritePtr               sprite;
    SpriteItem               item;
};

// Ten frames over the given duration, so with 1000 ms a frame lasts 100 ms and the expected
// numbers can be read off the time.
Settings group0(int durationMs, bool loop = false)
{
    Settings settings;
    settings.group      = 0;
    settings.durationMs = durationMs;
    settings.loop       = loop;
    return settings;
}

TEST_F(SpriteItemTest, FramesFollowTheElapsedTime)
{
    // Frame 3 is held for two extra frame lengths, from 300 to 599 ms, and the whole run takes
    // 1200 ms. At 600 ms six lengths have passed, and 6 - 2 gives frame 4.
    Settings paused            = group0(1000);
    paused.pauseAtFrame        = 3;
    paused.pauseDurationFrames = 2;
    // After 300 ms the counter is at 3 and the picture is 9 - 3 = 6.
    Settings reversed          = group0(1000);
    reversed.reverse           = true;
    // The start frame is what shows on entering, but time still counts from zero: after 100 ms the
    // item is at frame 1, not 5.
    Settings startLate         = group0(1000);
    startLate.startFrame       = 4;
    // The last valid index is 9, so 10 falls back to frame 0.
    Settings startOutside      = group0(1000);
    startOutside.startFrame    = 10;
    // With a duration of 0 there is no time per frame, and the item stays on frame 0 even though a
    // start frame is given.
    Settings still             = group0(0);
    still.startFrame           = 4;

    struct Case {
        const char*      name;
        Settings         settings;
        std::vector<int> ticks;
        int              frame;
        int              shown;
    };
    // Frames are rounded down: 499 ms gives 4 and 500 ms gives 5. Looping takes the remainder, so
    // 700 + 700 + 730 = 2130 ms is 130 ms into the third pass, frame 1.
    const Case cases[] = {
        {"entered", group0(1000), {}, 0, 0},
        {"500 ms at once", group0(1000), {500}, 5, 5},
        {"500 ms in small ticks", group0(1000), std::vector<int>(50, 10), 5, 5},
        {"499 ms", group0(1000), {250, 249}, 4, 4},
        {"end holds the last frame", group0(1000), {1500}, 9, 9},
        {"loop", group0(1000, true), {1500}, 5, 5},
        {"loop, third pass", group0(1000, true), {700, 700, 730}, 1, 1},
        {"before the pause", paused, {299}, 2, 2},
        {"pause begins", paused, {300}, 3, 3},
        {"pause holds", paused, {599}, 3, 3},
        {"after the pause", paused, {600}, 4, 4},
        {"after the pause, end", paused, {1199}, 9, 9},
        {"reverse starts at the last frame", reversed, {}, 0, 9},
        {"reverse after 300 ms", reversed, {300}, 3, 6},
        {"start frame", startLate, {}, 4, 4},
        {"start frame restarts the time", startLate, {100}, 1, 1},
        {"start frame outside", startOutside, {}, 0, 0},
        {"duration 0 shows the first frame", still, {100, 100}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entering a group resets the time, so one item can serve all cases without one affecting
        // the next.
        item.setAnimGroup(c.settings);
        for (int ms : c.ticks)
            item.tick(ms);
        expectShown(c.frame, c.shown);
    }
}

TEST_F(SpriteItemTest, ALoopStaysInRangeAfterMoreThan2Pow31Milliseconds)
{
    Settings settings            = group0(1000, true);
    settings.pauseAtFrame        = 3;
    settings.pauseDurationFrames = 2;
    item.setAnimGroup(settings);
    int64_t total = 0;
    // Past 2^31 ms, then past 2^32 ms.
    for (int ms : {INT_MAX, INT_MAX, 2, 1234567, INT_MAX}) {
        item.tick(ms);
        total += ms;
        // The pause counts once for the whole run and not in every pass, so its two frames are
        // taken off before the remainder. After the first tick 10 * 2147483647 / 1000 = 21474836,
        // less 2 is 21474834, which gives frame 4. The sum needs 64 bits.
        const int64_t expected = (10 * total / 1000 - 2) % 10;
        ASSERT_EQ(item.currentFrame(), expected) << total;
        EXPECT_EQ(Testing::pixelColor(item.currentPixmap()), frameColor(int(expected)));
    }
    EXPECT_GT(total, int64_t(1) << 32);
}

TEST_F(SpriteItemTest, TheSporadicGroupPlaysOnceAndReturnsToTheNormalStart)
{
    Settings normal   = group0(1000, true);
    normal.startFrame = 2;
    item.setAnimGroup(normal);
    item.tick(500);
    expectShown(5, 5);

    Settings sporadic;
    sporadic.group      = s_sporadicGroup;
    sporadic.durationMs = 400;
    // Only stores the group; the normal one goes on showing until the trigger.
    item.setAnimGroupSporadic(sporadic);
    expectShown(5, 5);
    item.triggerSporadic();
    EXPECT_TRUE(item.isSporadicActive());
    EXPECT_EQ(item.currentFrame(), 0);
    EXPECT_EQ(Testing::pixelColor(item.currentPixmap()), frameColor(20));

    // A trigger during the pass changes nothing.
    item.tick(250);
    item.triggerSporadic();
    EXPECT_EQ(item.currentFrame(), 2);
    EXPECT_EQ(Testing::pixelColor(item.currentPixmap()), frameColor(22));

    // The end of the pass enters the normal group at its start frame with the time reset.
    item.tick(150);
    EXPECT_FALSE(item.isSporadicActive());
    expectShown(2, 2);
    // The time started again at 0 when the normal group came back, so 100 ms leads to frame 1 and
    // not to the one after start frame 2.
    item.tick(100);
    expectShown(1, 1);

    // Setting the normal group leaves a playing sporadic group.
    item.triggerSporadic();
    item.setAnimGroup(normal);
    EXPECT_FALSE(item.isSporadicActive());
    expectShown(2, 2);

    // Group 0 can not be the sporadic group.
    sporadic.group = 0;
    item.setAnimGroupSporadic(sporadic);
    item.triggerSporadic();
    EXPECT_FALSE(item.isSporadicActive());
}

TEST_F(SpriteItemTest, TheOriginsPlaceTheBoundingBoxAndAMissingGroupShowsNothing)
{
    // portraitItems() recognises sprite items by this number before it casts them.
    EXPECT_EQ(item.type(), QGraphicsItem::UserType + 1);
    EXPECT_EQ(item.boundingRect(), QRectF());
    item.setAnimGroup(group0(1000));
    // The default origin is the centre of the 20 x 30 canvas, hence half of each size to the left
    // and above. The box covers the whole canvas and not just the 8 x 8 frame.
    EXPECT_EQ(item.boundingRect(), QRectF(-10, -15, 20, 30));
    EXPECT_EQ(item.opaqueArea().boundingRect(), QRectF(-10, -15, 20, 30));

    // A new origin takes effect at the next frame change.
    item.setDrawOriginH(SpriteItem::DrawOriginH::Right);
    item.setDrawOriginV(SpriteItem::DrawOriginV::Bottom);
    EXPECT_EQ(item.boundingRect(), QRectF(-10, -15, 20, 30));
    // 100 ms is exactly one frame, which makes the frame change that the new origin waits for.
    item.tick(100);
    EXPECT_EQ(item.boundingRect(), QRectF(-20, -30, 20, 30));
    item.setDrawOriginH(SpriteItem::DrawOriginH::Left);
    item.setDrawOriginV(SpriteItem::DrawOriginV::Top);
    item.tick(100);
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 20, 30));

    Settings missing = group0(1000);
    missing.group    = 7;
    item.setAnimGroup(missing);
    item.tick(500);
    EXPECT_TRUE(item.currentPixmap().isNull());
    EXPECT_EQ(item.boundingRect(), QRectF());

    // An item that never got a sprite has to take a group and ticks without showing anything.
    SpriteItem empty;
    empty.setAnimGroup(group0(1000));
    empty.tick(100);
    EXPECT_TRUE(empty.currentPixmap().isNull());
    EXPECT_EQ(empty.boundingRect(), QRectF());
}

TEST_F(SpriteItemTest, PaintingPutsTheFrameAtItsPaddingAndMirrorsAroundThePosition)
{
    QGraphicsScene scene(0, 0, 20, 30);
    // The scene owns the item once it is added and deletes it, so there is no delete here.
    auto*          placed = new SpriteItem;
    scene.addItem(placed);
    placed->setSprite(sprite);
    placed->setAnimGroup(group0(1000));
    // With a centred origin this puts the canvas exactly on the 20 x 30 scene, so image pixels and
    // canvas pixels are the same.
    placed->setPos(10, 15);

    const auto render = [&scene] {
        QImage image(20, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 20, 30), QRectF(0, 0, 20, 30));
        return image;
    };
    QImage image = render();
    // The frame covers x 2 to 9 and y 3 to 10; the four checks take its two corners and the pixels
    // just left and right of it.
    EXPECT_EQ(image.pixelColor(2, 3), frameColor(0));
    EXPECT_EQ(image.pixelColor(9, 10), frameColor(0));
    EXPECT_EQ(image.pixelColor(1, 3).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 3).alpha(), 0);

    placed->setMirrorHor(true);
    image = render();
    EXPECT_EQ(image.pixelColor(2, 3).alpha(), 0);
    // Mirrored in a width of 20, column 2 becomes 19 - 2 = 17. Vertically, row 3 becomes 29 - 3 =
    // 26.
    EXPECT_EQ(image.pixelColor(17, 3), frameColor(0));

    placed->setMirrorHor(false);
    placed->setMirrorVert(true);
    image = render();
    EXPECT_EQ(image.pixelColor(2, 3).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 26), frameColor(0));
}

TEST_F(SpriteItemTest, TheObjectSideSignalsHoverAndAnimatesItsProperties)
{
    QGraphicsScene scene;
    auto*          object = new SpriteItemObj;
    scene.addItem(object);
    // The object has more than one base class, so its SpriteItem part may lie at another address
    // than the object itself. Both casts through Qt's meta system must give that adjusted pointer.
    EXPECT_EQ(object->qt_metacast("SpriteItem"), static_cast<void*>(static_cast<SpriteItem*>(object)));
    EXPECT_EQ(qobject_cast<SpriteItem*>(object), static_cast<SpriteItem*>(object));

    // Goes through the property system by name, which is also the way a QPropertyAnimation sets
    // its values.
    object->setProperty("pos", QPointF(3, 4));
    object->setProperty("zValue", 2.5);
    object->setProperty("opacity", 0.5);
    EXPECT_EQ(object->pos(), QPointF(3, 4));
    EXPECT_EQ(object->zValue(), 2.5);
    EXPECT_EQ(object->opacity(), 0.5);
    EXPECT_EQ(object->property("pos"), QVariant(QPointF(3, 4)));

    object->setAcceptHoverEvents(true);
    QSignalSpy               in(object, &SpriteItemObj::hoverIn);
    QSignalSpy               out(object, &SpriteItemObj::hoverOut);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    // Sent straight to the item, so no view and no mouse position is needed.
    scene.sendEvent(object, &enter);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(out.count(), 0);
    scene.sendEvent(object, &leave);
    EXPECT_EQ(out.count(), 1);

    auto* child = new SpriteItemObj(object);
    EXPECT_EQ(child->parentItem(), object);
}

TEST(TickTimer, TicksEvery15MsWithTheTimeSinceThePreviousTick)
{
    TickTimer timer;
    auto*     inner = timer.findChild<QTimer*>();
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isActive());
    EXPECT_EQ(inner->interval(), 15);

    QSignalSpy    ticks(&timer, &TickTimer::tick);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Testing::spinUntil([&] { return ticks.count() >= 4; }));
    const int64_t wall = clock.elapsed();
    // The first tick has no earlier one to measure from and reports about zero.
    EXPECT_LE(ticks[0][0].value<uint32_t>(), 1u);
    int64_t sum = 0;
    // Skips the first tick, so the sum spans the time from the first tick to the last. All of them
    // arrive after the clock was started, which is why the sum can not exceed the wall time.
    for (int i = 1; i < ticks.count(); ++i)
        sum += ticks[i][0].value<uint32_t>();
    EXPECT_GT(sum, 0);
    EXPECT_LE(sum, wall);
}

// Counts what a handle calls. The two callbacks keep a pointer to this object, so it must stay in
// place and outlive the handle; the tests declare it first for that reason. Copies of a handle
// count into the same object.
struct Calls {
    int  actions = 0;
    int  checks  = 0;
    bool allow   = true;

    SporadicHandle::SporadicConfig config(int minDelayMs, int randomRangeMs)
    {
        return {true, minDelayMs, randomRangeMs, [this] { ++actions; },
            [this] {
                ++checks;
                return allow;
            }};
    }
};

TEST(SporadicHandle, FiresAfterItsPeriodUnlessVetoedAndStartsOver)
{
    Calls          calls;
    SporadicHandle handle(calls.config(1000, 500));
    // The period is drawn at random from 1000 up to, but not including, 1500, so it is read back
    // to hit its last millisecond exactly.
    const int      period = handle.periodMs();
    EXPECT_GE(period, 1000);
    EXPECT_LT(period, 1500);

    EXPECT_FALSE(handle.tick(period - 1, false));
    EXPECT_TRUE(handle.tick(1, false));
    EXPECT_EQ(calls.checks, 1);
    EXPECT_EQ(calls.actions, 1);
    EXPECT_GE(handle.periodMs(), 1000);
    EXPECT_LT(handle.periodMs(), 1500);

    // A veto still restarts the period; force runs the action despite it.
    calls.allow = false;
    // 1500 ms is past any possible period. The result is true because the period ended, even
    // though the check forbids the action.
    EXPECT_TRUE(handle.tick(1500, false));
    EXPECT_EQ(calls.actions, 1);
    // 999 ms is below the shortest period, so this is false whatever was drawn. With the next 501
    // ms the sum is 1500, which is always due.
    EXPECT_FALSE(handle.tick(999, false));
    EXPECT_TRUE(handle.tick(501, true));
    EXPECT_EQ(calls.checks, 3);
    EXPECT_EQ(calls.actions, 2);

    // runNow asks the check and runs the action regardless.
    handle.runNow();
    EXPECT_EQ(calls.checks, 4);
    EXPECT_EQ(calls.actions, 3);
    // Also shows that runNow() restarted the period.
    EXPECT_FALSE(handle.tick(999, false));

    // A copy runs on its own.
    SporadicHandle copy = handle;
    copy.reset();
    EXPECT_FALSE(copy.tick(999, false));
    // The handle still has its 999 ms from before the copy, and 501 more make 1500. If reset() on
    // the copy had touched it, this would be false.
    EXPECT_TRUE(handle.tick(501, false));
}

TEST(SporadicHandle, ADisabledHandleDoesNothing)
{
    Calls                          calls;
    SporadicHandle::SporadicConfig config = calls.config(0, 10);
    config.enabled                        = false;
    SporadicHandle handle(config);
    // Neither the long time nor the force flag gets past a handle that is not enabled.
    EXPECT_FALSE(handle.tick(100000, true));
    handle.runNow();
    EXPECT_EQ(calls.checks + calls.actions, 0);

    // A handle made without a config has no callbacks to call, so it has to behave like a disabled
    // one.
    SporadicHandle none;
    EXPECT_FALSE(none.tick(100000, true));
    none.runNow();
}

TEST(SporadicOrchestrator, AdmitsMaxEventsPlusOneWithinTheWindow)
{
    // The test comes before the new event is counted, so a limit of 5 admits 6 events in a window;
    // that is the documented behaviour.
    int64_t              now = 1'700'000'000'000;
    // The clock is passed in and reads the local variable, so the test moves time by assigning to
    // it.
    SporadicOrchestrator orchestrator([&now] { return now; });
    std::vector<bool>    results;
    const int64_t        start = now;
    // The calls come 100 ms apart, from 0 to 600 ms, and all fall within one window.
    for (int call = 0; call < 7; ++call) {
        results.push_back(orchestrator.checkEventLimit(10000, 5));
        now += 100;
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, true, false}));

    // An event exactly a window old still counts; one more millisecond and it is gone.
    now = start + 10000;
    EXPECT_FALSE(orchestrator.checkEventLimit(10000, 5));
    now = start + 10001;
    // Only the event at the start has expired, which leaves five and room for one more. The
    // refused calls were not counted, as otherwise seven would still be in the window.
    EXPECT_TRUE(orchestrator.checkEventLimit(10000, 5));
    EXPECT_FALSE(orchestrator.checkEventLimit(10000, 5));

    // Without a clock argument real time is used; a limit of 0 still admits the first event.
    SporadicOrchestrator wallClock;
    EXPECT_TRUE(wallClock.checkEventLimit(10000, 0));
    EXPECT_FALSE(wallClock.checkEventLimit(10000, 0));
}

// The scene's sprite items: the unit at z 1, the background at z 0.
std::vector<SpriteItem*> portraitItems(UnitAnimatedPortrait& portrait)
{
    auto* view = portrait.findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return {};
    std::vector<SpriteItem*> items;
    // Descending order puts the topmost item first, so the unit comes before the background.
    // Graphics items are not QObjects, so the type number decides whether the cast is allowed.
    for (QGraphicsItem* item : view->scene()->items(Qt::DescendingOrder))
        if (item->type() == QGraphicsItem::UserType + 1)
            items.push_back(static_cast<SpriteItem*>(item));
    return items;
}

TEST_F(SpriteItemTest, ThePortraitStandsTheUnitOnItsBackground)
{
    services.pack.addSprite("back", {100, 130}, {{0, Testing::coloredFrames(2, {100, 130})}});
    // Makes the new sprite available; the unit's sprite fetched by the fixture is held by its own
    // pointer and used on.
    services.reload();
    const ISpritePtr background = services.graphics->getObjectAnimation("back")->get();

    UnitAnimatedPortrait framed(sprite, background, 12, false, nullptr);
    // One pixel of frame on each side is added to the 100 x 130 scene.
    EXPECT_EQ(framed.size(), QSize(102, 132));
    EXPECT_EQ(framed.findChild<QGraphicsView*>()->sceneRect(), QRectF(0, 0, 100, 130));
    const std::vector<SpriteItem*> items = portraitItems(framed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->zValue(), 1);
    // The middle of the scene. The unit's 20 x 30 canvas is centred there, so it starts at (50 -
    // 10, 65 - 15) = (40, 50).
    EXPECT_EQ(items[0]->pos(), QPointF(50, 65));
    EXPECT_EQ(items[0]->sceneBoundingRect(), QRectF(40, 50, 20, 30));
    // Still: the first frame of group 2.
    EXPECT_EQ(Testing::pixelColor(items[0]->currentPixmap()), frameColor(0));
    EXPECT_EQ(items[0]->getSprite(), sprite);
    EXPECT_EQ(items[1]->zValue(), 0);
    EXPECT_EQ(items[1]->sceneBoundingRect(), QRectF(0, 0, 100, 130));
    EXPECT_EQ(items[1]->getSprite(), background);

    // A missing background adds no item at all, while a missing unit sprite below still leaves an
    // empty item.
    UnitAnimatedPortrait bare(sprite, nullptr, 12, true, nullptr);
    ASSERT_EQ(portraitItems(bare).size(), 1u);

    // Without sprites the scene stays empty of pictures.
    UnitAnimatedPortrait nothing(nullptr, nullptr, 0, true, nullptr);
    ASSERT_EQ(portraitItems(nothing).size(), 1u);
    EXPECT_TRUE(portraitItems(nothing)[0]->currentPixmap().isNull());
    nothing.startTimer();
    // Nothing is checked after the wait; it gives the started timer the chance to tick an item
    // that has no sprite.
    QTest::qWait(40);
}

TEST_F(SpriteItemTest, ThePortraitAnimatesOnlyAfterStartTimer)
{
    UnitAnimatedPortrait portrait(sprite, nullptr, 1, true, nullptr);
    SpriteItem*          unit = portraitItems(portrait).at(0);
    // Longer than one frame of about 100 ms, so a portrait that ran by itself would have moved on
    // by now.
    QTest::qWait(150);
    EXPECT_EQ(unit->currentFrame(), 0);
    portrait.startTimer();
    // Ten frames a second: the first change comes after about 100 ms.
    EXPECT_TRUE(Testing::spinUntil([&] { return unit->currentFrame() != 0; }));
}

}
