#pragma once

#include "GuiAdventureArmy.hpp"
#include "ISprite.hpp"
#include "Sporadic.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureKingdom.hpp"

#include <QtWidgets/QDialog>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace Zarovia::Core {
class IGameDatabase;
}

namespace Zarovia::Gui {
class AdventureKingdomStatusWidget;
class DarkFrameLabel;
class HeroParameterWidget;
class HoverHelper;
class LibraryModelsProvider;
class LuckLabel;
class MoraleLabel;
class PrimaryStatsWidget;
class SkillsGridWidget;
class UnitAnimatedPortrait;
}

namespace Zarovia::WidgetsDemo {

// The demo's window: the game widgets over a hero of the database, with the buttons that open the
// hero screen, the unit card, the spell book and the level-up dialog over its army.
class DemoWindow : public QDialog {
public:
    DemoWindow(const Gui::LibraryModelsProvider* provider, const Core::IGameDatabase* database);
    ~DemoWindow() override;

    // Opens one of the dialogs by its button's caption in lower case without blanks ("heroscreen" ...).
    void open(const QString& name);

private:
    // The hero screen over the army, without controls: it shows and changes nothing.
    void openHeroScreen();
    // The card of the first stack, as the hero screen opens it on a second click.
    void openUnitCard();
    // The hero's book with every spell of the database written into it, costs by the rules model.
    void openSpellBook();
    // The hero's next level by the rules model (seed 1), with its skill choices.
    void openLevelup();
    // The kingdom earns the hero's daily income; a week has seven days and a month four weeks.
    void     nextDay();
    QWidget* makeTickView();
    void     showHero(int row);
    // The first stack's unit on its faction's background, animated.
    void showPortrait();

    const Gui::LibraryModelsProvider*  m_provider;
    const Core::IGameDatabase*         m_database;
    Gui::ISpritePtr                    m_placeholder;
    Core::AdventureArmy                m_army;
    Gui::GuiAdventureArmy              m_gui;
    Gui::HoverHelper*                  m_hoverHelper   = nullptr;
    Gui::DarkFrameLabel*               m_heroName      = nullptr;
    Gui::PrimaryStatsWidget*           m_stats         = nullptr;
    Gui::MoraleLabel*                  m_morale        = nullptr;
    Gui::LuckLabel*                    m_luck          = nullptr;
    Gui::SkillsGridWidget*             m_skills        = nullptr;
    Gui::HeroParameterWidget*          m_parameters    = nullptr;
    QVBoxLayout*                       m_portraitBox   = nullptr;
    QLabel*                            m_unitCaption   = nullptr;
    Gui::UnitAnimatedPortrait*         m_portrait      = nullptr;
    Gui::AdventureKingdomStatusWidget* m_kingdomStatus = nullptr;
    Core::AdventureKingdom             m_kingdom;
    Gui::SporadicHandle                m_sporadic;
    Gui::SporadicOrchestrator          m_orchestrator;
};

}
