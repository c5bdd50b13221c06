#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QWidget>

#include <memory>

class QLabel;

namespace Zarovia::Gui {

class GuiAdventureHero;
class LibraryModelsProvider;

// The eight secondary-skill cells of a hero, two per row: icon, mastery and name, with a hover
// line and a popup each. A hero with more skills shows its first eight; the rest are logged.
class ZRGUIWIDGETS_EXPORT SkillsGridWidget : public QWidget {
    Q_OBJECT
public:
    SkillsGridWidget(const LibraryModelsProvider* provider, QWidget* parent);
    ~SkillsGridWidget() override;

    void setHoverLabel(QLabel* label);
    // The hero's skills edit model must exist (GuiAdventureHero::createSkillsModelsIfNeeded).
    void setParams(const GuiAdventureHero* hero);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
