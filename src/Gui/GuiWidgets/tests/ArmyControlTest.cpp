/*
 * Drives the row of unit buttons with simulated mouse input and checks what reaches the adventure
 * control, the squad and the information signals. The fixture binds one row to a squad and its
 * control and collects the signals the row emits. A click travels from a button through the row to
 * the control, which records the action, changes the squad and calls back to refresh the row. The
 * tests then read the recorded actions, the stack counts or the selection marks. Tests that need
 * another binding call setSource again or build a row of their own.
 */
#include "ArmyControlWidget.hpp"

#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "ReferenceAdventureControl.hpp"

#include <QtGui/QImage>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::ControlledArmy;
using Type       = Core::IAdventureSquadControl::StackAction::Type;
using UnitButton = ArmyControlWidget::UnitButton;

namespace {

// The row over an army of pikemen 10, archers 6, an empty slot and pikemen 5; every applied
// request refreshes the row, as the hero dialog does.
class ArmyControlTest : public ::testing::Test {
protected:
    ArmyControlTest()
        : army(services.get(), "sod.hero.adela",
            {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 6}, {"", 0}, {"sod.unit.pikeman", 5}})
        , widget(nullptr)
    {
        // The callback reaches the row through the fixture, so it may run only once all members
        // are built; the constructor body is the first place where that holds.
        army.control.setRefresh([this] { widget.refresh(); });
        widget.setSource(army.gui.getSquad(), &army.control);
        connect();
    }

    // Runs once, from the constructor; a second call would record every signal twice. The calls
    // inside need the QObject:: prefix because this member would otherwise be found first.
    void connect()
    {
        QObject::connect(&widget, &ArmyControlWidget::showInfo,
            [this](const GuiAdventureStack* stack, bool modal) { shown.emplace_back(stack, modal); });
        QObject::connect(&widget, &ArmyControlWidget::hideInfo, [this] { ++hidden; });
    }

    // Searches the buttons anew on each call and relies on their order being the slot order, so i
    // runs from 0 to 6.
    UnitButton*                 button(int i) const { return Testing::childrenOfType<UnitButton>(&widget)[i]; }
    const Core::AdventureStack* stack(int i) const { return &army.army.squad.stacks[size_t(i)]; }
    // One number per slot with 0 for a slot without a valid stack, read from the squad itself and
    // not from the buttons. The fixture starts at {10, 6, 0, 5, 0, 0, 0}.
    std::vector<int>            counts() const
    {
        std::vector<int> result;
        for (const Core::AdventureStack& s : army.army.squad.stacks)
            result.push_back(s.isValid() ? s.count : 0);
        return result;
    }
    // One flag per button in slot order, so a comparison with seven values also checks the number
    // of buttons.
    std::vector<bool> marks() const
    {
        std::vector<bool> result;
        for (UnitButton* b : Testing::childrenOfType<UnitButton>(&widget))
            result.push_back(b->isSelected());
        return result;
    }

    // The order of these members matters: the army is built from the services, and on destruction
    // the row goes before the army and control it points to.
    Testing::ProviderTestServices                          services;
    ControlledArmy                                         army;
    ArmyControlWidget                                      widget;
    // The showInfo signals in the order they came, each as the stack and its modal flag.
    std::vector<std::pair<const GuiAdventureStack*, bool>> shown;
    int                                                    hidden = 0;
};

TEST_F(ArmyControlTest, SevenSlotsInOneRowSixtySixPixelsApart)
{
    const QList<UnitButton*> buttons = Testing::childrenOfType<UnitButton>(&widget);
    ASSERT_EQ(buttons.size(), 7);
    // Positions are read only after the row is shown and the pending events are handled, so that
    // outstanding layout work is done.
    widget.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(buttons[i]->size(), QSize(62, 68));
        EXPECT_EQ(buttons[i]->stack(), army.gui.getSquad()->getStack(size_t(i)));
        // The step of 66 is the button width of 62 plus a gap of 4: slot 0 starts at 5, slot 3 at
        // 203 and slot 6 at 401.
        EXPECT_EQ(buttons[i]->pos().x(), 5 + 66 * i) << i;
        EXPECT_EQ(buttons[i]->pos().y(), 5);
        EXPECT_EQ(buttons[i]->property("borderStyle").toString(), "softDark");
    }
}

TEST_F(ArmyControlTest, ModifierClicksSendTheirActionAndKeepTheSelection)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int                   slot;
        // No value means that the combination must send nothing at all.
        std::optional<Type>   type;
    };
    const Case cases[] = {
        {Qt::ShiftModifier, 0, Type::EqualSplit},
        {Qt::ControlModifier, 1, Type::SplitOneUnit},
        {Qt::ControlModifier | Qt::ShiftModifier, 3, Type::SplitOnesFill},
        {Qt::AltModifier, 0, Type::GroupTogether},
        {Qt::ShiftModifier, 2, Type::EqualSplit}, // an empty slot too; the control ignores it
        {Qt::ShiftModifier | Qt::AltModifier, 0, std::nullopt},
        {Qt::ControlModifier | Qt::AltModifier, 0, std::nullopt},
        {Qt::MetaModifier, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.modifiers) << " slot " << c.slot);
        Testing::ProviderTestServices& s = services;
        // Each case gets its own army and row, so that neither the recorded actions nor the
        // changed counts of one case reach the next.
        ControlledArmy                 fresh(s.get(), "sod.hero.adela", {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 6}});
        ArmyControlWidget              row(nullptr);
        row.setSource(fresh.gui.getSquad(), &fresh.control);
        const QList<UnitButton*> buttons = Testing::childrenOfType<UnitButton>(&row);
        // Slot 4 is empty here and is selected directly, since a plain click does not select an
        // empty slot. None of the cases clicks it, so its mark must survive them all.
        buttons[4]->setSelected(true);
        QTest::mouseClick(buttons[c.slot], Qt::LeftButton, c.modifiers);
        if (!c.type) {
            EXPECT_TRUE(fresh.control.stackActions.empty());
        } else {
            ASSERT_EQ(fresh.control.stackActions.size(), 1u);
            const auto& action = fresh.control.stackActions[0];
            EXPECT_EQ(action.type, *c.type);
            EXPECT_EQ(action.from, &fresh.army.squad.stacks[size_t(c.slot)]);
            // A modifier action names just the clicked stack; a second stack appears only when a
            // selected stack is moved or merged.
            EXPECT_EQ(action.to, nullptr);
            EXPECT_EQ(action.reserved, 0);
        }
        EXPECT_TRUE(buttons[4]->isSelected());
    }
}

TEST_F(ArmyControlTest, ARightPressShowsTheInformationUntilTheRelease)
{
    // Slot 2 is empty: the press shows nothing, yet the release still asks to hide, so the hidden
    // count rises with both releases.
    QTest::mousePress(button(2), Qt::RightButton);
    EXPECT_TRUE(shown.empty());
    QTest::mouseRelease(button(2), Qt::RightButton);
    EXPECT_EQ(hidden, 1);

    QTest::mousePress(button(1), Qt::RightButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, army.gui.getSquad()->getStack(1));
    // A held right button asks for the card that is not modal; the modal one belongs to the second
    // left click.
    EXPECT_FALSE(shown[0].second);
    QTest::mouseRelease(button(1), Qt::RightButton);
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(marks(), std::vector<bool>(7, false));
}

TEST_F(ArmyControlTest, ASecondClickOnTheSelectedStackAsksForItsModalInformation)
{
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_EQ(marks(), std::vector<bool>(7, false)) << "an empty slot is not selected";
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false, false, false, false, false}));
    EXPECT_TRUE(shown.empty());
    QTest::mouseClick(button(1), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    // The cast gives make_pair the const pointer type of the recorded pairs, so both sides compare
    // as the same type.
    EXPECT_EQ(shown[0], std::make_pair(static_cast<const GuiAdventureStack*>(army.gui.getSquad()->getStack(1)), true));
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false, false, false, false, false}));
    EXPECT_TRUE(army.control.stackActions.empty());
}

TEST_F(ArmyControlTest, AClickOnAnotherSlotMovesOrMergesTheSelectedStack)
{
    // Onto the empty slot: the empty slot receives.
    QTest::mouseClick(button(1), Qt::LeftButton);
    // The first click only selected slot 1; this one sends the request.
    QTest::mouseClick(button(2), Qt::LeftButton);
    ASSERT_EQ(army.control.stackActions.size(), 1u);
    EXPECT_EQ(army.control.stackActions[0].type, Type::SwapItems);
    // The direction is the reverse of the gesture: from is the slot clicked last and to is the
    // stack selected first.
    EXPECT_EQ(army.control.stackActions[0].from, stack(2));
    EXPECT_EQ(army.control.stackActions[0].to, stack(1));
    EXPECT_EQ(counts(), (std::vector<int>{10, 0, 6, 5, 0, 0, 0}));
    // An applied move clears the selection, so the next click selects afresh instead of sending
    // another action.
    EXPECT_EQ(marks(), std::vector<bool>(7, false));

    // Onto a stack of the same unit: the clicked slot takes the sum.
    QTest::mouseClick(button(3), Qt::LeftButton);
    QTest::mouseClick(button(0), Qt::LeftButton);
    // The 5 pikemen of slot 3 join the 10 of slot 0 to make 15, and slot 3 is left empty.
    EXPECT_EQ(counts(), (std::vector<int>{15, 0, 6, 0, 0, 0, 0}));
    EXPECT_EQ(army.army.squad.stacks[0].library, services.database->units()->find("sod.unit.pikeman"));
}

TEST_F(ArmyControlTest, SplitsAndGroupingGoThroughTheControlToTheSquad)
{
    QTest::mouseClick(button(0), Qt::LeftButton, Qt::ShiftModifier);
    // The 10 pikemen are halved into the free slot 2; the 5 in slot 3 are not touched.
    EXPECT_EQ(counts(), (std::vector<int>{5, 6, 5, 5, 0, 0, 0}));
    QTest::mouseClick(button(0), Qt::LeftButton, Qt::AltModifier);
    // Grouping gathers the pikemen of slots 0, 2 and 3, 5 + 5 + 5 = 15, and leaves the archers
    // alone.
    EXPECT_EQ(counts(), (std::vector<int>{15, 6, 0, 0, 0, 0, 0}));
    QTest::mouseClick(button(1), Qt::LeftButton, Qt::ControlModifier);
    // One archer leaves the 6 for the first free slot.
    EXPECT_EQ(counts(), (std::vector<int>{15, 5, 1, 0, 0, 0, 0}));
    QTest::mouseClick(button(1), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    // The 5 archers keep one in place and put one into each of the four free slots.
    EXPECT_EQ(counts(), (std::vector<int>{15, 1, 1, 1, 1, 1, 1}));
    // One refresh for each of the four applied requests.
    EXPECT_EQ(army.control.refreshes, 4);
}

TEST_F(ArmyControlTest, WithoutAControlTheRowOnlyShows)
{
    // The same squad is bound again without a control; the clicks below would otherwise split,
    // select and move.
    widget.setSource(army.gui.getSquad(), nullptr);
    QTest::mouseClick(button(0), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(button(0), Qt::LeftButton);
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_EQ(counts(), (std::vector<int>{10, 6, 0, 5, 0, 0, 0}));
}

TEST_F(ArmyControlTest, ASmallerSquadUnbindsAndHidesTheSurplusButtons)
{
    Core::AdventureSquad small;
    small.stacks.resize(3);
    GuiAdventureSquad smallGui(*services.get()->units(), &small);
    widget.setSource(&smallGui, &army.control);
    const QList<UnitButton*> buttons = Testing::childrenOfType<UnitButton>(&widget);
    ASSERT_EQ(buttons.size(), 7);
    for (int i = 0; i < 7; ++i) {
        // The row keeps its seven buttons whatever the squad size; those past the last stack are
        // bound to null.
        EXPECT_EQ(buttons[i]->stack(), i < 3 ? smallGui.getStack(size_t(i)) : nullptr);
        // The row is not shown in this test, so isVisible would be false for all buttons; isHidden
        // reads the state of the button itself.
        EXPECT_EQ(buttons[i]->isHidden(), i >= 3);
    }
    QTest::mouseClick(buttons[5], Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(army.control.stackActions.empty());
}

// The columns holding the white of the count.
std::pair<int, int> whiteColumns(const QImage& image)
{
    // Start values that any match replaces: an image without pure white yields {width, -1}, and a
    // right column of -1 therefore means that no count is drawn.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == Qt::white) {
                left  = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST_F(ArmyControlTest, TheCountStaysRightAlignedHoweverWide)
{
    // Four digits against the single digit of slot 3, set directly on the stack without a request.
    army.gui.getSquad()->getStack(0)->setCount(1000);
    widget.show();
    QCoreApplication::processEvents();
    const auto [wideLeft, wideRight]     = whiteColumns(button(0)->grab().toImage());
    const auto [narrowLeft, narrowRight] = whiteColumns(button(3)->grab().toImage());
    // The inner rectangle ends at x 58; the text ends 2 pixels before it.
    EXPECT_GE(wideRight, 53);
    EXPECT_LE(wideRight, 57);
    EXPECT_GE(narrowRight, 53);
    EXPECT_LE(narrowRight, 57);
    // Both counts end in the same band of columns, but the wide one must begin more than 10 pixels
    // further left, which holds only if the text grows leftwards.
    EXPECT_LT(wideLeft, narrowLeft - 10);
    EXPECT_EQ(whiteColumns(button(2)->grab().toImage()).second, -1) << "an empty slot has no count";
}

}
