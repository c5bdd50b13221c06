/*
 * Drives the hero dialog with clicks and presses on its child widgets, then checks what it shows
 * and what reaches the recording control behind it. The fixture fills a synthetic picture pack,
 * then builds an army with its control, then the dialog, so dialog and control work on one squad.
 * Binding a source sets icons and colours, while the values appear on refresh, which the control
 * also triggers after a change. Tests that need a filled form call bind first; those about
 * binding, construction or absent controls take the steps themselves.
 */
#include "ArmyControlWidget.hpp"
#include "ArtifactPuppetWidget.hpp"
#include "FlatButton.hpp"
#include "HeroMainDialog.hpp"
#include "SpellBookDialog.hpp"
#include "UnitInfoWidget.hpp"

#include "FormatUtils.hpp"
#include "GuiAdventureHero.hpp"
#include "PixmapFit.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "ReferenceAdventureControl.hpp"

#include <QtCore/QTranslator>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::ControlledArmy;
using Testing::ModalDialogHandler;
using UnitButton = ArmyControlWidget::UnitButton;

namespace {

// The icons of the dialog's buttons and its flag as pictures of the synthetic pack.
Testing::ProviderTestServices& withDialogPictures(Testing::ProviderTestServices& services)
{
    // Every name gets the same four coloured frames of 52 x 36. That is enough here, because the
    // icon checks only ask that an icon is not null.
    for (const char* sprite : {"hsbtns2", "hsbtns4", "hsbtns6", "hsbtns7", "hsbtns8", "hsbtns9", "bckpck"})
        services.services.pack.addSprite(sprite, {52, 36}, {{0, Testing::coloredFrames(4, {52, 36})}});
    // The blue is read back from the flag label, so changing it here breaks the flag check in the
    // first test.
    services.services.pack.addPicture("crest58", {58, 64}, Qt::blue);
    // The pictures have to be in the pack before the rebuild. The same object is returned so that
    // the fixture can call get() on it inside its initializer list.
    services.rebuild();
    return services;
}

// The hero dialog over Adela with pikemen 10 and archers 6 and the reference owner, which refreshes
// the dialog after every change it applies.
class HeroMainDialogTest : public ::testing::Test {
protected:
    // The pictures are added while army is being initialized, which is before the dialog is
    // constructed, so the dialog already finds them when it asks the services for its icons.
    HeroMainDialogTest()
        : army(withDialogPictures(services).get(), "sod.hero.adela", {{"sod.unit.pikeman", 10}, {"sod.unit.archer", 6}})
        , dialog(services.get(), nullptr)
    {
        // This closes the loop of each action: a click reaches the control, the control changes
        // the squad and then calls back here, and the dialog shows the result. Without it the
        // checks of button states after a click would see old values.
        army.control.setRefresh([this] { dialog.refresh(); });
    }

    // One control object is passed twice because it serves both control parameters of setSource.
    void bind()
    {
        dialog.setSource(&army.gui, &army.control, &army.control);
        dialog.refresh();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The failure
    // carries the name that was looked up.
    template<class T = QWidget>
    T* child(const char* name) const
    {
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLabel*                               label(const char* name) const { return child<QLabel>(name); }
    FlatButton*                           button(const char* name) const { return child<FlatButton>(name); }
    // The buttons come in squad order, so slot(i) stands for squad.stacks[i]; the tests rely on
    // this when they click a slot and read the stack of the same index.
    UnitButton*                           slot(int i) const { return Testing::childrenOfType<UnitButton>(&dialog)[i]; }
    // Searched anew on each call, so the list drops a card as soon as it is deleted.
    QList<UnitInfoWidget*>                cards() const { return dialog.findChildren<UnitInfoWidget*>(); }
    // The spell book is reached by its position among the artifact buttons, the nineteenth, so a
    // change in the order in which the puppet creates its buttons needs a new index here.
    ArtifactPuppetWidget::ArtifactButton* spellBookButton() const
    {
        return Testing::childrenOfType<ArtifactPuppetWidget::ArtifactButton>(&dialog)[18];
    }

    // The declaration order matters: members are built from top to bottom and destroyed in
    // reverse, so the dialog goes first, while the army and the services it was given still exist.
    Testing::ProviderTestServices services;
    ControlledArmy                army;
    HeroMainDialog                dialog;
};

// The checks come in two halves around refresh. Before it the pictures and the frame colour are
// set but the texts are empty and no formation is checked; after it the form holds the hero's
// values.
TEST_F(HeroMainDialogTest, BindingSetsTheIconsAndTheFormFillsOnRefresh)
{
    EXPECT_EQ(dialog.size(), QSize(700, 590));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.setSource(&army.gui, &army.control, &army.control);
    for (const char* name : {"pushButtonUseDistantFormation", "pushButtonUseCompactFormation", "pushButtonTacticsDisable",
             "pushButtonSplit", "pushButtonDeleteHero", "pushButtonBag", "pushButtonListInfo"})
        EXPECT_FALSE(button(name)->icon().isNull()) << name;
    EXPECT_EQ(Testing::pixelColor(label("labelFlagIcon")->pixmap(Qt::ReturnByValue)), QColor(Qt::blue));
    // The frame's red is about half opaque, 128 of 255, and differs from the blue flag, so neither
    // check can pass on the other's colour.
    EXPECT_EQ(child<QFrame>("ftopMain")->property("specialColor").value<QColor>(), QColor(230, 0, 0, 128));
    EXPECT_TRUE(label("labelHeroName")->text().isEmpty());
    EXPECT_TRUE(label("labelManaValue")->text().isEmpty());
    EXPECT_FALSE(button("pushButtonUseCompactFormation")->isChecked());
    EXPECT_FALSE(button("pushButtonUseDistantFormation")->isChecked());

    dialog.refresh();
    const Core::AdventureHero& hero = army.army.hero;
    const QString              name = army.gui.getHero()->getName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(label("labelHeroName")->text().contains(name));
    EXPECT_TRUE(label("labelHeroName")->text().contains(QString("Level 1, %1").arg(army.gui.getHero()->getClassName())));
    EXPECT_EQ(label("labelHeroName")->property("hoverName").toString(), name + ", " + army.gui.getHero()->getClassName());
    EXPECT_TRUE(label("labelManaValue")->text().contains(QString("%1/%2").arg(hero.mana).arg(hero.estimated.maxMana)));
    EXPECT_TRUE(label("labelSpecialityText")->text().contains("Specialization"));

    // The experience popup must contain three numbers: the current experience, the threshold of
    // the next level and the difference between them.
    const QString experience = label("labelExperienceValue")->property("popupDescr").toString();
    for (const QString& part :
        {FormatUtils::formatLargeInt(hero.experience), FormatUtils::formatLargeInt(hero.estimated.experienceNextLevel),
            FormatUtils::formatLargeInt(hero.estimated.experienceNextLevel - hero.experience)})
        EXPECT_TRUE(experience.contains(part)) << part.toStdString() << " in " << experience.toStdString();
    EXPECT_EQ(button("pushButtonUseCompactFormation")->isChecked(), army.army.squad.useCompactFormation);
    // Two booleans that differ mean that exactly one of the buttons is checked, whichever
    // formation the squad has.
    EXPECT_NE(button("pushButtonUseCompactFormation")->isChecked(), button("pushButtonUseDistantFormation")->isChecked());
    EXPECT_FALSE(button("pushButtonTacticsDisable")->isEnabled());
    EXPECT_FALSE(button("pushButtonSplit")->isEnabled());
}

TEST_F(HeroMainDialogTest, BuildsWithoutQtWarningsAndNamesItsMissingIcons)
{
    // The capture starts before a second dialog is built, so messages from the constructor count
    // as well. The fixture's own dialog was built too early for that.
    Testing::QtMessageCapture messages;
    HeroMainDialog            opened(services.get(), nullptr);
    opened.setSource(&army.gui, &army.control, &army.control);
    opened.refresh();
    EXPECT_EQ(messages.messages(), QStringList());

    // The pack has no stat icons: experience and mana are tiles of the icon's size.
    for (const char* name : {"labelExperienceIcon", "labelManaIcon"}) {
        const QPixmap tile = opened.findChild<QLabel*>(name)->pixmap(Qt::ReturnByValue);
        EXPECT_EQ(tile.size(), PictureSize::statIcon) << name;
    }
}

TEST_F(HeroMainDialogTest, TheInformationButtonTogglesTheParameterPage)
{
    // The page index goes from 0 to 1 and back to 0, so the same button both opens and closes the
    // list.
    bind();
    auto* pages = child<QStackedWidget>("stackedWidgetStats");
    EXPECT_EQ(pages->currentIndex(), 0);
    button("pushButtonListInfo")->click();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->currentWidget()->objectName(), "pageStatsList");
    button("pushButtonListInfo")->click();
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(HeroMainDialogTest, ExactlyOneFormationButtonIsCheckedAndEachClickIsSent)
{
    bind();
    FlatButton* compact = button("pushButtonUseCompactFormation");
    FlatButton* distant = button("pushButtonUseDistantFormation");
    // The squad starts without the compact formation, so the first refresh checks the distant
    // button.
    EXPECT_TRUE(distant->isChecked());
    compact->click();
    EXPECT_EQ(army.control.formations, std::vector<bool>{true});
    EXPECT_TRUE(army.army.squad.useCompactFormation);
    EXPECT_TRUE(compact->isChecked());
    EXPECT_FALSE(distant->isChecked());
    // A click on the button that is already checked must not uncheck it, and it is still sent: the
    // record grows from {true} to {true, true}. True stands for compact, false for distant.
    compact->click();
    EXPECT_EQ(army.control.formations, (std::vector<bool>{true, true}));
    EXPECT_TRUE(compact->isChecked());
    distant->click();
    EXPECT_EQ(army.control.formations, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(distant->isChecked());
    EXPECT_FALSE(compact->isChecked());
}

TEST_F(HeroMainDialogTest, StackActionsOfTheArmyRowReachTheSquad)
{
    bind();
    // A shift-click halves the stack: 10 pikemen become 5 and 5. The new half lands in slot 2, the
    // first free one, as the archers hold slot 1.
    QTest::mouseClick(slot(0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(army.army.squad.stacks[0].count, 5);
    EXPECT_EQ(army.army.squad.stacks[2].count, 5);
    // The first click selects the stack and the second, on an empty slot, moves it whole, so slot
    // 2 ends up empty and slot 5 holds the 5.
    QTest::mouseClick(slot(2), Qt::LeftButton);
    QTest::mouseClick(slot(5), Qt::LeftButton);
    EXPECT_FALSE(army.army.squad.stacks[2].isValid());
    EXPECT_EQ(army.army.squad.stacks[5].count, 5);
}

TEST_F(HeroMainDialogTest, ARightPressShowsACardUntilTheReleaseAndASecondOneReplacesIt)
{
    bind();
    dialog.show();
    QTest::mousePress(slot(1), Qt::RightButton);
    ASSERT_EQ(cards().size(), 1);
    // A QPointer becomes null when its object is deleted, which lets the test tell a hidden card
    // from a deleted one.
    QPointer<UnitInfoWidget> first = cards()[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isShowModal());
    // Placed by the slot: x = 1 * 66 - 10 in the dialog.
    EXPECT_EQ(first->pos().x(), dialog.mapToGlobal(QPoint(56, 0)).x());
    QTest::mouseRelease(slot(1), Qt::RightButton);
    EXPECT_FALSE(first->isVisible());
    // The release only hides the card and schedules its deletion. No event loop runs here to carry
    // that out, so the deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // There is no release between these two presses. The second press has to remove the first card
    // itself, and at once, since no deferred deletion is delivered before the check.
    QTest::mousePress(slot(0), Qt::RightButton);
    QPointer<UnitInfoWidget> second = cards()[0];
    QTest::mousePress(slot(1), Qt::RightButton);
    EXPECT_TRUE(second.isNull()) << "the earlier card is deleted at once";
    EXPECT_EQ(cards().size(), 1);
    QTest::mouseRelease(slot(1), Qt::RightButton);
}

TEST_F(HeroMainDialogTest, AModalCardStaysAfterTheReleaseAndDisbandsThroughTheControl)
{
    bind();
    dialog.show();
    // This click only selects the stack. The press on the stack that is already selected is what
    // opens the modal card further down.
    QTest::mouseClick(slot(1), Qt::LeftButton);
    bool               leftOpen = false;
    // Installed before the press, because the modal card runs its own event loop inside that
    // press. The handler does its work there, and mousePress returns only after the card is
    // closed.
    ModalDialogHandler card([&](QDialog* shown) {
        auto* info = qobject_cast<UnitInfoWidget*>(shown);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->isShowModal());
        // A release closes the card of a right press, but the modal one must survive it. The
        // result is kept in leftOpen and checked after the press has returned.
        QTest::mouseRelease(slot(1), Qt::LeftButton);
        leftOpen            = info->isVisible();
        FlatButton* disband = nullptr;
        for (FlatButton* b : info->findChildren<FlatButton*>())
            if (b->property("hoverName").toString() == "Disband squad")
                disband = b;
        ASSERT_NE(disband, nullptr);
        // Disbanding asks for confirmation in a second dialog, nested in the first, so its handler
        // must exist before the click.
        ModalDialogHandler confirm([](QDialog* question) { question->accept(); });
        disband->click();
    });
    QTest::mousePress(slot(1), Qt::LeftButton);
    EXPECT_EQ(card.runs(), 1);
    EXPECT_TRUE(leftOpen);
    ASSERT_EQ(army.control.stackActions.size(), 1u);
    EXPECT_EQ(army.control.stackActions[0].type, Core::IAdventureSquadControl::StackAction::Type::DeleteStack);
    // The action refers to the stack by its address inside the squad, so the comparison is of
    // pointers and not of unit and count.
    EXPECT_EQ(army.control.stackActions[0].from, &army.army.squad.stacks[1]);
    EXPECT_FALSE(army.army.squad.stacks[1].isValid());
    QTest::mouseRelease(slot(1), Qt::LeftButton);
    EXPECT_EQ(cards().size(), 1) << "the modal card stays until the next one";
}

TEST_F(HeroMainDialogTest, TheSpellBookOpensReadOnlyForAHeroWithOne)
{
    bind();
    int books = 0;
    {
        // Nothing should open here. Should a dialog appear all the same, it is rejected and
        // counted, and the scope ends this handler before the next one is created.
        ModalDialogHandler handler([&](QDialog* shown) {
            books += qobject_cast<SpellBookDialog*>(shown) ? 1 : 0;
            shown->reject();
        });
        QTest::mouseClick(spellBookButton(), Qt::LeftButton);
        EXPECT_EQ(handler.runs(), 0) << "Adela has no spell book";
    }
    army.army.hero.hasSpellBook = true;
    // The derived values are computed again after the change, and only then does the dialog read
    // them.
    army.estimate();
    dialog.refresh();
    // A full copy of the hero, so that the spells and the mana can be compared after the clicks in
    // the book.
    const auto         before = army.army.hero;
    ModalDialogHandler handler([&](QDialog* shown) {
        auto* book = qobject_cast<SpellBookDialog*>(shown);
        ASSERT_NE(book, nullptr);
        ++books;
        // Adela starts with Bless, a water spell, while the book opens on the air tab.
        for (TransparentButton* tab : Testing::childrenOfType<TransparentButton>(book))
            if (tab->property("hoverName").toString() == "All spells")
                tab->click();
        const QList<SpellCell*> cells = Testing::childrenOfType<SpellCell>(book);
        // Every cell is inert.
        int filled = 0;
        for (SpellCell* cell : cells) {
            if (cell->spell()) {
                ++filled;
                QTest::mouseClick(cell->icon(), Qt::LeftButton);
            }
        }
        // Without at least one filled cell the loop would click nothing, and the check for no
        // selected spell would prove nothing.
        EXPECT_GT(filled, 0);
        EXPECT_EQ(book->getSelectedSpell(), nullptr);
        shown->reject();
    });
    QTest::mouseClick(spellBookButton(), Qt::LeftButton);
    EXPECT_EQ(books, 1);
    EXPECT_EQ(army.army.hero.spellbook, before.spellbook);
    EXPECT_EQ(army.army.hero.mana, before.mana);
    EXPECT_TRUE(army.control.heroRequests.empty());
}

TEST_F(HeroMainDialogTest, WithoutControlsTheDialogOnlyShows)
{
    // The same gestures as in the other tests, a formation click, a split and a move, but with
    // null for both controls. The squad must stay as it was: 10 pikemen and not 5, and no compact
    // formation.
    dialog.setSource(&army.gui, nullptr, nullptr);
    dialog.refresh();
    button("pushButtonUseCompactFormation")->click();
    QTest::mouseClick(slot(0), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(slot(0), Qt::LeftButton);
    QTest::mouseClick(slot(3), Qt::LeftButton);
    EXPECT_EQ(army.army.squad.stacks[0].count, 10);
    EXPECT_FALSE(army.army.squad.useCompactFormation);
    EXPECT_TRUE(army.control.stackActions.empty());
    EXPECT_TRUE(army.control.formations.empty());
}

// Translates every text into "translated".
class EverythingTranslator : public QTranslator {
public:
    // Context, source text and count are ignored, so any text that passes through translation
    // turns into this one word.
    QString translate(const char*, const char*, const char*, int) const override { return "translated"; }
    // The base class reports itself empty unless translations were loaded, and Qt takes an empty
    // translator as having nothing to offer.
    bool    isEmpty() const override { return false; }
};

TEST_F(HeroMainDialogTest, FrameStylesAreNamesNotTexts)
{
    // The translator is active only while the dialog is built. Style names that went through
    // translation would read "translated" and no longer select their frame style.
    EverythingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    HeroMainDialog translated(services.get(), nullptr);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(translated.findChild<QFrame*>("mainFrame")->property("borderStyle").toString(), "main");
    EXPECT_EQ(translated.findChild<QFrame*>("ftopMain")->property("borderStyle").toString(), "wide");
    EXPECT_EQ(translated.findChild<QFrame*>("armyControlWidgetWrap")->property("borderStyle").toString(), "common");
    EXPECT_EQ(translated.findChild<QFrame*>("frameHeroSelector")->property("borderStyle").toString(), "common");
    // The counterpart to the checks above: this text is translated, which proves that the
    // translator was at work during construction.
    EXPECT_EQ(translated.findChild<FlatButton*>("pushButtonDeleteHero")->property("hoverName").toString(), "translated");
}

}
