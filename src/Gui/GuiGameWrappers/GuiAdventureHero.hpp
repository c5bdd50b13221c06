#pragma once

#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QObject>
#include <QtCore/QString>

class QAbstractItemModel;

namespace Zarovia::Core {
struct AdventureHero;
}

namespace Zarovia::Gui {

class ArtifactsModel;
class GuiHero;
class GuiHeroProvider;
class HeroBagEditModel;
class HeroSkillsEditModel;
class HeroSpellbookEditModel;
class HeroWearingEditModel;
class SkillsModel;
class SpellsModel;

// The hero of an adventure army as the GUI edits it, with the edit models over it made on demand
// (children of the wrapper). Their changes are the hero's dataChanged too. The hero and the
// provider must outlive the wrapper.
class ZRGUIGAMEWRAPPERS_EXPORT GuiAdventureHero : public QObject {
    Q_OBJECT
public:
    GuiAdventureHero(const GuiHeroProvider& heroProvider, Core::AdventureHero* source);
    ~GuiAdventureHero() override;

    const Core::AdventureHero* getSource() const { return m_source; }
    Core::AdventureHero*       getSource() { return m_source; }

    // Null for a hero without a record.
    const GuiHero* getGuiHero() const;
    // The record's name and class name; empty for a hero without a record.
    QString getName() const;
    QString getClassName() const;

    // Another record resets the hero to that record's start (class parameters, skills, start
    // spell, level 1) and keeps its artifacts, bag and experience; the same record does nothing.
    void setHero(Core::LibraryHeroConstPtr record);
    // The hero as its record starts, artifacts and bag included.
    void resetHeroToDefault();

    // Each makes its models once.
    void createArtifactsModelsIfNeeded(ArtifactsModel* artifacts);
    void createSkillsModelsIfNeeded(SkillsModel* skills);
    void createSpellsModelsIfNeeded(SpellsModel* spells);

    // Null until made.
    QAbstractItemModel* getBagEditModel() const;
    QAbstractItemModel* getWearingEditModel() const;
    QAbstractItemModel* getSkillsEditModel() const;
    QAbstractItemModel* getSpellbookEditModel() const;

    // Views of the models repaint after the hero was changed elsewhere; the hero emits nothing.
    void refreshArtifactsModels();
    void refreshSkillsModels();
    void refreshSpellsModels();

    void updateGuiState();
    void emitChanges();
    // updateGuiState, then emitChanges.
    void externalChange();

signals:
    void dataChanged();

private:
    void lookUp();

    const GuiHeroProvider*  m_heroProvider;
    Core::AdventureHero*    m_source;
    const GuiHero*          m_guiHero        = nullptr;
    HeroBagEditModel*       m_bagModel       = nullptr;
    HeroWearingEditModel*   m_wearingModel   = nullptr;
    HeroSpellbookEditModel* m_spellbookModel = nullptr;
    HeroSkillsEditModel*    m_skillsModel    = nullptr;
};

}
