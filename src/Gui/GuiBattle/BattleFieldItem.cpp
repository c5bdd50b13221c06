// The field item's set-up, hex geometry, hover planning, cursors and clicks.

#include "BattleFieldItem.hpp"

#include "AnimationSequencer.hpp"
#include "BattleControlPlan.hpp"
#include "BattleStackSpriteItem.hpp"
#include "GuiHero.hpp"
#include "GuiUnit.hpp"
#include "ICursorLibrary.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "SpriteItem.hpp"

#include "Battle/BattleHero.hpp"
#include "Battle/BattleStack.hpp"
#include "Battle/IBattleControl.hpp"
#include "Battle/IBattleView.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <cmath>

namespace Zarovia::Gui {

namespace {

using Sight = Core::BattlePositionExtended::Sight;

// The active stack's plan parameters with both targets unset.
Core::BattlePlanMoveParams unsetMoveParams()
{
    // Used by updateHover to forget the last target, so that an unset target tells updateCursor
    // and mousePressEvent that no move is planned.
    Core::BattlePlanMoveParams params;
    params.target    = {};
    params.targetDbg = {};
    return params;
}

}

// The stacks' group and the overlay have to exist before the stacks are added, because
// addSpriteForBattleStack uses both. The item registers for notifications only once its sprites
// and the projectile are in place, so an event finds something to animate.
BattleFieldItem::BattleFieldItem(const ICursorLibrary* cursorLibrary, Sound::IMusicBox* musicBox,
    const LibraryModelsProvider* modelsProvider, Core::IBattleView& battleView, Core::IBattleControl& battleControl,
    const Core::BattleFieldGeometry& geometry, BattleControlPlan* controlPlan, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_cursorLibrary(cursorLibrary)
    , m_musicBox(musicBox)
    , m_modelsProvider(modelsProvider)
    , m_battleView(&battleView)
    , m_battleControl(&battleControl)
    , m_geometry(&geometry)
    , m_controlPlan(controlPlan)
{
    // Registers the type under its full name, so that it can be passed in queued signals and
    // looked up by name.
    qRegisterMetaType<BattleStackConstPtr>("Zarovia::Gui::BattleStackConstPtr");

    m_stacksGroup = new QGraphicsItemGroup(this);
    m_stacksGroup->setPos(0, s_stacksOffsetY);
    m_overlay = new BattleStackOverlayItem(this);
    for (const Core::BattleStack* stack : m_battleView->getAllStacks(false))
        addSpriteForBattleStack(stack);

    if (m_battleView->getHero(Core::BattleStack::Side::Attacker))
        m_heroItems.append(makeHeroItem(true, QPointF(-50, -30)));
    if (m_battleView->getHero(Core::BattleStack::Side::Defender))
        m_heroItems.append(makeHeroItem(false, QPointF(693, -30)));

    setAcceptHoverEvents(true);
    setPos(s_halfWidth + 3 + 55, s_halfHeight + 83);
    for (SpriteItemObj* hero : m_heroItems)
        hero->setVisible(true);

    // One projectile item serves all shots: beforeAttackRanged gives it a sprite and a place, and
    // shows and hides it.
    m_projectileItem = new SpriteItemObj(this);
    m_projectileItem->setObjectName(QStringLiteral("projectile"));
    m_projectileItem->setVisible(false);

    m_battleView->addNotify(this);

    connect(m_controlPlan, &BattleControlPlan::modifiersChanged, this, &BattleFieldItem::onModifiersChanged);
    connect(m_controlPlan, &BattleControlPlan::altUpdated, this, &BattleFieldItem::updateHover);

    refreshStacks();
}

BattleFieldItem::~BattleFieldItem()
{
    // No notification may reach the destroyed item.
    m_battleView->removeNotify(this);
}

// The side must have a hero, because the pointer is used unchecked; the constructor tests for that
// before calling. Hovering emits (true, false) for the attacker and (false, true) for the
// defender, and leaving emits (false, false).
SpriteItemObj* BattleFieldItem::makeHeroItem(bool attacker, QPointF position)
{
    const Core::BattleHero* hero =
        m_battleView->getHero(attacker ? Core::BattleStack::Side::Attacker : Core::BattleStack::Side::Defender);
    auto* item = new SpriteItemObj(this);
    item->setObjectName(attacker ? QStringLiteral("attackerHero") : QStringLiteral("defenderHero"));
    item->setVisible(false);
    item->setZValue(1);
    const GuiHero* guiHero = m_modelsProvider->heroes()->find(hero->library);
    item->setSprite(guiHero ? guiHero->getBattleSprite() : nullptr);
    item->setAnimGroup({1, 1500, 0, -1, -1, true, false});
    item->setAcceptHoverEvents(true);
    if (m_cursorLibrary)
        item->setCursor(m_cursorLibrary->getOther(ICursorLibrary::Type::Hero));
    item->setPos(position);
    if (!attacker)
        item->setMirrorHor(true);
    connect(item, &SpriteItemObj::hoverIn, this, [this, attacker] { emit heroInfoShow(attacker, !attacker); });
    connect(item, &SpriteItemObj::hoverOut, this, [this] { emit heroInfoShow(false, false); });
    return item;
}

// Each event gets a fresh sequencer, which takes the settings and the speed-up flag as they are
// now. Pressing Shift during a run therefore affects the next sequencer. Without settings the
// defaults apply.
std::unique_ptr<AnimationSequencer> BattleFieldItem::makeSequencer() const
{
    const IAppSettings* settings = m_modelsProvider->appSettings();
    auto sequencer = std::make_unique<AnimationSequencer>(settings ? settings->battle() : IAppSettings::Battle{}, m_musicBox);
    sequencer->setSpeedUp(m_speedUp);
    return sequencer;
}

BattleFieldItem::StackInfo& BattleFieldItem::info(const Core::BattleStack* stack)
{
    const auto found = m_stackIndex.find(stack);
    if (found != m_stackIndex.end())
        return m_stacks[found->second].info;
    // The index is the size before the append, so the third stack gets 2. This mapping holds only
    // as long as entries are neither removed nor reordered.
    m_stackIndex.emplace(stack, m_stacks.size());
    return m_stacks.emplace_back(Entry{stack, {}}).info;
}

const BattleFieldItem::StackInfo* BattleFieldItem::stackInfo(const Core::BattleStack* stack) const
{
    // Unlike info, this lookup adds nothing and returns null for an unknown stack.
    const auto found = m_stackIndex.find(stack);
    return found == m_stackIndex.end() ? nullptr : &m_stacks[found->second].info;
}

// Also called by onSummon for stacks that join later. A stack without a library record, or a unit
// without a model, still gets an item, with a null sprite.
void BattleFieldItem::addSpriteForBattleStack(const Core::BattleStack* stack)
{
    const Core::LibraryUnit* unit    = stack->library;
    const GuiUnit*           guiUnit = unit ? m_modelsProvider->units()->find(unit) : nullptr;
    const ISpritePtr         sprite  = guiUnit ? guiUnit->getBattleSprite() : nullptr;
    ISpritePtr               projectile;
    if (guiUnit && !unit->pres.spriteProjectile.empty())
        projectile = guiUnit->getProjectileSprite();

    auto* item = new BattleStackSpriteItem(sprite, s_cellPitch, m_stacksGroup);
    if (unit)
        item->setObjectName(QString::fromStdString(unit->id));
    // This sequencer never runs; it is needed only for a handle that can set the first group and
    // work out the idle settings.
    const auto                                    sequencer = makeSequencer();
    AnimationSequencer::AnimationSequencerHandle& handle    = sequencer->addHandle(item, stack);
    handle.changeAnim(AnimationSequencer::Standing, false);
    const Core::BattlePosition main     = stack->pos.getMainPos();
    const bool                 attacker = stack->side == Core::BattleStack::Side::Attacker;
    // Rows count first and columns second: column 4 of row 2 gives 304, so a stack lower on the
    // field is drawn in front.
    item->setZValue(100 * (main.y + 1) + main.x);
    item->setLarge(unit && unit->traits.large);
    item->setFacingRight(attacker);
    item->setAcceptedMouseButtons(Qt::NoButton);

    if (sprite && sprite->getFramesForGroup(AnimationSequencer::Idle))
        item->setAnimGroupSporadic(handle.makeAnimSettings(AnimationSequencer::Idle));

    StackInfo& entry       = info(stack);
    entry.item             = item;
    entry.projectileSprite = projectile;
    // The callback keeps a plain pointer to the item, so the handle must not outlive it. The
    // second function asks an orchestrator shared by the stacks, which can hold an idle animation
    // back.
    entry.idleHandle       = SporadicHandle({true, 4000, 4000, [item] { item->triggerSporadic(); },
              [this] { return m_sporadicOrchestrator.checkEventLimit(10000, 5); }});
    entry.animated         = true;

    QPointF position = stackCentre(stack->pos);
    // Such units are moved 15 pixels outwards, left for the attacker and right for the defender,
    // and 11 up, and they show no count.
    if (unit && unit->bmArtifact) {
        position += QPointF(attacker ? -15 : 15, -11);
        item->setCountAllowed(false);
    }
    item->setPos(position);
    // Before an import every unit stands as the same figure: its name tells them apart.
    if (guiUnit && !guiUnit->hasOwnBattleSprite())
        item->setPlaceholderName(guiUnit->getName(), sideColour(attacker));
    m_overlay->addStack(item);
}

QColor BattleFieldItem::sideColour(bool attacker)
{
    return attacker ? QColor(170, 30, 30) : QColor(30, 70, 180);
}

// ---- geometry ----

QPointF BattleFieldItem::cellCentre(Core::BattlePosition cell)
{
    // Even rows are shifted right by half a cell: cell (2, 0) lies at two pitches plus
    // s_halfWidth, cell (2, 1) at exactly two pitches.
    return QPointF(s_cellPitch * cell.x + (cell.y % 2 == 0 ? s_halfWidth : 0), s_rowPitch * cell.y);
}

QPointF BattleFieldItem::stackCentre(const Core::BattlePositionExtended& position)
{
    return (cellCentre(position.getMainPos()) + cellCentre(position.getSecondaryPos())) / 2;
}

QPolygonF BattleFieldItem::cellPolygon(Core::BattlePosition cell, double scale)
{
    // The corners run round the hexagon from the upper left, with points at top and bottom. A
    // scale of 1 gives the cell's full outline, a smaller one an outline inside it.
    const QPointF centre = cellCentre(cell);
    const double  w      = s_halfWidth * scale;
    const double  a      = s_halfSide * scale;
    const double  b      = s_halfHeight * scale;
    return QPolygonF({centre + QPointF(-w, -a), centre + QPointF(0, -b), centre + QPointF(w, -a), centre + QPointF(w, a),
        centre + QPointF(0, b), centre + QPointF(-w, a)});
}

Core::BattlePosition BattleFieldItem::cellAt(QPointF point)
{
    // The division only guesses, since cells are centred on multiples of the pitch. In an odd row
    // a point at 1.8 pitches gives column 1 but belongs to column 2; the search of the surrounding
    // cells corrects that. The result can lie outside the field, so callers check it with isValid.
    const int col = static_cast<int>(point.x() / s_cellPitch);
    const int row = static_cast<int>(point.y() / s_rowPitch);
    if (cellPolygon({col, row}, 1.0).containsPoint(point, Qt::OddEvenFill))
        return {col, row};
    for (int x = col - 1; x <= col + 1; ++x)
        for (int y = row - 1; y <= row + 1; ++y)
            if (cellPolygon({x, y}, 1.0).containsPoint(point, Qt::OddEvenFill))
                return {x, y};
    return {-1, -1};
}

Core::BattleAttackDirection BattleFieldItem::attackDirection(QPointF offset, bool allowTopBottom)
{
    // The angle is 0 below the centre and grows clockwise. A cursor right of the centre gives -90,
    // which becomes 359 - 89 = 270, and 270 / 60 = 4 selects L: the blow comes from the cursor's
    // side and goes across the cell. The wrap keeps angles within 0 to 359, so the index stays
    // within 0 to 5.
    int angle = static_cast<int>(std::atan2(offset.x(), offset.y()) * (-180) / M_PI);
    if (angle < 0)
        angle = 359 - ((-angle - 1) % 360);
    // Straight up and down take 30 degrees each, cut from the neighbouring sectors. updatePlan
    // allows them only for a large attacker.
    if (allowTopBottom) {
        if (angle >= 165 && angle <= 194)
            return Core::BattleAttackDirection::B;
        if (angle <= 14 || angle >= 345)
            return Core::BattleAttackDirection::T;
    }
    static constexpr Core::BattleAttackDirection s_sectors[6] = {Core::BattleAttackDirection::TR, Core::BattleAttackDirection::R,
        Core::BattleAttackDirection::BR, Core::BattleAttackDirection::BL, Core::BattleAttackDirection::L,
        Core::BattleAttackDirection::TL};
    return s_sectors[angle / 60];
}

QRectF BattleFieldItem::boundingRect() const
{
    return QRectF(-100, -100, 900, 656);
}

// ---- hover and plan ----

void BattleFieldItem::updateHover()
{
    // Everything derived from the last position is reset before the new cell is looked at, so a
    // cursor off the field leaves no old plan that a click could carry out. The cast parameters
    // stay, because they hold the casting mode.
    m_controlPlan->m_hoveredStack   = nullptr;
    m_showHoveredReach              = false;
    const Core::BattlePosition cell = cellAt(m_lastMousePos);
    m_hoveredCell                   = {};

    m_controlPlan->m_planMove         = {};
    m_controlPlan->m_planCast.spell   = nullptr;
    m_controlPlan->m_planCast.isValid = false;
    m_controlPlan->m_planMoveParams   = unsetMoveParams();
    m_controlPlan->m_planAttackParams = {};

    if (m_geometry->isValid(cell)) {
        m_hoveredCell = cell;
        updatePlan(cell, m_lastMousePos - cellCentre(cell));
    }
    updateCursor();
    updateHighlights();
    emit m_controlPlan->planUpdated();
    update();
}

void BattleFieldItem::updatePlan(Core::BattlePosition cell, QPointF offset)
{
    BattleControlPlan&       plan   = *m_controlPlan;
    const Core::BattleStack* active = plan.m_selectedStack;
    if (!active)
        return;
    // The hovered stack is recorded before the control check, so it is known even while the player
    // may not act.
    plan.m_hoveredStack = m_battleView->findStack(cell, true);
    if (plan.m_hoveredStack && plan.m_hoveredStack != active)
        m_showHoveredReach = plan.m_modifiers.testFlag(Qt::ControlModifier);
    if (!plan.m_controlEnabled)
        return;

    // Casting takes precedence: while a spell is being aimed, no move or attack is planned.
    if (plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast) {
        plan.m_planCastParams.target = cell;
        plan.m_planCast              = m_battleView->findPlanCast(plan.m_planCastParams);
        return;
    }

    using Alteration                 = Core::BattlePlanAttackParams::Alteration;
    const Alteration alt             = static_cast<Alteration>(plan.m_alt);
    plan.m_planMoveParams.targetDbg  = active->pos;
    plan.m_planAttackParams.alt      = alt;
    const Core::BattleStack* hovered = plan.m_hoveredStack;
    // Over a stack, or with free attack chosen, an attack is planned. Inside this branch hovered
    // can be null only for free attack, which is why the code that reads it is limited to the
    // other modes.
    if (hovered || alt == Alteration::freeAttack) {
        plan.m_planAttackParams.dir    = attackDirection(offset, active->pos.isLarge());
        plan.m_planAttackParams.target = cell;
        // Free attack strikes from where the stack stands; otherwise the geometry suggests a place
        // that suits the chosen direction and the target's cell under the cursor.
        plan.m_planMoveParams.target   = active->pos;
        if (alt != Alteration::freeAttack) {
            const auto sub = cell != hovered->pos.getMainPos() ? Core::BattlePositionExtended::Sub::Secondary
                                                               : Core::BattlePositionExtended::Sub::Main;
            plan.m_planMoveParams.target =
                m_geometry->suggestPositionForAttack(active->pos, hovered->pos, sub, plan.m_planAttackParams.dir);
        }
        plan.m_planMove = m_battleView->findPlanMove(plan.m_planMoveParams, plan.m_planAttackParams);
        return;
    }

    Core::BattlePositionExtended target;
    target.setSight(active->pos.getSight());
    target.setLarge(active->pos.isLarge());
    target.setMainPos(cell);
    plan.m_planMoveParams.target = target;
    // The empty attack leaves m_planAttackParams.target unset, which later marks this plan as a
    // plain move.
    const Core::BattlePlanAttackParams noAttack;
    plan.m_planMove = m_battleView->findPlanMove(plan.m_planMoveParams, noAttack);

    if (!plan.m_planMove.isValid && active->pos.isLarge()) {
        // The other placement: the secondary cell on the hovered one.
        Core::BattlePlanMoveParams other = plan.m_planMoveParams;
        // For a hovered column 5 the main cell becomes 4 with sight tr, or 6 otherwise. The second
        // plan replaces the first only if it is valid.
        other.target.setMainPos({cell.x + (active->pos.getSight() == Sight::tr ? -1 : 1), cell.y});
        Core::BattlePlanMove otherPlan = m_battleView->findPlanMove(other, noAttack);
        if (otherPlan.isValid) {
            plan.m_planMoveParams = other;
            plan.m_planMove       = std::move(otherPlan);
        }
    }
}

void BattleFieldItem::updateCursor()
{
    if (!m_cursorLibrary)
        return;
    using Type                        = ICursorLibrary::Type;
    const BattleControlPlan& plan     = *m_controlPlan;
    // NoAction stays in place when no branch below chooses a cursor, for example over an invalid
    // target while casting.
    QCursor                  cursor   = m_cursorLibrary->getOther(Type::NoAction);
    const bool               castMode = plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast;
    if (castMode) {
        if (plan.m_planCast.isValid) {
            const QList<QCursor> cast = m_cursorLibrary->getCast();
            cursor                    = cast.isEmpty() ? QCursor() : cast.front();
        }
    } else if (!plan.m_planAttackParams.target.isUnset() && plan.m_planMove.isValid) {
        if (plan.m_planMove.attackMode == Core::BattlePlanMove::Attack::Ranged)
            cursor = m_cursorLibrary->getOther(plan.m_planMove.rangedDenom == 1 ? Type::Shoot : Type::ShootAlt);
        else if (plan.m_planMove.attackMode == Core::BattlePlanMove::Attack::Melee) {
            // The plan's own direction comes first, and the one under the cursor fills in when the
            // plan names none. The enumerations are converted by number, so their values must
            // match.
            Core::BattleAttackDirection direction = plan.m_planMove.attackDirection;
            if (direction == Core::BattleAttackDirection::None)
                direction = plan.m_planAttackParams.dir;
            if (direction != Core::BattleAttackDirection::None)
                cursor =
                    m_cursorLibrary->getAttackCursor(static_cast<ICursorLibrary::BattleDirection>(static_cast<int>(direction)));
        }
    } else if (!plan.m_planMoveParams.target.getMainPos().isUnset() && plan.m_planMove.isValid) {
        const bool flies = plan.m_selectedStack && plan.m_selectedStack->library && plan.m_selectedStack->library->traits.fly;
        cursor           = m_cursorLibrary->getOther(flies ? Type::Fly : Type::Walk);
    } else if (plan.m_hoveredStack) {
        // Reached only when no valid attack or move is planned, so the info cursor never hides a
        // possible action.
        cursor = m_cursorLibrary->getOther(Type::Info);
    }
    setCursor(cursor);
}

void BattleFieldItem::onModifiersChanged()
{
    // Shift sets the speed for sequencers made from now on; the refresh that follows picks up
    // Control, which shows the hovered stack's reach.
    m_speedUp = m_controlPlan->m_modifiers.testFlag(Qt::ShiftModifier);
    updateHover();
}

void BattleFieldItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The position is stored first, since setModifiers can trigger onModifiersChanged and with it
    // a refresh that reads it. The direct call is still needed when only the position has changed.
    m_lastMousePos = event->pos();
    m_controlPlan->setModifiers(event->modifiers());
    updateHover();
}

// Carries out the plan made by the last hover and does not compute a new one. A click outside the
// field is ignored and left to other items.
void BattleFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_lastMousePos                  = event->pos();
    const Core::BattlePosition cell = cellAt(m_lastMousePos);
    if (!m_geometry->isValid(cell)) {
        event->ignore();
        return;
    }
    BattleControlPlan& plan = *m_controlPlan;
    if (event->button() == Qt::LeftButton) {
        if (plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast) {
            if (plan.m_planCast.spell && plan.m_planCast.isValid) {
                // The parameters are copied and casting mode is ended before the call, because
                // doCast can come back here through notifications that must not find the mode
                // still on.
                const Core::BattlePlanCastParams params = plan.m_planCastParams;
                plan.m_planCastParams.isHeroCast        = false;
                plan.m_planCastParams.isUnitCast        = false;
                m_battleControl->doCast(params);
            }
        } else if ((!plan.m_planAttackParams.target.isUnset() || !plan.m_planMoveParams.target.getMainPos().isUnset())
            && plan.m_planMove.isValid) {
            // The selection and targets are cleared before the move starts, so the same plan
            // cannot be sent twice. The copies carry the values, and an unset attack target is
            // sent as an empty attack.
            plan.m_selectedStack                      = nullptr;
            const Core::BattlePlanMoveParams   move   = plan.m_planMoveParams;
            const Core::BattlePlanAttackParams attack = plan.m_planAttackParams;
            plan.m_planMoveParams.target              = {};
            plan.m_planAttackParams.target            = {};
            m_battleControl->doMoveAttack(move, attack.target.isUnset() ? Core::BattlePlanAttackParams{} : attack);
        }
    } else if (event->button() == Qt::RightButton) {
        // While a hero's spell is being aimed, the right button cancels it; otherwise it asks for
        // information on the stack under the cursor.
        if (plan.m_planCastParams.isHeroCast) {
            plan.setHeroSpell(nullptr);
            emit plan.planUpdated();
        } else {
            emit showInfo(m_battleView->findStack(cell, true), m_lastMousePos.toPoint());
        }
    }
}

void BattleFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    emit hideInfo();
    QGraphicsObject::mouseReleaseEvent(event);
}

void BattleFieldItem::onControlAvailableChanged(bool controlAvailable)
{
    BattleControlPlan& plan = *m_controlPlan;
    if (controlAvailable) {
        plan.m_selectedStack = m_battleView->getActiveStack();
    } else {
        // Losing control drops the selection, the move plan and both casting modes, so a click
        // made while waiting finds nothing to carry out.
        plan.m_selectedStack             = nullptr;
        plan.m_hoveredStack              = nullptr;
        plan.m_planMove                  = {};
        plan.m_planCastParams.isHeroCast = false;
        plan.m_planCastParams.isUnitCast = false;
    }
    // Idle animations are enabled only while the player has control.
    m_idleEnabled = controlAvailable;
    updateHighlights();
    refreshStacks();
    update();
}

}
