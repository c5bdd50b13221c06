#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <memory>

namespace Zarovia::Core {
class IAdventureHeroControl;
class IAdventureSquadControl;
struct AdventureStack;
}

namespace Zarovia::Gui {

class GuiAdventureArmy;
class GuiAdventureHero;
class GuiAdventureStack;
class HoverHelper;
class LibraryModelsProvider;
class UnitInfoWidget;

// The hero screen of one adventure army: portrait, name, primary stats, speciality, morale and
// luck, experience and mana, secondary skills or the full parameter table, the worn artifacts
// and the bag, the army row with the formation buttons, and a hover line. It changes nothing
// itself: stack, formation and artifact changes go to the controls, whose owner applies them and
// calls refresh. Without controls the screen only shows the army.
//
// Order of use: construct, setSource, refresh, exec; refresh after every change of the army. The
// hero's skills edit model must exist (GuiAdventureHero::createSkillsModelsIfNeeded).
class ZRGUIWIDGETS_EXPORT HeroMainDialog : public QDialog {
    Q_OBJECT
public:
    HeroMainDialog(const LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~HeroMainDialog() override;

    // Binds the dialog and its parts and sets the icons; the texts wait for refresh. The army and
    // the controls must outlive the binding.
    void setSource(
        const GuiAdventureArmy* army, Core::IAdventureSquadControl* squadControl, Core::IAdventureHeroControl* heroControl);
    void refresh();

private:
    void showInfo(const GuiAdventureStack* stack, bool modal);
    void hideInfo();
    void deleteStack(const Core::AdventureStack* stack);
    void openSpellBook();
    void updateGraphics();
    void updateHeroAppearence();

    struct Ui;
    std::unique_ptr<Ui>           m_ui;
    const GuiAdventureArmy*       m_army         = nullptr;
    const GuiAdventureHero*       m_hero         = nullptr;
    Core::IAdventureSquadControl* m_squadControl = nullptr;
    Core::IAdventureHeroControl*  m_heroControl  = nullptr;
    const LibraryModelsProvider*  m_modelsProvider;
    QPointer<UnitInfoWidget>      m_infoWidget;
    HoverHelper*                  m_hoverHelper = nullptr;
};

}
