/*
 * Drives the hero and army editor through its child widgets, found by object name, and checks what
 * arrives in the plain army structure behind it. An edit goes from a widget through the
 * GuiAdventureArmy wrapper into the army, and the hero's dataChanged signal is counted on the way.
 * Changes written straight into the army are shown by calling refresh, and values that follow from
 * others, such as experience from level, need a new estimation first. Random numbers come from a
 * scripted generator, so drawn stack sizes can be predicted.
 */
#include "HeroWithArmyConfigWidget.hpp"

#include "StackSelectors.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "LibraryMetaTypes.hpp"
#include "GuiHero.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "ProviderTestServices.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "ScriptedRandomGenerator.hpp"
#include "TestUtils.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureEstimation.hpp"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

using Strings = std::vector<std::string>;

// The editor over an estimated sod_base army of seven stack slots (or fewer), bound and refreshed
// as its owner does; `changes` counts the hero's dataChanged.
class HeroWithArmyConfigWidgetTest : public ::testing::Test {
protected:
    HeroWithArmyConfigWidgetTest()
    {
        widget.setModels();
        bind(7);
    }

    // Can be called again to change the squad size: the army is overwritten in place, and resize
    // cuts stacks off or adds empty ones. The spy comes last, so signals from binding and the
    // first refresh are not counted, and each bind starts its count from zero.
    void bind(size_t stackCount)
    {
        army = Testing::estimatedArmy(services.database, "sod.hero.adela");
        army.squad.stacks.resize(stackCount);
        gui = std::make_unique<GuiAdventureArmy>(services.get()->units(), services.get()->heroes(), &army);
        widget.setSource(gui.get());
        widget.refresh();
        changes = std::make_unique<QSignalSpy>(gui->getHero(), &GuiAdventureHero::dataChanged);
    }

    template<class W>
    W* child(const char* name) const
    {
        W* result = widget.findChild<W*>(name);
        EXPECT_NE(result, nullptr) << name;
        return result;
    }
    void click(const char* name) const { child<QAbstractButton>(name)->click(); }

    // Estimates the army again and redraws, as the owner does after a change.
    void reestimate()
    {
        Core::AdventureEstimation(services.database).calculateArmy(army, nullptr);
        widget.refresh();
    }

    // The editor's default army of a hero record made for the test.
    void useStartStacks(std::vector<Core::LibraryHero::StartStack> stacks)
    {
        // The copy keeps the hero's other data, so only the start stacks differ. It is a member
        // because the hero is handed its address and the record has to outlive this call. The
        // drawing belongs to the reset button: the tests expect one random call per placed stack,
        // so setHero must draw nothing by itself.
        custom             = *army.hero.library;
        custom.startStacks = std::move(stacks);
        gui->getHero()->setHero(&custom);
        click("pushButtonResetHero");
    }
    Core::LibraryHero::StartStack start(const char* id, int min, int max) const
    {
        return {services.database->units()->find(id), {min, max}};
    }

    // The order of these members matters. The widget's initialiser uses services and rng, and gui
    // holds the address of army, so those come first; on destruction, which runs backwards, the
    // widget goes before the wrapper it shows.
    Testing::ProviderTestServices     services;
    Testing::ScriptedRandomGenerator  rng;
    Core::AdventureArmy               army;
    std::unique_ptr<GuiAdventureArmy> gui;
    HeroWithArmyConfigWidget          widget{services.get(), &rng, nullptr};
    std::unique_ptr<QSignalSpy>       changes;
    Core::LibraryHero                 custom;
};

TEST_F(HeroWithArmyConfigWidgetTest, FormStartsOnTheArmyPageWithTheHeroShown)
{
    EXPECT_EQ(widget.objectName(), "HeroWithArmyConfigWidget");
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(), "pageArmy");
    EXPECT_TRUE(child<QAbstractButton>("pushButtonSelectArmy")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("pushButtonTSAny")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("pushButtonOCAny")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("checkBoxUseDefaultArmy")->isChecked());
    EXPECT_EQ(child<QFrame>("stackedWidgetFrame")->property("borderStyle").toString(), "commonDark");

    click("pushButtonSelectSpells");
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(), "pageSpells");
    EXPECT_TRUE(child<QAbstractButton>("pushButtonSelectSpells")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("pushButtonSelectArmy")->isChecked());

    QSignalSpy dialog(&widget, &HeroWithArmyConfigWidget::showHeroDialog);
    click("pushButtonShowHeroDialog");
    EXPECT_EQ(dialog.count(), 1);

    auto* combo = child<ResizeableComboBox>("comboBoxHeroIdentity");
    // The combo's rows carry the library record under SourceRecordRole, so the hero is compared by
    // record and not by its shown name. The row count equals the number of heroes, so this list
    // has no empty first row.
    EXPECT_EQ(recordOf<Core::LibraryHero>(combo->currentData(SourceRecordRole)), army.hero.library);
    EXPECT_EQ(combo->count(), int(services.database->heroes()->records().size()));
    EXPECT_EQ(child<QSpinBox>("spinBoxLevel")->value(), army.hero.level);
    EXPECT_EQ(child<QSpinBox>("spinBoxAttack")->value(), army.hero.primary.ad.attack);
    // The labels give the experience range of the current level; its upper end is one point below
    // what the next level asks for.
    EXPECT_EQ(child<QLabel>("labelExperienceMin")->text(), "0");
    EXPECT_EQ(child<QLabel>("labelExperienceMax")->text(), QString::number(army.hero.estimated.experienceNextLevel - 1));
    EXPECT_FALSE(child<QLineEdit>("lineEditCustomName")->text().isEmpty());
    EXPECT_EQ(child<QTableView>("tableViewWearing")->model(), gui->getHero()->getWearingEditModel());
    EXPECT_EQ(child<QListView>("listViewSpells")->model(), gui->getHero()->getSpellbookEditModel());
}

// The filter buttons keep the form's maximum widths; a text wider than that gets a narrower or
// smaller font, so that it shows whole inside the button's frame.
TEST_F(HeroWithArmyConfigWidgetTest, TheFilterButtonsShowTheirTextsWithinTheirWidths)
{
    const std::pair<const char*, int> buttons[] = {{"pushButtonTSAny", 60}, {"pushButtonTSTreasure", 90},
        {"pushButtonTSMinor", 50}, {"pushButtonTSMajor", 50}, {"pushButtonTSRelic", 50}, {"pushButtonTSUnique", 50},
        {"pushButtonTSComplex", 50}, {"pushButtonTSScroll", 50}, {"pushButtonTSSpecial", 50}, {"pushButtonOCAny", 50},
        {"pushButtonOCStats", 50}, {"pushButtonOCSkills", 50}, {"pushButtonOCMagic", 50}, {"pushButtonOCIncome", 50},
        {"pushButtonOCMisc", 50}};
    // Widths are only settled once the buttons are laid out, so the bag page is opened, the widget
    // shown and its events processed before measuring.
    click("pushButtonSelectArtifactsBag");
    widget.resize(widget.sizeHint());
    widget.show();
    QApplication::processEvents();
    for (const auto& [name, width] : buttons) {
        auto* button = child<QPushButton>(name);
        EXPECT_EQ(button->maximumWidth(), width) << name;
        QStyleOptionButton option;
        // initFrom copies the button's size and state, from which the style works out the room
        // left inside the frame; that room, and not the full 50 or 90 pixels, is what the text
        // must fit.
        option.initFrom(button);
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width()) << name;
    }
    // Only a text that needs it is fitted.
    EXPECT_EQ(child<QPushButton>("pushButtonTSAny")->font(), widget.font());
}

// Without imported pictures the portraits and the speciality are tiles with the hero's and the
// speciality's names, in the pictures' sizes.
TEST_F(HeroWithArmyConfigWidgetTest, TheAppearancePageShowsNamedTilesForMissingPortraits)
{
    const std::pair<const char*, QSize> labels[] = {
        {"labelPortraitLarge", {58, 64}}, {"labelPortraitSmall", {48, 32}}, {"labelSpecialityIcon", {44, 44}}};
    for (const auto& [name, size] : labels) {
        const QPixmap tile = child<QLabel>(name)->pixmap(Qt::ReturnByValue);
        EXPECT_EQ(tile.size(), size) << name;
    }
    const QString name = gui->getHero()->getGuiHero()->getName(-1);
    EXPECT_EQ(child<QLabel>("labelPortraitLarge")->pixmap(Qt::ReturnByValue).toImage(),
        pictureOrName(QPixmap(), name, PictureSize::portraitLarge).toImage());
}

// An artifact without a picture is a named tile as high as the bag's rows, drawn as it is, so its
// name is neither scaled pixel by pixel nor cut at the row.
TEST_F(HeroWithArmyConfigWidgetTest, TheBagShowsNamedTilesWithinItsRows)
{
    auto*             bag   = child<QTableView>("tableViewBag");
    const QModelIndex index = bag->model()->index(0, 0);
    const QImage      tile  = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
    EXPECT_LE(tile.height(), bag->verticalHeader()->defaultSectionSize());
    // QImage treats images of different pixel formats as different, so both sides are brought to
    // one format first.
    EXPECT_EQ(tile.convertToFormat(QImage::Format_RGBA8888),
        pictureOrName(QPixmap(), index.data(Qt::DisplayRole).toString(), PictureSize::iconSmall)
            .toImage()
            .convertToFormat(QImage::Format_RGBA8888));
}

TEST_F(HeroWithArmyConfigWidgetTest, EachRealEditEmitsOnce)
{
    // A spin box signals only when its value differs from the one it holds, so writing the shown
    // values again must reach neither the hero nor its recalculation flags.
    child<QSpinBox>("spinBoxLevel")->setValue(army.hero.level);
    child<QSpinBox>("spinBoxExp")->setValue(int(army.hero.experience));
    child<QSpinBox>("spinBoxAttack")->setValue(army.hero.primary.ad.attack);
    EXPECT_EQ(changes->count(), 0);
    EXPECT_FALSE(army.hero.recalcExpFromLevel);
    EXPECT_FALSE(army.hero.recalcLevelFromExp);

    const int attack = army.hero.primary.ad.attack;
    child<QSpinBox>("spinBoxAttack")->setValue(attack + 3);
    EXPECT_EQ(changes->count(), 1);
    EXPECT_EQ(army.hero.primary.ad.attack, attack + 3);
    child<QSpinBox>("spinBoxInt")->setValue(army.hero.primary.magic.intelligence + 1);
    EXPECT_EQ(changes->count(), 2);

    // The edit raises a flag, and the experience follows when the estimation runs. The counter
    // goes from 2 to 3 for the edit and stays at 3 through estimation and redraw, as a refresh
    // must not be taken for another edit.
    child<QSpinBox>("spinBoxLevel")->setValue(10);
    EXPECT_EQ(changes->count(), 3);
    EXPECT_TRUE(army.hero.recalcExpFromLevel);
    reestimate();
    EXPECT_EQ(army.hero.level, 10);
    EXPECT_EQ(child<QSpinBox>("spinBoxExp")->value(), army.hero.experience);
    EXPECT_GT(army.hero.experience, 0);
    EXPECT_EQ(changes->count(), 3); // the redraw emits nothing

    // The other direction: 100 points are too few for the second level, so the estimation takes
    // the hero from level 10 back to 1.
    child<QSpinBox>("spinBoxExp")->setValue(100);
    EXPECT_EQ(changes->count(), 4);
    EXPECT_TRUE(army.hero.recalcLevelFromExp);
    reestimate();
    EXPECT_EQ(child<QSpinBox>("spinBoxLevel")->value(), army.hero.level);
    EXPECT_EQ(army.hero.level, 1);
}

TEST_F(HeroWithArmyConfigWidgetTest, BagButtonsActOnTheFilteredArtifactsOnly)
{
    const auto& artifacts = services.database->artifacts()->records();
    // Gives the first record of the class, or null if there is none. The cast makes both returns
    // the same type, which a lambda without a stated return type needs.
    const auto  ofClass   = [&](Core::ArtifactClass cls) {
        for (const Core::LibraryArtifact* a : artifacts)
            if (a->artifactClass == cls)
                return a;
        return static_cast<const Core::LibraryArtifact*>(nullptr);
    };
    const Core::LibraryArtifact* major = ofClass(Core::ArtifactClass::Major);
    const Core::LibraryArtifact* minor = ofClass(Core::ArtifactClass::Minor);
    ASSERT_TRUE(major && minor);
    army.hero.artifactsBag = {{major, 3}, {minor, 2}};

    click("pushButtonTSMajor");
    click("pushButtonAddAllArtifacts");
    EXPECT_EQ(changes->count(), 1);
    const QAbstractItemModel* shown = child<QTableView>("tableViewBag")->model();
    // The minor artifact is in the bag but hidden by the filter, hence one entry more than rows.
    // Each major ends with count 1, also the one that had 3, and the minor keeps its 2.
    EXPECT_EQ(int(army.hero.artifactsBag.size()), shown->rowCount() + 1);
    for (const auto& [artifact, count] : army.hero.artifactsBag)
        EXPECT_EQ(count, artifact == minor ? 2 : 1) << artifact->id;
    for (const auto& [artifact, count] : army.hero.artifactsBag)
        EXPECT_TRUE(artifact == minor || artifact->artifactClass == Core::ArtifactClass::Major) << artifact->id;

    // "Any" of the categories leaves the class filter on.
    click("pushButtonOCMagic");
    const int magicMajors = shown->rowCount();
    click("pushButtonOCAny");
    EXPECT_GT(shown->rowCount(), magicMajors);
    // Clearing also works through the filter: the majors go, and the hidden minor stays with its
    // count.
    click("pushButtonClearArtifactsBag");
    EXPECT_EQ(army.hero.artifactsBag, (std::map<Core::LibraryArtifactConstPtr, int32_t>{{minor, 2}}));

    click("pushButtonTSAny");
    EXPECT_EQ(shown->rowCount(), gui->getHero()->getBagEditModel()->rowCount());
}

TEST_F(HeroWithArmyConfigWidgetTest, AllSpellsGivesTheBookFirst)
{
    army.hero.hasSpellBook = false;
    army.hero.spellbook.clear();
    widget.refresh();
    ASSERT_FALSE(child<QCheckBox>("checkBoxHasSpellbook")->isChecked());
    click("pushButtonSelectAllSpells");
    EXPECT_TRUE(army.hero.hasSpellBook);
    EXPECT_TRUE(child<QCheckBox>("checkBoxHasSpellbook")->isChecked());
    EXPECT_EQ(int(army.hero.spellbook.size()), gui->getHero()->getSpellbookEditModel()->rowCount());
    // Keeps the comparison above from passing with nothing on both sides.
    EXPECT_GT(army.hero.spellbook.size(), 10u);
    click("pushButtonSelectNoneSpells");
    EXPECT_TRUE(army.hero.spellbook.empty());
    EXPECT_TRUE(army.hero.hasSpellBook);

    // The box is redrawn from the hero on every refresh.
    army.hero.hasSpellBook = false;
    widget.refresh();
    EXPECT_FALSE(child<QCheckBox>("checkBoxHasSpellbook")->isChecked());
    army.hero.hasSpellBook = true;
    widget.refresh();
    EXPECT_TRUE(child<QCheckBox>("checkBoxHasSpellbook")->isChecked());
}

TEST_F(HeroWithArmyConfigWidgetTest, DefaultArmyDrawsCountsAndPlacesWarMachines)
{
    const Core::LibraryUnit* ballista = services.database->units()->find("sod.unit.ballista");
    ASSERT_TRUE(ballista && ballista->bmArtifact);
    // A count is the minimum plus a random number from 0 up to and including the width of the
    // range. For 10 to 20 the call is genSmall 10, and the scripted 3 gives 13; for 4 to 7 it is
    // genSmall 3, and 2 gives 6. A range of one value still draws, with bound 0. genSmall still
    // serves a width of 255 (1 to 256), while 390 (10 to 400) goes to gen.
    const struct {
        const char*                                name;
        std::vector<Core::LibraryHero::StartStack> stacks;
        std::vector<uint64_t>                      script;
        std::vector<std::pair<std::string, int>>   squad; // the filled stacks from the first
        Strings                                    calls;
    } cases[] = {
        {"war machine between",
            {start("sod.unit.pikeman", 10, 20), start("sod.unit.ballista", 1, 1), start("sod.unit.archer", 4, 7)}, {3, 2},
            {{"sod.unit.pikeman", 13}, {"sod.unit.archer", 6}}, {"genSmall 10", "genSmall 3"}},
        {"min equals max", {start("sod.unit.archer", 5, 5)}, {0}, {{"sod.unit.archer", 5}}, {"genSmall 0"}},
        {"wide range", {start("sod.unit.pikeman", 10, 400)}, {350}, {{"sod.unit.pikeman", 360}}, {"gen 390"}},
        {"range of 255", {start("sod.unit.pikeman", 1, 256)}, {255}, {{"sod.unit.pikeman", 256}}, {"genSmall 255"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one army and one generator, so a ballista worn or calls recorded in an
        // earlier case would spoil the next.
        army.hero.artifactsOn.clear();
        rng.calls.clear();
        rng.script.assign(c.script.begin(), c.script.end());
        QSignalSpy armyChanges(gui.get(), &GuiAdventureArmy::dataChanged);
        useStartStacks(c.stacks);
        EXPECT_EQ(rng.calls, c.calls);
        for (size_t i = 0; i < army.squad.stacks.size(); ++i) {
            const Core::AdventureStack& stack = army.squad.stacks[i];
            // The war machine takes neither a random number nor a stack, so the archers after it
            // land in stack 1. Stacks past the expected ones must be empty, also those an earlier
            // case had filled.
            if (i < c.squad.size()) {
                EXPECT_EQ(stack.library, services.database->units()->find(c.squad[i].first)) << i;
                EXPECT_EQ(stack.count, c.squad[i].second) << i;
            } else {
                EXPECT_EQ(stack.count, 0) << i;
            }
        }
        const bool withMachine = c.stacks.size() > 1 && c.stacks[1].id == ballista;
        // count is asked first because operator[] would add an entry for the slot to the map being
        // checked.
        EXPECT_EQ(
            army.hero.artifactsOn.count(ballista->bmArtifact->slot) ? army.hero.artifactsOn[ballista->bmArtifact->slot] : nullptr,
            withMachine ? ballista->bmArtifact : nullptr);
        // The editors show the drawn army.
        const auto* pack = child<StackSelectorPackWidget>("stackEditorPack");
        EXPECT_EQ(pack->editors()[0]->countSpin()->value(), c.squad[0].second);
        EXPECT_GE(armyChanges.count(), 1);
    }
}

TEST_F(HeroWithArmyConfigWidgetTest, StartStackWithoutSizeTakesTheUnitsRange)
{
    // The shipped units have no range of their own with a hero; give one to a copy.
    Core::LibraryUnit unit = *services.database->units()->find("sod.unit.pikeman");
    unit.countWithHeroBase = {5, 9};
    // A zero at either end means the start stack has no usable size, and the unit's own range
    // replaces it whole: 5 to 9 has width 4, so the scripted 2 gives 7 both times.
    for (const Core::MinMax size : {Core::MinMax{0, 20}, Core::MinMax{10, 0}}) {
        rng.calls.clear();
        rng.script = {2};
        useStartStacks({{&unit, size}});
        EXPECT_EQ(rng.calls, (Strings{"genSmall 4"}));
        EXPECT_EQ(army.squad.stacks[0].library, &unit);
        EXPECT_EQ(army.squad.stacks[0].count, 7);
    }
}

TEST_F(HeroWithArmyConfigWidgetTest, StartStacksPastTheSquadAreLogged)
{
    bind(2);
    Testing::LogCapture log;
    rng.script = {0, 0, 0};
    useStartStacks({start("sod.unit.pikeman", 10, 10), start("sod.unit.archer", 4, 4), start("sod.unit.griffin", 2, 2)});
    EXPECT_EQ(army.squad.stacks[0].count, 10);
    EXPECT_EQ(army.squad.stacks[1].count, 4);
    EXPECT_TRUE(log.contains(4, "sod.unit.griffin"));
    // Only two calls although the script holds three values: a stack without a place gets no draw.
    EXPECT_EQ(rng.calls, (Strings{"genSmall 0", "genSmall 0"}));
}

TEST_F(HeroWithArmyConfigWidgetTest, ChoosingAHeroAppliesItsDefaultArmy)
{
    auto*      combo = child<ResizeableComboBox>("comboBoxHeroIdentity");
    const auto orrin = services.database->heroes()->find("sod.hero.orrin");
    int        row   = -1;
    for (int i = 0; i < combo->count() && row < 0; ++i)
        if (recordOf<Core::LibraryHero>(combo->itemData(i, SourceRecordRole)) == orrin)
            row = i;
    ASSERT_GE(row, 0);
    combo->setCurrentIndex(row);
    EXPECT_EQ(army.hero.library, orrin);
    ASSERT_FALSE(orrin->startStacks.empty());
    EXPECT_EQ(army.squad.stacks[0].library, orrin->startStacks[0].id);
    // With an empty script the draw equals its bound, the maximum less the minimum, so the count
    // comes out as the maximum.
    EXPECT_EQ(army.squad.stacks[0].count, orrin->startStacks[0].stackSize.max); // the script gives the bound

    // Without the default army only the hero changes.
    child<QCheckBox>("checkBoxUseDefaultArmy")->setChecked(false);
    // Clearing first makes a refill visible: had the default army been applied again, the first
    // stack would no longer be 0.
    gui->getSquad()->clearAll();
    combo->setCurrentIndex(row == 0 ? 1 : 0);
    EXPECT_NE(army.hero.library, orrin);
    EXPECT_EQ(army.squad.stacks[0].count, 0);
}

}
