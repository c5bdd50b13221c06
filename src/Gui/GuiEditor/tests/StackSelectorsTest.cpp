/*
 * Tests the pack of stack editors, each a unit combo and a count box bound to one stack of a
 * squad, and the monster squad widget that holds such a pack. Edits must reach the army's stacks,
 * and changes made through the squad wrapper must show in the editors without being sent back as
 * edits. Each test binds an army of the size it needs, with pikemen and archers in the first two
 * stacks.
 */
#include "StackSelectors.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "EstimatedArmy.hpp"
#include "GuiAdventureArmy.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "ProviderTestServices.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"
#include "TestUtils.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryUnit.hpp"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <memory>

using namespace Zarovia;
using namespace Zarovia::Gui;

namespace {

// A sod_base army of the given number of stacks (the first two filled) behind a pack of editors.
class StackSelectorsTest : public ::testing::Test {
protected:
    StackSelectorsTest() { pack.setModels(services.get()->units()); }

    // The army is overwritten in place and then wrapped anew; resize runs before the wrapper is
    // made, so the wrapper starts with the final number of stacks.
    void bind(size_t stacks)
    {
        army = Testing::estimatedArmy(services.database, "sod.hero.adela", {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 5}});
        army.squad.stacks.resize(stacks);
        gui = std::make_unique<GuiAdventureArmy>(services.get()->units(), services.get()->heroes(), &army);
        pack.setSource(gui->getSquad());
    }

    const Core::LibraryUnit* unit(const char* id) const { return services.database->units()->find(id); }

    // The combo row of the unit.
    int rowOf(const ResizeableComboBox* combo, const Core::LibraryUnit* record) const
    {
        for (int row = 0; row < combo->count(); ++row)
            if (recordOf<Core::LibraryUnit>(combo->itemData(row, SourceRecordRole)) == record)
                return row;
        return -1;
    }

    Testing::ProviderTestServices     services;
    Core::AdventureArmy               army;
    std::unique_ptr<GuiAdventureArmy> gui;
    // Declared last, so it is destroyed before the wrapper whose stacks it shows.
    StackSelectorPackWidget           pack{nullptr};
};

TEST_F(StackSelectorsTest, UnitListOffersEveryUnitButWarMachines)
{
    bind(7);
    const ResizeableComboBox* combo = pack.editors()[0]->unitCombo();
    EXPECT_EQ(combo->itemText(0), "-- Empty -- ");
    EXPECT_EQ(combo->iconSize(), QSize(22, 22));
    EXPECT_EQ(pack.editors()[0]->countSpin()->maximum(), 65535);
    int offered = 0;
    // The condition adds 1 for a unit whose faction is not Special and 0 for the others, a unit
    // without a faction included. The combo has one row more, the empty one.
    for (const Core::LibraryUnit* record : services.database->units()->records())
        offered += record->factionId && record->factionId->alignment != Core::LibraryFaction::Alignment::Special;
    EXPECT_EQ(combo->count(), offered + 1);
    EXPECT_EQ(rowOf(combo, unit("sod.unit.ballista")), -1);
    EXPECT_GT(rowOf(combo, unit("sod.unit.pikeman")), 0);
}

TEST_F(StackSelectorsTest, EditsGoIntoTheStacks)
{
    bind(7);
    StackSelectorWidget* filled = pack.editors()[0];
    StackSelectorWidget* empty  = pack.editors()[2];
    EXPECT_EQ(filled->unitCombo()->currentIndex(), rowOf(filled->unitCombo(), unit("sod.unit.pikeman")));
    EXPECT_EQ(filled->countSpin()->value(), 10);
    EXPECT_EQ(empty->unitCombo()->currentIndex(), 0);
    EXPECT_EQ(empty->countSpin()->value(), 0);

    // A unit for an empty stack gives count 1.
    QSignalSpy changes(gui->getSquad()->getStack(2), &GuiAdventureStack::dataChanged);
    // Unit and count change together, the count from 0 to 1, and the stack signals once for both.
    empty->unitCombo()->setCurrentIndex(rowOf(empty->unitCombo(), unit("sod.unit.griffin")));
    EXPECT_EQ(army.squad.stacks[2].library, unit("sod.unit.griffin"));
    EXPECT_EQ(army.squad.stacks[2].count, 1);
    EXPECT_EQ(empty->countSpin()->value(), 1);
    EXPECT_EQ(changes.count(), 1);

    // Another unit keeps the count.
    filled->countSpin()->setValue(5);
    // The count was set to 5 just before, so 5 archers show that a new unit brings back neither
    // the old 10 nor the 1 of an empty stack.
    filled->unitCombo()->setCurrentIndex(rowOf(filled->unitCombo(), unit("sod.unit.archer")));
    EXPECT_EQ(army.squad.stacks[0].library, unit("sod.unit.archer"));
    EXPECT_EQ(army.squad.stacks[0].count, 5);

    // Count 0 empties the stack, and the editor shows it.
    filled->countSpin()->setValue(0);
    EXPECT_EQ(army.squad.stacks[0].library, nullptr);
    EXPECT_EQ(filled->unitCombo()->currentIndex(), 0);
    EXPECT_EQ(filled->unitCombo()->currentText(), "-- Empty -- ");
    EXPECT_EQ(filled->countSpin()->value(), 0);

    // The empty row takes the unit away; the stack keeps its count, as the stack wrapper does.
    empty->unitCombo()->setCurrentIndex(0);
    EXPECT_EQ(army.squad.stacks[2].library, nullptr);
    EXPECT_FALSE(gui->getSquad()->getStack(2)->isValid());
    EXPECT_EQ(empty->unitCombo()->currentIndex(), 0);
}

TEST_F(StackSelectorsTest, ChangesMadeElsewhereShowWithoutLoops)
{
    bind(7);
    StackSelectorWidget* editor = pack.editors()[1];
    QSignalSpy           changes(gui->getSquad()->getStack(1), &GuiAdventureStack::dataChanged);
    QSignalSpy           comboChanges(editor->unitCombo(), qOverload<int>(&QComboBox::currentIndexChanged));
    gui->getSquad()->getStack(1)->setParams(unit("sod.unit.angel"), 3);
    EXPECT_EQ(changes.count(), 1);
    // If the redraw let this signal out, the editor could write its own display back into the
    // stack as an edit.
    EXPECT_EQ(comboChanges.count(), 0); // blocked while redrawn
    EXPECT_EQ(editor->unitCombo()->currentIndex(), rowOf(editor->unitCombo(), unit("sod.unit.angel")));
    EXPECT_EQ(editor->countSpin()->value(), 3);
    EXPECT_EQ(army.squad.stacks[1].count, 3);

    gui->getSquad()->clearAll();
    for (StackSelectorWidget* each : pack.editors()) {
        EXPECT_EQ(each->unitCombo()->currentIndex(), 0);
        EXPECT_EQ(each->countSpin()->value(), 0);
    }

    // Unbound, the editor still sets its own count and writes nothing.
    editor->setSource(nullptr);
    editor->unitCombo()->setCurrentIndex(rowOf(editor->unitCombo(), unit("sod.unit.angel")));
    // The box was at 0 after clearAll, so choosing a unit raises it to 1, while the detached stack
    // stays at 0.
    EXPECT_EQ(editor->countSpin()->value(), 1);
    EXPECT_EQ(army.squad.stacks[1].count, 0);
}

TEST_F(StackSelectorsTest, SlotsFollowTheSquadSize)
{
    // Shown first, because a child of a hidden widget never reports itself visible.
    pack.show();
    bind(3);
    for (int slot = 0; slot < StackSelectorPackWidget::s_slots; ++slot) {
        EXPECT_EQ(pack.editors()[slot]->isVisible(), slot < 3) << slot;
        EXPECT_EQ(pack.labels()[slot]->isVisible(), slot < 3) << slot;
    }
    EXPECT_EQ(pack.labels()[0]->text(), "Slot 1:");
    EXPECT_EQ(pack.labels()[6]->text(), "Slot 7:");
    // The labels' object names do not follow the slot numbers, unlike the editors', which count
    // from 1.
    EXPECT_EQ(pack.labels()[2]->objectName(), "label_9");
    EXPECT_EQ(pack.editors()[6]->objectName(), "stackEditor7");

    // Stacks past the seventh have no editor: they are logged, the seven slots are filled.
    Testing::LogCapture log;
    // The capture has to be in place by now, as the message comes while the squad is bound. Slots
    // 4 to 7, hidden for three stacks, must come back.
    bind(9);
    EXPECT_TRUE(log.contains(4, "9 stacks"));
    for (int slot = 0; slot < StackSelectorPackWidget::s_slots; ++slot)
        EXPECT_TRUE(pack.editors()[slot]->isVisible()) << slot;
}

TEST_F(StackSelectorsTest, MonsterSquadEditorHoldsThePack)
{
    bind(7);
    MonsterSquadConfigWidget widget(services.get(), nullptr);
    widget.setModels();
    widget.setSource(gui.get());
    auto* inner = widget.findChild<StackSelectorPackWidget*>("stackEditorPack");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->minimumHeight(), 250);
    // The 5 archers of the second stack show that the source given to the outer widget has reached
    // the inner pack.
    EXPECT_EQ(inner->editors()[1]->countSpin()->value(), 5);
    EXPECT_EQ(widget.findChild<QFrame*>("stackedWidgetFrame")->property("borderStyle").toString(), "commonDark");
    // This local name hides the fixture's army for the rest of the test.
    auto* army = widget.findChild<QAbstractButton*>("pushButtonSelectArmy");
    ASSERT_NE(army, nullptr);
    army->click();
    // A plain checkable button would toggle on a click; this one has to end up checked.
    EXPECT_TRUE(army->isChecked());
}

}
