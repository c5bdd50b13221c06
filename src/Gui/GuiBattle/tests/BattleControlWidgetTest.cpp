// The control panel over real battles: who may act, the attack-mode buttons, the AI's step timer,
// replays (a refused command ends the replay) and the finished state.

#include "PanelTestFixture.hpp"

#include "BattleManager.hpp"

#include "Battle/BattleReplay.hpp"
#include "Battle/BattleStack.hpp"
#include "Battle/IAI.hpp"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using namespace Zarovia::Testing;
using Side       = Core::BattleStack::Side;
using Alteration = Core::BattlePlanAttackParams::Alteration;

namespace {

const char* const s_actionButtons[] = {"pushButtonWait", "pushButtonGuard", "pushButtonSpellBook"};
const char* const s_altButtons[]    = {
       "pushButtonRangeAttack", "pushButtonMeleeAttack", "pushButtonSplashAttack", "pushButtonUnitCast"};
const char* const s_replayButtons[] = {
    "pushButtonReplayPlay", "pushButtonReplayPause", "pushButtonReplayNext", "pushButtonReplayStop"};

Core::BattleReplayData::EventRecord command(Core::BattleReplayData::EventType type)
{
    Core::BattleReplayData::EventRecord record;
    record.type = type;
    return record;
}

}

// Who may act: control must be available and the acting side played by neither the AI nor a replay.
TEST(BattleControlWidget, HumanControlTruthTable)
{
    struct Row {
        bool aiAttacker, aiDefender, replay, defenderTurn, available, human;
    };
    const Row rows[] = {
        {false, false, false, false, true, true},
        {false, false, false, false, false, false},
        {false, false, false, true, true, true},
        {true, false, false, false, true, false},
        {true, false, false, true, true, true},
        {false, true, false, true, true, false},
        {false, true, false, false, true, true},
        {true, true, false, false, true, false},
        {true, true, false, true, true, false},
        {false, false, true, false, true, false},
        {false, false, true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "ai " << row.aiAttacker << row.aiDefender << " replay " << row.replay << " defender "
                                        << row.defenderTurn << " available " << row.available);
        PanelTestFixture f;
        // Pikemen are faster than zombies: the attacker acts first.
        Core::BattleManager&     manager = f.makeDuel("sod.unit.pikeman", 10, "sod.unit.walking_dead", 10);
        BattleControlWidget&     panel   = f.makePanel();
        Core::BattleReplayData   data;
        Core::BattleReplayPlayer player(manager, data);
        panel.setAI(row.aiAttacker, row.aiDefender);
        if (row.replay)
            panel.setReplay(&player);
        manager.start();
        if (row.defenderTurn)
            ASSERT_TRUE(manager.doGuard());
        ASSERT_EQ(manager.getCurrentSide(), row.defenderTurn ? Side::Defender : Side::Attacker);
        panel.onControlAvailableChanged(row.available);
        EXPECT_EQ(panel.isHumanControl(), row.human);
        EXPECT_EQ(f.plan.m_controlEnabled, row.human);
        EXPECT_EQ(f.button("pushButtonGuard")->isEnabled(), row.human);
        EXPECT_EQ(f.button("pushButtonMeleeAttack")->isEnabled(), row.human);
    }
}

// An archer before an enemy it may shoot: ranged and melee shown, none checks the ranged button,
// melee chooses forceMelee, a click on the checked button keeps it, a new state resets to none.
TEST(BattleControlWidget, AlternativeButtons)
{
    PanelTestFixture     f;
    Core::BattleManager& manager = f.makeDuel("sod.unit.archer", 10, "sod.unit.walking_dead", 10);
    f.makePanel();
    f.panel->show();
    manager.start();
    ASSERT_TRUE(f.panel->isHumanControl());
    FlatButton* range  = f.button("pushButtonRangeAttack");
    FlatButton* melee  = f.button("pushButtonMeleeAttack");
    FlatButton* splash = f.button("pushButtonSplashAttack");
    EXPECT_TRUE(range->isVisible() && range->isEnabled());
    EXPECT_TRUE(melee->isVisible() && melee->isEnabled());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(range->isChecked());
    EXPECT_FALSE(melee->isChecked());
    EXPECT_EQ(f.plan.m_alternatives, std::vector<Alteration>{Alteration::forceMelee});

    melee->click();
    EXPECT_EQ(f.plan.m_alt, int(Alteration::forceMelee));
    EXPECT_TRUE(melee->isChecked());
    EXPECT_FALSE(range->isChecked());
    melee->click();
    EXPECT_TRUE(melee->isChecked());
    EXPECT_EQ(f.plan.m_alt, int(Alteration::forceMelee));

    f.panel->onStateChanged();
    EXPECT_EQ(f.plan.m_alt, int(Alteration::none));
    EXPECT_TRUE(range->isChecked());

    f.panel->triggerGuard();
    EXPECT_EQ(f.control->calls, std::vector<std::string>{"doGuard 1"});
}

// Both sides played by the AI: no step before 2000 ms, then at most one command per 200 ms tick;
// no button is ever enabled.
TEST(BattleControlWidget, AiStepsOncePerTickAfterTwoSeconds)
{
    PanelTestFixture f;
    f.fastAnimations();
    Core::BattleManager& manager = f.makeDuel("sod.unit.pikeman", 10, "sod.unit.skeleton", 10);
    BattleControlWidget& panel   = f.makePanel();
    panel.setAI(true, true);
    manager.start();
    bool everEnabled = false;
    ASSERT_TRUE(spinUntil([&] {
        for (const char* name : s_actionButtons)
            everEnabled = everEnabled || f.button(name)->isEnabled();
        return f.control->times.size() >= 4;
    }));
    EXPECT_FALSE(everEnabled);
    EXPECT_GE(f.control->times.front(), 2000);
    for (size_t i = 1; i < f.control->times.size(); ++i)
        EXPECT_GE(f.control->times[i] - f.control->times[i - 1], 150) << i;
}

// A replay starts paused; Next steps once while paused, Play steps per tick, Pause stops; at the
// end of the record the replay buttons hide and the action buttons come back, still disabled.
TEST(BattleControlWidget, ReplayControls)
{
    PanelTestFixture       f;
    Core::BattleManager&   manager = f.makeDuel("sod.unit.pikeman", 10, "sod.unit.skeleton", 10);
    BattleControlWidget&   panel   = f.makePanel();
    Core::BattleReplayData data;
    for (int i = 0; i < 3; ++i)
        data.records.push_back(command(Core::BattleReplayData::EventType::guard));
    Core::BattleReplayPlayer player(*f.control, data);
    panel.setReplay(&player);
    panel.show();
    manager.start();

    EXPECT_TRUE(panel.isReplayMode());
    EXPECT_TRUE(panel.isReplayPaused());
    EXPECT_TRUE(f.button("pushButtonReplayPlay")->isVisible());
    EXPECT_FALSE(f.button("pushButtonReplayPause")->isVisible());
    for (const char* name : s_actionButtons) {
        EXPECT_FALSE(f.button(name)->isVisible()) << name;
        EXPECT_FALSE(f.button(name)->isEnabled()) << name;
    }

    f.button("pushButtonReplayNext")->click();
    EXPECT_EQ(f.control->calls.size(), 1u);
    EXPECT_EQ(player.getPos(), 1u);

    f.button("pushButtonReplayPlay")->click();
    EXPECT_FALSE(panel.isReplayPaused());
    EXPECT_TRUE(f.button("pushButtonReplayPause")->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !panel.isReplayMode(); }));
    EXPECT_EQ(f.control->calls, (std::vector<std::string>{"doGuard 1", "doGuard 1", "doGuard 1"}));
    for (const char* name : s_replayButtons)
        EXPECT_FALSE(f.button(name)->isVisible()) << name;
    for (const char* name : s_actionButtons) {
        EXPECT_TRUE(f.button(name)->isVisible()) << name;
        EXPECT_FALSE(f.button(name)->isEnabled()) << name;
    }
    // The next notification hands the buttons to the normal rules: a person plays now.
    panel.onControlAvailableChanged(true);
    EXPECT_TRUE(panel.isHumanControl());
}

// A recorded command that the battle refuses is logged, ends replay mode and throws nothing, from
// the Next button and from the step timer alike.
TEST(BattleControlWidget, RefusedReplayCommandEndsReplay)
{
    for (const bool fromTimer : {false, true}) {
        SCOPED_TRACE(fromTimer ? "timer" : "next");
        PanelTestFixture       f;
        Core::BattleManager&   manager = f.makeDuel("sod.unit.pikeman", 10, "sod.unit.skeleton", 10);
        BattleControlWidget&   panel   = f.makePanel();
        Core::BattleReplayData data;
        data.records.push_back(command(Core::BattleReplayData::EventType::move)); // no target: refused
        data.records.push_back(command(Core::BattleReplayData::EventType::guard));
        Core::BattleReplayPlayer player(*f.control, data);
        panel.setReplay(&player);
        manager.start();
        LogCapture capture;
        if (fromTimer) {
            f.button("pushButtonReplayPlay")->click();
            ASSERT_TRUE(spinUntil([&] { return !panel.isReplayMode(); }));
        } else {
            f.button("pushButtonReplayNext")->click();
        }
        EXPECT_FALSE(panel.isReplayMode());
        EXPECT_EQ(player.getPos(), 0u);
        EXPECT_EQ(f.control->calls, std::vector<std::string>{"doMoveAttack 0"});
        bool logged = false;
        for (const LogLine& line : capture.upTo(Kestrum::LogLevel::Error))
            logged = logged || line.text.find("can not repeat this from pos:0") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// After the end every action, mode and replay button is disabled; surrender and settings still
// emit their signals.
TEST(BattleControlWidget, FinishedState)
{
    PanelTestFixture f;
    f.fastAnimations();
    Core::BattleManager& manager = f.makeDuel("sod.unit.angel", 10, "sod.unit.peasant", 1);
    BattleControlWidget& panel   = f.makePanel();
    manager.start();
    const std::unique_ptr<Core::IAI> ai = manager.makeAI(Core::IAI::defaultParams(), manager);
    ai->runSteps(20);
    ASSERT_TRUE(manager.isFinished());
    EXPECT_FALSE(panel.isHumanControl());
    for (const char* name : s_actionButtons)
        EXPECT_FALSE(f.button(name)->isEnabled()) << name;
    for (const char* name : s_altButtons)
        EXPECT_FALSE(f.button(name)->isEnabled()) << name;
    for (const char* name : s_replayButtons)
        EXPECT_FALSE(f.button(name)->isEnabled()) << name;
    QSignalSpy surrender(&panel, &BattleControlWidget::surrenderBattle);
    QSignalSpy settings(&panel, &BattleControlWidget::showSettings);
    f.button("pushButtonSurrender")->click();
    f.button("pushButtonSettings")->click();
    EXPECT_EQ(surrender.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    panel.triggerWait();
    panel.triggerGuard();
    EXPECT_TRUE(f.control->calls.empty());
}
