#pragma once

#include "Battle/BattlePlan.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiBattleExport.hpp"

#include <QtCore/QObject>

#include <vector>

namespace Zarovia::Core {
struct BattleStack;
}

namespace Zarovia::Gui {

// What the person at the battle screen is about to do: the plans the battle view found for the
// cell under the mouse, the hovered and the active stack, the attack alternative and the keyboard
// modifiers. The field item and the control panel read and write the members directly; the plan
// itself computes nothing about the battle.
class ZRGUIBATTLE_EXPORT BattleControlPlan : public QObject {
    Q_OBJECT
public:
    using Alteration = Core::BattlePlanAttackParams::Alteration;

    explicit BattleControlPlan(QObject* parent);
    ~BattleControlPlan() override;

    // The alternative chosen with the buttons; Alt held switches to the first offered one.
    void setAlt(int alternative);
    void setModifiers(Qt::KeyboardModifiers modifiers);
    // Starts (a spell) or ends (null) the planning of a hero's cast.
    void setHeroSpell(Core::LibrarySpellConstPtr spell);

    Core::BattlePlanMove         m_planMove;
    Core::BattlePlanMoveParams   m_planMoveParams;
    Core::BattlePlanAttackParams m_planAttackParams;
    Core::BattlePlanCast         m_planCast;
    Core::BattlePlanCastParams   m_planCastParams;
    const Core::BattleStack*     m_hoveredStack  = nullptr;
    const Core::BattleStack*     m_selectedStack = nullptr;
    std::vector<Alteration>      m_alternatives;
    bool                         m_controlEnabled = false;
    int                          m_alt            = static_cast<int>(Alteration::none);
    Qt::KeyboardModifiers        m_modifiers      = Qt::NoModifier;
    int                          m_altSelected    = static_cast<int>(Alteration::none);

signals:
    void planUpdated();
    void altUpdated();
    void modifiersChanged();
    void spellChanged();

private:
    // m_altSelected, or the first alternative while Alt is held.
    int effectiveAlt() const;
};

}
