/*
 * Checks how the level-up dialog turns a decision into sentences, buttons and a choice index. The
 * tests fill the dialog with made-up decisions through setInfo, click or press Escape, and read
 * the labels, the accept button and the index, where -1 means that a choice between two skills is
 * still open. Accepting and rejecting only emit signals and leave the dialog visible, so one
 * dialog can take several decisions in turn.
 */
#include "FlatButton.hpp"
#include "HeroLevelupDialog.hpp"

#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Decision = HeroLevelupDialog::LevelUpDecision;

namespace {

// A plain pixmap of the given size, enough where only texts and buttons are checked. A QPixmap
// needs a running GUI application.
QPixmap filled(QSize size, QColor color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// Offers the first skills of a fixed list of three, so choices must lie between 0 and 3.
Decision decision(int choices, int level = 5)
{
    Decision d;
    d.heroName                                     = "Adela";
    d.heroClassName                                = "Cleric";
    d.heroPortrait                                 = filled({58, 64}, Qt::blue);
    d.statIcon                                     = filled({42, 42}, Qt::green);
    d.statName                                     = "Knowledge";
    d.sideIcon                                     = filled({32, 32}, Qt::red);
    d.level                                        = level;
    const HeroLevelupDialog::SkillChoice offered[] = {
        {"Wisdom", "Basic", filled({44, 44}, Qt::yellow)},
        {"Logistics", "Advanced", filled({44, 44}, Qt::cyan)},
        {"Archery", "Basic", filled({44, 44}, Qt::magenta)},
    };
    for (int i = 0; i < choices; ++i)
        d.choices.append(offered[i]);
    return d;
}

// Finds the dialog's children by size, by exclusion or by text. The services are declared before
// the dialog because it is built from them.
class HeroLevelupTest : public ::testing::Test {
protected:
    HeroLevelupTest()
        : dialog(services.get(), nullptr)
    { }

    // The choice buttons are the two 42 x 42 ones, in creation order.
    FlatButton* choice(int i) const
    {
        QList<FlatButton*> choices;
        for (FlatButton* button : dialog.findChildren<FlatButton*>())
            if (button->size() == QSize(42, 42))
                choices.append(button);
        // value() gives null for an index past the end instead of failing.
        return choices.value(i);
    }
    // The first FlatButton that is neither of the two choices, so it depends on their size staying
    // unique.
    FlatButton* acceptButton() const
    {
        for (FlatButton* button : dialog.findChildren<FlatButton*>())
            if (button != choice(0) && button != choice(1))
                return button;
        return nullptr;
    }
    // Compares the whole text, markup included, and finds hidden labels too; the "or" label can
    // thus be checked while it is not visible.
    QLabel* labelWithText(const QString& text) const
    {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }

    Testing::ProviderTestServices services;
    HeroLevelupDialog             dialog;
};

TEST_F(HeroLevelupTest, TheNumberOfChoicesSetsTheSentenceTheButtonsAndTheIndex)
{
    struct Case {
        int     choices;
        QString sentence;
        bool    firstVisible, secondVisible, orVisible, acceptEnabled;
        int     index;
    };
    // Three choices are handled like none: no sentence, no choice buttons, accept enabled and
    // index 0. Only two choices leave the index at -1 and block accepting.
    const Case cases[] = {
        {0, "", false, false, false, true, 0},
        {1, "Your hero learning<br> Basic Wisdom.", true, false, false, true, 0},
        {2, "Your hero could learn<br> Basic Wisdom <br>or Advanced Logistics.", true, true, true, false, -1},
        {3, "", false, false, false, true, 0},
    };
    // Needed before the visibility checks, since no child is visible in a dialog that is not
    // shown. The one dialog serves all cases, so setInfo must undo the state of the case before.
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices);
        dialog.setInfo(decision(c.choices));
        EXPECT_NE(labelWithText(c.sentence), nullptr);
        EXPECT_EQ(choice(0)->isVisible(), c.firstVisible);
        EXPECT_EQ(choice(1)->isVisible(), c.secondVisible);
        EXPECT_EQ(labelWithText("or")->isVisible(), c.orVisible);
        EXPECT_EQ(acceptButton()->isEnabled(), c.acceptEnabled);
        EXPECT_EQ(dialog.getChoiceIndex(), c.index);
    }
    EXPECT_NE(labelWithText("Adela is getting to new level."), nullptr);
    EXPECT_NE(labelWithText("Adela now at the level 5, Cleric"), nullptr);
    EXPECT_NE(labelWithText("Knowledge +1"), nullptr);
    // The last decision has three choices, so this label is found while its button is hidden.
    EXPECT_NE(labelWithText("Basic<br>Wisdom"), nullptr);
}

TEST_F(HeroLevelupTest, TwoChoicesWaitForAClickAndADoubleClickAccepts)
{
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.setInfo(decision(2));
    dialog.show();
    choice(1)->click();
    EXPECT_TRUE(acceptButton()->isEnabled());
    EXPECT_EQ(dialog.getChoiceIndex(), 1);
    acceptButton()->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog never closes itself";

    // The next level does not reuse the choice of this one.
    dialog.setInfo(decision(2, 6));
    // Choice 1 was accepted a moment ago; the new decision must start open again and disable the
    // accept button.
    EXPECT_EQ(dialog.getChoiceIndex(), -1);
    EXPECT_FALSE(acceptButton()->isEnabled());
    // A double click as the user makes it: a click, then the double click.
    QTest::mouseClick(choice(0), Qt::LeftButton);
    // The single click has already chosen the skill, and the double click then accepts it, which
    // makes the second accepted signal.
    QTest::mouseDClick(choice(0), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 2);
    EXPECT_EQ(dialog.getChoiceIndex(), 0);
}

TEST_F(HeroLevelupTest, EscapeRejectsWithoutAChoiceAndTheDialogStays)
{
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.setInfo(decision(2));
    dialog.show();
    // A skill is chosen first, to show that Escape discards even a choice already made.
    choice(1)->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getChoiceIndex(), -1) << "a rejected choice between skills chooses none";

    // With one skill there is nothing to choose: the index stays on it.
    dialog.setInfo(decision(1));
    // The dialog is still open after the first Escape, so the same key can reject again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 2);
    EXPECT_EQ(dialog.getChoiceIndex(), 0);
}

}
