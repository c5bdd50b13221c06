#pragma once

#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QObject>

namespace Zarovia::Core {
struct AdventureArmy;
}

namespace Zarovia::Gui {

// An adventure army as the GUI edits it: the squad and hero wrappers, whose dataChanged is the
// army's too. After the army was changed elsewhere, call externalChange (or updateGuiState and
// emitChanges); the army emits once. The army and the providers must outlive the wrapper.
class ZRGUIGAMEWRAPPERS_EXPORT GuiAdventureArmy : public QObject {
    Q_OBJECT
public:
    GuiAdventureArmy(const GuiUnitProvider* unitProvider, const GuiHeroProvider* heroProvider, Core::AdventureArmy* source);
    ~GuiAdventureArmy() override;

    const Core::AdventureArmy* getSource() const { return m_source; }
    Core::AdventureArmy*       getSource() { return m_source; }
    const GuiAdventureSquad*   getSquad() const { return &m_squad; }
    GuiAdventureSquad*         getSquad() { return &m_squad; }
    const GuiAdventureHero*    getHero() const { return &m_hero; }
    GuiAdventureHero*          getHero() { return &m_hero; }

    // Every stack, the squad and the hero emit; the army once.
    void emitChanges();
    void updateGuiState();
    void externalChange();

signals:
    void dataChanged();

private:
    Core::AdventureArmy* m_source;
    GuiAdventureSquad    m_squad;
    GuiAdventureHero     m_hero;
};

}
