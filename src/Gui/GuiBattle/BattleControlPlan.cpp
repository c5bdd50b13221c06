/*
 * Keeps the alternative chosen with the buttons apart from the one in force, so that holding Alt
 * overrides the choice and releasing it brings the choice back, and signals only real changes.
 */
#include "BattleControlPlan.hpp"

namespace Zarovia::Gui {

BattleControlPlan::BattleControlPlan(QObject* parent)
    : QObject(parent)
{ }

BattleControlPlan::~BattleControlPlan() = default;

int BattleControlPlan::effectiveAlt() const
{
    if (m_modifiers.testFlag(Qt::AltModifier) && !m_alternatives.empty())
        return static_cast<int>(m_alternatives.front());
    return m_altSelected;
}

void BattleControlPlan::setAlt(int alternative)
{
    if (alternative == m_altSelected)
        return;
    // With Alt held and the offered list unchanged, a new button choice is stored but leaves m_alt
    // as it was, so no signal goes out.
    const int previous = m_alt;
    m_altSelected      = alternative;
    m_alt              = effectiveAlt();
    if (m_alt != previous)
        emit altUpdated();
}

void BattleControlPlan::setModifiers(Qt::KeyboardModifiers modifiers)
{
    if (modifiers == m_modifiers)
        return;
    m_modifiers = modifiers;
    // Sent before m_alt is recomputed: a directly connected slot still reads the old alternative
    // here.
    emit      modifiersChanged();
    const int previous = m_alt;
    m_alt              = effectiveAlt();
    if (m_alt != previous)
        emit altUpdated();
}

void BattleControlPlan::setHeroSpell(Core::LibrarySpellConstPtr spell)
{
    const bool heroCast = spell != nullptr;
    if (spell == m_planCastParams.spell && heroCast == m_planCastParams.isHeroCast)
        return;
    m_planCastParams.spell      = spell;
    m_planCastParams.isHeroCast = heroCast;
    emit spellChanged();
}

}
