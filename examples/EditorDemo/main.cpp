/*
 * Shows the army editing widgets and a set of record selectors in one dialog, filled from the
 * loaded database. Each ArmySide owns an army and the GUI object that edits it. An edit makes that
 * object emit dataChanged, which queues one estimate; the estimate recalculates the army, updates
 * the GUI object and calls the redraw callback if there is one. DemoWindow builds the widgets,
 * connects them to two such sides and puts in starting armies. The main function can also press
 * buttons of the hero editor named on the command line.
 */
#include "Application.hpp"
#include "ComboModels.hpp"
#include "DialogUtils.hpp"
#include "FilterModels.hpp"
#include "GuiAdventureArmy.hpp"
#include "HeroWithArmyConfigWidget.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "SelectorDelegates.hpp"
#include "StackSelectors.hpp"

#include "CoreApplication.hpp"
#include "Logger.hpp"
#include "RandomGenerator.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryHero.hpp"
#include "Rules/AdventureArmy.hpp"
#include "Rules/AdventureEstimation.hpp"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

// Looks the text up in the "EditorDemo" translation context; without a translation Qt returns the
// source text.
QString text(const char* source)
{
    return QApplication::translate("EditorDemo", source);
}

// The squad starts with seven default slots instead of an empty list, so there are stacks to edit
// before any unit is chosen.
Core::AdventureArmy armyOfSlots()
{
    Core::AdventureArmy army;
    army.squad.stacks.resize(7);
    return army;
}

// One army edited as the battle emulator does: the editor writes, the owner re-estimates the army
// after each change and has the editor redraw.
class ArmySide {
public:
    // m_gui receives the address of m_army, so m_army must be declared before it; members are
    // initialised in the order of their declaration, whatever the order here.
    ArmySide(const LibraryModelsProvider* provider, const Core::IGameDatabase* database)
        : m_database(database)
        , m_army(armyOfSlots())
        , m_gui(provider->units(), provider->heroes(), &m_army)
    {
        QObject::connect(&m_gui, &GuiAdventureArmy::dataChanged, &m_gui, [this] { scheduleEstimate(); });
    }

    GuiAdventureArmy* gui() { return &m_gui; }
    void              onEstimated(std::function<void()> redraw) { m_redraw = std::move(redraw); }

    // Brings the army's derived values and its display up to date after an edit. The calculation
    // comes first, so that the GUI object and the redraw callback both see the new values.
    void estimate()
    {
        // Cleared before the work, so that a change signalled during the estimate queues another
        // one instead of being dropped.
        m_pending = false;
        Core::AdventureEstimation(m_database).calculateArmy(m_army, nullptr);
        m_gui.updateGuiState();
        // The callback is optional: the hero side sets one to refresh its editor, the monster side
        // sets none.
        if (m_redraw)
            m_redraw();
        const auto* hero = m_army.hero.library;
        Kestrum::Logger(Kestrum::LogLevel::Info) << "EditorDemo: army of " << (hero ? hero->id : std::string("no hero"))
                                                 << " estimated, " << m_army.squad.stacks.size() << " slots";
    }

private:
    // A change comes as several signals: estimate once after them.
    void scheduleEstimate()
    {
        // Further signals are ignored while an estimate is queued, so three changes in a row lead
        // to one calculation.
        if (m_pending)
            return;
        m_pending = true;
        // A zero delay runs the estimate when control returns to the event loop, after the current
        // edit is complete. With m_gui as context the call is dropped if that object is destroyed
        // first.
        QTimer::singleShot(0, &m_gui, [this] { estimate(); });
    }

    const Core::IGameDatabase* m_database;
    Core::AdventureArmy        m_army;
    GuiAdventureArmy           m_gui;
    std::function<void()>      m_redraw;
    bool                       m_pending = false;
};

class DemoWindow : public QDialog {
public:
    // Builds the hero editor on the left, the selectors and the monster squad on the right, and
    // sets the starting armies last, when both editors have their models and sources.
    DemoWindow(const LibraryModelsProvider* provider, const Core::IGameDatabase* database)
        : m_heroSide(provider, database)
        , m_monsterSide(provider, database)
    {
        setWindowTitle("Zarovia editor widgets demo");
        QVBoxLayout* content = DialogUtils::makeMainDialogFrame(this, false);
        content->setContentsMargins(12, 12, 12, 8);
        auto* columns = new QHBoxLayout;
        content->addLayout(columns, 1);

        auto* heroBox    = new QGroupBox(text("Hero with army"), this);
        auto* heroLayout = new QVBoxLayout(heroBox);
        m_editor         = new HeroWithArmyConfigWidget(provider, &m_rng, heroBox);
        m_editor->setModels();
        m_editor->setSource(m_heroSide.gui());
        heroLayout->addWidget(m_editor);
        columns->addWidget(heroBox, 3);
        // The hero editor does not learn of a finished estimate by itself, so the hero side is
        // told to refresh it.
        m_heroSide.onEstimated([this] { m_editor->refresh(); });
        QObject::connect(m_editor, &HeroWithArmyConfigWidget::showHeroDialog, this,
            [] { Kestrum::Logger(Kestrum::LogLevel::Info) << "EditorDemo: hero dialog asked for"; });

        auto* right = new QVBoxLayout;
        columns->addLayout(right, 2);

        auto* selectors = new QGroupBox(text("Selectors"), this);
        auto* form      = new QFormLayout(selectors);
        auto* artifact  = new ArtifactSelectorWidget(selectors);
        artifact->setArtifacts(provider->artifacts(), -1);
        form->addRow(text("Artifact:"), artifact);
        auto* skill = new SkillSelectorWidget(selectors);
        skill->setSkills(provider->skills());
        form->addRow(text("Skill:"), skill);
        auto* factions       = new ResizeableComboBox(selectors);
        auto* factionsFilter = new FactionsFilterModel(false, factions);
        // The provider's shared model is not changed: a filter sits on top of it, and the combo
        // box's own model on top of the filter. The terrains below follow the same pattern.
        factionsFilter->setSourceModel(provider->factions());
        factions->setModel(new FactionsComboModel(factionsFilter, factions));
        form->addRow(text("Faction:"), factions);
        auto* terrains       = new ResizeableComboBox(selectors);
        auto* terrainsFilter = new TerrainsFilterModel(terrains);
        terrainsFilter->setSourceModel(provider->terrains());
        terrains->setIconSize(QSize(32, 32));
        terrains->setModel(new TerrainsComboModel(terrainsFilter, terrains));
        form->addRow(text("Terrain:"), terrains);
        auto* banks = new TreeComboBox(selectors);
        banks->setIconSize(QSize(32, 24));
        auto* bankCombo = new MapBanksComboModel(provider->mapBanks(), banks);
        // The bank list is wrapped once more to form a tree; bankCombo is kept because the note
        // below counts its rows.
        banks->setModel(new MapBanksTreeModel(bankCombo, banks));
        banks->expandAll();
        form->addRow(text("Creature bank:"), banks);
        m_selectorNote = new QLabel(selectors);
        m_selectorNote->setWordWrap(true);
        // One entry is left out of each count except that of the terrains, which is taken whole.
        m_selectorNote->setText(text("%1 artifacts, %2 skills, %3 factions, %4 terrains, %5 creature banks")
                                    .arg(artifact->count() - 1)
                                    .arg(skill->count() - 1)
                                    .arg(factions->count() - 1)
                                    .arg(terrains->count())
                                    .arg(bankCombo->rowCount() - 1));
        form->addRow(m_selectorNote);
        right->addWidget(selectors);

        auto* monsters      = new QGroupBox(text("Monster squad"), this);
        auto* monsterLayout = new QVBoxLayout(monsters);
        m_squadEditor       = new MonsterSquadConfigWidget(provider, monsters);
        m_squadEditor->setModels();
        m_squadEditor->setSource(m_monsterSide.gui());
        monsterLayout->addWidget(m_squadEditor);
        right->addWidget(monsters, 1);

        // The first hero of the database, with its default army, and a few monsters.
        m_editor->initHero();
        GuiAdventureSquad* squad = m_monsterSide.gui()->getSquad();
        const auto&        units = database->units()->records();
        // Takes every fourteenth unit: records 0, 14 and 28 in stacks of 10, 20 and 30. The second
        // condition stops early in a small database; with 20 units only records 0 and 14 are used.
        for (size_t i = 0; i < 3 && i * 14 < units.size(); ++i)
            squad->getStack(i)->setParams(units[i * 14], int(10 * (i + 1)));
    }

    // "--page <button>" presses a page button of the hero editor, "--class <button>" a filter button.
    void press(const QString& name)
    {
        // The search goes by Qt object name through all descendants of the hero editor, so buttons
        // of the monster squad are not found. An unknown name only logs a warning.
        if (auto* button = m_editor->findChild<QAbstractButton*>(name)) {
            button->click();
            Kestrum::Logger(Kestrum::LogLevel::Info) << "EditorDemo: pressed " << name.toStdString();
        } else
            Kestrum::Logger(Kestrum::LogLevel::Warning) << "EditorDemo: no button " << name.toStdString();
    }

private:
    Core::RandomGenerator     m_rng;
    ArmySide                  m_heroSide;
    ArmySide                  m_monsterSide;
    HeroWithArmyConfigWidget* m_editor       = nullptr;
    MonsterSquadConfigWidget* m_squadEditor  = nullptr;
    QLabel*                   m_selectorNote = nullptr;
};

}

int main(int argc, char** argv)
{
    return runGuiProgram([&] {
        Core::CoreApplication core("EditorDemo");
        Application           app(&core, "EditorDemo");
        QApplication          qtApp(argc, argv);
        loadContentOrThrow(app);
        DemoWindow window(app.getModelsProvider(), app.getGameDatabase());
        window.resize(1180, 640);
        addNoImportNotice(&window);
        // "--press <button>" (repeatable) clicks buttons of the hero editor at start, e.g.
        // pushButtonSelectArtifactsBag then pushButtonTSMajor.
        const QStringList arguments = QCoreApplication::arguments();
        // The bound i + 1 leaves out a "--press" at the very end, which has no button name after
        // it. The clicks wait for the event loop that exec() starts.
        for (int i = 1; i + 1 < arguments.size(); ++i)
            if (arguments[i] == "--press")
                QTimer::singleShot(0, &window, [&window, name = arguments[i + 1]] { window.press(name); });
        window.exec();
        return 0;
    });
}
