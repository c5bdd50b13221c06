// The field item: hex geometry, the stacks and heroes of a real battle, hover planning, cursors,
// clicks and the listener's life.

#include "FieldTestFixture.hpp"

#include "AI.hpp"
#include "SpriteItem.hpp"

#include "Battle/BattleStack.hpp"

#include <QtTest/QSignalSpy>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsItemGroup>

#include <gtest/gtest.h>

#include <cmath>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;
using Core::BattleAttackDirection;
using Core::BattlePosition;
using Side   = Core::BattleStack::Side;
using Cursor = ICursorLibrary::Type;
using Dir    = ICursorLibrary::BattleDirection;

namespace {

// The offset of the mouse from a cell's centre at an angle of the blow's direction table.
QPointF atAngle(double degrees, double radius = 10)
{
    // attackDirection takes -atan2(dx, dy) in degrees.
    const double radians = -degrees * M_PI / 180;
    return QPointF(std::sin(radians) * radius, std::cos(radians) * radius);
}

}

TEST(BattleFieldGeometry, CellCentresAndPolygons)
{
    EXPECT_EQ(BattleFieldItem::cellCentre({0, 0}), QPointF(22, 0));
    EXPECT_EQ(BattleFieldItem::cellCentre({0, 1}), QPointF(0, 42));
    EXPECT_EQ(BattleFieldItem::cellCentre({3, 4}), QPointF(154, 168));
    EXPECT_EQ(BattleFieldItem::cellCentre({14, 10}), QPointF(638, 420));

    Core::BattlePositionExtended large;
    large.setLarge(true);
    large.setSight(Core::BattlePositionExtended::Sight::tl);
    large.setMainPos({5, 3});
    EXPECT_EQ(BattleFieldItem::stackCentre(large), QPointF(198, 126)) << "between (4, 3) and (5, 3)";

    EXPECT_EQ(BattleFieldItem::cellPolygon({0, 0}, 1.0),
        QPolygonF({QPointF(0, -16), QPointF(22, -26), QPointF(44, -16), QPointF(44, 16), QPointF(22, 26), QPointF(0, 16)}));
    EXPECT_EQ(BattleFieldItem::cellPolygon({0, 1}, 0.5),
        QPolygonF({QPointF(-11, 34), QPointF(0, 29), QPointF(11, 34), QPointF(11, 50), QPointF(0, 55), QPointF(-11, 50)}));
}

TEST(BattleFieldGeometry, CellAt)
{
    struct Case {
        QPointF        point;
        BattlePosition cell;
    };
    const std::vector<Case> cases{
        {{22, 0}, {0, 0}},
        {{0, 0}, {0, 0}},     // the left edge of the guessed cell
        {{44, 10}, {1, 0}},   // the edge of (0, 0) and (1, 0): the guessed cell
        {{11, 21}, {0, 0}},   // the edge of (0, 0) and (0, 1): the guessed cell
        {{1, 30}, {0, 1}},    // below the guessed row's cell: found in the search, column by column
        {{43, 30}, {1, 1}},   // the guess (0, 0) misses; (1, 1) is found before (1, 0) is tested
        {{440, 25}, {10, 1}}, // below the top vertex of an odd row's cell
        {{638, 420}, {14, 10}},
        // Beyond the field: cells the geometry rejects.
        {{-30, 0}, {-1, 0}},
        {{1000, 1000}, {22, 24}},
        {{300, -200}, {7, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << ", " << c.point.y());
        EXPECT_EQ(BattleFieldItem::cellAt(c.point), c.cell);
    }
}

TEST(BattleFieldGeometry, AttackDirection)
{
    struct Case {
        const char*           name;
        QPointF               offset;
        BattleAttackDirection small;
        BattleAttackDirection large;
    };
    using D = BattleAttackDirection;
    const std::vector<Case> cases{
        {"straight above", {0, -10}, D::BL, D::B},
        {"straight below", {0, 10}, D::TR, D::T},
        {"on the right half", {10, 0}, D::L, D::L},
        {"on the left half", {-10, 0}, D::R, D::R},
        {"top right", {10, -10}, D::BL, D::BL},
        {"top left", {-10, -10}, D::BR, D::BR},
        {"bottom right", {10, 10}, D::TL, D::TL},
        {"bottom left", {-10, 10}, D::TR, D::TR},
        {"angle 164", atAngle(164), D::BR, D::BR},
        {"angle 170", atAngle(170), D::BR, D::B},
        {"angle 190", atAngle(190), D::BL, D::B},
        {"angle 200", atAngle(200), D::BL, D::BL},
        {"angle 10", atAngle(10), D::TR, D::T},
        {"angle 20", atAngle(20), D::TR, D::TR},
        {"angle 350", atAngle(350), D::TL, D::T},
        {"angle 340", atAngle(340), D::TL, D::TL},
        {"angle 59", atAngle(59), D::TR, D::TR},
        {"angle 61", atAngle(61), D::R, D::R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BattleFieldItem::attackDirection(c.offset, false), c.small);
        EXPECT_EQ(BattleFieldItem::attackDirection(c.offset, true), c.large);
    }
}

// Seven stacks a side with heroes and a war machine: every stack has its sprite where the
// field puts it, and both heroes stand beside the field.
TEST(BattleFieldItem, ShowsTheStacksAndHeroesOfARealBattle)
{
    FieldTestFixture f;
    f.setFullArmies();
    f.battle.setHero(Side::Attacker, "sod.hero.orrin");
    f.battle.setHero(Side::Defender, "sod.hero.sandro");
    f.battle.setWarMachine(Side::Attacker, "sod.unit.ballista");
    f.battle.make();
    BattleFieldItem& field = f.makeField();

    EXPECT_EQ(field.pos(), QPointF(80, 109));
    EXPECT_TRUE(field.acceptHoverEvents());
    EXPECT_EQ(field.boundingRect(), QRectF(-100, -100, 900, 656));
    EXPECT_EQ(field.stacksGroup()->pos(), QPointF(0, -40));
    EXPECT_FALSE(field.projectileItem()->isVisible());

    const auto stacks = f.battle.manager->getAllStacks(false);
    ASSERT_EQ(stacks.size(), 15u);
    for (const Core::BattleStack* stack : stacks) {
        SCOPED_TRACE(stack->library->id);
        const BattleStackSpriteItem* item = f.item(*stack);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parentItem(), field.stacksGroup());
        ASSERT_NE(item->getSprite(), nullptr) << "the stub stands in for the missing sprite";
        EXPECT_EQ(item->currentSettings().group, 2) << "standing";
        const BattlePosition main = stack->pos.getMainPos();
        EXPECT_EQ(item->zValue(), 100 * (main.y + 1) + main.x);
        EXPECT_EQ(item->isFacingRight(), stack->side == Side::Attacker);
        EXPECT_EQ(item->isMirroredHor(), stack->side == Side::Defender);
        EXPECT_EQ(item->acceptedMouseButtons(), Qt::NoButton);
        const bool machine = stack->library->bmArtifact != nullptr;
        EXPECT_EQ(item->pos(), BattleFieldItem::stackCentre(stack->pos) + (machine ? QPointF(-15, -11) : QPointF()));
        EXPECT_EQ(item->isCountAllowed(), !machine);
        EXPECT_TRUE(item->isCountVisible());
        EXPECT_EQ(item->count(), stack->count);
        EXPECT_EQ(item->countScheme(), 0);
        EXPECT_EQ(item->getSprite()->getFramesForGroup(0)->m_boundarySize.width(), stack->library->traits.large ? 100 : 60);
    }

    ASSERT_EQ(field.heroItems().size(), 2);
    const SpriteItemObj* attacker = field.heroItems()[0];
    const SpriteItemObj* defender = field.heroItems()[1];
    EXPECT_EQ(attacker->pos(), QPointF(-50, -30));
    EXPECT_EQ(defender->pos(), QPointF(693, -30));
    EXPECT_FALSE(attacker->isMirroredHor());
    EXPECT_TRUE(defender->isMirroredHor());
    for (const SpriteItemObj* hero : field.heroItems()) {
        EXPECT_TRUE(hero->isVisible());
        EXPECT_EQ(hero->zValue(), 1);
        EXPECT_TRUE(hero->acceptHoverEvents());
        EXPECT_EQ(hero->cursor().shape(), ShapeCursorLibrary::otherShape(Cursor::Hero));
        EXPECT_EQ(hero->currentSettings().group, 1);
        EXPECT_EQ(hero->currentSettings().durationMs, 1500);
        EXPECT_TRUE(hero->currentSettings().loop);
        EXPECT_NE(hero->getSprite(), nullptr);
    }
}

TEST(BattleFieldItem, HeroHoverAndTick)
{
    FieldTestFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.pikeman", 5}});
    f.battle.setHero(Side::Defender, "sod.hero.sandro");
    f.battle.make();
    BattleFieldItem& field = f.makeField();
    ASSERT_EQ(field.heroItems().size(), 1);
    EXPECT_EQ(field.heroItems()[0]->pos(), QPointF(693, -30)) << "a lone defender's hero";

    QSignalSpy heroInfo(&field, &BattleFieldItem::heroInfoShow);
    emit       field.heroItems()[0]->hoverIn();
    emit       field.heroItems()[0]->hoverOut();
    ASSERT_EQ(heroInfo.count(), 2);
    EXPECT_EQ(heroInfo[0], (QList<QVariant>{false, true}));
    EXPECT_EQ(heroInfo[1], (QList<QVariant>{false, false}));

    // The tick advances the stacks and the heroes (four frames in 1500 ms).
    field.tick(400);
    EXPECT_EQ(field.heroItems()[0]->currentFrame(), 1);
}

// Which cursor the mouse gets over the cells of a battle whose active stack the case chooses.
TEST(BattleFieldItem, CursorTable)
{
    struct Case {
        const char*     name;
        const char*     active; // the attacker's only stack, active at start
        BattlePosition  cell;   // hovered
        QPointF         offset;
        bool            cast; // a hero's magic arrow is planned
        bool            castCursors;
        Qt::CursorShape shape;
    };
    const auto other  = ShapeCursorLibrary::otherShape;
    const auto attack = ShapeCursorLibrary::attackShape;
    // The active stack stands at (2, 5); enemies at (5, 5) and (13, 2).
    const std::vector<Case> cases{
        {"a cell in reach of a walker", "sod.unit.pikeman", {3, 4}, {}, false, true, other(Cursor::Walk)},
        {"a cell out of reach", "sod.unit.pikeman", {10, 8}, {}, false, true, other(Cursor::NoAction)},
        {"a cell in reach of a flyer", "sod.unit.griffin", {6, 8}, {}, false, true, other(Cursor::Fly)},
        {"an enemy in reach, mouse on its left half", "sod.unit.pikeman", {5, 5}, {-10, 0}, false, true, attack(Dir::R)},
        {"an enemy in reach, mouse top right", "sod.unit.pikeman", {5, 5}, {10, -10}, false, true, attack(Dir::BL)},
        {"an enemy out of reach", "sod.unit.pikeman", {13, 2}, {}, false, true, other(Cursor::Info)},
        {"a near enemy of a shooter", "sod.unit.archer", {5, 5}, {}, false, true, other(Cursor::Shoot)},
        {"a far enemy of a shooter", "sod.unit.archer", {13, 2}, {}, false, true, other(Cursor::ShootAlt)},
        {"a cast at an enemy", "sod.unit.pikeman", {5, 5}, {}, true, true, ShapeCursorLibrary::castShape()},
        {"a cast without cast cursors", "sod.unit.pikeman", {5, 5}, {}, true, false, Qt::ArrowCursor},
        {"a cast at nothing", "sod.unit.pikeman", {8, 8}, {}, true, true, other(Cursor::NoAction)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldTestFixture f;
        f.battle.setCaster(Side::Attacker, {"sod.spell.magic_arrow"}, 100, 1, "sod.hero.orrin");
        f.battle.setStacks(Side::Attacker, {{c.active, 5}});
        f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}, {"sod.unit.peasant", 10}});
        f.battle.prepare();
        f.battle.build();
        f.battle.put(Side::Attacker, 0, {2, 5});
        f.battle.put(Side::Defender, 0, {5, 5});
        f.battle.put(Side::Defender, 1, {13, 2});
        f.makeField();
        f.battle.manager->start();
        ASSERT_EQ(f.plan.m_selectedStack, &f.battle.stack(Side::Attacker, 0));
        f.cursors.m_hasCast = c.castCursors;
        if (c.cast)
            f.plan.setHeroSpell(f.battle.spell("sod.spell.magic_arrow"));
        f.hover(c.cell, c.offset);
        EXPECT_EQ(f.field->hoveredCell(), c.cell);
        EXPECT_EQ(f.cursor(), c.shape);
    }
}

// A click sends one move with a copy of the plan and clears the selection before the battle acts;
// a second click on the same cell before control comes back sends nothing.
TEST(BattleFieldItem, ClickSendsOneMoveAndClearsTheSelection)
{
    FieldTestFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}});
    f.fastAnimations();
    f.battle.make();
    f.battle.put(Side::Attacker, 0, {2, 5});
    f.battle.put(Side::Defender, 0, {12, 5});
    f.makeField();
    f.battle.manager->start();

    // What the plan holds when the move reaches the battle.
    struct Probe : Core::BattleNotifyEmpty {
        const BattleControlPlan*              plan = nullptr;
        std::vector<const Core::BattleStack*> selected;
        void                                  beforeMove(const Core::BattleStack*, const Core::BattlePositionPath&) override
        {
            selected.push_back(plan->m_selectedStack);
        }
    } probe;
    probe.plan = &f.plan;
    f.battle.manager->addNotify(&probe);

    f.hover({4, 5});
    ASSERT_TRUE(f.plan.m_planMove.isValid);
    EXPECT_TRUE(f.click({4, 5}));
    ASSERT_EQ(f.control->calls, (std::vector<std::string>{"doMoveAttack 1"}));
    EXPECT_EQ(f.control->moves[0].first.target.getMainPos(), BattlePosition(4, 5));
    EXPECT_EQ(f.control->moves[0].first.targetDbg.getMainPos(), BattlePosition(2, 5));
    EXPECT_TRUE(f.control->moves[0].second.target.isUnset()) << "a plain move sends no attack";
    EXPECT_EQ(probe.selected, (std::vector<const Core::BattleStack*>{nullptr}));
    EXPECT_TRUE(f.plan.m_planMoveParams.target.getMainPos().isUnset());
    EXPECT_EQ(f.battle.stack(Side::Attacker, 0).pos.getMainPos(), BattlePosition(4, 5));
    f.battle.manager->removeNotify(&probe);

    // The defender is active now; a click without a hover has no plan to send.
    EXPECT_EQ(f.plan.m_selectedStack, &f.battle.stack(Side::Defender, 0));
    EXPECT_TRUE(f.click({10, 5}));
    EXPECT_EQ(f.control->calls.size(), 1u);
    EXPECT_FALSE(f.click({-3, 5})) << "a press outside the field is ignored";
}

// A two-cell stack whose normal placement on the hovered cell is not possible puts its rear cell
// there instead.
TEST(BattleFieldItem, LargeStackTriesTheOtherPlacement)
{
    struct Case {
        const char*    name;
        BattlePosition hovered;
        BattlePosition main;
    };
    // The cavalier stands on (8, 5) and (9, 5).
    const std::vector<Case> cases{
        {"the front cell on the hovered one", {12, 5}, {12, 5}},
        {"the last column: the rear cell on it", {14, 5}, {13, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldTestFixture f;
        f.battle.setStacks(Side::Attacker, {{"sod.unit.cavalier", 2}});
        f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}});
        f.fastAnimations();
        f.battle.make();
        f.battle.put(Side::Attacker, 0, {8, 5});
        f.battle.put(Side::Defender, 0, {1, 1});
        f.makeField();
        f.battle.manager->start();
        f.hover(c.hovered);
        ASSERT_TRUE(f.plan.m_planMove.isValid);
        EXPECT_EQ(f.plan.m_planMoveParams.target.getMainPos(), c.main);
        EXPECT_EQ(f.cursor(), ShapeCursorLibrary::otherShape(Cursor::Walk));
        f.click(c.hovered);
        EXPECT_EQ(f.battle.stack(Side::Attacker, 0).pos.getMainPos(), c.main);
    }
}

namespace {

// The field's own painting (no stacks) into an image; a cell centre of the field is at the
// image's (cellCentre + margin).
struct FieldPicture {
    static constexpr QPointF s_margin{40, 40};

    explicit FieldPicture(BattleFieldItem& field)
        : image(740, 520, QImage::Format_ARGB32)
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(s_margin);
        field.paint(&painter, nullptr, nullptr);
    }

    QColor at(BattlePosition cell, QPointF offset = {}) const
    {
        const QPointF p = BattleFieldItem::cellCentre(cell) + offset + s_margin;
        return image.pixelColor(p.toPoint());
    }

    // The summed alpha over the box around a cell.
    int inkAround(BattlePosition cell) const
    {
        const QPointF centre = BattleFieldItem::cellCentre(cell) + s_margin;
        int           sum    = 0;
        for (int y = int(centre.y()) - 27; y <= int(centre.y()) + 27; ++y)
            for (int x = int(centre.x()) - 23; x <= int(centre.x()) + 23; ++x)
                sum += image.pixelColor(x, y).alpha();
        return sum;
    }

    QImage image;
};

// A colour of the brush table, drawn on a transparent image.
void expectBrush(const QColor& actual, const QColor& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.alpha(), expected.alpha());
    if (expected.alpha() > 0) {
        EXPECT_NEAR(actual.red(), expected.red(), 2);
        EXPECT_NEAR(actual.green(), expected.green(), 2);
        EXPECT_NEAR(actual.blue(), expected.blue(), 2);
    }
}

}

// Which brush wins on a cell, over a battle with an obstacle and a two-cell enemy in reach.
TEST(BattleFieldItem, PaintsCellsByBrushPriority)
{
    const QColor none(0, 0, 0, 0), reachable(0, 0, 0, 90), destination(0, 0, 0, 170), hovered(200, 200, 200, 40),
        path(50, 0, 0, 150), affected(150, 100, 0, 150), obstacle(60, 0, 0, 120);

    FieldTestFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.cavalier", 2}});
    f.battle.preset.obstacles = {{3, 3}, {13, 9}};
    f.battle.make();
    f.battle.put(Side::Attacker, 0, {2, 5});
    f.battle.put(Side::Defender, 0, {6, 5}); // also on (5, 5)
    f.battleSettings().displayGrid = false;
    f.makeField();

    {
        SCOPED_TRACE("before the battle starts: no active stack");
        f.hover({3, 5});
        const FieldPicture picture(*f.field);
        expectBrush(picture.at({3, 3}), obstacle, "obstacle");
        expectBrush(picture.at({3, 5}), hovered, "hovered");
        expectBrush(picture.at({3, 6}), none, "a cell in reach once the battle runs");
    }

    f.battle.manager->start();
    ASSERT_EQ(f.plan.m_selectedStack, &f.battle.stack(Side::Defender, 0)) << "the faster cavalier";
    f.battle.manager->doWait();
    ASSERT_EQ(f.plan.m_selectedStack, &f.battle.stack(Side::Attacker, 0));
    f.hover({4, 5});
    {
        SCOPED_TRACE("a move of two cells");
        const FieldPicture picture(*f.field);
        ASSERT_EQ(f.plan.m_planMove.walkPath.size(), 2u);
        expectBrush(picture.at({4, 5}), destination, "destination");
        expectBrush(picture.at({3, 5}), path, "path");
        expectBrush(picture.at({2, 4}), reachable, "reachable");
        expectBrush(picture.at({3, 3}), obstacle, "an obstacle in reach");
        expectBrush(picture.at({13, 9}), obstacle, "an obstacle out of reach");
        expectBrush(picture.at({10, 9}), none, "out of reach");
        expectBrush(picture.at({2, 4}, {21, 0}), none, "at 95 % the rim of a cell stays empty");
    }

    f.hover({5, 5}, {-10, 0});
    {
        SCOPED_TRACE("an attack on the two-cell enemy's rear cell");
        const FieldPicture picture(*f.field);
        ASSERT_TRUE(f.plan.m_planMove.isValid);
        expectBrush(picture.at({4, 5}), destination, "where the attacker strikes from");
        expectBrush(picture.at({5, 5}), path, "the hovered cell over a stack");
        expectBrush(picture.at({6, 5}), affected, "the target's other cell");
    }

    f.hover({10, 9});
    {
        SCOPED_TRACE("grid on");
        const int emptyInk             = FieldPicture(*f.field).inkAround({12, 1});
        f.battleSettings().displayGrid = true;
        const FieldPicture picture(*f.field);
        expectBrush(picture.at({2, 4}, {21, 0}), reachable, "at full size the rim is filled");
        expectBrush(picture.at({10, 9}), hovered, "hovered out of reach");
        EXPECT_EQ(emptyInk, 0) << "no outline with the grid off";
        EXPECT_GT(picture.inkAround({12, 1}), 0) << "the outline of an empty cell";
        expectBrush(picture.at({12, 1}), none, "inside an empty cell");
    }
}

namespace {

// The scene as the view shows it.
QImage renderScene(QGraphicsScene& scene)
{
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(), scene.sceneRect());
    return image;
}

// One layer of a stack's plates alone on a transparent picture, where the scene puts it.
QImage renderPlates(const QGraphicsScene& scene, const BattleStackSpriteItem& item, bool names)
{
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(item.sceneTransform());
    names ? item.paintNamePlate(&painter) : item.paintCountPlates(&painter);
    return image;
}

// The opaque pixels of the layer that the scene does not show as they are.
int hiddenPixels(const QImage& scene, const QImage& layer, const QImage* mask = nullptr)
{
    int hidden = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(layer.pixel(x, y)) == 255 && (!mask || qAlpha(mask->pixel(x, y)) == 0)
                && scene.pixel(x, y) != layer.pixel(x, y))
                ++hidden;
    return hidden;
}

}

// A stack one row below another stands in front of its count plate: the plates stand over every
// sprite, the names over the sprites and under the plates. A unit standing as the placeholder
// figure carries its name in its side's colour; one with a sprite of its own no name.
TEST(BattleFieldItem, PlatesAndNamesStandOverEveryStack)
{
    FieldTestFixture f;
    f.addBattleSprite("own_wight", QSize(60, 80), BattleViewFixture::stubUnitGroups());
    f.rebuild();
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 36}, {"sod.unit.archer", 12}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.skeleton", 30}, {"sod.unit.wight", 8}});
    f.presentUnit("sod.unit.wight", [](Core::LibraryUnit& u) { u.pres.spriteBattle = "own_wight"; });
    f.battle.make();
    // The second stack of a side half a cell aside, one row lower: over the first one's plate.
    f.battle.put(Side::Attacker, 0, {3, 4});
    f.battle.put(Side::Attacker, 1, {4, 5});
    f.battle.put(Side::Defender, 0, {10, 4});
    f.battle.put(Side::Defender, 1, {10, 5});
    f.makeField();
    f.field->refreshStacks();

    const QImage scene = renderScene(f.scene);
    QImage       plates(scene.size(), QImage::Format_ARGB32);
    plates.fill(Qt::transparent);
    for (const Side side : {Side::Attacker, Side::Defender})
        for (int i = 0; i < 2; ++i) {
            const QImage layer = renderPlates(f.scene, *f.item(f.battle.stack(side, i)), false);
            QPainter(&plates).drawImage(0, 0, layer);
        }
    for (const Side side : {Side::Attacker, Side::Defender}) {
        const BattleStackSpriteItem& back  = *f.item(f.battle.stack(side, 0));
        const BattleStackSpriteItem& front = *f.item(f.battle.stack(side, 1));
        SCOPED_TRACE(back.objectName().toStdString());
        ASSERT_GT(front.zValue(), back.zValue());
        ASSERT_TRUE(front.sceneBoundingRect().intersects(back.mapRectToScene(back.countPlateRect())))
            << "the front stack reaches over the plate";
        for (const BattleStackSpriteItem* item : {&back, &front})
            EXPECT_EQ(hiddenPixels(scene, renderPlates(f.scene, *item, false)), 0) << item->objectName().toStdString();
    }

    const auto unitName = [&f](const char* id) {
        return f.provider()->units()->find(f.provider()->database()->units()->find(id))->getName();
    };
    struct Case {
        Side        side;
        int         index;
        const char* unit;
        bool        named;
    };
    for (const Case& c : {Case{Side::Attacker, 0, "sod.unit.pikeman", true}, Case{Side::Attacker, 1, "sod.unit.archer", true},
             Case{Side::Defender, 0, "sod.unit.skeleton", true}, Case{Side::Defender, 1, "sod.unit.wight", false}}) {
        SCOPED_TRACE(c.unit);
        const BattleStackSpriteItem& item = *f.item(f.battle.stack(c.side, c.index));
        // What the item repaints holds its plates.
        EXPECT_TRUE(item.boundingRect().contains(item.overlayRect()));
        EXPECT_EQ(item.placeholderName(), c.named ? unitName(c.unit) : QString());
        EXPECT_EQ(item.namePlateRect().isEmpty(), !c.named);
        if (!c.named)
            continue;
        const QImage names = renderPlates(f.scene, item, true);
        EXPECT_EQ(hiddenPixels(scene, names, &plates), 0);
        // The plate's fill is the side's colour.
        const QPointF edge = item.mapToScene(item.namePlateRect().topLeft() + QPointF(2, 2));
        EXPECT_EQ(scene.pixelColor(edge.toPoint()), BattleFieldItem::sideColour(c.side == Side::Attacker));
    }
    EXPECT_NE(BattleFieldItem::sideColour(true), BattleFieldItem::sideColour(false));
}

// The item unregisters when destroyed: the battle goes on without it.
TEST(BattleFieldItem, BattleGoesOnAfterTheItemIsDestroyed)
{
    FieldTestFixture f;
    f.battle.setStacks(Side::Attacker, {{"sod.unit.pikeman", 5}, {"sod.unit.archer", 5}});
    f.battle.setStacks(Side::Defender, {{"sod.unit.peasant", 10}, {"sod.unit.griffin", 3}});
    f.fastAnimations();
    f.battle.make();
    f.makeField();
    f.battle.manager->start();
    delete f.field;
    f.field = nullptr;

    const std::unique_ptr<Core::IAI> ai = f.battle.manager->makeAI(Core::AI::defaultParams(), *f.battle.manager);
    EXPECT_GT(ai->runSteps(50), 0);
}
