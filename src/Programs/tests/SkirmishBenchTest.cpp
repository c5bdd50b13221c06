// The battle emulator: its adventure control, replay files, army configuration, aftermath and the
// window's battle flow in the test process, and the built program as a process.

#include "ArmyConfigWidget.hpp"
#include "BattleAftermath.hpp"
#include "EmulatorMainWidget.hpp"
#include "ReplayFileManager.hpp"

#include "AppDataFolder.hpp"
#include "GuiAppFixture.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "ReferenceAdventureControl.hpp"
#include "ShapeCursorLibrary.hpp"
#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include "BattleManager.hpp"
#include "AbstractGuiWrapperListModel.hpp"
#include "Application.hpp"
#include "GoldenStyle.hpp"
#include "BattleFieldItem.hpp"
#include "BattleWidget.hpp"
#include "DarkFrame.hpp"
#include "FileIOUtils.hpp"
#include "FlatButton.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "ResizeableComboBox.hpp"
#include "StackSelectors.hpp"
#include "UiCommonModel.hpp"
#include "HeroLevelupDialog.hpp"
#include "RandomGenerator.hpp"
#include "RandomGeneratorFactory.hpp"

#include "Battle/BattleArmy.hpp"
#include "Battle/BattleReplay.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/GeneralEstimation.hpp"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QPalette>
#include <QtGui/QWheelEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace Zarovia;
using namespace Zarovia::Testing;
using SkirmishBench::ArmyConfigWidget;
using SkirmishBench::EmulatorMainWidget;
using SkirmishBench::ReplayFileManager;
using Slot = Core::ArtifactSlotType;
using Type = Core::IAdventureSquadControl::StackAction::Type;

namespace {

void touch(const fs::path& path)
{
    std::ofstream(path) << "{}";
}

std::vector<int> counts(const Core::AdventureArmy& army)
{
    std::vector<int> result;
    for (const Core::AdventureStack& stack : army.squad.stacks)
        result.push_back(stack.isValid() ? stack.count : 0);
    return result;
}

const Core::LibraryArtifact* artifact(const Core::IGameDatabase* db, const char* id)
{
    const Core::LibraryArtifact* record = db->artifacts()->find(id);
    EXPECT_NE(record, nullptr) << id;
    return record;
}

}

// The squad's stack actions through the program's control, as the hero screen sends them.
TEST(SkirmishAdventureControl, StackActionsAndEqualSplits)
{
    ProviderTestServices services;
    struct Case {
        const char*      name;
        std::vector<int> before;
        Type             type;
        size_t           from;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"split 10", {10}, Type::EqualSplit, 0, {5, 5, 0, 0, 0, 0, 0}},
        {"split 7", {7}, Type::EqualSplit, 0, {4, 3, 0, 0, 0, 0, 0}},
        {"split 10 of two stacks", {6, 4}, Type::EqualSplit, 0, {4, 4, 2, 0, 0, 0, 0}},
        {"one off a single creature", {1}, Type::SplitOneUnit, 0, {1, 0, 0, 0, 0, 0, 0}},
        {"one off", {5}, Type::SplitOneUnit, 0, {4, 1, 0, 0, 0, 0, 0}},
        {"ones into four empty slots", {3, 9, 9, 0, 0, 0, 0}, Type::SplitOnesFill, 0, {1, 9, 9, 1, 1, 0, 0}},
        {"group together", {3, 0, 4, 5}, Type::GroupTogether, 2, {0, 0, 12, 0, 0, 0, 0}},
        {"delete", {3, 4}, Type::DeleteStack, 1, {3, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> stacks;
        for (int n : c.before)
            stacks.emplace_back("sod.unit.pikeman", n);
        ControlledArmy                            army(services.get(), "sod.hero.orrin", stacks);
        Core::IAdventureSquadControl::StackAction action;
        action.type = c.type;
        action.from = &army.army.squad.stacks[c.from];
        army.control.stackAction(action);
        EXPECT_EQ(counts(army.army), c.after) << c.name;
    }

    // Swapping two units exchanges them; two stacks of one unit merge into the acting one.
    ControlledArmy army(
        services.get(), "sod.hero.orrin", {{"sod.unit.pikeman", 3}, {"sod.unit.archer", 4}, {"sod.unit.archer", 2}});
    Core::IAdventureSquadControl::StackAction swap;
    swap.type = Type::SwapItems;
    swap.from = &army.army.squad.stacks[0];
    swap.to   = &army.army.squad.stacks[1];
    army.control.stackAction(swap);
    EXPECT_EQ(army.army.squad.stacks[0].library->id, "sod.unit.archer");
    EXPECT_EQ(army.army.squad.stacks[1].library->id, "sod.unit.pikeman");
    swap.to = &army.army.squad.stacks[2];
    army.control.stackAction(swap);
    EXPECT_EQ(counts(army.army), (std::vector<int>{6, 3, 0, 0, 0, 0, 0}));
}

TEST(SkirmishAdventureControl, ArtifactRules)
{
    ProviderTestServices         services;
    const Core::IGameDatabase*   db = services.get()->database();
    ControlledArmy               army(services.get(), "sod.hero.orrin");
    Core::AdventureHero&         hero  = army.army.hero;
    const Core::LibraryArtifact* axe   = artifact(db, "sod.artifact.centaurs_axe");
    const Core::LibraryArtifact* sword = artifact(db, "sod.artifact.blackshard_of_the_dead_knight");
    ASSERT_TRUE(axe && sword);

    // Not in the bag: refused, nothing changes.
    EXPECT_FALSE(army.control.putOnArtifact({Slot::Sword, axe, false}));
    EXPECT_TRUE(hero.artifactsOn.empty());

    hero.artifactsBag = {{axe, 1}, {sword, 1}};
    army.estimate();
    EXPECT_TRUE(army.control.putOnArtifact({Slot::Sword, axe, false}));
    EXPECT_EQ(hero.artifactsOn.at(Slot::Sword), axe);
    EXPECT_FALSE(hero.artifactsBag.contains(axe));
    // An occupied slot with the keep flag is refused; without it the old artifact goes back.
    EXPECT_FALSE(army.control.putOnArtifact({Slot::Sword, sword, true}));
    EXPECT_EQ(hero.artifactsOn.at(Slot::Sword), axe);
    EXPECT_TRUE(army.control.putOnArtifact({Slot::Sword, sword, false}));
    EXPECT_EQ(hero.artifactsOn.at(Slot::Sword), sword);
    EXPECT_EQ(hero.artifactsBag.at(axe), 1);
    army.control.takeOffArtifact(Slot::Sword);
    EXPECT_FALSE(hero.artifactsOn.contains(Slot::Sword));
    EXPECT_EQ(hero.artifactsBag.at(sword), 1);

    // A set with one part missing is not assembled; a complete one is, and comes apart again.
    const Core::LibraryArtifact* collar = artifact(db, "sod.artifact.collar_of_conjuring");
    const Core::LibraryArtifact* ring   = artifact(db, "sod.artifact.ring_of_conjuring");
    const Core::LibraryArtifact* cape   = artifact(db, "sod.artifact.cape_of_conjuring");
    const Core::LibraryArtifact* set    = artifact(db, "sod.artifact.ring_of_the_magi");
    ASSERT_TRUE(collar && ring && cape && set);
    hero.artifactsOn = {{Slot::Neck, collar}, {Slot::Ring1, ring}};
    army.estimate();
    army.control.assembleArtifact(Slot::Neck);
    EXPECT_EQ(hero.artifactsOn.size(), 2u);
    hero.artifactsOn[Slot::Cape] = cape;
    army.estimate();
    army.control.assembleArtifact(Slot::Neck);
    EXPECT_EQ(hero.artifactsOn, (std::map<Slot, Core::LibraryArtifactConstPtr>{{Slot::Ring1, set}}));
    army.control.disassembleArtifact(Slot::Ring1);
    EXPECT_EQ(hero.artifactsOn,
        (std::map<Slot, Core::LibraryArtifactConstPtr>{{Slot::Neck, collar}, {Slot::Cape, cape}, {Slot::Ring, ring}}));

    // A part that finds no free slot goes to the bag, never into a slot that is none.
    hero.artifactsOn = {{Slot::Ring1, set}, {Slot::Ring, sword}};
    hero.artifactsBag.clear();
    hero.artifactsOn.erase(Slot::Ring);
    hero.artifactsOn[Slot::Neck] = nullptr;
    army.estimate();
    army.control.disassembleArtifact(Slot::Ring1);
    EXPECT_FALSE(hero.artifactsOn.contains(Slot::Invalid));
    int placed = 0;
    for (const Core::LibraryArtifact* part : {collar, ring, cape}) {
        bool worn = false;
        for (const auto& [slot, on] : hero.artifactsOn)
            worn = worn || on == part;
        placed += worn || hero.artifactsBag.contains(part);
    }
    EXPECT_EQ(placed, 3);
}

TEST(SkirmishReplayFiles, NamesOrderRenameAndClear)
{
    TempDir           tmp;
    const fs::path    root = tmp / "deep/Replays";
    ReplayFileManager replays;
    replays.setRootFolder(root);
    ASSERT_TRUE(fs::is_directory(root));
    replays.refresh();
    EXPECT_EQ(replays.rowCount(), 0);
    EXPECT_EQ(replays.makeNewRecord().name, "Replay1");
    EXPECT_EQ(replays.makeNewRecord().path, root / "Replay1.json");

    // Oldest first, whatever the names; any regular file counts, folders do not.
    touch(root / "Replay3.json");
    touch(root / "Replay1.json");
    touch(root / "notes.txt");
    fs::create_directory(root / "folder.json");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(root / "Replay3.json", now - std::chrono::hours(3));
    fs::last_write_time(root / "Replay1.json", now - std::chrono::hours(2));
    fs::last_write_time(root / "notes.txt", now - std::chrono::hours(1));
    replays.refresh();
    ASSERT_EQ(replays.rowCount(), 3);
    EXPECT_EQ(replays.data(replays.index(0), Qt::DisplayRole).toString(), "Replay3");
    EXPECT_EQ(replays.data(replays.index(1), Qt::DisplayRole).toString(), "Replay1");
    EXPECT_EQ(replays.data(replays.index(2), Qt::DisplayRole).toString(), "notes");
    EXPECT_FALSE(replays.data(replays.index(0), Qt::EditRole).isValid());
    EXPECT_EQ(replays.makeNewRecord().name, "Replay2");

    // Renames stay inside the folder and never replace a file.
    QString error;
    for (const QString& bad : {QString(), QString("Replay3"), QString("../escaped"), QString("a/b"), QString(".."),
             QString("/abs"), QString("sub\\name")}) {
        EXPECT_FALSE(replays.rename(0, bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(replays.rename(3, "past the end"));
    EXPECT_FALSE(fs::exists(tmp / "deep/escaped.json"));
    EXPECT_TRUE(fs::exists(root / "Replay3.json"));
    EXPECT_TRUE(fs::exists(root / "Replay1.json"));
    const QString utf8 = QString::fromUtf8("Битва über");
    ASSERT_TRUE(replays.rename(0, utf8, &error)) << error.toStdString();
    EXPECT_TRUE(fs::exists(root / fs::path(u8"Битва über.json")));
    EXPECT_EQ(replays.record(0).name, utf8);
    replays.refresh();
    EXPECT_EQ(replays.record(0).name, utf8);

    // Clearing deletes the replays and keeps the other files.
    replays.clearAll();
    EXPECT_EQ(replays.rowCount(), 1);
    EXPECT_TRUE(fs::exists(root / "notes.txt"));
    EXPECT_TRUE(fs::exists(root / "folder.json"));
    EXPECT_FALSE(fs::exists(root / "Replay1.json"));
    EXPECT_FALSE(fs::exists(root / fs::path(u8"Битва über.json")));
}

TEST(SkirmishArmyConfig, BudgetsRandomStacksAndBankFill)
{
    std::vector<int64_t> budgets;
    for (int32_t share : ArmyConfigWidget::valueShares(7))
        budgets.push_back(100000 / share);
    EXPECT_EQ(budgets, (std::vector<int64_t>{11111, 11111, 11111, 12500, 14285, 20000, 20000}));
    EXPECT_EQ(ArmyConfigWidget::valueShares(9).back(), 5);

    ProviderTestServices       services;
    const Core::IGameDatabase* db = services.get()->database();
    Core::RandomGenerator      rng;
    rng.setSeed(5);
    // Nothing of the tier is affordable: an empty slot, the whole budget kept.
    int64_t budget = 1;
    EXPECT_EQ(ArmyConfigWidget::pickRandomStack(*services.get()->units(), 70, nullptr, budget, rng).unit, nullptr);
    EXPECT_EQ(budget, 1);
    budget                         = 20000;
    const ArmyConfigWidget::Pick p = ArmyConfigWidget::pickRandomStack(*services.get()->units(), 10, nullptr, budget, rng);
    ASSERT_NE(p.unit, nullptr);
    EXPECT_GE(p.unit->level, 10);
    EXPECT_LE(p.unit->level, 19);
    EXPECT_GT(p.unit->value, 0);
    EXPECT_EQ(budget, 20000 - int64_t(p.unit->value) * p.count);
    EXPECT_LT(budget, p.unit->value);

    // A bank variant's guards fill the first slots and empty the others.
    const Core::LibraryMapBank* bank = nullptr;
    for (const Core::LibraryMapBank* candidate : db->mapBanks()->records())
        if (!bank && !candidate->variants.empty() && !candidate->variants[0].guards.empty())
            bank = candidate;
    ASSERT_NE(bank, nullptr);
    ControlledArmy army(services.get(), "sod.hero.orrin", std::vector<std::pair<std::string, int>>(7, {"sod.unit.pikeman", 9}));
    ASSERT_TRUE(SkirmishBench::setBankGuards(army.army.squad, *bank, 0));
    const auto& guards = bank->variants[0].guards;
    for (size_t i = 0; i < 7; ++i) {
        const Core::AdventureStack& stack = army.army.squad.stacks[i];
        if (i < guards.size())
            EXPECT_EQ(std::pair(stack.library, stack.count), std::pair(guards[i].id, guards[i].n)) << i;
        else
            EXPECT_FALSE(stack.isValid()) << i;
    }
    std::string error;
    const auto  before = counts(army.army);
    EXPECT_FALSE(SkirmishBench::setBankGuards(army.army.squad, *bank, int(bank->variants.size()), &error));
    EXPECT_NE(error.find(bank->id), std::string::npos) << error;
    EXPECT_EQ(counts(army.army), before);
}

TEST(SkirmishAftermath, LossesWriteBackAndRewardTexts)
{
    ProviderTestServices services;
    ControlledArmy       att(services.get(), "sod.hero.orrin", {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 5}, {}});
    ControlledArmy       def(services.get(), "sod.hero.orrin", {{"sod.unit.skeleton", 20}, {"sod.unit.lich", 2}});
    def.army.hero               = Core::AdventureHero();
    Core::AdventureArmy attCopy = att.army;
    Core::AdventureArmy defCopy = def.army;
    Core::BattleArmy    attBattle(&attCopy, Core::BattleStack::Side::Attacker);
    Core::BattleArmy    defBattle(&defCopy, Core::BattleStack::Side::Defender);
    attBattle.squad->stacks[0].count = 4; // pikemen lost 6
    attBattle.hero.mana              = 3;
    for (Core::BattleStack& stack : defBattle.squad->stacks)
        stack.count = 0;

    const SkirmishBench::SideLosses attLosses = SkirmishBench::computeLosses(attBattle);
    const SkirmishBench::SideLosses defLosses = SkirmishBench::computeLosses(defBattle);
    ASSERT_EQ(attLosses.entries.size(), 1u);
    EXPECT_EQ(attLosses.entries[0].lost, 6);
    EXPECT_FALSE(attLosses.entries[0].wipedOut);
    ASSERT_EQ(defLosses.entries.size(), 2u);
    EXPECT_TRUE(defLosses.entries[1].wipedOut);
    const int64_t health =
        20 * defCopy.squad.stacks[0].estimated.primary.maxHealth + 2 * defCopy.squad.stacks[1].estimated.primary.maxHealth;
    EXPECT_GT(health, 0);
    EXPECT_EQ(defLosses.experience, health);
    // The strongest unit names a side without hero.
    EXPECT_EQ(defLosses.mainUnit->id, "sod.unit.lich");
    EXPECT_TRUE(SkirmishBench::hasWon(attBattle));
    EXPECT_FALSE(SkirmishBench::hasWon(defBattle));

    const int64_t experience = att.army.hero.experience;
    SkirmishBench::writeBack(att.army, attBattle, defLosses, true);
    SkirmishBench::writeBack(def.army, defBattle, attLosses, false);
    EXPECT_EQ(counts(att.army), (std::vector<int>{4, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(att.army.hero.mana, 3);
    EXPECT_EQ(att.army.hero.experience, experience + health);
    EXPECT_EQ(counts(def.army), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(def.army.squad.stacks[0].library, nullptr);

    // Reward creatures join their unit's stack, else the first empty slot, else are lost.
    const Core::LibraryUnit* archer = services.get()->database()->units()->find("sod.unit.archer");
    const Core::LibraryUnit* lich   = services.get()->database()->units()->find("sod.unit.lich");
    EXPECT_TRUE(SkirmishBench::addRewardUnit(att.army.squad, archer, 3));
    EXPECT_TRUE(SkirmishBench::addRewardUnit(att.army.squad, lich, 2));
    EXPECT_EQ(counts(att.army), (std::vector<int>{4, 8, 2, 0, 0, 0, 0}));
    Core::AdventureSquad full;
    full.stacks.assign(7, Core::AdventureStack(archer, 1));
    EXPECT_FALSE(SkirmishBench::addRewardUnit(full, lich, 1));

    const QString andText = " and ";
    EXPECT_EQ(SkirmishBench::joinRewardTexts({}, andText), "");
    EXPECT_EQ(SkirmishBench::joinRewardTexts({"a"}, andText), "a");
    EXPECT_EQ(SkirmishBench::joinRewardTexts({"a", "b"}, andText), "a and b");
    EXPECT_EQ(SkirmishBench::joinRewardTexts({"a", "b", "c"}, andText), "a, b and c");
}

namespace {

// The window over the shipped sod_base, its replay folder in a temporary application-data folder.
struct WindowFixture {
    AppDataFolder                       appData;
    ProviderTestServices                services;
    Core::RandomGeneratorFactory        factory;
    ShapeCursorLibrary                  cursors;
    std::unique_ptr<EmulatorMainWidget> window;

    explicit WindowFixture(const std::function<void(const fs::path& appData)>& prepare = {})
    {
        if (prepare) {
            fs::create_directories(appData.folder());
            prepare(appData.folder());
        }
        makeWindow();
    }

    // A new window over the pack with the pictures added (as after an import).
    void withPictures(const std::function<void(SpritePack& pack)>& add)
    {
        window.reset();
        add(services.services.pack);
        services.rebuild();
        makeWindow();
    }

    void makeWindow()
    {
        window = std::make_unique<EmulatorMainWidget>(services.services.graphics.get(), &cursors, services.get()->database(),
            &factory, &services.services.musicBox, &services.services.settings, services.get(), nullptr);
    }

    fs::path replayFolder() const { return appData.folder() / "Replays"; }

    void setArmies()
    {
        const Core::IGameDatabase* db    = services.get()->database();
        auto&                      setup = window->setup();
        Core::resetToRecordStart(setup.att.hero, db->heroes()->find("sod.hero.orrin"));
        setup.def.hero = Core::AdventureHero();
        setup.att.squad.stacks.assign(7, {});
        setup.def.squad.stacks.assign(7, {});
        setup.att.squad.stacks[0] = {db->units()->find("sod.unit.swordsman"), 20};
        setup.att.squad.stacks[1] = {db->units()->find("sod.unit.archer"), 15};
        setup.def.squad.stacks[0] = {db->units()->find("sod.unit.skeleton"), 12};
        setup.mapBank             = nullptr;
        window->applyFieldPreset();
        window->updateAttArmy(true);
        window->updateDefArmy(true);
    }
};

}

TEST(SkirmishWindow, QuickCombatWritesAReplayThatRepeatsTheOutcome)
{
    WindowFixture f;
    f.setArmies();
    const auto before  = f.window->setup().att;
    int        dialogs = 0;
    // The result dialog is accepted; the level-up dialogs that may follow too.
    QTimer accepter;
    QObject::connect(&accepter, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->accept();
        }
    });
    accepter.start(10);
    EXPECT_EQ(f.window->execBattle(false, true), 1);
    accepter.stop();
    EXPECT_GE(dialogs, 1);

    ASSERT_EQ(f.window->replays()->rowCount(), 1);
    const fs::path path = f.window->replays()->record(0).path;
    EXPECT_EQ(path, f.replayFolder() / "Replay1.json");
    Core::AdventureReplayData replay;
    ASSERT_TRUE(replay.load(path, f.services.get()->database()));
    EXPECT_FALSE(replay.bat.records.empty());
    EXPECT_EQ(replay.seed, f.window->setup().seed);
    EXPECT_EQ(replay.att.squad.stacks, before.squad.stacks);
    EXPECT_TRUE(replay.att.squad.summonedStacks.empty());

    // The replay on a fresh battle ends as the written-back setup says.
    Core::AdventureEstimation estimation(f.services.get()->database());
    estimation.calculateArmy(replay.att, replay.terrain);
    estimation.calculateArmy(replay.def, replay.terrain);
    Core::BattleArmy att(&replay.att, Core::BattleStack::Side::Attacker);
    Core::BattleArmy def(&replay.def, Core::BattleStack::Side::Defender);
    auto             rng = f.factory.create();
    rng->setSeed(replay.seed);
    Core::BattleManager manager(att, def, replay.field, rng, f.services.get()->database()->gameRules(),
        [&](Core::BattleStack::Side side, Core::LibraryUnitConstPtr unit, int32_t count) {
            Core::AdventureArmy& army = side == Core::BattleStack::Side::Attacker ? replay.att : replay.def;
            return &army.squad.summonedStacks.emplace_back(unit, count);
        });
    manager.start();
    Core::BattleReplayPlayer player(manager, replay.bat);
    while (player.getPos() < player.getSize())
        ASSERT_NO_THROW(player.executeCurrent());
    EXPECT_TRUE(manager.isFinished());
    Core::AdventureArmy expected = replay.att;
    SkirmishBench::writeBack(expected, att, SkirmishBench::computeLosses(def), SkirmishBench::hasWon(att));
    EXPECT_EQ(counts(expected), counts(f.window->setup().att));
}

TEST(SkirmishWindow, ABattleClosedAtOnceNeverStarts)
{
    WindowFixture f;
    f.setArmies();
    const auto         before = counts(f.window->setup().att);
    ModalDialogHandler closer([](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(f.window->execBattle(false, false), 0);
    EXPECT_EQ(closer.runs(), 1);
    // Past the start delay: the timer went with the battle dialog.
    QElapsedTimer waited;
    waited.start();
    spinUntil([&] { return waited.elapsed() >= 500; });
    EXPECT_EQ(counts(f.window->setup().att), before);
    // The replay of the setup was written before the battle.
    EXPECT_EQ(f.window->replays()->rowCount(), 1);
}

namespace {

int skillPoints(const Core::AdventureHero& hero)
{
    int points = 0;
    for (const Core::HeroSkill& entry : hero.secSkills)
        points += entry.level + 1;
    return points;
}

// The choice buttons of the level-up dialog are its two 42 x 42 flat buttons; the third one is OK.
std::vector<Gui::FlatButton*> levelupButtons(const Gui::HeroLevelupDialog& dialog)
{
    std::vector<Gui::FlatButton*> choices, ok;
    for (Gui::FlatButton* button : dialog.findChildren<Gui::FlatButton*>())
        (button->size() == QSize(42, 42) ? choices : ok).push_back(button);
    choices.insert(choices.end(), ok.begin(), ok.end());
    return choices;
}

}

// The level-up dialog only reports the user's answer and stays open: the program goes on to the
// next level at a click on a choice and OK, at Escape and at a close request, one dialog for all.
TEST(SkirmishWindow, LevelUpsGoOnAtTheUsersAnswer)
{
    WindowFixture f;
    f.setArmies();
    auto& hero      = f.window->setup().att.hero;
    hero.experience = Core::GeneralEstimation::getExperienceForLevel(hero.level + 3);
    const int start = hero.level;

    std::vector<int>                        levels; // the level each answer was given at
    std::vector<int>                        points; // the skill points before each answer
    std::set<const Gui::HeroLevelupDialog*> dialogs;
    int                                     waited = 0, unstuck = 0;
    QTimer                                  poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Gui::HeroLevelupDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!levels.empty() && levels.back() == hero.level) {
            // The answer did not reach the program; free it so that the test ends.
            if (++waited > 100) {
                ++unstuck;
                waited = 0;
                dialog->done(QDialog::Accepted);
            }
            return;
        }
        waited = 0;
        dialogs.insert(dialog);
        levels.push_back(hero.level);
        points.push_back(skillPoints(hero));
        const auto buttons = levelupButtons(*dialog);
        ASSERT_EQ(buttons.size(), 3u);
        // The experience picture in its frame is, without an import, the tile with its name.
        int statTiles = 0;
        for (const Gui::DarkFrameLabelIcon* framed : dialog->findChildren<Gui::DarkFrameLabelIcon*>())
            statTiles += framed->pixmap(Qt::ReturnByValue).size() == Gui::PictureSize::statIcon;
        EXPECT_EQ(statTiles, 1);
        switch (levels.size()) {
            case 1:
                // The second choice where there are two, then OK.
                if (buttons[1]->isVisible())
                    QTest::mouseClick(buttons[1], Qt::LeftButton);
                ASSERT_TRUE(buttons[2]->isEnabled());
                QTest::mouseClick(buttons[2], Qt::LeftButton);
                break;
            case 2: QTest::keyClick(dialog, Qt::Key_Escape); break;
            default: dialog->close(); break;
        }
    });
    poll.start(10);
    f.window->showLevelups(true);
    poll.stop();

    EXPECT_EQ(unstuck, 0) << "an answer left the program waiting";
    EXPECT_EQ(levels, (std::vector<int>{start + 1, start + 2, start + 3}));
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(hero.level, start + 3);
    // OK learnt the chosen skill.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], points[0] + 1);
    // The dialog is gone once no level is due.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<Gui::HeroLevelupDialog*>(widget));
}

namespace {

// Answers every modal dialog of the window as it comes: a battle dialog is closed at once (so the
// battle never starts), every other one accepted. Keeps each dialog's texts.
struct DialogAnswerer {
    QStringList                   texts;
    int                           battleStacks = -1;      // stack sprites of the last battle dialog
    std::function<void(QDialog*)> inspect;                // each other dialog, before it is accepted
    bool                          byReturn       = false; // accept with the Return key where the dialog takes it
    int                           returnsIgnored = 0;
    ModalDialogHandler            handler{[this](QDialog* dialog) { answer(dialog); }, ModalDialogHandler::Take::Every};

    void answer(QDialog* dialog)
    {
        if (auto* battle = qobject_cast<Gui::BattleWidget*>(dialog)) {
            battleStacks = int(battle->fieldItem()->stacksGroup()->childItems().size());
            battle->reject();
            return;
        }
        QStringList labels;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            labels.append(label->text());
        texts.append(labels.join(' '));
        if (inspect)
            inspect(dialog);
        // The level-up dialog stays open on its answer, and waits for a choice where it offers two.
        if (byReturn && !qobject_cast<Gui::HeroLevelupDialog*>(dialog)) {
            QTest::keyClick(dialog, Qt::Key_Return);
            if (!dialog->isVisible())
                return;
            ++returnsIgnored;
        }
        dialog->accept();
    }

    int count(const QString& part) const { return int(texts.filter(part).size()); }
};

template<class T = QWidget>
T* child(const QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}

// Start with an army that has no units (as the loser's after a fight) says which side it is and
// fights no battle: no battle window, no replay file.
TEST(SkirmishWindow, AnArmyWithoutUnitsIsNamedAndNoBattleStarts)
{
    struct Case {
        const char* name;
        bool        emptyAtt;
        bool        emptyDef;
        const char* message;
    };
    const Case cases[] = {
        {"attacker", true, false, "The attacker's army has no units"},
        {"defender", false, true, "The defender's army has no units"},
        {"both", true, true, "Neither army has units"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        f.setArmies();
        if (c.emptyAtt)
            f.window->setup().att.squad.stacks.assign(7, {});
        if (c.emptyDef)
            f.window->setup().def.squad.stacks.assign(7, {});
        DialogAnswerer answers;
        child<QPushButton>(f.window.get(), "pushButtonStart")->click();
        EXPECT_EQ(answers.count(c.message), 1) << c.name << ": " << answers.texts.join('\n').toStdString();
        EXPECT_EQ(answers.texts.size(), 1) << c.name;
        EXPECT_EQ(answers.battleStacks, -1) << c.name;
        EXPECT_EQ(f.window->replays()->rowCount(), 0) << c.name;
        EXPECT_TRUE(fs::is_empty(f.replayFolder())) << c.name;
    }
}

// The replay buttons act on replays: without any they are off, with one they are on.
TEST(SkirmishWindow, TheReplayButtonsAreOnWhileThereIsAReplay)
{
    const char* const buttons[] = {
        "pushButtonRenameReplay", "pushButtonClearReplays", "pushButtonReplayLoadAdv", "pushButtonReplayBattle"};
    const auto enabled = [&](const WindowFixture& f) {
        std::vector<bool> result;
        for (const char* name : buttons)
            result.push_back(child(f.window.get(), name)->isEnabled());
        return result;
    };
    const std::vector<bool> off(4, false), on(4, true);
    WindowFixture           f;
    EXPECT_EQ(enabled(f), off);
    f.setArmies();
    DialogAnswerer answers;
    EXPECT_EQ(f.window->execBattle(false, true), 1);
    EXPECT_EQ(enabled(f), on);
    // Nothing selected: only clearing is left.
    child<QComboBox>(f.window.get(), "comboBoxReplaySelect")->setCurrentIndex(-1);
    EXPECT_EQ(enabled(f), (std::vector<bool>{false, true, false, false}));
    child<QPushButton>(f.window.get(), "pushButtonClearReplays")->click();
    EXPECT_EQ(f.window->replays()->rowCount(), 0);
    EXPECT_EQ(enabled(f), off);

    // Replays already in the folder at the start.
    WindowFixture listed([](const fs::path& appData) {
        fs::create_directories(appData / "Replays");
        touch(appData / "Replays/Replay1.json");
    });
    EXPECT_EQ(enabled(listed), on);
}

TEST(SkirmishWindow, AnUnusableReplayFolderTurnsReplaysOff)
{
    // A file where the folder should be: listing it fails.
    WindowFixture  f([](const fs::path& appData) { touch(appData / "Replays"); });
    DialogAnswerer answers;
    ASSERT_TRUE(spinUntil([&] { return !answers.texts.isEmpty(); }));
    EXPECT_EQ(answers.count("replays are off"), 1) << answers.texts.join('\n').toStdString();
    for (const char* name : {"pushButtonRenameReplay", "pushButtonClearReplays", "pushButtonReplayLoadAdv",
             "pushButtonReplayBattle", "checkBoxEnableRecording"})
        EXPECT_FALSE(child(f.window.get(), name)->isEnabled()) << name;
    EXPECT_FALSE(child<QCheckBox>(f.window.get(), "checkBoxEnableRecording")->isChecked());

    // Battles still run, without replay files.
    f.setArmies();
    EXPECT_EQ(f.window->execBattle(false, true), 1);
    EXPECT_EQ(f.window->replays()->rowCount(), 0);
    EXPECT_TRUE(fs::is_regular_file(f.replayFolder()));
}

namespace {

// The programs' own style for as long as it lives.
struct ProgramStyle {
    ProgramStyle()
        : previous(QApplication::style()->objectName())
        , palette(QApplication::palette())
    {
        QApplication::setStyle(new Gui::GoldenStyle);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    ~ProgramStyle()
    {
        QApplication::setStyle(previous);
        QApplication::setPalette(palette);
    }

    QString  previous;
    QPalette palette;
};

}

// The window as the program builds it, with the notice of a first start, on a 1366 x 768 screen
// under a title bar and a panel, and on a 1600 x 1000 one: the preset, replay and start rows, the
// resources and the notice are always in it at their heights; the armies are whole with the
// desktop's usual font, and with a large one whole only on the larger screen, else they scroll.
TEST(SkirmishWindow, FitsASmallLaptopScreen)
{
    using Option = Gui::Application::Option;
    struct Case {
        int   points;
        QSize size;
        bool  armiesScroll;
    };
    const ProgramStyle style;
    const QFont        font = QApplication::font();
    for (const Case& c : {Case{9, {1366, 700}, false}, Case{12, {1366, 700}, true}, Case{12, {1600, 960}, false}}) {
        SCOPED_TRACE(std::to_string(c.points) + " pt in " + std::to_string(c.size.height()));
        QApplication::setFont(QFont(font.family(), c.points));
        GuiAppFixture fixture;
        fixture.writeIni({{"global/databaseIdList", "sod_base"}});
        Gui::Application& app = fixture.start(
            {Option::QtResources, Option::GraphicsLibrary, Option::CursorLibrary, Option::ModelsProvider}, "SkirmishBench");
        ASSERT_TRUE(app.load());
        EmulatorMainWidget window(app.getGraphicsLibrary(), app.getCursorLibrary(), app.getGameDatabase(),
            fixture.core.getRandomGeneratorFactory(), nullptr, app.getAppSettings(), app.getModelsProvider(), nullptr);
        ASSERT_NE(Gui::addNoImportNotice(&window), nullptr);
        window.resize(c.size);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.size(), c.size);
        for (const char* name : {"comboBoxTerrain", "comboBoxObjectPreset", "scrollAreaArmies", "pushButtonReplayBattle",
                 "pushButtonStart", "kingdomStatusWidget", "labelNoImport"}) {
            const QWidget* widget = child(&window, name);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->isVisible()) << name;
            EXPECT_TRUE(window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()))) << name;
            if (widget->minimumHeight() != widget->maximumHeight()) {
                EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name;
            }
        }
        const auto* armies = child<QScrollArea>(&window, "scrollAreaArmies");
        EXPECT_EQ(armies->verticalScrollBar()->maximum() > 0, c.armiesScroll);
        if (!c.armiesScroll) {
            EXPECT_EQ(armies->horizontalScrollBar()->maximum(), 0);
        }
    }
    QApplication::setFont(font);
}

// "Clear all replays" asks first and names the folder: a no keeps every replay, a yes clears them;
// with no replay listed there is nothing to ask.
TEST(SkirmishWindow, ClearingTheReplaysAsksFirst)
{
    WindowFixture f([](const fs::path& appData) {
        fs::create_directories(appData / "Replays");
        touch(appData / "Replays/Replay1.json");
        touch(appData / "Replays/Replay2.json");
    });
    ASSERT_EQ(f.window->replays()->rowCount(), 2);
    auto*   clear = child<QPushButton>(f.window.get(), "pushButtonClearReplays");
    QString asked;
    for (const bool yes : {false, true}) {
        ModalDialogHandler answer([&](QDialog* dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                asked += label->text();
            yes ? dialog->accept() : dialog->reject();
        });
        clear->click();
        EXPECT_EQ(answer.runs(), 1);
        EXPECT_EQ(fs::exists(f.replayFolder() / "Replay1.json"), !yes);
        EXPECT_EQ(fs::exists(f.replayFolder() / "Replay2.json"), !yes);
        EXPECT_EQ(f.window->replays()->rowCount(), yes ? 0 : 2);
    }
    EXPECT_TRUE(asked.contains("Delete all 2 replays")) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromStdString(f.replayFolder().string()))) << asked.toStdString();

    ModalDialogHandler none([](QDialog* dialog) { dialog->reject(); });
    clear->click();
    QApplication::processEvents();
    EXPECT_EQ(none.runs(), 0);
}

TEST(SkirmishWindow, AReplayThatDoesNotLoadKeepsTheSetup)
{
    WindowFixture f([](const fs::path& appData) {
        fs::create_directories(appData / "Replays");
        touch(appData / "Replays/Broken.json");
    });
    f.setArmies();
    ASSERT_EQ(f.window->replays()->rowCount(), 1);
    const Core::AdventureReplayData before = f.window->setup();
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"no JSON", "{\"adv\":"},
        {"a structure error after some commands", R"({"bat":{"records":[{"type":"guard"},5]}})"},
    };
    for (const Case& c : cases) {
        std::ofstream(f.replayFolder() / "Broken.json", std::ios::trunc) << c.content;
        DialogAnswerer answers;
        child<QPushButton>(f.window.get(), "pushButtonReplayLoadAdv")->click();
        EXPECT_EQ(answers.count("could not be loaded"), 1) << c.name << ": " << answers.texts.join('\n').toStdString();
        const Core::AdventureReplayData& after = f.window->setup();
        EXPECT_EQ(after.att.hero.library, before.att.hero.library) << c.name;
        EXPECT_EQ(after.att.squad.stacks, before.att.squad.stacks) << c.name;
        EXPECT_EQ(after.def.squad.stacks, before.def.squad.stacks) << c.name;
        EXPECT_EQ(after.terrain, before.terrain) << c.name;
        EXPECT_EQ(after.seed, before.seed) << c.name;
    }
}

TEST(SkirmishWindow, AReplayThatCannotBeSavedIsShown)
{
    // A folder named like the first replay: its file can not be written.
    WindowFixture f([](const fs::path& appData) { fs::create_directories(appData / "Replays/Replay1.json"); });
    f.setArmies();
    DialogAnswerer answers;
    EXPECT_EQ(f.window->execBattle(false, false), 0);
    // Once before the battle and once after it, as recording is on.
    EXPECT_EQ(answers.count("could not be saved"), 2) << answers.texts.join('\n').toStdString();
    EXPECT_GE(answers.battleStacks, 0);
}

TEST(SkirmishWindow, AReloadedReplayBringsTheWarMachineOnce)
{
    WindowFixture f;
    f.setArmies();
    const Core::IGameDatabase* db             = f.services.get()->database();
    auto&                      setup          = f.window->setup();
    setup.att.hero.artifactsOn[Slot::BmShoot] = artifact(db, "sod.artifact.ballista");
    setup.field.layout                        = Core::FieldLayout::Standard;
    ASSERT_FALSE(setup.field.calcBM(true, Slot::BmShoot).isUnset());
    f.window->updateAttArmy(true);
    const auto squad = setup.att.squad.stacks;

    DialogAnswerer answers;
    EXPECT_EQ(f.window->execBattle(false, false), 0);
    const int fought = answers.battleStacks;
    // Two attacker stacks, the ballista and one defender stack.
    EXPECT_EQ(fought, 4);
    EXPECT_EQ(setup.att.squad.stacks, squad);
    EXPECT_TRUE(setup.att.squad.summonedStacks.empty());

    // The stored army is the squad without the machine, which comes from the worn artifact again.
    ASSERT_EQ(f.window->replays()->rowCount(), 1);
    const fs::path path = f.window->replays()->record(0).path;
    EXPECT_EQ(Kestrum::readFileIntoBuffer(path).find("sod.unit.ballista"), std::string::npos);
    Core::AdventureReplayData stored;
    ASSERT_TRUE(stored.load(path, db));
    EXPECT_EQ(stored.att.squad.stacks, squad);
    EXPECT_EQ(stored.att.hero.artifactsOn.at(Slot::BmShoot), artifact(db, "sod.artifact.ballista"));

    answers.battleStacks = -1;
    EXPECT_EQ(f.window->execBattle(true, false), 0);
    EXPECT_EQ(answers.battleStacks, fought);
}

TEST(SkirmishWindow, ABankRewardOutOfRangeSaysSo)
{
    struct Case {
        const char* name;
        int32_t     variant;
        int32_t     rewardIndex;
        const char* message;
    };
    const Case cases[] = {
        {"reward index", 0, 5, "has no reward 5"},
        {"variant", 3, 0, "has no guard variant 3"},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        f.setArmies();
        Core::LibraryMapBank bank;
        bank.id = "test.bank";
        bank.rewards.resize(1);
        bank.variants.resize(1);
        bank.variants[0].rewardIndex     = c.rewardIndex;
        f.window->setup().mapBank        = &bank;
        f.window->setup().mapBankVariant = c.variant;
        DialogAnswerer answers;
        EXPECT_EQ(f.window->execBattle(false, true), 1) << c.name;
        ASSERT_GE(answers.count("Glorious victory"), 1) << c.name << ": " << answers.texts.join('\n').toStdString();
        EXPECT_EQ(answers.count(c.message), 1) << c.name << ": " << answers.texts.join('\n').toStdString();
        EXPECT_EQ(answers.count("test.bank"), 1) << c.name;
        EXPECT_EQ(answers.count("no problem anymore"), 0) << c.name;
    }
}

// The reward of a won bank fight shows each resource as its picture, or without one as the tile
// with its name that the resource bar shows; the unit as its portrait or a tile with its name.
TEST(SkirmishWindow, TheBankRewardShowsPicturesOrTheirNamedTiles)
{
    WindowFixture                f;
    const Core::IGameDatabase*   db   = f.services.get()->database();
    const Core::LibraryResource* wood = db->resources()->find("sod.resource.wood");
    const Core::LibraryResource* ore  = db->resources()->find("sod.resource.ore");
    const Core::LibraryUnit*     pike = db->units()->find("sod.unit.pikeman");
    ASSERT_TRUE(wood && ore && pike);
    // The wood's small icon is imported, the ore's is not.
    const Gui::IGraphicsLibrary::PixmapKey woodKey = f.services.services.graphics->splitKeyFromString(wood->pres.icon);
    ASSERT_FALSE(woodKey.resourceName.empty());
    f.withPictures([&](SpritePack& pack) {
        pack.addSprite(woodKey.resourceName, QSize(32, 32), {{woodKey.group, coloredFrames(woodKey.frame + 1, QSize(32, 32))}});
    });
    f.setArmies();
    Core::LibraryMapBank bank;
    bank.id = "test.bank";
    bank.rewards.resize(1);
    bank.rewards[0].resources.data = {{wood, 4}, {ore, 5}};
    bank.rewards[0].units          = {{pike, 3}};
    bank.variants.resize(1);
    f.window->setup().mapBank        = &bank;
    f.window->setup().mapBankVariant = 0;

    QList<QImage>  pictures;
    QStringList    captions;
    DialogAnswerer answers;
    answers.inspect = [&](QDialog* dialog) {
        if (!answers.texts.last().contains("no problem anymore"))
            return;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (const QPixmap pixmap = label->pixmap(Qt::ReturnByValue); !pixmap.isNull())
                pictures.append(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
            else if (!label->text().contains("no problem"))
                captions.append(label->text());
        }
    };
    EXPECT_EQ(f.window->execBattle(false, true), 1);
    ASSERT_EQ(answers.count("no problem anymore"), 1) << answers.texts.join('\n').toStdString();
    ASSERT_EQ(pictures.size(), 3) << captions.join(',').toStdString();
    // In id order: ore, then wood.
    EXPECT_EQ(captions.mid(0, 2), QStringList({"5", "4"}));
    const QMap<QString, QPixmap>& bar = f.services.get()->ui()->resourceIcons;
    EXPECT_EQ(pictures[0], bar.value("sod.resource.ore").toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(pictures[1].pixelColor(16, 16), frameColor(woodKey.frame));
    EXPECT_EQ(pictures[2].size(), Gui::PictureSize::portraitLarge);
}

TEST(SkirmishArmyConfig, UnitsWithoutValueAreNeverPicked)
{
    struct Case {
        const char*          name;
        std::vector<int32_t> values;
        int32_t              picked; // the value of the unit always picked, 0 for none
    };
    const Case cases[] = {
        {"value 0 beside a priced unit", {0, 50, 0}, 50},
        {"only 0 and below", {0, -5}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Core::LibraryUnit> units(c.values.size());
        QStandardItemModel             model;
        for (size_t i = 0; i < units.size(); ++i) {
            units[i].id    = "test.unit." + std::to_string(i);
            units[i].level = 10;
            units[i].value = c.values[i];
            auto* item     = new QStandardItem;
            item->setData(QVariant::fromValue<Core::LibraryUnitConstPtr>(&units[i]), Gui::SourceRecordRole);
            model.appendRow(item);
        }
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Core::RandomGenerator rng;
            rng.setSeed(seed);
            int64_t                      budget = 1000;
            const ArmyConfigWidget::Pick pick   = ArmyConfigWidget::pickRandomStack(model, 10, nullptr, budget, rng);
            if (c.picked == 0) {
                EXPECT_EQ(pick.unit, nullptr) << c.name;
                EXPECT_EQ(budget, 1000) << c.name;
                continue;
            }
            ASSERT_NE(pick.unit, nullptr) << c.name;
            EXPECT_EQ(pick.unit->value, c.picked) << c.name << " seed " << seed;
            EXPECT_EQ(pick.count, 1000 / c.picked) << c.name;
        }
    }
}

TEST(SkirmishBenchProgram, StartsOnTheBundledDatabase)
{
    TempDir home;
    fs::create_directories(home.path() / "data/Zarovia");
    std::ofstream(home.path() / "data/Zarovia/AppConfig.ini") << "[global]\ndatabaseIdList=sod_base\n";
    const ToolResult result = runToolUntil(ZR_SKIRMISH_BENCH, {}, home.path(), "End of UI construct");
    EXPECT_NE(result.err.find("End of UI construct"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Program stopped by an error"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_directory(home.path() / "data/Zarovia/Replays"));
}

// After a won bank fight (result, level-up and reward accepted) the defender preset list opens,
// scrolls and closes with Escape as often as the user likes, and keeps the chosen preset. The leave event that closing the popup
// brings finds the view as it was shown: a view that lays itself out anew there, scrolls under the pointer and reports an item
// entered, which is when Qt's hover tracking reads an index it has just freed (a crash now and then; valgrind shows the read
// every time).
TEST(SkirmishWindow, ThePresetListOpensScrollsAndClosesAfterABankWin)
{
    WindowFixture f;
    f.window->show();
    auto* presets = child<Gui::TreeComboBox>(f.window.get(), "comboBoxObjectPreset");
    ASSERT_NE(presets, nullptr);
    const QString       variant = "Cyclops Stockpile cyclops_stockpile_1";
    QAbstractItemModel* model   = presets->model();
    QModelIndex         chosen;
    for (int row = 0; row < model->rowCount() && !chosen.isValid(); ++row) {
        const QModelIndex bank = model->index(row, 0);
        for (int n = 0; n < model->rowCount(bank); ++n)
            if (model->index(n, 0, bank).data().toString() == variant)
                chosen = model->index(n, 0, bank);
    }
    ASSERT_TRUE(chosen.isValid());
    presets->selectIndex(chosen);
    ASSERT_EQ(presets->currentText(), variant);
    ASSERT_NE(f.window->setup().mapBank, nullptr);

    const Core::IGameDatabase* db         = f.services.get()->database();
    f.window->setup().att.squad.stacks[0] = {db->units()->find("sod.unit.pikeman"), 5000};
    f.window->updateAttArmy(true);
    child<QCheckBox>(f.window.get(), "checkBoxQuickCombat")->setChecked(true);
    {
        DialogAnswerer answers;
        child<QPushButton>(f.window.get(), "pushButtonStart")->click();
        ASSERT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
        ASSERT_EQ(answers.count("no problem anymore"), 1) << answers.texts.join('\n').toStdString();
    }

    QAbstractItemView* view           = presets->view();
    bool               leaving        = false;
    int                enteredOnLeave = 0;
    QObject::connect(view, &QAbstractItemView::entered, [&] { enteredOnLeave += leaving; });
    QObject::connect(view, &QAbstractItemView::viewportEntered, [&] { enteredOnLeave += leaving; });
    for (int round = 0; round < 3; ++round) {
        presets->showPopup();
        ASSERT_TRUE(spinUntil([&] { return view->isVisible(); })) << round;
        QWidget*     viewport = view->viewport();
        const QPoint pointer  = viewport->rect().center();
        QTest::mouseMove(viewport, pointer);
        for (int step = 0; step < 5; ++step) {
            QWheelEvent wheel(pointer, viewport->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QTest::mouseMove(viewport, pointer);
        }
        EXPECT_GT(view->verticalScrollBar()->value(), 0) << round;
        EXPECT_NE(view->currentIndex(), chosen) << round;
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible()) << round;
        // The window system's leave as the popup goes from under the pointer, before anything else.
        leaving = true;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
        leaving = false;
        EXPECT_EQ(enteredOnLeave, 0) << round;
        QApplication::processEvents();
        // The list is whole. The row under the pointer was not chosen: the closed box keeps its preset.
        EXPECT_EQ(view->rootIndex(), QModelIndex()) << round;
        EXPECT_EQ(presets->currentText(), variant) << round;
        EXPECT_EQ(presets->rootModelIndex(), chosen.parent()) << round;
    }
    presets->showPopup();
    EXPECT_TRUE(spinUntil([&] { return view->isVisible(); }));
    EXPECT_EQ(view->rootIndex(), QModelIndex());
    presets->hidePopup();
}

namespace {

// The window's defender preset box, fresh on Cyclops Stockpile's first variant.
struct PresetBox {
    WindowFixture      f;
    Gui::TreeComboBox* combo = nullptr;

    explicit PresetBox(const std::function<void(const fs::path& appData)>& prepare = {})
        : f(prepare)
    {
        f.window->show();
        combo = child<Gui::TreeComboBox>(f.window.get(), "comboBoxObjectPreset");
    }

    QAbstractItemView* view() const { return combo->view(); }

    // The node of the text, at any depth.
    QModelIndex node(const QString& text) const
    {
        const QAbstractItemModel* model = combo->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            if (top.data().toString() == text)
                return top;
            for (int n = 0; n < model->rowCount(top); ++n)
                if (model->index(n, 0, top).data().toString() == text)
                    return model->index(n, 0, top);
        }
        return QModelIndex();
    }

    bool open() const
    {
        combo->showPopup();
        return spinUntil([&] { return view()->isVisible(); });
    }

    // The centre of the row in the open popup, scrolled into sight.
    QPoint rowAt(const QModelIndex& index) const
    {
        view()->scrollTo(index);
        return view()->visualRect(index).center();
    }

    // The pointer over the row, from another point of it: the pointer may be where an earlier
    // window's popup left it.
    void hover(const QModelIndex& index) const
    {
        const QPoint row = rowAt(index);
        QTest::mouseMove(view()->viewport(), row + QPoint(3, 1));
        QTest::mouseMove(view()->viewport(), row);
    }

    // A click on the row in the open popup, as a user chooses it.
    void click(const QModelIndex& index) const
    {
        ASSERT_TRUE(index.isValid());
        ASSERT_TRUE(open());
        hover(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowAt(index));
        EXPECT_FALSE(view()->isVisible());
    }

    void wheel(int steps) const
    {
        const QPoint center = combo->rect().center();
        QWheelEvent  event(center, combo->mapToGlobal(center), QPoint(), QPoint(0, steps > 0 ? -120 : 120), Qt::NoButton,
             Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &event);
    }

    // The defender's army and the bank variant of the battle and its reward are those of the
    // variant the box shows, "<bank> <variant>": five stacks of the given number of Cyclops.
    void expectShownVariant(const QString& text, int count) const
    {
        EXPECT_EQ(combo->currentText(), text);
        const auto&                 setup = f.window->setup();
        const Core::LibraryMapBank* bank  = setup.mapBank;
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(text.startsWith(QString::fromStdString(bank->untranslatedName) + " ")) << bank->id;
        const std::string name = text.section(' ', -1).toStdString();
        ASSERT_TRUE(setup.mapBankVariant >= 0 && size_t(setup.mapBankVariant) < bank->variants.size());
        EXPECT_EQ(bank->variants[size_t(setup.mapBankVariant)].name, name);
        const Core::LibraryUnit* cyclops = f.services.get()->database()->units()->find("sod.unit.cyclops");
        const auto&              stacks  = setup.def.squad.stacks;
        for (size_t i = 0; i < stacks.size(); ++i) {
            EXPECT_EQ(stacks[i].library, i < 5 ? cyclops : nullptr) << i;
            EXPECT_EQ(stacks[i].count, i < 5 ? count : 0) << i;
        }
    }
};

}

// Every way of choosing a variant loads the one the box shows: the wheel and the arrow keys over
// the closed box, a click or Return in the popup; an earlier pointer over another row of the
// popup, closed with Escape, counts for nothing. Cyclops Stockpile's variants have 4, 6, 8 and 10
// Cyclops in each of five stacks.
TEST(SkirmishWindow, TheDefenderPresetLoadsTheVariantItShows)
{
    const QString stockpile = "Cyclops Stockpile cyclops_stockpile_";
    struct Case {
        const char*                           name;
        std::function<void(const PresetBox&)> choose;
        int                                   variant;
    };
    const auto escapeOverFourth = [&](const PresetBox& box) {
        ASSERT_TRUE(box.open());
        box.hover(box.node(stockpile + "4"));
        EXPECT_EQ(box.view()->currentIndex(), box.node(stockpile + "4"));
        QTest::keyClick(box.view(), Qt::Key_Escape);
        EXPECT_FALSE(box.view()->isVisible());
    };
    const Case cases[] = {
        {"none", [](const PresetBox&) {}, 1},
        {"the wheel", [](const PresetBox& box) { box.wheel(1); }, 2},
        {"the wheel after the pointer was over another row",
            [&](const PresetBox& box) {
                escapeOverFourth(box);
                box.wheel(1);
            },
            2},
        {"the wheel twice and back",
            [](const PresetBox& box) {
                for (const int step : {1, 1, -1})
                    box.wheel(step);
            },
            2},
        {"the down key", [](const PresetBox& box) { QTest::keyClick(box.combo, Qt::Key_Down); }, 2},
        {"the down key after the pointer was over another row",
            [&](const PresetBox& box) {
                escapeOverFourth(box);
                QTest::keyClick(box.combo, Qt::Key_Down);
            },
            2},
        {"the down keys and the up key",
            [](const PresetBox& box) {
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
                    QTest::keyClick(box.combo, key);
            },
            3},
        {"a click",
            [&](const PresetBox& box) {
                ASSERT_TRUE(box.open());
                box.hover(box.node(stockpile + "2"));
                QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.rowAt(box.node(stockpile + "2")));
            },
            2},
        {"Return",
            [](const PresetBox& box) {
                ASSERT_TRUE(box.open());
                QTest::keyClick(box.view(), Qt::Key_Down);
                QTest::keyClick(box.view(), Qt::Key_Down);
                QTest::keyClick(box.view(), Qt::Key_Down);
                QTest::keyClick(box.view(), Qt::Key_Return);
            },
            4},
        {"Escape after the pointer was over another row", escapeOverFourth, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetBox box;
        ASSERT_NE(box.combo, nullptr);
        box.expectShownVariant(stockpile + "1", 4);
        c.choose(box);
        EXPECT_FALSE(box.view()->isVisible());
        box.expectShownVariant(stockpile + QString::number(c.variant), 2 * c.variant + 2);
    }
}

// A bank's header is never chosen: neither Return nor a click on it closes the popup, and the keys
// over the closed box step from a bank's last variant over the next bank's header to its first.
TEST(SkirmishWindow, TheDefenderPresetNeverChoosesABankHeader)
{
    PresetBox box;
    ASSERT_NE(box.combo, nullptr);
    const QString     first  = "Cyclops Stockpile cyclops_stockpile_1";
    const QModelIndex chosen = box.node(first);
    ASSERT_TRUE(chosen.isValid());
    const QModelIndex next = chosen.parent().sibling(chosen.parent().row() + 1, 0);
    ASSERT_GT(box.combo->model()->rowCount(next), 0);
    ASSERT_TRUE(box.open());
    box.hover(next);
    EXPECT_EQ(box.view()->currentIndex(), next);
    QTest::keyClick(box.view(), Qt::Key_Return);
    EXPECT_TRUE(box.view()->isVisible());
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.rowAt(next));
    EXPECT_TRUE(box.view()->isVisible());
    QTest::keyClick(box.view(), Qt::Key_Escape);
    EXPECT_FALSE(box.view()->isVisible());
    box.expectShownVariant(first, 4);

    for (int step = 0; step < 4; ++step)
        QTest::keyClick(box.combo, Qt::Key_Down);
    const QModelIndex nextFirst = next.model()->index(0, 0, next);
    EXPECT_EQ(box.combo->chosenIndex(), nextFirst);
    EXPECT_EQ(box.combo->currentText(), nextFirst.data().toString());
    const auto& setup = box.f.window->setup();
    const auto* bank  = Gui::recordOf<Core::LibraryMapBank>(next.data(Gui::SourceRecordRole));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(setup.mapBank, bank);
    EXPECT_EQ(setup.mapBankVariant, 0);
    const auto& guards = bank->variants.at(0).guards;
    for (size_t i = 0; i < setup.def.squad.stacks.size(); ++i) {
        EXPECT_EQ(setup.def.squad.stacks[i].library, i < guards.size() ? guards[i].id : nullptr) << i;
        EXPECT_EQ(setup.def.squad.stacks[i].count, i < guards.size() ? guards[i].n : 0) << i;
    }
    // And back over the header to the last variant before it.
    QTest::keyClick(box.combo, Qt::Key_Up);
    box.expectShownVariant("Cyclops Stockpile cyclops_stockpile_4", 10);
}

// A variant chosen by the wheel is the one fought and paid: the second pays 6 of each resource.
TEST(SkirmishWindow, AVariantChosenByTheWheelIsFoughtAndPaid)
{
    PresetBox box;
    ASSERT_NE(box.combo, nullptr);
    box.wheel(1);
    box.expectShownVariant("Cyclops Stockpile cyclops_stockpile_2", 6);
    const Core::IGameDatabase* db             = box.f.services.get()->database();
    box.f.window->setup().att.squad.stacks[0] = {db->units()->find("sod.unit.pikeman"), 5000};
    box.f.window->updateAttArmy(true);
    child<QCheckBox>(box.f.window.get(), "checkBoxQuickCombat")->setChecked(true);
    DialogAnswerer answers;
    child<QPushButton>(box.f.window.get(), "pushButtonStart")->click();
    ASSERT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
    const QStringList paid = answers.texts.filter("no problem anymore");
    ASSERT_EQ(paid.size(), 1) << answers.texts.join('\n').toStdString();
    EXPECT_TRUE(paid[0].contains("6 Wood")) << paid[0].toStdString();
    EXPECT_FALSE(paid[0].contains("4 Wood")) << paid[0].toStdString();
}

namespace {

using Stacks = std::vector<std::pair<std::string, int>>;

// Prepares the replay folder with one replay of a new fight (no commands): the attacker Orrin
// with the stacks, the defender a squad, as "Load Adventure data" reads it.
std::function<void(const fs::path&)> savedFight(
    const Stacks& att, const Stacks& def, const std::string& terrain = "sod.terrain.grass")
{
    const auto stacks = [](const Stacks& list) {
        std::string text;
        for (const auto& [unit, count] : list)
            text += (text.empty() ? "" : ",") + std::string(R"({"id":")") + unit + R"(","n":)" + std::to_string(count) + "}";
        return "[" + text + "]";
    };
    const std::string content = R"({"adv":{"att":{"hero":{"library":"sod.hero.orrin"},"squad":{"stacks":)" + stacks(att)
        + R"(}},"def":{"hero":{},"squad":{"stacks":)" + stacks(def) + R"(}},"field":{"field":{"width":15,"height":11}},)"
        + R"("seed":7,"terrain":")" + terrain + R"("},"bat":{"records":null}})";
    return [content](const fs::path& appData) {
        fs::create_directories(appData / "Replays");
        std::ofstream(appData / "Replays/Saved.json") << content;
    };
}

const Stacks s_strong = {{"sod.unit.archangel", 300}, {"sod.unit.titan", 200}};
// Seven strong stacks of seven units, none of them an Angel.
const Stacks s_sevenUnits = {{"sod.unit.archangel", 300}, {"sod.unit.titan", 200}, {"sod.unit.gold_dragon", 100},
    {"sod.unit.black_dragon", 100}, {"sod.unit.arch_devil", 100}, {"sod.unit.ancient_behemoth", 100},
    {"sod.unit.chaos_hydra", 100}};

// The counts an army widget shows, slot by slot.
std::vector<int> shownCounts(const EmulatorMainWidget& window, bool attacker)
{
    std::vector<int>        result;
    const ArmyConfigWidget* widget = window.armyWidget(attacker);
    for (const Gui::StackSelectorWidget* stack : widget->findChildren<Gui::StackSelectorWidget*>())
        if (stack->isVisibleTo(widget))
            result.push_back(stack->countSpin()->value());
    return result;
}

// A quick combat from the window's check box and Start, every dialog answered with Return.
void fight(const PresetBox& box, DialogAnswerer& answers)
{
    auto* quick = child<QCheckBox>(box.f.window.get(), "checkBoxQuickCombat");
    if (!quick->isChecked())
        QTest::mouseClick(quick, Qt::LeftButton);
    ASSERT_TRUE(quick->isChecked());
    answers.byReturn = true;
    QTest::mouseClick(child<QPushButton>(box.f.window.get(), "pushButtonStart"), Qt::LeftButton);
    EXPECT_EQ(answers.returnsIgnored, 0);
}

void loadAdventureData(const PresetBox& box)
{
    QTest::mouseClick(child<QPushButton>(box.f.window.get(), "pushButtonReplayLoadAdv"), Qt::LeftButton);
}

// Loads the saved fight, chooses Griffin Conservatory's second variant (its reward is 2 Angels)
// and wins it: the text of the reward's dialog, empty when there was none.
QString winGriffinConservatory(const PresetBox& box)
{
    loadAdventureData(box);
    box.click(box.node("Griffin Conservatory griffin_conservatory_2"));
    DialogAnswerer answers;
    fight(box, answers);
    const QStringList paid = answers.texts.filter("no problem anymore");
    EXPECT_EQ(paid.size(), 1) << answers.texts.join('\n').toStdString();
    return paid.value(0);
}

}

// After a won bank fight the defender stands as the box shows it, the chosen variant's guards,
// ready for the next fight; choosing the variant shown loads its guards again.
TEST(SkirmishWindow, TheDefenderShowsTheChosenVariantAfterEveryFight)
{
    const QString variant = "Cyclops Stockpile cyclops_stockpile_2";
    PresetBox     box(savedFight(s_strong, {{"sod.unit.skeleton", 12}}));
    ASSERT_NE(box.combo, nullptr);
    loadAdventureData(box);
    box.click(box.node(variant));
    box.expectShownVariant(variant, 6);
    {
        DialogAnswerer answers;
        fight(box, answers);
        ASSERT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
        EXPECT_EQ(answers.count("no problem anymore"), 1) << answers.texts.join('\n').toStdString();
    }
    box.expectShownVariant(variant, 6);
    EXPECT_EQ(shownCounts(*box.f.window, false), (std::vector<int>{6, 6, 6, 6, 6, 0, 0}));

    // The user thins the first guard stack, then chooses the variant shown.
    QSpinBox* first = nullptr;
    for (const Gui::StackSelectorWidget* stack : box.f.window->armyWidget(false)->findChildren<Gui::StackSelectorWidget*>())
        if (!first && stack->isVisibleTo(box.f.window.get()))
            first = stack->countSpin();
    ASSERT_NE(first, nullptr);
    first->selectAll();
    QTest::keyClicks(first, "1");
    EXPECT_EQ(box.f.window->setup().def.squad.stacks[0].count, 1);
    box.click(box.node(variant));
    box.expectShownVariant(variant, 6);
    EXPECT_EQ(shownCounts(*box.f.window, false), (std::vector<int>{6, 6, 6, 6, 6, 0, 0}));

    // And the next fight is fought against them and paid.
    DialogAnswerer answers;
    fight(box, answers);
    EXPECT_EQ(answers.count("has no units"), 0) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(answers.count("6 Wood"), 1) << answers.texts.join('\n').toStdString();
    box.expectShownVariant(variant, 6);
}

// "Load Adventure data" loads a replay's armies, which no bank holds: the box says so, the
// terrain box shows the replay's terrain, and a won fight pays nothing.
TEST(SkirmishWindow, LoadedAdventureDataShowsNoBankAndIsPaidNothing)
{
    PresetBox box(savedFight(s_strong, {{"sod.unit.skeleton", 12}}, "sod.terrain.lava"));
    ASSERT_NE(box.combo, nullptr);
    box.expectShownVariant("Cyclops Stockpile cyclops_stockpile_1", 4);
    loadAdventureData(box);
    const auto& setup = box.f.window->setup();
    EXPECT_EQ(box.combo->currentText(), "-- No creature bank --");
    EXPECT_EQ(setup.mapBank, nullptr);
    ASSERT_NE(setup.terrain, nullptr);
    EXPECT_EQ(setup.terrain->id, "sod.terrain.lava");
    EXPECT_EQ(child<QComboBox>(box.f.window.get(), "comboBoxTerrain")->currentData(Gui::SourceRecordRole),
        QVariant::fromValue<Core::LibraryTerrainConstPtr>(setup.terrain));
    EXPECT_EQ(shownCounts(*box.f.window, false), (std::vector<int>{12, 0, 0, 0, 0, 0, 0}));
    const QLabel* note = child<QLabel>(box.f.window.get(), "labelNoBank");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());

    DialogAnswerer answers;
    fight(box, answers);
    EXPECT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(answers.count("no problem anymore"), 0) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(box.combo->currentText(), "-- No creature bank --");
}

// A creature reward says what joined the army and, in the same dialog, what found no free slot;
// nothing is said to join that did not.
TEST(SkirmishWindow, ACreatureRewardSaysWhatFoundNoRoom)
{
    struct Case {
        const char* name;
        Stacks      attacker;
        bool        joins;
    };
    const Case cases[] = {
        {"seven slots of other units", s_sevenUnits, false},
        {"a free slot", Stacks(s_sevenUnits.begin(), s_sevenUnits.end() - 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetBox box(savedFight(c.attacker, {{"sod.unit.skeleton", 12}}));
        ASSERT_NE(box.combo, nullptr);
        const QString paid = winGriffinConservatory(box);
        EXPECT_EQ(paid.contains("2 Angels now in your hands"), c.joins) << paid.toStdString();
        EXPECT_EQ(paid.contains("No room for 2 Angels"), !c.joins) << paid.toStdString();
        const Core::LibraryUnit* angel  = box.f.services.get()->database()->units()->find("sod.unit.angel");
        int                      angels = 0;
        for (const Core::AdventureStack& stack : box.f.window->setup().att.squad.stacks)
            angels += stack.library == angel ? stack.count : 0;
        EXPECT_EQ(angels, c.joins ? 2 : 0);
    }
}

// "-- No creature bank --" keeps the guards as an army of the user's, and the window says that no
// bank pays for it; a bank chosen again takes the note away.
TEST(SkirmishWindow, NoCreatureBankKeepsTheDefenderAndSaysNothingIsPaid)
{
    const QString first = "Cyclops Stockpile cyclops_stockpile_1";
    PresetBox     box(savedFight(s_strong, {{"sod.unit.skeleton", 12}}));
    ASSERT_NE(box.combo, nullptr);
    auto* note = child<QLabel>(box.f.window.get(), "labelNoBank");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    // The strong attacker of the saved fight against the first variant's guards.
    loadAdventureData(box);
    box.click(box.node(first));
    box.expectShownVariant(first, 4);
    EXPECT_FALSE(note->isVisible());
    const auto guards = box.f.window->setup().def.squad.stacks;

    box.click(box.node("-- No creature bank --"));
    const auto& setup = box.f.window->setup();
    EXPECT_EQ(box.combo->currentText(), "-- No creature bank --");
    EXPECT_EQ(setup.mapBank, nullptr);
    EXPECT_EQ(setup.def.squad.stacks, guards);
    EXPECT_EQ(shownCounts(*box.f.window, false), (std::vector<int>{4, 4, 4, 4, 4, 0, 0}));
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("pays no reward")) << note->text().toStdString();

    DialogAnswerer answers;
    fight(box, answers);
    EXPECT_EQ(answers.count("Glorious victory"), 1) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(answers.count("no problem anymore"), 0) << answers.texts.join('\n').toStdString();
    EXPECT_TRUE(note->isVisible());

    box.click(box.node("Cyclops Stockpile cyclops_stockpile_3"));
    box.expectShownVariant("Cyclops Stockpile cyclops_stockpile_3", 8);
    EXPECT_FALSE(note->isVisible());
}

// Started in the C locale of a bare environment, the count texts fall back to English as every
// other text: "2 Angels", not the singular.
TEST(SkirmishWindow, CountTextsInTheCLocaleAreEnglish)
{
    const ScopedLocale c("C");
    PresetBox          box(savedFight({{"sod.unit.archangel", 300}}, {{"sod.unit.skeleton", 12}}));
    ASSERT_NE(box.combo, nullptr);
    const QString paid = winGriffinConservatory(box);
    EXPECT_TRUE(paid.contains("and 2 Angels now in your hands")) << paid.toStdString();
}

// A replay that lacks a member does not load: the message names the file and the member, and the
// window stays as it was, for "Load Adventure data" and for "Replay battle".
TEST(SkirmishWindow, AReplayWithoutAMemberIsNamedAndChangesNothing)
{
    PresetBox box([](const fs::path& appData) {
        fs::create_directories(appData / "Replays");
        std::ofstream(appData / "Replays/NoBat.json")
            << R"({"adv":{"att":{"hero":{}},"def":{"hero":{}},"field":{"field":{}},"seed":7,"terrain":""}})";
    });
    ASSERT_NE(box.combo, nullptr);
    const Core::AdventureReplayData before = box.f.window->setup();
    const std::string               file   = (box.f.replayFolder() / "NoBat.json").string();
    for (const char* button : {"pushButtonReplayLoadAdv", "pushButtonReplayBattle"}) {
        SCOPED_TRACE(button);
        DialogAnswerer answers;
        QTest::mouseClick(child<QPushButton>(box.f.window.get(), button), Qt::LeftButton);
        ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join('\n').toStdString();
        const std::string text = answers.texts[0].toStdString();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find("The member \"bat\" is missing"), std::string::npos) << text;
        EXPECT_EQ(text.find("Invalid variant access"), std::string::npos) << text;
        EXPECT_EQ(answers.battleStacks, -1);
        const auto& after = box.f.window->setup();
        EXPECT_EQ(after.att.hero.library, before.att.hero.library);
        EXPECT_EQ(after.att.squad.stacks, before.att.squad.stacks);
        EXPECT_EQ(after.terrain, before.terrain);
        EXPECT_EQ(after.seed, before.seed);
        box.expectShownVariant("Cyclops Stockpile cyclops_stockpile_1", 4);
    }
}
