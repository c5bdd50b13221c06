// The field item: hex geometry, the stacks and heroes of a real battle, hover planning, cursors,
// clicks and the listener's life.

#include "FieldTestFixture.hpp"

#include "AI.hpp"
#include "SpriteItem.hpp"

#include "Battle/BattleStack.hpp"

#include <QtTest/QSignalSpy>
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
    f.battle.setStacks(Side::Attacker,
        {{"sod.unit.pikeman", 20}, {"sod.unit.archer", 12}, {"sod.unit.griffin", 8}, {"sod.unit.swordsman", 6},
            {"sod.unit.monk", 4}, {"sod.unit.cavalier", 2}, {"sod.unit.angel", 1}});
    f.battle.setStacks(Side::Defender,
        {{"sod.unit.skeleton", 30}, {"sod.unit.walking_dead", 15}, {"sod.unit.wight", 8}, {"sod.unit.vampire", 5},
            {"sod.unit.lich", 4}, {"sod.unit.black_knight", 2}, {"sod.unit.bone_dragon", 1}});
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
