#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include "Rules/AdventureEstimation.hpp"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

#include <memory>

namespace Zarovia::Gui {

class GuiAdventureHero;
class LibraryModelsProvider;

// Announces a hero's new level: portrait, level and class, the primary parameter that grew and
// the secondary skill learnt or the two to choose from. It never closes itself: accept and reject
// only emit accepted and rejected, so one dialog serves several level-ups in a row. The caller
// reads getChoiceIndex after accepted; a rejected level-up applies no choice.
class ZRGUIWIDGETS_EXPORT HeroLevelupDialog : public QDialog {
    Q_OBJECT
public:
    struct SkillChoice {
        QString name;
        QString levelName;
        QPixmap icon;
    };

    struct LevelUpDecision {
        QString            heroName;
        QPixmap            heroPortrait;
        QString            heroClassName;
        QPixmap            statIcon;
        QString            statName;
        QPixmap            sideIcon;
        int                level = 0;
        QList<SkillChoice> choices;
    };

    // One level the hero gained, as the programs show it: the hero's large portrait, the
    // experience picture, the grown stat's name with its icon beside the portrait, and the offered
    // skills. A picture that is missing (before an import) is the tile that names it, at the
    // picture's size.
    static LevelUpDecision decisionFor(const LibraryModelsProvider* provider, const GuiAdventureHero& hero,
        const Core::AdventureEstimation::LevelUpResult& result);

    HeroLevelupDialog(const LibraryModelsProvider* provider, QWidget* parent);
    ~HeroLevelupDialog() override;

    // Fills the dialog for the next level. With two choices the accept button waits for a choice
    // made for this level, and the index is -1 until then.
    void setInfo(const LevelUpDecision& decision);
    // The chosen skill: 0 or 1; -1 while two choices wait for one.
    int getChoiceIndex() const;

    void accept() override;
    void reject() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
