#pragma once

#include "ZRGuiEditorExport.hpp"

#include <QtWidgets/QWidget>

#include <memory>
#include <tuple>

namespace Zarovia::Core {
class IRandomGenerator;
}

namespace Zarovia::Gui {

class ArtifactQuickFilterModel;
class GuiAdventureArmy;
class GuiAdventureHero;
class LibraryModelsProvider;

// The editor of an army led by a hero, in eight pages: the army's stacks, the identity with the
// primary stats, level and experience, the appearance, the secondary skills, the worn artifacts,
// the bag, the spell book and the estimated parameters. Every edit goes straight into the Core
// hero (or through the wrappers) and ends with the wrapper's emitChanges; the owner re-estimates
// the army and calls refresh. Typing a level or an experience marks the hero so that the next
// estimation derives the other value. Edits are ignored while no army is bound.
class ZRGUIEDITOR_EXPORT HeroWithArmyConfigWidget : public QWidget {
    Q_OBJECT
public:
    HeroWithArmyConfigWidget(const LibraryModelsProvider* modelsProvider, Core::IRandomGenerator* rng, QWidget* parent);
    HeroWithArmyConfigWidget(std::tuple<const LibraryModelsProvider*, Core::IRandomGenerator*> services, QWidget* parent);
    ~HeroWithArmyConfigWidget() override;

    // Once, after construction.
    void setModels();
    void setSource(GuiAdventureArmy* army);
    // Redraws every page from the hero; nothing for a hero without a record.
    void refresh();
    // Applies the hero chosen in the identity combo, and its default army when asked for.
    void initHero();

signals:
    void showHeroDialog();

private:
    struct Ui;

    void displayHeroSummary();
    void displayHeroAppearence();
    void displayHeroArtifacts();
    void displayHeroSkills();
    void displayHeroSpells();
    void displayHeroPrimary();

    void primaryStatEdited();
    void levelEdited();
    void expEdited();

    void heroIndexChanged();
    void resetHero();
    void useHeroDefaultArmy();

    void makeAllArtifacts();
    void makeNoArtifacts();
    void makeAllSpells();
    void makeNoSpells();

    std::unique_ptr<Ui>          m_ui;
    const LibraryModelsProvider* m_modelsProvider;
    Core::IRandomGenerator*      m_rng;
    GuiAdventureArmy*            m_army             = nullptr;
    GuiAdventureHero*            m_hero             = nullptr;
    ArtifactQuickFilterModel*    m_quickFilterModel = nullptr;
};

}
