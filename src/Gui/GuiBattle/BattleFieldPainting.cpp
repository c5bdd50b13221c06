// The field item's display: stack highlights and count plates, the animation tick and the cells.

#include "BattleFieldItem.hpp"

#include "BattleControlPlan.hpp"
#include "BattleStackSpriteItem.hpp"
#include "IAppSettings.hpp"
#include "LibraryModelsProvider.hpp"

#include "Battle/BattleStack.hpp"
#include "Battle/IBattleView.hpp"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <unordered_map>
#include <unordered_set>

namespace Zarovia::Gui {

namespace {

using Sight = Core::BattlePositionExtended::Sight;

using CellSet = std::unordered_set<Core::BattlePosition>;

// Copies a range of cells into a hash set, so that paint can test cell after cell without scanning
// lists. Duplicates collapse and order is lost, so the path line is drawn from the original walk
// path.
template<class Cells>
CellSet toSet(const Cells& cells)
{
    return CellSet(cells.begin(), cells.end());
}

// The deaths a strike is expected to cause.
int expectedDeaths(const Core::DamageEstimate& estimate)
{
    return estimate.avgRoll.loss.deaths;
}

// Falls back to default-constructed settings when the provider has none. The provider itself is
// dereferenced unchecked and must not be null.
IAppSettings::Battle battleSettings(const LibraryModelsProvider* provider)
{
    const IAppSettings* settings = provider->appSettings();
    return settings ? settings->battle() : IAppSettings::Battle{};
}

}

// Builds a map from stack to expected deaths out of the control plan, then applies it to the
// sprites. Later writes win: the hovered stack starts at 0, cast targets replace that entry, and a
// valid move adds or overwrites its own victims.
void BattleFieldItem::updateHighlights()
{
    const BattleControlPlan&                          plan = *m_controlPlan;
    std::unordered_map<const Core::BattleStack*, int> affected;
    // With nothing hovered this adds a null key, which matches no entry, since the entries' stacks
    // are dereferenced below.
    affected[plan.m_hoveredStack] = 0;
    // While a cast is planned, hovering alone marks nothing: the map is emptied first, so a
    // hovered stack stays marked only if it is among the targets.
    if (plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast) {
        affected.clear();
        for (const Core::BattlePlanCast::Target& target : plan.m_planCast.targets)
            if (target.stack)
                affected[target.stack] = target.loss.deaths;
    }
    if (plan.m_planMove.isValid) {
        if (plan.m_planMove.target)
            affected[plan.m_planMove.target] = expectedDeaths(plan.m_planMove.mainDamage);
        for (const auto& [stack, estimate] : plan.m_planMove.extraAffected)
            if (stack)
                affected[stack] = expectedDeaths(estimate);
    }

    const bool countHint = battleSettings(m_modelsProvider).counterDamageHint;
    for (Entry& entry : m_stacks) {
        BattleStackSpriteItem* item = entry.info.item;
        if (!item)
            continue;
        // Read before the highlight is overwritten, because the idle animation below is triggered
        // by the change from untargeted to targeted.
        const bool wasTargeted = item->hasHighlight(BattleStackSpriteItem::Targeted);
        const auto found       = affected.find(entry.stack);
        const bool targeted    = found != affected.end();
        item->setHighlight(BattleStackSpriteItem::Selected, entry.stack == plan.m_selectedStack);
        item->setHighlight(BattleStackSpriteItem::Targeted, targeted);
        // Deaths are shown as a negative change: 3 expected deaths give -3, and an untargeted
        // stack goes back to 0.
        if (countHint)
            item->setCountDelta(targeted ? -found->second : 0);
        entry.info.idleHandle.setEnabled(entry.stack->count > 0 && m_idleEnabled);
        // Runs once as the stack becomes targeted. Without the check on the earlier state, each
        // refresh over the same target would start it again.
        if (targeted && !wasTargeted && m_idleEnabled)
            entry.info.idleHandle.runNow();
    }
}

void BattleFieldItem::refreshStacks()
{
    for (Entry& entry : m_stacks) {
        const Core::BattleStack* stack = entry.stack;
        // Set before the sprite check, so the flag is current even for an entry without a sprite.
        // It is what tick consults, so a change in count or life reaches the animation through
        // this method.
        entry.info.animated            = stack->count >= 1 && stack->isAlive();
        BattleStackSpriteItem* item    = entry.info.item;
        if (!item)
            continue;
        if (stack->count > 0) {
            item->setCountVisible(true);
            // Two independent bits: 0 for no effects, 1 for good, 2 for bad, 3 for both at once.
            item->setCountScheme((stack->current.hasGoodEffect ? 1 : 0) | (stack->current.hasBadEffect ? 2 : 0));
            item->setCount(stack->count);
            const bool                 left = stack->pos.getSight() == Sight::tl;
            // A large stack's secondary cell lies on the side it faces, so the cell in front is
            // counted from there. Facing left with the main cell at (5, 3), the secondary is (4,
            // 3) and the front is (3, 3). The plate shifts if a stack is found there.
            const Core::BattlePosition from = stack->pos.isLarge() ? stack->pos.getSecondaryPos() : stack->pos.getMainPos();
            const Core::BattlePosition front =
                Core::BattleFieldGeometry::neighbour(from, left ? Core::BattleDirection::L : Core::BattleDirection::R);
            item->setCountShifted(m_battleView->findStack(front, true) != nullptr);
        } else {
            item->setCountVisible(false);
        }
    }
}

void BattleFieldItem::tick(int msElapsed)
{
    for (Entry& entry : m_stacks) {
        // Skips the idle timer as well as the sprite, so a stack that is not animated holds its
        // current frame.
        if (!entry.info.animated)
            continue;
        entry.info.idleHandle.tick(msElapsed, false);
        if (entry.info.item)
            entry.info.item->tick(msElapsed);
    }
    // Hidden effects receive no time, so they do not advance before they are shown.
    for (SpriteItemObj* effect : m_effectItems)
        if (effect->isVisible())
            effect->tick(msElapsed);
    for (SpriteItemObj* hero : m_heroItems)
        hero->tick(msElapsed);
}

// Gathers the plan and the battle state into sets first, then picks at most one brush per cell,
// and finally lays the hovered stack's reach and the path line over the cells.
void BattleFieldItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const IAppSettings::Battle  settings = battleSettings(m_modelsProvider);
    const BattleControlPlan&    plan     = *m_controlPlan;
    const Core::BattlePlanMove& move     = plan.m_planMove;
    const bool                  castMode = plan.m_planCastParams.isHeroCast || plan.m_planCastParams.isUnitCast;

    static const QBrush s_reachable(QColor(0, 0, 0, 90));
    static const QBrush s_destination(QColor(0, 0, 0, 170));
    static const QBrush s_hovered(QColor(200, 200, 200, 40));
    static const QBrush s_path(QColor(50, 0, 0, 150));
    static const QBrush s_affected(QColor(150, 100, 0, 150));
    static const QBrush s_obstacle(QColor(60, 0, 0, 120));
    QPen                gridPen(QColor(192, 192, 0, 80), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width on screen at any view scale, whereas the reach and path pens
    // scale with the scene.
    gridPen.setCosmetic(true);
    const QPen reachPen(QColor(0, 0, 0, 100), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen pathPen(QColor(0, 150, 0, 150), 3, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);

    painter->setPen(settings.displayGrid ? gridPen : QPen(Qt::NoPen));
    painter->setBrush(Qt::NoBrush);

    const Core::BattleStack* active = plan.m_selectedStack;
    CellSet                  reachable;
    // The same shade serves both modes: the area of the spell during a cast, otherwise the cells
    // the selected stack can move to. With neither, the set stays empty.
    if (castMode)
        reachable = toSet(plan.m_planCast.area);
    else if (active)
        reachable = toSet(m_battleView->findAvailable(active));
    Core::BattlePositionSet hoveredReach;
    if (m_showHoveredReach && plan.m_hoveredStack)
        hoveredReach = m_battleView->findAvailable(plan.m_hoveredStack);
    CellSet affected;
    if (move.isValid) {
        auto add = [&affected](const Core::BattleStack* stack) {
            if (stack) {
                affected.insert(stack->pos.getMainPos());
                affected.insert(stack->pos.getSecondaryPos());
            }
        };
        add(move.target);
        for (const auto& entry : move.extraAffected)
            add(entry.first);
    }
    const CellSet obstacles = toSet(m_battleView->getObstacles());
    const CellSet path      = move.isValid ? toSet(move.walkPath) : CellSet();
    // Offset from a cell to the main cell that would make it a large stack's secondary one. Facing
    // left it is 1: if (5, 3) is reachable, (4, 3) is shaded too. For a small stack it is 0 and
    // the extra lookup changes nothing.
    int           wide      = 0;
    if (active && active->pos.isLarge())
        wide = active->pos.getSight() == Sight::tl ? 1 : -1;

    // Without grid lines the cells shrink slightly, which leaves gaps that keep neighbours
    // distinguishable.
    const double scale = settings.displayGrid ? 1.0 : 0.95;
    for (int y = 0; y < m_geometry->h; ++y) {
        for (int x = 0; x < m_geometry->w; ++x) {
            const Core::BattlePosition cell(x, y);
            const QBrush*              brush = nullptr;
            // The first match wins, so the order is the priority: a destination covers an
            // obstacle, and the path covers the hover shade. In a cast the path and hover branches
            // are skipped, so the area stays visible under the mouse.
            if (move.isValid && (cell == move.moveTo.getMainPos() || cell == move.moveTo.getSecondaryPos()))
                brush = &s_destination;
            else if (obstacles.contains(cell))
                brush = &s_obstacle;
            else if (!castMode && move.isValid && (path.contains(cell) || (cell == m_hoveredCell && plan.m_hoveredStack)))
                brush = &s_path;
            else if (cell == m_hoveredCell && !castMode)
                brush = &s_hovered;
            else if (affected.contains(cell))
                brush = &s_affected;
            else if (reachable.contains(cell) || (!castMode && reachable.contains({x + wide, y})))
                brush = &s_reachable;
            // Reset even when no brush was chosen, or a cell drawn just for its grid line would be
            // filled with the previous cell's colour.
            painter->setBrush(brush ? *brush : QBrush(Qt::NoBrush));
            if (brush || settings.displayGrid)
                painter->drawPolygon(cellPolygon(cell, scale), Qt::OddEvenFill);
        }
    }

    // Clears the last cell's brush so that the reach polygons are outlines. At 0.7 scale they sit
    // inside the cells and leave the shading readable.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(reachPen);
    for (const Core::BattlePosition& cell : hoveredReach)
        painter->drawPolygon(cellPolygon(cell, 0.7), Qt::OddEvenFill);

    if (settings.displayPath && move.isValid && !move.walkPath.empty()) {
        QVector<QLineF>      lines;
        // The line starts at the main cell the stack leaves, so a path of two cells yields two
        // segments.
        Core::BattlePosition previous = move.from.getMainPos();
        for (const Core::BattlePosition& cell : move.walkPath) {
            lines.append(QLineF(cellCentre(previous), cellCentre(cell)));
            previous = cell;
        }
        painter->setPen(pathPen);
        painter->drawLines(lines);
    }
}

}
