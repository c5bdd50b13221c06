#pragma once

#include "Records/LibraryFwd.hpp"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace Zarovia::Core {
class IRandomGenerator;
}

namespace Zarovia::Gui {
class GuiAdventureArmy;
class LibraryModelsProvider;
}

namespace Zarovia {
class AdventureControl;
}

namespace Zarovia::SkirmishBench {

// One side of the emulated battle: a hero with its army or a monster squad, whether the AI plays
// it, a random army of a faction and total value, and a request to raise the hero's level. It
// edits the GUI wrapper of one army of the main window's setup; the owner re-estimates the army
// and calls refresh. A creature bank's guards come from the main window, which holds the bank.
class ArmyConfigWidget : public QWidget {
    Q_OBJECT
public:
    ArmyConfigWidget(const Gui::LibraryModelsProvider* modelsProvider, Core::IRandomGenerator* rng, QWidget* parent);
    ~ArmyConfigWidget() override;

    void setModels();
    void setSource(Gui::GuiAdventureArmy* army);
    void refresh();

    bool isAIControl() const;
    void setAIControl(bool on);

    void generateArmy();
    void requestLevelUp();

    // The value shares of the random army, one per squad slot in generation order.
    static std::vector<int32_t> valueShares(size_t slotCount);
    // A random stack of the tier (levels t..t+9) and faction (none for any) within the budget,
    // from the units of the model's SourceRecordRole; the budget drops by what it costs. Units
    // of value 0 or less are never picked. No candidate gives {null, 0}.
    struct Pick {
        Core::LibraryUnitConstPtr unit  = nullptr;
        int32_t                   count = 0;
    };
    static Pick pickRandomStack(const QAbstractItemModel& units, int tier, Core::LibraryFactionConstPtr faction, int64_t& budget,
        Core::IRandomGenerator& rng);

signals:
    void makeLevelup(int newLevel);

private:
    struct Ui;

    void armyTypeClicked(bool heroClicked);
    void showHeroDialog();

    const Gui::LibraryModelsProvider* m_modelsProvider;
    Core::IRandomGenerator*           m_rng;
    Gui::GuiAdventureArmy*            m_source = nullptr;
    std::unique_ptr<Ui>               m_ui;
    QAbstractItemModel*               m_units = nullptr;
    std::unique_ptr<AdventureControl> m_control;
    std::function<void()>             m_refreshHeroDialog;
};

}
