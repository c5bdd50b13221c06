/*
 * Edits one army, shown either as a hero with troops or as a monster squad, and can fill its squad
 * with random stacks of a given value. The army record decides which page is shown: a click on a
 * type changes the record, and refresh then sets the buttons and the page from it. setModels and
 * setSource both have to run before an army can be generated. Level-ups are just requested through
 * a signal, and the hero dialog runs modally on the same army.
 */
#include "ArmyConfigWidget.hpp"
#include "NamedWidget.hpp"

#include "AdventureControl.hpp"
#include "ComboModels.hpp"
#include "FilterModels.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "HeroMainDialog.hpp"
#include "HeroWithArmyConfigWidget.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "StackSelectors.hpp"

#include "IRandomGenerator.hpp"
#include "Profiler.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureArmy.hpp"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Zarovia::SkirmishBench {

namespace {

// The level every generated army may reach through "Level up Hero".
constexpr int s_maxLevel = 75;

}

// Holds the controls, which Qt's parent links own. setup connects no signals; the constructor does
// that afterwards.
struct ArmyConfigWidget::Ui {
    QRadioButton*                  radioButtonHero        = nullptr;
    QRadioButton*                  radioButtonSquad       = nullptr;
    QCheckBox*                     checkBoxAIControl      = nullptr;
    QStackedWidget*                stackedWidget          = nullptr;
    Gui::HeroWithArmyConfigWidget* heroEditor             = nullptr;
    Gui::MonsterSquadConfigWidget* squadEditor            = nullptr;
    Gui::ResizeableComboBox*       comboBoxFactionSelect  = nullptr;
    QSpinBox*                      spinBoxArmyValue       = nullptr;
    QPushButton*                   pushButtonGenerateArmy = nullptr;
    QPushButton*                   pushButtonLevelUpHero  = nullptr;
    QSpinBox*                      spinBoxLevelUpsCount   = nullptr;

    void setup(ArmyConfigWidget* self, const Gui::LibraryModelsProvider* provider, Core::IRandomGenerator* rng)
    {
        self->setObjectName("ArmyConfigWidget");
        self->setWindowTitle(tr("Form"));
        self->resize(429, 459);
        auto* main = new QVBoxLayout(self);
        // The main window's row keeps the margins.
        main->setContentsMargins(0, 0, 0, 0);
        main->setSpacing(4);

        auto* typeRow = new QHBoxLayout;
        typeRow->addWidget(named(new QLabel(tr("Army type:"), self), "label_2"));
        radioButtonHero = named(new QRadioButton(tr("Hero"), self), "radioButtonHero");
        radioButtonHero->setChecked(true);
        radioButtonSquad  = named(new QRadioButton(tr("Monster squad"), self), "radioButtonSquad");
        checkBoxAIControl = named(new QCheckBox(tr("AI control"), self), "checkBoxAIControl");
        typeRow->addWidget(radioButtonHero);
        typeRow->addWidget(radioButtonSquad);
        typeRow->addWidget(checkBoxAIControl);
        main->addLayout(typeRow);

        stackedWidget = named(new QStackedWidget(self), "stackedWidget");
        heroEditor =
            named(new Gui::HeroWithArmyConfigWidget(std::tuple{provider, rng}, stackedWidget), "heroWithArmyConfigWidget");
        squadEditor = named(new Gui::MonsterSquadConfigWidget(provider, stackedWidget), "monsterSquadConfigWidget");
        // The order fixes the page numbers refresh uses: 0 for the hero, 1 for the squad.
        stackedWidget->addWidget(heroEditor);
        stackedWidget->addWidget(squadEditor);
        main->addWidget(stackedWidget, 1);

        // Two rows under the editor, so that the window fits a small screen: the faction, the
        // value and "Generate!" beside the level-up button and the level count.
        auto* bottom = new QHBoxLayout;
        auto* form   = new QFormLayout;
        form->setVerticalSpacing(4);
        comboBoxFactionSelect = named(new Gui::ResizeableComboBox(self), "comboBoxFactionSelect");
        auto* factionRow      = new QHBoxLayout;
        factionRow->addWidget(named(new QLabel(tr("Faction"), self), "label"));
        factionRow->addWidget(comboBoxFactionSelect, 1);
        form->addRow(named(new QLabel(tr("Generate random:"), self), "label_15"), factionRow);
        spinBoxArmyValue = named(new QSpinBox(self), "spinBoxArmyValue");
        // The range comes first, as a new spin box ends at 99 and would cut the start value down.
        // Even the lower bound leaves 100 / 9 = 11 for the smallest share.
        spinBoxArmyValue->setRange(100, 1000000);
        spinBoxArmyValue->setValue(100000);
        pushButtonGenerateArmy = named(new QPushButton(tr("Generate!"), self), "pushButtonGenerateArmy");
        auto* valueRow         = new QHBoxLayout;
        valueRow->addWidget(spinBoxArmyValue, 1);
        valueRow->addWidget(pushButtonGenerateArmy);
        form->addRow(named(new QLabel(tr("Value"), self), "label_3"), valueRow);
        bottom->addLayout(form, 1);

        auto* levelColumn = new QVBoxLayout;
        levelColumn->setSpacing(4);
        pushButtonLevelUpHero = named(new QPushButton(tr("Level up Hero"), self), "pushButtonLevelUpHero");
        spinBoxLevelUpsCount  = named(new QSpinBox(self), "spinBoxLevelUpsCount");
        spinBoxLevelUpsCount->setRange(1, s_maxLevel);
        levelColumn->addWidget(pushButtonLevelUpHero);
        levelColumn->addWidget(spinBoxLevelUpsCount);
        levelColumn->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        bottom->addSpacing(20);
        bottom->addLayout(levelColumn);
        main->addLayout(bottom);
    }

    // Ui is not a QObject, so this passes the texts on to be translated in the widget's own
    // context.
    static QString tr(const char* text) { return ArmyConfigWidget::tr(text); }
};

ArmyConfigWidget::ArmyConfigWidget(const Gui::LibraryModelsProvider* modelsProvider, Core::IRandomGenerator* rng, QWidget* parent)
    : QWidget(parent)
    , m_modelsProvider(modelsProvider)
    , m_rng(rng)
    , m_ui(std::make_unique<Ui>())
{
    Kestrum::ProfilerScope scope("ArmyConfigWidget()", true);
    m_ui->setup(this, modelsProvider, rng);
    Kestrum::ProfilerScope after("ArmyConfigWidget() - after ui", true);
    connect(m_ui->pushButtonGenerateArmy, &QPushButton::clicked, this, &ArmyConfigWidget::generateArmy);
    // clicked comes from the user, not from setChecked, so refresh can set the buttons without
    // ending up in armyTypeClicked again.
    connect(m_ui->radioButtonHero, &QRadioButton::clicked, this, [this] { armyTypeClicked(true); });
    connect(m_ui->radioButtonSquad, &QRadioButton::clicked, this, [this] { armyTypeClicked(false); });
    connect(m_ui->heroEditor, &Gui::HeroWithArmyConfigWidget::showHeroDialog, this, &ArmyConfigWidget::showHeroDialog);
    connect(m_ui->pushButtonLevelUpHero, &QPushButton::clicked, this, &ArmyConfigWidget::requestLevelUp);
}

ArmyConfigWidget::~ArmyConfigWidget()
{
    m_refreshHeroDialog = {};
    m_control.reset();
}

void ArmyConfigWidget::setModels()
{
    m_ui->heroEditor->setModels();
    m_ui->squadEditor->setModels();
    auto* units = new Gui::UnitsFilterModel(this);
    units->setSourceModel(m_modelsProvider->units());
    m_units      = units;
    auto* filter = new Gui::FactionsFilterModel(true, m_ui->comboBoxFactionSelect);
    filter->setSourceModel(m_modelsProvider->factions());
    m_ui->comboBoxFactionSelect->setModel(new Gui::FactionsComboModel(filter, m_ui->comboBoxFactionSelect));
}

void ArmyConfigWidget::setSource(Gui::GuiAdventureArmy* army)
{
    m_source = army;
    m_ui->heroEditor->setSource(army);
    m_ui->squadEditor->setSource(army);
    // The control is made for one army, so a new source needs a new one. The page and the type
    // buttons do not change until refresh.
    m_control = std::make_unique<AdventureControl>(army, m_modelsProvider->database());
}

void ArmyConfigWidget::refresh()
{
    // A missing source counts as an army without a hero and shows the squad page.
    const bool hasHero = m_source && m_source->getSource()->hero.library;
    if (hasHero) {
        m_ui->radioButtonHero->setChecked(true);
        m_ui->stackedWidget->setCurrentIndex(0);
        m_ui->heroEditor->refresh();
    } else {
        m_ui->radioButtonSquad->setChecked(true);
        m_ui->stackedWidget->setCurrentIndex(1);
    }
    // Set only while showHeroDialog runs, so that a refresh from outside also reaches the open
    // dialog.
    if (m_refreshHeroDialog)
        m_refreshHeroDialog();
}

bool ArmyConfigWidget::isAIControl() const
{
    return m_ui->checkBoxAIControl->isChecked();
}

void ArmyConfigWidget::setAIControl(bool on)
{
    m_ui->checkBoxAIControl->setChecked(on);
}

// The shares are divisors, not percentages. A total of 100000 gives 11111 three times, then 12500,
// 14285 and 20000 twice, together 100118 and so about the whole. An eighth slot would add another
// fifth.
std::vector<int32_t> ArmyConfigWidget::valueShares(size_t slotCount)
{
    // Seven slots share the value so; past them every slot has the last share.
    static constexpr int32_t s_shares[] = {9, 9, 9, 8, 7, 5, 5};
    std::vector<int32_t>     shares;
    for (size_t i = 0; i < slotCount; ++i)
        shares.push_back(s_shares[std::min(i, std::size(s_shares) - 1)]);
    return shares;
}

// Collects the units that fit the tier, the faction and the budget, draws one and takes as many of
// it as the budget pays for. The cost is taken off budget, so the caller finds the rest there.
// With 11111 and a unit worth 300 the count is 37, the cost 11100 and the rest 11.
ArmyConfigWidget::Pick ArmyConfigWidget::pickRandomStack(
    const QAbstractItemModel& units, int tier, Core::LibraryFactionConstPtr faction, int64_t& budget, Core::IRandomGenerator& rng)
{
    std::vector<Pick> candidates;
    for (int row = 0; row < units.rowCount(); ++row) {
        const auto* unit = Gui::recordOf<Core::LibraryUnit>(units.index(row, 0).data(Gui::SourceRecordRole));
        // A tier covers ten levels: tier 70 takes levels 70 to 79. Leaving out values of zero or
        // less also keeps the division below from dividing by zero.
        if (!unit || unit->value <= 0 || unit->level < tier || unit->level > tier + 9)
            continue;
        if (faction && unit->factionId != faction)
            continue;
        if (unit->value > budget)
            continue;
        // The unit costs no more than the budget here, so the count is at least 1; the cap keeps
        // the 64-bit quotient within int32_t.
        candidates.push_back({unit, int32_t(std::min<int64_t>(budget / unit->value, INT32_MAX))});
    }
    // The generator is asked even when nothing fits. The test below then holds for whatever number
    // comes, and an empty pick is returned with the budget untouched.
    const uint64_t drawn = rng.gen(candidates.empty() ? 0 : candidates.size() - 1);
    if (drawn >= candidates.size())
        return {};
    const Pick pick = candidates[size_t(drawn)];
    budget -= int64_t(pick.unit->value) * pick.count;
    return pick;
}

void ArmyConfigWidget::generateArmy()
{
    if (!m_source || !m_units)
        return;
    const auto*   faction = Gui::recordOf<Core::LibraryFaction>(m_ui->comboBoxFactionSelect->currentData(Gui::SourceRecordRole));
    const int64_t total   = m_ui->spinBoxArmyValue->value();
    Gui::GuiAdventureSquad*    squad     = m_source->getSquad();
    const size_t               slotCount = squad->getCount();
    const std::vector<int32_t> shares    = valueShares(slotCount);
    int64_t                    carried   = 0;
    // The highest tier is drawn first and goes into the last slot: with seven slots, i = 0 puts
    // levels 70 to 79 into slot 6 and i = 6 puts levels 10 to 19 into slot 0. From i = 7 on the
    // tier stays at 0.
    for (size_t i = 0; i < slotCount; ++i) {
        // Value left over moves on to the next slot. With 100000 and no fitting unit for i = 0,
        // its 11111 is added to the next 11111, making 22222. What is left after the last slot is
        // dropped.
        int64_t    budget = carried + total / shares[i];
        const int  tier   = std::max(0, 70 - 10 * int(i));
        const Pick pick   = pickRandomStack(*m_units, tier, faction, budget, *m_rng);
        squad->getStack(slotCount - 1 - i)->setParams(pick.unit, pick.count);
        carried = budget;
    }
}

void ArmyConfigWidget::requestLevelUp()
{
    if (!m_source || !m_source->getSource()->hero.library)
        return;
    // The signal carries the level to reach, not the number of levels. Level 70 plus 10 is cut to
    // 75; level 3 plus 10 gives 13.
    const int newLevel = std::min(s_maxLevel, m_ui->spinBoxLevelUpsCount->value() + m_source->getSource()->hero.level);
    emit      makeLevelup(newLevel);
}

void ArmyConfigWidget::armyTypeClicked(bool heroClicked)
{
    if (!m_source)
        return;
    // The record is asked, not the buttons, so clicking the type already in use neither creates
    // nor removes a hero.
    const bool hasHero = m_source->getSource()->hero.library != nullptr;
    if (heroClicked && !hasHero)
        m_ui->heroEditor->initHero();
    else if (!heroClicked && hasHero)
        m_source->getHero()->setHero(nullptr);
    refresh();
}

void ArmyConfigWidget::showHeroDialog()
{
    if (!m_source || !m_control)
        return;
    Gui::GuiAdventureHero* hero = m_source->getHero();
    hero->createSkillsModelsIfNeeded(m_modelsProvider->skills());
    hero->createArtifactsModelsIfNeeded(m_modelsProvider->artifacts());
    hero->createSpellsModelsIfNeeded(m_modelsProvider->spells());
    Gui::HeroMainDialog dialog(m_modelsProvider, this);
    // The callback refers to a local variable. exec runs its own event loop, in which refresh may
    // call it, so it must be set for that time and cleared before the dialog goes out of scope.
    m_refreshHeroDialog = [&dialog] { dialog.refresh(); };
    dialog.setSource(m_source, m_control.get(), m_control.get());
    dialog.refresh();
    dialog.exec();
    m_refreshHeroDialog = {};
}

}
