#pragma once

#include "ISprite.hpp"
#include "Sporadic.hpp"
#include "ZRGuiBattleExport.hpp"

#include "Battle/BattleFieldGeometry.hpp"
#include "Battle/BattlePosition.hpp"
#include "Battle/IBattleNotify.hpp"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtGui/QPolygonF>
#include <QtWidgets/QGraphicsObject>

#include <deque>
#include <memory>
#include <unordered_map>

class QGraphicsItemGroup;

namespace Zarovia::Core {
class IBattleControl;
class IBattleView;
struct BattleStack;
}

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class AnimationSequencer;
class BattleControlPlan;
class BattleStackOverlayItem;
class BattleStackSpriteItem;
class GuiSpell;
class ICursorLibrary;
class LibraryModelsProvider;
class SpriteItemObj;

using BattleStackConstPtr = const Core::BattleStack*;

// The hex field of a running battle: draws the cells, owns a sprite per stack and per hero,
// keeps the control plan in step with the mouse, the modifiers and the attack alternative, picks
// the cursor and sends move-and-attack and cast commands on a click. As a listener of the battle
// it animates every event before the notification returns. Unregisters from the battle view when
// destroyed.
class ZRGUIBATTLE_EXPORT BattleFieldItem : public QGraphicsObject, public Core::BattleNotifyEmpty {
    Q_OBJECT
public:
    // The presentation of a spell effect.
    struct CastPresentation {
        int             maxSoundMs = 0;
        const GuiSpell* spell      = nullptr;
    };

    // A stack's sprite, projectile and idle timer; kept for the item's life, also for the dead.
    struct StackInfo {
        BattleStackSpriteItem* item = nullptr;
        ISpritePtr             projectileSprite;
        SporadicHandle         idleHandle;
        bool                   animated = true;
    };

    // Screen geometry of a cell, in item coordinates.
    static constexpr int s_halfWidth     = 22;
    static constexpr int s_halfSide      = 16;
    static constexpr int s_halfHeight    = 26;
    static constexpr int s_cellPitch     = 2 * s_halfWidth;
    static constexpr int s_rowPitch      = s_halfSide + s_halfHeight;
    static constexpr int s_stacksOffsetY = -40;

    BattleFieldItem(const ICursorLibrary* cursorLibrary, Sound::IMusicBox* musicBox, const LibraryModelsProvider* modelsProvider,
        Core::IBattleView& battleView, Core::IBattleControl& battleControl, const Core::BattleFieldGeometry& geometry,
        BattleControlPlan* controlPlan, QGraphicsItem* parent = nullptr);
    ~BattleFieldItem() override;

    static QPointF   cellCentre(Core::BattlePosition cell);
    static QPointF   stackCentre(const Core::BattlePositionExtended& position);
    static QPolygonF cellPolygon(Core::BattlePosition cell, double scale);
    // The cell under a point of the item, or (-1, -1).
    static Core::BattlePosition cellAt(QPointF point);
    // The way a blow travels for the mouse offset from the hovered cell's centre; allowTopBottom
    // for a two-cell attacker.
    static Core::BattleAttackDirection attackDirection(QPointF offset, bool allowTopBottom);
    // The colour of a side's name plates.
    static QColor sideColour(bool attacker);

    // The animation tick: idle timers and sprites of the animated stacks, visible effects, heroes.
    void tick(int msElapsed);
    void updateHighlights();
    void refreshStacks();

    // Read access for the battle screen and the tests.
    const StackInfo*             stackInfo(const Core::BattleStack* stack) const;
    const QList<SpriteItemObj*>& heroItems() const { return m_heroItems; }
    const QList<SpriteItemObj*>& effectItems() const { return m_effectItems; }
    SpriteItemObj*               projectileItem() const { return m_projectileItem; }
    QGraphicsItemGroup*          stacksGroup() const { return m_stacksGroup; }
    Core::BattlePosition         hoveredCell() const { return m_hoveredCell; }
    bool                         isSpeedUp() const { return m_speedUp; }
    bool                         isIdleEnabled() const { return m_idleEnabled; }
    bool                         showsHoveredReach() const { return m_showHoveredReach; }

    QRectF boundingRect() const override;
    void   paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Core::IBattleNotify
    void beforeMove(const Core::BattleStack* stack, const Core::BattlePositionPath& path) override;
    void beforeAttackMelee(const Core::BattleStack* stack, const AffectedPhysical& affected, bool isRetaliation) override;
    void beforeAttackRanged(const Core::BattleStack* stack, const AffectedPhysical& affected) override;
    void onStackUnderEffect(const Core::BattleStack* stack, Effect effect) override;
    void onCast(const Caster& caster, const AffectedMagic& affected, Core::LibrarySpellConstPtr spell) override;
    void onSummon(const Caster& caster, Core::LibrarySpellConstPtr spell, const Core::BattleStack* stack) override;
    void onPositionReset(const Core::BattleStack* stack) override;
    void onControlAvailableChanged(bool controlAvailable) override;

signals:
    // A right press on a cell: the stack there or null, and the mouse position in item coordinates.
    void showInfo(Zarovia::Gui::BattleStackConstPtr stack, QPoint pos);
    // A mouse button was released over the item.
    void hideInfo();
    // Hovering a hero starts (true for that side) or ends (both false).
    void heroInfoShow(bool attacker, bool defender);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Entry {
        const Core::BattleStack* stack = nullptr;
        StackInfo                info;
    };

    StackInfo&                          info(const Core::BattleStack* stack);
    void                                addSpriteForBattleStack(const Core::BattleStack* stack);
    SpriteItemObj*                      makeHeroItem(bool attacker, QPointF position);
    std::unique_ptr<AnimationSequencer> makeSequencer() const;
    SpriteItemObj*                      makeEffectItem(const ISpritePtr& sprite, int durationMs);
    void                                showEffects();
    void                                dropEffects();

    void updateHover();
    void updatePlan(Core::BattlePosition cell, QPointF offset);
    void updateCursor();
    void onModifiersChanged();
    void onCastInternal(const AffectedMagic& affected, const CastPresentation& presentation);

    const ICursorLibrary*            m_cursorLibrary;
    Sound::IMusicBox*                m_musicBox;
    const LibraryModelsProvider*     m_modelsProvider;
    Core::IBattleView*               m_battleView;
    Core::IBattleControl*            m_battleControl;
    const Core::BattleFieldGeometry* m_geometry;
    BattleControlPlan*               m_controlPlan;
    SporadicOrchestrator             m_sporadicOrchestrator;
    // Stacks in the order they were met; looked up by address, never ordered by it.
    std::deque<Entry>                                    m_stacks;
    std::unordered_map<const Core::BattleStack*, size_t> m_stackIndex;
    Core::BattlePosition                                 m_hoveredCell;
    QPointF                                              m_lastMousePos;
    bool                                                 m_speedUp          = false;
    bool                                                 m_showHoveredReach = false;
    bool                                                 m_idleEnabled      = true;
    QGraphicsItemGroup*                                  m_stacksGroup      = nullptr;
    BattleStackOverlayItem*                              m_overlay          = nullptr;
    SpriteItemObj*                                       m_projectileItem   = nullptr;
    QList<SpriteItemObj*>                                m_effectItems;
    QList<SpriteItemObj*>                                m_heroItems;
};

}

Q_DECLARE_OPAQUE_POINTER(const Zarovia::Core::BattleStack*)
Q_DECLARE_METATYPE(Zarovia::Gui::BattleStackConstPtr)
