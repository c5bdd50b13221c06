/*
 * Runs the battle emulator's main window: two editable armies, a field, a creature bank and stored
 * replays feed one setup, and a battle is fought on a copy of it. Edits in the army editors arrive
 * as signals of the two army wrappers and lead to reestimate, which skips an army equal to the one
 * it last calculated. execBattle builds the battle from the copy; aftermath writes the outcome
 * into the setup only after the result dialog is accepted. Code that changes the setup directly
 * tells the wrapper or forces an update, so that estimates and display follow.
 */
#include "EmulatorMainWidget.hpp"

#include "ArmyConfigWidget.hpp"
#include "BattleAftermath.hpp"
#include "NamedWidget.hpp"
#include "ReplayFileManager.hpp"

#include "AdventureKingdomStatusWidget.hpp"
#include "BattleResultDialog.hpp"
#include "BattleWidget.hpp"
#include "ComboModels.hpp"
#include "FilterModels.hpp"
#include "GeneralPopupDialog.hpp"
#include "PixmapFit.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiArtifact.hpp"
#include "GuiHero.hpp"
#include "GuiSkill.hpp"
#include "GuiUnit.hpp"
#include "HeroLevelupDialog.hpp"
#include "HeroWithArmyConfigWidget.hpp"
#include "IAppSettings.hpp"
#include "IGraphicsLibrary.hpp"
#include "IMusicBox.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "LocalizedText.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "ResourceAmountHelper.hpp"
#include "UiCommonModel.hpp"

#include "AI.hpp"
#include "AppLocations.hpp"
#include "BattleManager.hpp"
#include "IRandomGenerator.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "Logger.hpp"
#include "Profiler.hpp"

#include "Rmg/ArtifactPool.hpp"

#include "Battle/BattleArmy.hpp"
#include "Battle/BattleReplay.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryGameRules.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureEstimation.hpp"
#include "Rules/GeneralEstimation.hpp"
#include "PathText.hpp"

#include <QtCore/QEventLoop>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Zarovia::SkirmishBench {

namespace {

using Side = Core::BattleStack::Side;

// A quick combat ends when the AI has used this many steps.
constexpr int32_t s_quickCombatSteps = 1000;

// What the window manager's title bar may take of the screen's height.
constexpr int s_titleBarRoom = 32;

// One entry of the obstacle box: the name shown and the blocked cells as text. applyFieldPreset
// splits the text at " - " into cells and each cell at ";" into two numbers, so "4;2 - 5;3" gives
// the obstacles {4, 2} and {5, 3}.
struct ObstaclePreset {
    const char* text;
    const char* cells;
};

// The cell text travels as item data of the box, so a new row needs no other change. The
// separators have to be kept exactly, blanks included: text that is no number is read as 0.
constexpr ObstaclePreset s_obstaclePresets[] = {
    {QT_TRANSLATE_NOOP("EmulatorMainWidget", "Empty field"), ""},
    {"Test 1 - ) (", "4;2 - 5;3 - 5;4 - 5;5 - 10;5 - 9;6 - 9;7 - 9;8"},
    {"Test 2 - ^ O", "2;1 - 3;1 - 8;4 - 9;4 - 10;4 - 11;4 - 9;5 - 10;5 - 11;5 - 12;5"},
    {"Test 3 - horiz", "2;5 - 3;5 - 4;5 - 5;5 - 6;5 - 7;5 - 8;5 - 9;5 - 9;6 - 10;6 - 11;7"},
    {"Test 4 - vert", "4;2 - 5;2 - 6;3 - 6;4 - 7;5 - 7;6 - 8;7 - 8;8 - 9;8 - 8;9"},
};

// The position in this list stands for a Core::FieldLayout value: applyFieldPreset casts the box's
// index to that type, while creatureBankChosen and loadAdventureData cast a layout to an index.
// Entries can be moved or added only in step with that enumeration.
constexpr const char* s_positionPresets[] = {
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Standard"),
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Map object common"),
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Churchyard 1"),
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Churchyard 2"),
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Ruins"),
    QT_TRANSLATE_NOOP("EmulatorMainWidget", "Spit"),
};

// The hero as the equality guard of the estimation sees it.
bool sameHero(const Core::AdventureHero& a, const Core::AdventureHero& b)
{
    // The calculated values in hero.estimated are left out on purpose of the guard: reestimate
    // stores its copy before it calculates, so comparing them would report a change after a mere
    // calculation. An input of the estimation that is missing here would let an edit of it pass
    // unnoticed.
    return a.library == b.library && a.primary == b.primary && a.movePointsRemain == b.movePointsRemain && a.mana == b.mana
        && a.experience == b.experience && a.level == b.level && a.hasSpellBook == b.hasSpellBook && a.spellbook == b.spellbook
        && a.secSkills == b.secSkills && a.artifactsBag == b.artifactsBag && a.artifactsOn == b.artifactsOn;
}

// Stacks are compared slot by slot, so the same stacks in another order count as a changed army.
bool sameArmy(const Core::AdventureArmy& a, const Core::AdventureArmy& b)
{
    return sameHero(a.hero, b.hero) && a.squad.stacks == b.squad.stacks;
}

// Adds the amount per key, inserting missing keys first.
void addAmount(Core::ResourceAmount& to, const Core::ResourceAmount& amount)
{
    for (const auto& [resource, value] : amount.data)
        to.data[resource] += value;
}

// Gives a null pixmap without a graphics library, for an empty key and when the library has
// nothing for the key. The reward popup passes the result through pictureOrName, which puts
// something in place of a missing picture.
QPixmap pixmapOf(const Gui::IGraphicsLibrary* graphics, const std::string& key)
{
    if (!graphics || key.empty())
        return {};
    Gui::IAsyncPixmapPtr pixmap = graphics->getPixmapByKey(graphics->splitKeyFromString(key));
    return pixmap ? pixmap->get() : QPixmap();
}

// A scroll area that asks for the room its page needs: it scrolls only in a window smaller than
// the page (a large font on a small screen).
class ArmiesArea : public QScrollArea {
public:
    explicit ArmiesArea(QWidget* parent)
        : QScrollArea(parent)
    {
        // The page follows the width and height of the area while there is room; the scroll bars
        // appear only below the page's minimum size.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // The viewport would otherwise paint its own background over that of the window.
        viewport()->setAutoFillBackground(false);
    }

    // The page's minimum is offered as the preferred size, which lets showWithMusic size the
    // window so that the armies need no scrolling. Before setWidget there is no page and the hint
    // is invalid.
    QSize sizeHint() const override { return widget() ? widget()->minimumSizeHint() : QSize(); }
    // The area may shrink far below its page, so it does not force a large window on a small
    // screen. The limit grows with the font: a font height of 16 gives 128 by 64 pixels.
    QSize minimumSizeHint() const override { return QSize(8, 4) * fontMetrics().height(); }
};

}

// Holds plain pointers to the controls that the code reaches after setup. The widgets belong to
// their Qt parents, so this struct deletes none of them.
struct EmulatorMainWidget::Ui {
    Gui::ResizeableComboBox*           comboBoxTerrain         = nullptr;
    Gui::ResizeableComboBox*           comboBoxObstaclePreset  = nullptr;
    Gui::ResizeableComboBox*           comboBoxPositionsPreset = nullptr;
    Gui::TreeComboBox*                 comboBoxObjectPreset    = nullptr;
    ArmiesArea*                        armiesArea              = nullptr;
    ArmyConfigWidget*                  armyConfigAtt           = nullptr;
    ArmyConfigWidget*                  armyConfigDef           = nullptr;
    Gui::ResizeableComboBox*           comboBoxReplaySelect    = nullptr;
    QPushButton*                       pushButtonRenameReplay  = nullptr;
    QPushButton*                       pushButtonClearReplays  = nullptr;
    QPushButton*                       pushButtonReplayLoadAdv = nullptr;
    QCheckBox*                         checkBoxEnableRecording = nullptr;
    QPushButton*                       pushButtonReplayBattle  = nullptr;
    QPushButton*                       pushButtonSettings      = nullptr;
    QPushButton*                       pushButtonRegenMana     = nullptr;
    QPushButton*                       pushButtonNextDay       = nullptr;
    QLabel*                            labelNoBank             = nullptr;
    QCheckBox*                         checkBoxQuickCombat     = nullptr;
    QPushButton*                       pushButtonStart         = nullptr;
    Gui::AdventureKingdomStatusWidget* kingdomStatusWidget     = nullptr;

    // Builds the rows from top to bottom: presets, armies, replays, buttons, kingdom status. Both
    // army editors receive the same generator, so the constructor has to create it before this
    // call.
    void setup(QWidget* self, const Gui::LibraryModelsProvider* provider, Core::IRandomGenerator* rng)
    {
        self->setObjectName("EmulatorMainWidget");
        // Only a starting size: showWithMusic replaces it with one worked out from the size hints
        // when the screen is known.
        self->resize(878, 562);
        auto* main = named(new QVBoxLayout(self), "mainLayout");
        main->setSpacing(5);
        main->setContentsMargins(5, 5, 5, 5);

        auto* presets = named(new QHBoxLayout, "horizontalLayout_3");
        // Margins kept small so that the window fits a 1366 x 768 screen.
        presets->setSpacing(20);
        presets->setContentsMargins(0, 0, 20, 6);
        auto* left  = named(new QFormLayout, "formLayout");
        auto* right = named(new QFormLayout, "formLayout_3");
        for (QFormLayout* form : {left, right}) {
            form->setHorizontalSpacing(50);
            form->setVerticalSpacing(4);
            form->setContentsMargins(10, 0, 10, 0);
        }
        comboBoxTerrain = named(new Gui::ResizeableComboBox(self), "comboBoxTerrain");
        left->addRow(named(new QLabel(tr("Terrain"), self), "label"), comboBoxTerrain);
        comboBoxObstaclePreset = named(new Gui::ResizeableComboBox(self), "comboBoxObstaclePreset");
        left->addRow(named(new QLabel(tr("Obstacles preset"), self), "label_2"), comboBoxObstaclePreset);
        comboBoxPositionsPreset = named(new Gui::ResizeableComboBox(self), "comboBoxPositionsPreset");
        right->addRow(named(new QLabel(tr("Battle positions preset"), self), "label_3"), comboBoxPositionsPreset);
        comboBoxObjectPreset = named(new Gui::TreeComboBox(self), "comboBoxObjectPreset");
        right->addRow(named(new QLabel(tr("Defender army preset"), self), "label_4"), comboBoxObjectPreset);
        presets->addLayout(left);
        presets->addLayout(right);
        main->addLayout(presets);

        // The armies scroll when the window is lower than they are (a large font on a small
        // screen); the other rows stay in sight.
        armiesArea       = named(new ArmiesArea(self), "scrollAreaArmies");
        auto* armiesPage = named(new QWidget(armiesArea), "armiesPage");
        auto* armies     = named(new QHBoxLayout(armiesPage), "horizontalLayout_2");
        armies->setSpacing(10);
        armies->setContentsMargins(10, 4, 10, 4);
        armyConfigAtt = named(new ArmyConfigWidget(provider, rng, armiesPage), "armyConfigAtt");
        armyConfigDef = named(new ArmyConfigWidget(provider, rng, armiesPage), "armyConfigDef");
        armies->addWidget(armyConfigAtt);
        armies->addWidget(armyConfigDef);
        // The page is handed over once its layout and both editors are in place, so the area has a
        // complete size hint to work with.
        armiesArea->setWidget(armiesPage);
        // The stretch of 1 gives spare height to the armies; the other rows are added without a
        // stretch.
        main->addWidget(armiesArea, 1);

        auto* replayRow = named(new QHBoxLayout, "horizontalLayout_4");
        // A margin of -1 is Qt's unset value, which leaves that side to the layout's default; only
        // the bottom margin is fixed at 0.
        replayRow->setContentsMargins(-1, -1, -1, 0);
        replayRow->addWidget(named(new QLabel(tr("Replays:"), self), "label_5"));
        comboBoxReplaySelect = named(new Gui::ResizeableComboBox(self), "comboBoxReplaySelect");
        comboBoxReplaySelect->setMinimumWidth(120);
        replayRow->addWidget(comboBoxReplaySelect);
        pushButtonRenameReplay  = named(new QPushButton(tr("Rename"), self), "pushButtonRenameReplay");
        pushButtonClearReplays  = named(new QPushButton(tr("Clear all replays"), self), "pushButtonClearReplays");
        pushButtonReplayLoadAdv = named(new QPushButton(tr("Load Adventure data"), self), "pushButtonReplayLoadAdv");
        replayRow->addWidget(pushButtonRenameReplay);
        replayRow->addWidget(pushButtonClearReplays);
        replayRow->addWidget(pushButtonReplayLoadAdv);
        // The expanding spacer takes the free width, which keeps the replay selection at the left
        // and the recording controls at the right.
        replayRow->addItem(new QSpacerItem(25, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        checkBoxEnableRecording = named(new QCheckBox(tr("Enable replay recording"), self), "checkBoxEnableRecording");
        checkBoxEnableRecording->setChecked(true);
        replayRow->addWidget(checkBoxEnableRecording);
        pushButtonReplayBattle = named(new QPushButton(tr("Replay battle"), self), "pushButtonReplayBattle");
        replayRow->addWidget(pushButtonReplayBattle);
        main->addLayout(replayRow);

        // No margins above and below, the main layout's spacing parts the rows: the window with the
        // two lines of the notice on a first start still fits a 1366 x 768 screen.
        auto* buttons = named(new QHBoxLayout, "horizontalLayout");
        buttons->setContentsMargins(10, 0, 10, 0);
        pushButtonSettings = named(new QPushButton(tr("Settings"), self), "pushButtonSettings");
        buttons->addWidget(pushButtonSettings);
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        pushButtonRegenMana = named(new QPushButton(tr("Regenerate mana\nfor all heroes"), self), "pushButtonRegenMana");
        pushButtonNextDay   = named(new QPushButton(tr("Next day\nadventure mode"), self), "pushButtonNextDay");
        buttons->addWidget(pushButtonRegenMana);
        buttons->addWidget(pushButtonNextDay);
        // This spacer expands while the one after the settings button is fixed, so the start
        // controls are pushed to the right edge.
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Beside the start, while the defender is no creature bank's: what a won fight pays.
        labelNoBank = named(new QLabel(tr("No creature bank: a won fight pays no reward."), self), "labelNoBank");
        buttons->addWidget(labelNoBank);
        buttons->addSpacing(20);
        checkBoxQuickCombat = named(new QCheckBox(tr("Quick combat"), self), "checkBoxQuickCombat");
        pushButtonStart     = named(new QPushButton(tr("Start"), self), "pushButtonStart");
        buttons->addWidget(checkBoxQuickCombat);
        buttons->addWidget(pushButtonStart);
        main->addLayout(buttons);

        kingdomStatusWidget = named(new Gui::AdventureKingdomStatusWidget(self), "kingdomStatusWidget");
        kingdomStatusWidget->setFixedHeight(20);
        main->addWidget(kingdomStatusWidget);
    }

    // Ui is no QObject and has no tr of its own. Going through the widget's tr puts these labels
    // in the same translation context as the widget's other messages.
    static QString tr(const char* text) { return EmulatorMainWidget::tr(text); }
};

// The order of the steps matters. The generator comes before the controls that use it, the squads
// get their slots before the wrappers read them, and the wrappers are connected only after the
// initial sources are set. terrainChanged then makes the first full estimate, the replay list
// follows, and the creature bank comes last because applying it needs the wrappers and the
// terrain.
EmulatorMainWidget::EmulatorMainWidget(const Gui::IGraphicsLibrary* graphicsLibrary, const Gui::ICursorLibrary* cursorLibrary,
    const Core::IGameDatabase* gameDatabase, const Core::IRandomGeneratorFactory* rngFactory, Sound::IMusicBox* musicBox,
    Gui::IAppSettings* appSettings, const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QWidget(parent)
    , m_graphicsLibrary(graphicsLibrary)
    , m_cursorLibrary(cursorLibrary)
    , m_gameDatabase(gameDatabase)
    , m_rngFactory(rngFactory)
    , m_musicBox(musicBox)
    , m_appSettings(appSettings)
    , m_modelsProvider(modelsProvider)
    , m_ui(std::make_unique<Ui>())
{
    Kestrum::ProfilerScope scope("EmulatorMainWidget()", true);
    m_editorRng = m_rngFactory->create();
    m_editorRng->makeNewSeed();
    {
        // The battle seed is drawn once, here. Starting a battle draws no new one, so an unchanged
        // setup meets the same random sequence again until loadAdventureData brings in the seed of
        // a replay.
        std::shared_ptr<Core::IRandomGenerator> seeder = m_rngFactory->create();
        seeder->makeNewSeed();
        m_setup.seed = seeder->getSeed();
    }
    {
        Kestrum::ProfilerScope setupScope("setupUI", true);
        m_ui->setup(this, m_modelsProvider, m_editorRng.get());
    }
    Kestrum::ProfilerScope afterScope("after setupUI", true);
    connect(m_ui->pushButtonStart, &QPushButton::clicked, this, &EmulatorMainWidget::startBattle);
    connect(m_ui->pushButtonSettings, &QPushButton::clicked, this, [this] { m_appSettings->showSettingsEditor(this); });
    connect(m_ui->pushButtonReplayBattle, &QPushButton::clicked, this, &EmulatorMainWidget::replayBattle);
    connect(m_ui->pushButtonReplayLoadAdv, &QPushButton::clicked, this, &EmulatorMainWidget::loadAdventureData);

    // A negative limit from the rules counts as no slots; converted to size_t directly it would
    // become a huge number.
    const size_t slotCount = size_t(std::max(0, m_gameDatabase->gameRules()->limits.stacks));
    m_setup.att.squad.stacks.resize(slotCount);
    m_setup.def.squad.stacks.resize(slotCount);

    m_ui->armyConfigAtt->setModels();
    m_ui->armyConfigDef->setModels();
    // The wrappers are given the addresses of the two armies inside m_setup. That is why later
    // code assigns new contents to those armies and then notifies the wrapper.
    m_attWrapper = std::make_unique<Gui::GuiAdventureArmy>(m_modelsProvider->units(), m_modelsProvider->heroes(), &m_setup.att);
    m_defWrapper = std::make_unique<Gui::GuiAdventureArmy>(m_modelsProvider->units(), m_modelsProvider->heroes(), &m_setup.def);
    m_ui->armyConfigAtt->setSource(m_attWrapper.get());
    m_ui->armyConfigDef->setSource(m_defWrapper.get());
    // findChild gives null when there is no such child, and the result is used at once: the army
    // editor must have built its hero editor by now. Only the attacker gets a starting hero.
    m_ui->armyConfigAtt->findChild<Gui::HeroWithArmyConfigWidget*>()->initHero();
    m_ui->armyConfigDef->setAIControl(true);

    // The filter and combo models are children of the box, so they are deleted with it.
    auto* terrainFilter = new Gui::TerrainsFilterModel(m_ui->comboBoxTerrain);
    terrainFilter->setSourceModel(m_modelsProvider->terrains());
    m_ui->comboBoxTerrain->setIconSize(QSize(24, 24));
    m_ui->comboBoxTerrain->setModel(new Gui::TerrainsComboModel(terrainFilter, m_ui->comboBoxTerrain));
    // Looks for grass as the starting terrain; without it the box keeps its current row. The
    // signal is connected only after this loop, so the choice does not start an estimate early.
    // terrainChanged is called directly further down.
    for (int row = 0; row < m_ui->comboBoxTerrain->count(); ++row) {
        const auto* terrain = Gui::recordOf<Core::LibraryTerrain>(m_ui->comboBoxTerrain->itemData(row, Gui::SourceRecordRole));
        if (terrain && terrain->id == "sod.terrain.grass") {
            m_ui->comboBoxTerrain->setCurrentIndex(row);
            break;
        }
    }
    connect(m_ui->comboBoxTerrain, qOverload<int>(&QComboBox::currentIndexChanged), this, &EmulatorMainWidget::terrainChanged);

    m_ui->comboBoxObjectPreset->setIconSize(QSize(32, 24));
    auto* bankCombo = new Gui::MapBanksComboModel(m_modelsProvider->mapBanks(), m_ui->comboBoxObjectPreset);
    m_ui->comboBoxObjectPreset->setModel(new Gui::MapBanksTreeModel(bankCombo, m_ui->comboBoxObjectPreset));
    m_ui->comboBoxObjectPreset->expandAll();
    // Every choice of the user, the node shown too; the box itself only shows the setup's bank.
    connect(m_ui->comboBoxObjectPreset, qOverload<int>(&QComboBox::activated), this, &EmulatorMainWidget::creatureBankChosen);

    for (const ObstaclePreset& preset : s_obstaclePresets) {
        // A preset without cells has its name translated, the others show their name as written.
        // Testing the first character is enough, since the text ends with a zero character.
        const QString text = preset.cells[0] ? QString::fromLatin1(preset.text) : tr(preset.text);
        m_ui->comboBoxObstaclePreset->addItem(text, QString::fromLatin1(preset.cells));
    }
    for (const char* text : s_positionPresets)
        m_ui->comboBoxPositionsPreset->addItem(tr(text));

    // The updates are not forced, so a signal that brings no change of the army ends at the
    // comparison in reestimate and causes no further refresh.
    connect(m_attWrapper.get(), &Gui::GuiAdventureArmy::dataChanged, this, [this] { updateAttArmy(false); });
    connect(m_defWrapper.get(), &Gui::GuiAdventureArmy::dataChanged, this, [this] { updateDefArmy(false); });
    connect(m_ui->armyConfigAtt, &ArmyConfigWidget::makeLevelup, this, [this](int level) { levelUp(true, level); });
    connect(m_ui->armyConfigDef, &ArmyConfigWidget::makeLevelup, this, [this](int level) { levelUp(false, level); });
    connect(m_ui->pushButtonNextDay, &QPushButton::clicked, this, &EmulatorMainWidget::nextDay);
    connect(m_ui->pushButtonRegenMana, &QPushButton::clicked, this, &EmulatorMainWidget::regenMana);
    connect(m_ui->pushButtonClearReplays, &QPushButton::clicked, this, &EmulatorMainWidget::clearReplays);
    connect(m_ui->pushButtonRenameReplay, &QPushButton::clicked, this, &EmulatorMainWidget::renameReplay);

    m_lastEstimated.reset();
    terrainChanged();

    // Without a usable replay folder the program goes on without replays.
    m_replays = new ReplayFileManager(this);
    // Finding the folder and reading it can both throw. The handler turns replays off as a whole,
    // so the rest of the window works without them.
    try {
        m_replays->setRootFolder(Kestrum::AppLocations("Zarovia", "").getAppdataDir() / "Replays");
        m_replays->refresh();
    } catch (const std::exception& error) {
        const QString text = tr("The replay folder can not be used, replays are off: %1").arg(QString::fromUtf8(error.what()));
        Kestrum::Logger(Kestrum::LogLevel::Error) << text.toStdString();
        // The empty root folder is the mark for replays being off: updateReplayButtons and
        // execBattle both test it.
        m_replays->setRootFolder({});
        for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->pushButtonRenameReplay, m_ui->pushButtonClearReplays,
                 m_ui->pushButtonReplayLoadAdv, m_ui->pushButtonReplayBattle, m_ui->checkBoxEnableRecording})
            widget->setEnabled(false);
        m_ui->checkBoxEnableRecording->setChecked(false);
        // The message waits for the event loop, since a dialog opened here would run before the
        // constructor has finished.
        QTimer::singleShot(0, this, [this, text] { showError(text); });
    }
    m_ui->comboBoxReplaySelect->setModel(m_replays);
    // Selects the last replay. Without replays the index is -1, which means no selection.
    m_ui->comboBoxReplaySelect->setCurrentIndex(m_replays->rowCount() - 1);
    // The replay buttons are usable while there is a replay to act on.
    connect(m_replays, &QAbstractItemModel::modelReset, this, &EmulatorMainWidget::updateReplayButtons);
    connect(m_replays, &QAbstractItemModel::rowsInserted, this, &EmulatorMainWidget::updateReplayButtons);
    connect(m_replays, &QAbstractItemModel::rowsRemoved, this, &EmulatorMainWidget::updateReplayButtons);
    connect(m_ui->comboBoxReplaySelect, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &EmulatorMainWidget::updateReplayButtons);
    // The list was filled before the signals were connected, so the first state of the buttons has
    // to be set by hand.
    updateReplayButtons();

    QAbstractItemModel* banks = m_ui->comboBoxObjectPreset->model();
    // Row 0 of the top level is the entry for no bank, so row 1 is the first bank and its child 0
    // the first guard variant. Without banks the index is invalid and the box is left alone.
    const QModelIndex   first = banks->index(0, 0, banks->index(1, 0));
    if (first.isValid())
        m_ui->comboBoxObjectPreset->selectIndex(first);
    // The activated signal of a combo box stands for a choice by the user, so the preselected bank
    // is applied by a direct call.
    creatureBankChosen();

    setWindowTitle(tr("Battle emulator"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(":/Application/Logo/64_battle.png"));
}

// Ui is complete only in this file, and the unique_ptr that owns it needs the complete type to
// delete it.
EmulatorMainWidget::~EmulatorMainWidget() = default;

ArmyConfigWidget* EmulatorMainWidget::armyWidget(bool attacker) const
{
    return attacker ? m_ui->armyConfigAtt : m_ui->armyConfigDef;
}

void EmulatorMainWidget::showWithMusic()
{
    // As large as the rows ask, within the screen under a title bar: the armies scroll only in a
    // window lower than they are.
    if (const QScreen* screen = this->screen()) {
        // The title bar is not part of the widget's size, so its room is taken off the height
        // first: an available area of 1366 by 728 leaves 1366 by 696. boundedTo comes last, so the
        // screen wins over the hints.
        const QSize room = screen->availableGeometry().size() - QSize(0, s_titleBarRoom);
        resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(room));
    }
    show();
    Sound::IMusicBox::MusicSettings music(Sound::IMusicBox::MusicSettings::Preset::MainMenu);
    music.fadeIn = 3000;
    music.loop   = true;
    // Music is optional: without a music box or a track the window is shown in silence.
    if (m_musicBox)
        if (auto track = m_musicBox->musicPrepare(music))
            track->play();
}

// The result depends on the terrain as well as on the army, so a new terrain makes both estimates
// out of date.
void EmulatorMainWidget::estimate(Core::AdventureArmy& army)
{
    Core::AdventureEstimation(m_gameDatabase).calculateArmy(army, m_setup.terrain);
}

// Recalculates one side if it is forced or its inputs differ from the last calculated ones, and
// tells the caller whether a refresh is due. The inputs are stored before the calculation, so a
// signal that arrives during it with the same inputs finds nothing to do. Clearing m_lastEstimated
// makes the next call calculate.
bool EmulatorMainWidget::reestimate(bool attacker, bool force)
{
    Core::AdventureArmy& army = attacker ? m_setup.att : m_setup.def;
    if (!force && m_lastEstimated && sameArmy(army, attacker ? m_lastEstimated->att : m_lastEstimated->def))
        return false;
    if (!m_lastEstimated)
        m_lastEstimated.emplace();
    (attacker ? m_lastEstimated->att : m_lastEstimated->def) = army;
    estimate(army);
    return true;
}

// Only the attacker's army feeds the kingdom. Its incomes are copied after the estimate, as they
// are read from the estimated army; the status bar and the editor are redrawn last.
void EmulatorMainWidget::updateAttArmy(bool force)
{
    if (!reestimate(true, force))
        return;
    m_kingdom.dayIncome  = m_setup.att.dayIncome;
    m_kingdom.weekIncome = m_setup.att.weekIncome;
    m_ui->kingdomStatusWidget->setResourceIcons(m_modelsProvider->ui()->resourceIconsSmall);
    m_ui->kingdomStatusWidget->update(m_kingdom);
    m_ui->armyConfigAtt->refresh();
}

void EmulatorMainWidget::updateDefArmy(bool force)
{
    if (reestimate(false, force))
        m_ui->armyConfigDef->refresh();
}

// Both updates are forced because sameArmy compares armies only and would miss a change of
// terrain. The terrain is stored first, since estimate reads it from the setup.
void EmulatorMainWidget::terrainChanged()
{
    m_setup.terrain = Gui::recordOf<Core::LibraryTerrain>(m_ui->comboBoxTerrain->currentData(Gui::SourceRecordRole));
    updateAttArmy(true);
    updateDefArmy(true);
}

void EmulatorMainWidget::creatureBankChosen()
{
    // The bank and its variant are the node the box shows, however it was chosen; the popup's
    // current row follows the pointer.
    const QModelIndex chosen  = m_ui->comboBoxObjectPreset->chosenIndex();
    const auto*       bank    = Gui::recordOf<Core::LibraryMapBank>(chosen.data(Gui::SourceRecordRole));
    // A child node stands for one guard variant, so its row is the variant number: the third child
    // of a bank gives 2. Choosing the bank's own node takes variant 0.
    const int         variant = bank && chosen.parent().isValid() ? chosen.row() : 0;
    // The bank's layout is preselected only if the bank could be applied; without a bank the box
    // goes back to its first entry.
    if (applyBank(bank, variant))
        m_ui->comboBoxPositionsPreset->setCurrentIndex(bank ? int(bank->fieldLayout) : 0);
}

// Fills the defender's squad from the bank and records bank and variant in the setup; null stands
// for no bank and leaves the squad as it is. On failure setBankGuards has changed nothing, so the
// setup keeps its former bank and showBank puts the box back to it. Returns whether the choice now
// stands in the setup.
bool EmulatorMainWidget::applyBank(const Core::LibraryMapBank* bank, int variant)
{
    std::string error;
    if (bank && !setBankGuards(m_setup.def.squad, *bank, variant, &error)) {
        showBank();
        showError(QString::fromStdString(error));
        return false;
    }
    m_setup.mapBank        = bank;
    m_setup.mapBankVariant = bank ? variant : 0;
    showBank();
    // The squad was changed behind the wrapper's back, so the wrapper has to be told.
    m_defWrapper->externalChange();
    return true;
}

// Makes the box agree with the setup, not the other way round. The bank is looked up among the top
// rows and its variant taken as the child row, the reverse of what creatureBankChosen does.
void EmulatorMainWidget::showBank()
{
    Gui::TreeComboBox*        box   = m_ui->comboBoxObjectPreset;
    const QAbstractItemModel* banks = box->model();
    QModelIndex               shown = banks->index(0, 0); // "-- No creature bank --"
    // Without a bank the condition fails at once and the first entry stays the one to show. A bank
    // that is not listed ends there too.
    for (int row = 0; m_setup.mapBank && row < banks->rowCount(); ++row) {
        const QModelIndex top = banks->index(row, 0);
        if (Gui::recordOf<Core::LibraryMapBank>(top.data(Gui::SourceRecordRole)) == m_setup.mapBank) {
            shown = banks->index(m_setup.mapBankVariant, 0, top);
            break;
        }
    }
    // A node that is already chosen is not selected again, which spares the box a needless change.
    if (shown.isValid() && shown != box->chosenIndex())
        box->selectIndex(shown);
    m_ui->labelNoBank->setVisible(!m_setup.mapBank);
}

// Builds the battle field from the two preset boxes. It starts from a fresh preset, so no obstacle
// of an earlier field is left over.
void EmulatorMainWidget::applyFieldPreset()
{
    Core::BattleFieldPreset preset;
    const QString           cells = m_ui->comboBoxObstaclePreset->currentData().toString();
    for (const QString& part : cells.split(" - ", Qt::SkipEmptyParts)) {
        const QStringList xy = part.split(';');
        // QStringList::value gives an empty text for a missing part, and toInt makes 0 of it, so a
        // short cell does not read past the list.
        preset.obstacles.push_back({xy.value(0).toInt(), xy.value(1).toInt()});
    }
    preset.field  = {15, 11};
    // A box without a selection has index -1, which is raised to the first layout.
    preset.layout = Core::FieldLayout(std::max(0, m_ui->comboBoxPositionsPreset->currentIndex()));
    m_setup.field = preset;
}

void EmulatorMainWidget::updateReplayButtons()
{
    // Without a usable folder the buttons stay off for the whole run.
    const bool usable   = !m_replays->rootFolder().empty();
    // Each condition includes the one before: clearing needs a replay in a usable folder, the
    // other three buttons also need a selected one.
    const bool any      = usable && m_replays->rowCount() > 0;
    const bool selected = any && m_ui->comboBoxReplaySelect->currentIndex() >= 0;
    m_ui->pushButtonClearReplays->setEnabled(any);
    for (QPushButton* button : {m_ui->pushButtonRenameReplay, m_ui->pushButtonReplayLoadAdv, m_ui->pushButtonReplayBattle})
        button->setEnabled(selected);
}

// The field goes into the setup first, because execBattle copies the setup as its first step.
void EmulatorMainWidget::startBattle()
{
    applyFieldPreset();
    execBattle(false, m_ui->checkBoxQuickCombat->isChecked());
}

// A replay is always shown in the battle window, whatever the quick combat box says, and it does
// not read the preset boxes.
void EmulatorMainWidget::replayBattle()
{
    if (m_ui->comboBoxReplaySelect->currentIndex() >= 0)
        execBattle(true, false);
}

void EmulatorMainWidget::loadAdventureData()
{
    const int row = m_ui->comboBoxReplaySelect->currentIndex();
    if (row < 0 || row >= m_replays->rowCount())
        return;
    // The file is read into a separate setup, so a failed load leaves the current one untouched.
    Setup loaded;
    if (!readReplay(m_replays->record(row).path, loaded, tr("The setup stays as it was.")))
        return;
    // The squads keep at least the number of slots they had: with 7 slots, a replay with 5 is
    // filled up with empty ones, and one with 9 keeps its 9.
    const size_t slotCount = m_setup.att.squad.stacks.size();
    m_setup.att            = loaded.att;
    m_setup.def            = loaded.def;
    m_setup.att.squad.stacks.resize(std::max(slotCount, m_setup.att.squad.stacks.size()));
    m_setup.def.squad.stacks.resize(std::max(slotCount, m_setup.def.squad.stacks.size()));
    m_setup.terrain = loaded.terrain;
    m_setup.seed    = loaded.seed;
    m_setup.field   = loaded.field;
    // Terrain and armies are in place by now. With the stored copy gone, the next update
    // calculates even if the loaded army equals the former one.
    m_lastEstimated.reset();
    // A replay holds no bank: its defender is an army of its own, which no bank pays for.
    applyBank(nullptr, 0);
    m_attWrapper->externalChange();
    m_ui->comboBoxPositionsPreset->setCurrentIndex(int(m_setup.field.layout));
    // The terrain box shows the loaded terrain; one it does not list leaves it empty.
    int terrainRow = -1;
    for (int row = 0; row < m_ui->comboBoxTerrain->count() && terrainRow < 0; ++row)
        if (Gui::recordOf<Core::LibraryTerrain>(m_ui->comboBoxTerrain->itemData(row, Gui::SourceRecordRole)) == m_setup.terrain)
            terrainRow = row;
    // With the terrain missing from the box, the index becomes -1 and terrainChanged would replace
    // the loaded terrain with what an empty box gives; the blocker prevents that. Given a null
    // pointer it blocks nothing, so a listed terrain still sends its signal.
    const QSignalBlocker keepTerrain(terrainRow < 0 ? m_ui->comboBoxTerrain : nullptr);
    m_ui->comboBoxTerrain->setCurrentIndex(terrainRow);
}

// Loads a replay file and reports a failure to the user in one way, whether load returns false
// with a reason or throws. The outcome text says what the failure means for the caller's action.
// After false the callers drop the object they passed in.
bool EmulatorMainWidget::readReplay(const std::filesystem::path& path, Setup& loaded, const QString& outcome)
{
    std::string reason;
    try {
        if (loaded.load(path, m_gameDatabase, &reason))
            return true;
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // The reason ends up before another sentence, so it gets a full stop if it has none; an empty
    // reason stays empty.
    if (!reason.empty() && reason.back() != '.')
        reason += '.';
    // The message holds markup, so path and reason are escaped. The three texts are filled in by
    // one arg call, which keeps a "%2" inside a path from being taken for a placeholder.
    showError(tr("The replay %1 could not be loaded: %2<br>%3")
                  .arg(Gui::escapeRecordText(Gui::pathToQString(path)), Gui::escapeRecordText(QString::fromStdString(reason)),
                      outcome));
    return false;
}

// Sets each hero's mana to the maximum found by the last estimate, then estimates again. A side
// without a hero is skipped, and the sound is played once, only if there was a hero at all.
void EmulatorMainWidget::regenMana()
{
    bool changed = false;
    for (bool attacker : {true, false}) {
        Core::AdventureArmy& army = attacker ? m_setup.att : m_setup.def;
        if (!army.hero.library)
            continue;
        army.hero.mana = army.hero.estimated.maxMana;
        armyWidget(attacker)->refresh();
        attacker ? updateAttArmy(true) : updateDefArmy(true);
        changed = true;
    }
    if (changed)
        playEffect("treasure");
}

// Moves the emulated adventure on by one day: heroes first, then the calendar, then the income.
// The heroes' day start and the forced estimate come first, so the income paid is the one the
// attacker's army has after them.
void EmulatorMainWidget::nextDay()
{
    for (bool attacker : {true, false}) {
        Core::AdventureArmy& army = attacker ? m_setup.att : m_setup.def;
        if (!army.hero.library)
            continue;
        Core::AdventureEstimation(m_gameDatabase).calculateDayStart(army.hero);
        armyWidget(attacker)->refresh();
        attacker ? updateAttArmy(true) : updateDefArmy(true);
    }
    // With no hero on either side the loop above has stored nothing, and the assignment near the
    // end needs an existing object.
    if (!m_lastEstimated)
        m_lastEstimated.emplace();
    m_kingdom.day += 1;
    m_kingdom.newMonth = m_kingdom.newWeek = false;
    // Days run from 1 to 7 and weeks from 1 to 4. Day 7 of week 4 in month 1 is followed by day 1
    // of week 1 in month 2, with both flags set; on an ordinary day both stay false.
    if (m_kingdom.day > 7) {
        m_kingdom.day = 1;
        m_kingdom.week += 1;
        m_kingdom.newWeek = true;
        if (m_kingdom.week > 4) {
            m_kingdom.week = 1;
            m_kingdom.month += 1;
            m_kingdom.newMonth = true;
        }
    }
    // The first day of a week pays both incomes: 1000 a day and 500 a week add 1500 on that day.
    addAmount(m_kingdom.currentResources, m_kingdom.dayIncome);
    if (m_kingdom.newWeek)
        addAmount(m_kingdom.currentResources, m_kingdom.weekIncome);
    m_ui->kingdomStatusWidget->update(m_kingdom);
    *m_lastEstimated = m_setup;
    playEffect("newday");
}

void EmulatorMainWidget::renameReplay()
{
    const int row = m_ui->comboBoxReplaySelect->currentIndex();
    if (row < 0 || row >= m_replays->rowCount())
        return;
    bool          ok   = false;
    const QString name = QInputDialog::getText(
        this, tr("Renaming replay"), tr("Enter new name:"), QLineEdit::Normal, m_replays->record(row).name, &ok);
    // Cancelling the dialog and an empty name both leave the replay as it is.
    if (!ok || name.isEmpty())
        return;
    QString error;
    // A refused name comes back as false with a text, a failing file operation may throw; both end
    // in the same kind of message.
    try {
        if (!m_replays->rename(row, name, &error))
            showError(error);
    } catch (const std::exception& failure) {
        showError(QString::fromUtf8(failure.what()));
    }
    // Keeps the renamed replay selected even if the list was rebuilt on the way.
    m_ui->comboBoxReplaySelect->setCurrentIndex(row);
}

void EmulatorMainWidget::clearReplays()
{
    // The replays are the user's: nothing goes without a yes.
    const int count = m_replays->rowCount();
    if (count == 0)
        return;
    // The question is shown as markup because of its line break, so the folder name has to be
    // escaped.
    const QString folder   = Gui::pathToQString(m_replays->rootFolder()).toHtmlEscaped();
    const QString question = count == 1 ? tr("Delete the replay in %1?<br>This cannot be undone.").arg(folder)
                                        : tr("Delete all %1 replays in %2?<br>This cannot be undone.").arg(count).arg(folder);
    if (!Gui::GeneralPopupDialog::confirmRequest(m_modelsProvider, question, this))
        return;
    m_replays->clearAll();
    // The count is read again after the deletion; with nothing left the index is -1 and the
    // selection is empty.
    m_ui->comboBoxReplaySelect->setCurrentIndex(m_replays->rowCount() - 1);
}

// Raises the hero by setting the experience that the wanted level needs; the level itself comes
// from showLevelups, which works off the levels that the experience allows. Both sides are
// estimated by force afterwards.
void EmulatorMainWidget::levelUp(bool attacker, int newLevel)
{
    Core::AdventureArmy& army = attacker ? m_setup.att : m_setup.def;
    army.hero.experience      = Core::GeneralEstimation::getExperienceForLevel(newLevel);
    showLevelups(true);
    showLevelups(false);
    updateAttArmy(true);
    updateDefArmy(true);
}

// Sound is optional: no music box or no such effect means silence, not an error.
void EmulatorMainWidget::playEffect(const char* id)
{
    if (!m_musicBox)
        return;
    Sound::IMusicBox::EffectSettings effect;
    effect.resourceId = id;
    if (auto sound = m_musicBox->effectPrepare(effect))
        sound->play();
}

// The text goes to the log as well, so a message that was clicked away can still be found.
void EmulatorMainWidget::showError(const QString& text)
{
    Kestrum::Logger(Kestrum::LogLevel::Warning) << text.toStdString();
    Gui::GeneralPopupDialog::messageBox(m_modelsProvider, text, this);
}

// Works off the pending levels of one hero, one dialog round after the other, and returns when the
// estimation reports no further level. A side without a hero has nothing to do. It changes the
// army in the setup directly, so its callers update the estimates and the display afterwards.
void EmulatorMainWidget::showLevelups(bool attacker)
{
    Core::AdventureArmy&   army    = attacker ? m_setup.att : m_setup.def;
    Gui::GuiAdventureArmy* wrapper = attacker ? m_attWrapper.get() : m_defWrapper.get();
    if (!army.hero.library)
        return;
    // Level-ups use a freshly seeded generator, so they do not touch the seed of the battle.
    std::shared_ptr<Core::IRandomGenerator> rng = m_rngFactory->create();
    rng->makeNewSeed();
    Gui::HeroLevelupDialog          dialog(m_modelsProvider, this);
    const Core::AdventureEstimation estimation(m_gameDatabase);
    while (true) {
        // The loop depends on the choice being applied below: calculateHeroLevelUp looks at the
        // hero's present state to decide whether another level is due.
        const Core::AdventureEstimation::LevelUpResult result = estimation.calculateHeroLevelUp(army.hero, *rng);
        if (!result.valid)
            break;
        dialog.setInfo(Gui::HeroLevelupDialog::decisionFor(m_modelsProvider, *wrapper->getHero(), result));
        dialog.show();
        playEffect("nwherolv");
        // The dialog stays open on OK, Escape or a close request and only reports them: wait for
        // one, it serves the next level too.
        QEventLoop wait;
        connect(&dialog, &QDialog::accepted, &wait, &QEventLoop::quit);
        connect(&dialog, &QDialog::rejected, &wait, &QEventLoop::quit);
        wait.exec();
        const int                                 choice = dialog.getChoiceIndex();
        // An index outside the offered choices, such as -1 or any index when nothing is offered,
        // becomes null: the level is then applied without a chosen skill.
        const Core::LibrarySecondarySkillConstPtr skill =
            choice >= 0 && size_t(choice) < result.choices.size() ? result.choices[size_t(choice)] : nullptr;
        estimation.applyLevelUpChoice(army.hero, skill);
        // The next round has to see the hero with the new level and skill, so the estimate is
        // brought up to date inside the loop.
        estimation.calculateArmy(army, m_setup.terrain);
    }
}

// Fights the setup or shows the selected replay, and returns 1 for a finished quick combat, the
// window's result for a shown battle and 0 if nothing could be started or the AI ran out of steps.
// The battle objects point into the local replay data, which is therefore declared first and
// outlives them. Only a live battle with result 1 goes on to aftermath.
int EmulatorMainWidget::execBattle(bool isReplay, bool isQuickCombat)
{
    Core::AdventureReplayData replay = m_setup;
    // The recorder fills this part during the battle, so it must start out empty.
    replay.bat                       = {};

    ReplayFileManager::Record record;
    if (isReplay) {
        const int row = m_ui->comboBoxReplaySelect->currentIndex();
        if (row < 0 || row >= m_replays->rowCount())
            return 0;
        record = m_replays->record(row);
        Core::AdventureReplayData loaded;
        if (!readReplay(record.path, loaded, tr("No battle is replayed.")))
            return 0;
        // Everything the battle depends on comes from the file, seed and field included; the setup
        // in the window is neither used nor changed.
        replay.bat     = std::move(loaded.bat);
        replay.att     = std::move(loaded.att);
        replay.def     = std::move(loaded.def);
        replay.terrain = loaded.terrain;
        replay.seed    = loaded.seed;
        replay.field   = loaded.field;
        Core::AdventureEstimation estimation(m_gameDatabase);
        // The battle armies are built from the estimated armies, so this has to come before them.
        // For a live battle the setup already holds the estimates.
        estimation.calculateArmy(replay.att, replay.terrain);
        estimation.calculateArmy(replay.def, replay.terrain);
    } else if (!m_replays->rootFolder().empty()) {
        // Without a replay folder the record keeps its empty path, on which the save step below
        // does nothing.
        record = m_replays->makeNewRecord();
    }

    std::unique_ptr<Core::BattleArmy> att;
    std::unique_ptr<Core::BattleArmy> def;
    try {
        att = std::make_unique<Core::BattleArmy>(&replay.att, Side::Attacker);
        def = std::make_unique<Core::BattleArmy>(&replay.def, Side::Defender);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
        return 0;
    }
    // An army without units can not fight: the user is told which one it is.
    const bool attEmpty = att->squad->stacks.empty();
    const bool defEmpty = def->squad->stacks.empty();
    // This check comes before the first save, so a battle that can not start leaves no entry in
    // the replay list.
    if (attEmpty || defEmpty) {
        showError(attEmpty && defEmpty
                ? tr("Neither army has units: the battle does not start. Give each side at least one stack.")
                : attEmpty ? tr("The attacker's army has no units: the battle does not start. Give it at least one stack.")
                           : tr("The defender's army has no units: the battle does not start. Give it at least one stack."));
        return 0;
    }

    // War machines and summons go to the squads' summoned stacks, which replay files do not store.
    const Core::AdventureEstimation estimation(m_gameDatabase);
    for (Core::BattleArmy* army : {att.get(), def.get()}) {
        Core::AdventureArmy& adventure = army == att.get() ? replay.att : replay.def;
        if (!adventure.hero.library)
            continue;
        // A war machine needs a hero who wears an artifact in the BmShoot slot, and that artifact
        // must name a unit. If one of these is missing, the side fights without it.
        const auto worn = adventure.hero.artifactsOn.find(Core::ArtifactSlotType::BmShoot);
        if (worn == adventure.hero.artifactsOn.end() || !worn->second || !worn->second->bmUnit)
            continue;
        const Core::BattlePosition cell = replay.field.calcBM(army == att.get(), Core::ArtifactSlotType::BmShoot);
        // The field gives the machine its cell for each side; an unset one means there is no place
        // for it.
        if (cell.isUnset())
            continue;
        Core::AdventureStack& stack = adventure.squad.summonedStacks.emplace_back(worn->second->bmUnit, 1);
        // The new stack is estimated before the battle stack is built from it, because the battle
        // stack takes its values from there.
        estimation.calculateArmySummon(adventure, replay.terrain, &stack);
        army->warMachine = std::make_unique<Core::BattleStack>(&stack, &army->hero, army->side);
    }

    std::shared_ptr<Core::IRandomGenerator> rng = m_rngFactory->create();
    // The seed set here is the one saved with the replay, which lets a recorded battle meet the
    // same random numbers when it is shown again.
    rng->setSeed(replay.seed);
    // The manager calls the function for creatures that join during the battle. It adds a stack to
    // the summoning side's copy of the army, estimates it and hands back its address, so the setup
    // in the window gains no summoned stacks.
    auto manager = std::make_unique<Core::BattleManager>(*att, *def, replay.field, rng, m_gameDatabase->gameRules(),
        [this, &replay](Side side, Core::LibraryUnitConstPtr unit, int32_t count) {
            Core::AdventureArmy&  army  = side == Side::Attacker ? replay.att : replay.def;
            Core::AdventureStack& stack = army.squad.summonedStacks.emplace_back(unit, count);
            Core::AdventureEstimation(m_gameDatabase).calculateArmySummon(army, replay.terrain, &stack);
            return &stack;
        });

    std::unique_ptr<Core::BattleReplayPlayer>   player;
    std::unique_ptr<Core::BattleReplayRecorder> recorder;
    // Commands go straight to the manager unless the battle is recorded; then they pass through
    // the recorder, which notes them in replay.bat. The window and the quick combat AI both use
    // this pointer, so neither needs to know of the recording.
    Core::IBattleControl*                       control   = manager.get();
    const bool                                  recording = !isReplay && m_ui->checkBoxEnableRecording->isChecked();
    if (isReplay)
        player = std::make_unique<Core::BattleReplayPlayer>(*manager, replay.bat);
    else if (recording) {
        recorder = std::make_unique<Core::BattleReplayRecorder>(*manager, replay.bat);
        control  = recorder.get();
    }

    std::unique_ptr<Gui::BattleWidget> widget;
    if (!isQuickCombat) {
        widget = std::make_unique<Gui::BattleWidget>(
            *manager, *control, *manager, m_modelsProvider, replay.field.field, m_cursorLibrary, m_musicBox, m_appSettings, this);
        // A replay takes its moves from the player. In a live battle each side is played by the AI
        // or by hand, as its army editor says.
        if (isReplay)
            widget->setReplay(player.get());
        else
            widget->setAI(m_ui->armyConfigAtt->isAIControl(), m_ui->armyConfigDef->isAIControl());
        QPixmap background;
        if (!replay.terrain || replay.terrain->pres.backgroundsBattle.empty())
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "The terrain " << (replay.terrain ? replay.terrain->id : std::string("(none)"))
                << " has no battle background; the plain field is shown";
        else
            background = pixmapOf(m_graphicsLibrary, replay.terrain->pres.backgroundsBattle.front());
        widget->setBackground(background);
        // The widget is the timer's context: a battle closed within the delay never starts.
        Core::BattleManager* started = manager.get();
        // The captured pointer stays valid for as long as the timer can fire: the widget is the
        // timer's context and is destroyed before the manager.
        QTimer::singleShot(300, widget.get(), [started] { started->start(); });
    }

    // Writes the present state of the replay data to the record's path. A live battle calls it
    // before the first move and, if it is recorded, again at the end.
    const auto save = [this, &replay, &record] {
        if (record.path.empty())
            return;
        if (!replay.save(record.path))
            showError(tr("The replay could not be saved to %1").arg(Gui::pathToQString(record.path)));
    };
    // The armies, terrain, seed and field are stored before the battle begins, so they are kept if
    // the battle is broken off. This happens with recording switched off too; the file then holds
    // no moves.
    if (!isReplay && !record.path.empty()) {
        save();
        m_replays->addRecord(record);
        m_ui->comboBoxReplaySelect->setCurrentIndex(m_replays->rowCount() - 1);
    }

    int  result  = 0;
    bool stopped = false;
    if (isQuickCombat) {
        // There is no window whose timer could start the manager, so it is started here before the
        // AI is made.
        manager->start();
        Kestrum::Logger(Kestrum::LogLevel::Notice) << "Starting quick combat.";
        std::unique_ptr<Core::IAI> ai   = manager->makeAI(Core::AI::defaultParams(), *control);
        const int32_t              left = ai->runSteps(s_quickCombatSteps);
        // The return value is the number of unused steps. A combat that takes 140 steps leaves 860
        // and counts as finished; 0 means the budget is used up, and the battle is dropped without
        // a result.
        if (left == 0) {
            Gui::GeneralPopupDialog::messageBox(m_modelsProvider, tr("AI reached step limit: that probably an error."), this);
            stopped = true;
        } else {
            Kestrum::Logger(Kestrum::LogLevel::Info) << ai->getProfilingReport();
            Kestrum::Logger(Kestrum::LogLevel::Notice) << "Quick combat ended, " << left << " steps are remain.";
            result = 1;
        }
    } else {
        result = widget->exec();
    }

    // A replay changes neither its file nor the setup. In a stopped combat the file keeps the
    // state saved before the first move.
    if (!isReplay && !stopped) {
        if (recording)
            save();
        // The losses are read from the battle armies, so this has to happen while they and the
        // replay data still exist.
        if (result == 1)
            aftermath(*att, *def);
    }
    if (!stopped) {
        Sound::IMusicBox::MusicSettings music(Sound::IMusicBox::MusicSettings::Preset::MainMenu);
        music.fadeIn = 2000;
        if (m_musicBox)
            if (auto track = m_musicBox->musicPrepare(music))
                track->play();
    }
    // Users go before what they use: the window refers to the control, the player and the manager,
    // and the recorder and player refer to the manager.
    widget.reset();
    recorder.reset();
    player.reset();
    manager.reset();
    return result;
}

// Shows the result and, once it is accepted, carries it into the setup: counts, mana and
// experience first, then the bank's guards, the level-ups, the display and at last the bank's
// reward. The level-ups come after writeBack because it grants the experience they need.
void EmulatorMainWidget::aftermath(const Core::BattleArmy& att, const Core::BattleArmy& def)
{
    const bool attWon   = hasWon(att);
    const bool defWon   = hasWon(def);
    // Collects what the dialog shows of one side. The hero gives name and portrait; without one
    // the side's most valuable unit stands in, and its portrait also serves a hero who has none.
    const auto sideInfo = [this](const Core::AdventureArmy& army, const SideLosses& losses, bool won) {
        Gui::BattleResultDialog::SideInfo info;
        const Gui::GuiHero* hero = army.hero.library ? m_modelsProvider->heroes()->find(army.hero.library) : nullptr;
        const Gui::GuiUnit* unit = losses.mainUnit ? m_modelsProvider->units()->find(losses.mainUnit) : nullptr;
        info.name                = hero ? hero->getName() : unit ? unit->getName() : QString();
        info.portrait            = hero ? hero->getPortraitLarge() : QPixmap();
        if (info.portrait.isNull() && unit)
            info.portrait = unit->getPortraitLarge();
        info.portrait = Gui::pictureOrName(info.portrait, info.name, Gui::PictureSize::portraitLarge);
        info.isWinner = won;
        for (const SideLosses::Entry& entry : losses.entries) {
            const Gui::GuiUnit* lost = m_modelsProvider->units()->find(entry.unit);
            // A unit unknown to the models gets an empty picture, but its entry stays, so the
            // number lost is still shown.
            const QPixmap       portrait =
                lost ? Gui::pictureOrName(lost->getPortraitSmall(), lost->getName(), Gui::PictureSize::iconSmall) : QPixmap();
            info.losses.append({portrait, entry.lost, entry.wipedOut});
        }
        return info;
    };
    const SideLosses                    attLosses = computeLosses(att);
    const SideLosses                    defLosses = computeLosses(def);
    Gui::BattleResultDialog::ResultInfo info;
    // Side 0 is the attacker and side 1 the defender. The text and the good result follow the
    // attacker, so a battle in which neither side has creatures left is shown as a defeat.
    info.sides[0]   = sideInfo(*att.adventure, attLosses, attWon);
    info.sides[1]   = sideInfo(*def.adventure, defLosses, defWon);
    info.goodResult = attWon;
    info.mainText   = attWon ? tr("Glorious victory!<br>For the valor in the battle, %1 receives %2 experience")
                                 .arg(info.sides[0].name)
                                 .arg(defLosses.experience)
                             : tr("Your forces have suffered a crushing defeat, and %1 now leaves you").arg(info.sides[0].name);
    {
        Gui::BattleResultDialog dialog(m_modelsProvider, this);
        dialog.setResultInfo(info);
        // Any other way out of the dialog returns before writeBack: the setup then still has the
        // armies from before the battle, ready for another try.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // Each winner is paid by the other side's losses, hence the crossed arguments. The battle
    // armies refer to the copies made for the battle, so writing to the setup does not alter what
    // the second call reads.
    writeBack(m_setup.att, att, computeLosses(def), attWon);
    writeBack(m_setup.def, def, computeLosses(att), defWon);
    // A bank's guards stand again, as the preset box shows them, for the next fight.
    const bool bankStands = m_setup.mapBank && applyBank(m_setup.mapBank, m_setup.mapBankVariant);
    showLevelups(true);
    showLevelups(false);
    // Counts, mana and levels were changed directly. Without the stored copy the signals sent
    // below lead to a new estimate.
    m_lastEstimated.reset();
    for (Gui::GuiAdventureArmy* wrapper : {m_attWrapper.get(), m_defWrapper.get()}) {
        wrapper->updateGuiState();
        wrapper->emitChanges();
    }
    // Only the attacker can earn the reward, and only if the bank could be set up again and has
    // rewards at all.
    if (bankStands && !m_setup.mapBank->rewards.empty() && attWon)
        showBankReward(info.sides[1].name);
}

// Pays the reward of the bank's variant to the attacker and lists it in a popup. Artifacts go to
// the hero's bag, creatures to the squad and resources to the kingdom. What is paid is gathered
// twice, as tiles for the popup and as texts for the sentence.
void EmulatorMainWidget::showBankReward(const QString& guardName)
{
    // The variant is one of the bank's: the setup took it through applyBank.
    const Core::LibraryMapBank* bank        = m_setup.mapBank;
    const int32_t               rewardIndex = bank->variants[size_t(m_setup.mapBankVariant)].rewardIndex;
    // The index comes from the bank's data and is checked before use; a wrong one is reported and
    // nothing is paid.
    if (rewardIndex < 0 || size_t(rewardIndex) >= bank->rewards.size()) {
        showError(tr("The creature bank %1 has no reward %2: no reward is paid.")
                      .arg(QString::fromStdString(bank->id))
                      .arg(rewardIndex));
        return;
    }
    const Core::Reward& reward = bank->rewards[size_t(rewardIndex)];
    // The sum tells whether the reward is a single thing: one resource alone gets the large
    // picture, while gold together with a unit makes 2 and gets the small one.
    const int items = int(reward.resources.data.size() + reward.units.size() + reward.artifacts.size() + reward.secSkills.size())
        + (reward.rng.luck != 0) + (reward.rng.morale != 0) + (reward.stat.ad.attack != 0) + (reward.stat.ad.defense != 0)
        + (reward.stat.magic.sp != 0) + (reward.stat.magic.intelligence != 0);

    std::shared_ptr<Core::IRandomGenerator> rng = m_rngFactory->create();
    rng->makeNewSeed();
    QList<Gui::GeneralPopupDialog::Item> popupItems;
    QStringList                          texts;
    const auto&                          allArtifacts = m_gameDatabase->artifacts()->records();
    for (const Core::ArtifactFilter& filter : reward.artifacts) {
        // A filter describes a set of artifacts, and one of the matches is drawn at random.
        const std::vector<Core::LibraryArtifactConstPtr> candidates = filterArtifacts(filter, allArtifacts);
        if (candidates.empty()) {
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "An artifact reward of the creature bank " << bank->id << " matches no artifact; it is left out";
            continue;
        }
        // The list is not empty here, so size minus 1 does not wrap around; it is the highest
        // index that may be drawn, 4 for five candidates.
        const Core::LibraryArtifactConstPtr artifact = candidates[size_t(rng->gen(candidates.size() - 1))];
        m_setup.att.hero.artifactsBag[artifact] += 1;
        const Gui::GuiArtifact* gui  = m_modelsProvider->artifacts()->find(artifact);
        const QString           name = gui ? gui->getName() : QString::fromStdString(artifact->id);
        popupItems.append(
            {Gui::pictureOrName(pixmapOf(m_graphicsLibrary, artifact->pres.iconStash), name, Gui::PictureSize::icon),
                gui ? gui->getName() : QString(), true});
        texts.append(name);
    }
    const Gui::ResourceAmountHelper helper;
    // This loop only prepares tiles and texts; the amounts are added to the kingdom in one step
    // after the units.
    for (const Gui::ResourceAmountHelper::ResourceInfo& resource : helper.trasformResourceAmount(reward.resources)) {
        texts.append(QStringLiteral("%1 %2").arg(resource.amount).arg(resource.name));
        // Without the picture, the tile with the resource's name that the resource bar shows.
        const bool         large = items == 1;
        const std::string& key   = large ? resource.resource->pres.iconLarge : resource.resource->pres.icon;
        popupItems.append({Gui::pictureOrName(pixmapOf(m_graphicsLibrary, key), resource.name,
                               large ? Gui::PictureSize::icon : Gui::PictureSize::iconSmall),
            QStringLiteral("%1").arg(resource.amount), false});
    }
    QStringList noRoom; // the creatures that found no free slot; they are not paid
    for (const Core::UnitWithCount& entry : reward.units) {
        if (!entry.id)
            continue;
        const Gui::GuiUnit* unit = m_modelsProvider->units()->find(entry.id);
        const QString       text = unit ? unit->getNameWithCount(entry.n, Gui::GuiUnit::Variation::Normal)
                                        : QStringLiteral("%1 %2").arg(entry.n).arg(QString::fromStdString(entry.id->id));
        // With no stack of the unit and no free slot the creatures are named in the second
        // sentence of the message instead of among the gains.
        if (!addRewardUnit(m_setup.att.squad, entry.id, entry.n)) {
            noRoom.append(text);
            continue;
        }
        // The squad was changed directly, so its wrapper is refreshed for each unit before the
        // next one is placed.
        m_attWrapper->getSquad()->updateGuiState();
        m_attWrapper->getSquad()->emitChanges();
        texts.append(text);
        popupItems.append({Gui::pictureOrName(pixmapOf(m_graphicsLibrary, entry.id->pres.portrait),
                               unit ? unit->getName() : QString::fromStdString(entry.id->id), Gui::PictureSize::portraitLarge),
            text, true});
        // Forced, so the attacker's estimate and incomes include the new creatures whatever the
        // signals above have led to.
        updateAttArmy(true);
    }
    addAmount(m_kingdom.currentResources, reward.resources);
    // A reward that yielded nothing to list, for example when no creature found room, gets the
    // shorter sentence.
    QString message = texts.isEmpty()
        ? tr("%1 is no problem anymore.").arg(guardName)
        : tr("%1 is no problem anymore, and %2 now in your hands.").arg(guardName, joinRewardTexts(texts, tr(" and ")));
    if (!noRoom.isEmpty())
        message += QStringLiteral("<br>")
            + tr("No room for %1: every slot of your army is taken.").arg(joinRewardTexts(noRoom, tr(" and ")));
    Gui::GeneralPopupDialog popup(m_modelsProvider, message, popupItems, true, false, this);
    popup.adjustSize();
    popup.exec();
    // The status bar shows the new resources after the popup is closed.
    m_ui->kingdomStatusWidget->update(m_kingdom);
}

}
