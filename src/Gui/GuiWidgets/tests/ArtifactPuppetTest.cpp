/*
 * Exercises the artifact doll and its bag window by clicking their buttons and checking the
 * requests that reach the adventure control. The fixture changes the hero directly, runs the
 * estimation and refreshes the puppet, so a test can set up a state without recording a request. A
 * click on a piece makes the puppet hold it, with an override cursor as the visible sign, and a
 * later click drops it; a request is sent only if the drop changes something. An applied request
 * comes back as a refresh, after which the tests read the buttons again. The override cursor
 * belongs to the whole application, so the fixture clears it after each test.
 */
#include "ArtifactPuppetWidget.hpp"
#include "FlatButton.hpp"

#include "GuiArtifact.hpp"
#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "RecordListModels.hpp"
#include "ReferenceAdventureControl.hpp"

#include "Records/LibraryArtifact.hpp"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::ControlledArmy;
using Button  = ArtifactPuppetWidget::ArtifactButton;
using Slot    = Core::ArtifactSlotType;
using Request = Testing::ReferenceAdventureControl::HeroRequest;

namespace {

// Seven pieces, two more than the bag window shows at once. The order here is not taken to be the
// order of the bag.
const char* const s_miscs[] = {"sod.artifact.badge_of_courage", "sod.artifact.bird_of_perception",
    "sod.artifact.cards_of_prophecy", "sod.artifact.charm_of_mana", "sod.artifact.clover_of_fortune",
    "sod.artifact.crest_of_valor", "sod.artifact.glyph_of_gallantry"};

// A puppet over Adela's army; every applied request refreshes it, as the hero dialog does.
class ArtifactPuppetTest : public ::testing::Test {
protected:
    ArtifactPuppetTest()
        : army(services.get(), "sod.hero.adela")
        , puppet(std::make_unique<ArtifactPuppetWidget>(services.get(), nullptr))
    {
        // The callback dereferences the puppet, so no request may be applied once a test has
        // destroyed it.
        army.control.setRefresh([this] { puppet->refresh(); });
        bind();
    }

    // Override cursors form a stack shared by the whole application, and one left behind would
    // spoil the cursor checks of the next test. The puppet goes first, so that whatever it
    // restores itself is done before the loop empties the rest.
    ~ArtifactPuppetTest() override
    {
        puppet.reset();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void bind() { puppet->setSource(army.gui.getHero(), &army.control); }

    // An unknown id records a failure and still returns null, so the test runs on; the fatal
    // ASSERT macros cannot be used in a function that returns a value.
    Core::LibraryArtifactConstPtr artifact(const char* id) const
    {
        const Core::LibraryArtifact* record = services.database->artifacts()->find(id);
        EXPECT_NE(record, nullptr) << id;
        return record;
    }
    // The hero's own record. Changes made through it bypass the control: they leave no request
    // behind and appear on the puppet only after apply().
    Core::AdventureHero& hero() { return army.army.hero; }

    // Changes by hand, then the estimation and a refresh, as an owner does.
    void wear(Slot slot, const char* id) { hero().artifactsOn[slot] = artifact(id); }
    // The bag maps a record to its number of copies, so repeated calls with one id add up.
    void carry(const char* id, int count = 1) { hero().artifactsBag[artifact(id)] += count; }
    // The estimation comes first, so that the refresh already shows its results.
    void apply()
    {
        army.estimate();
        puppet->refresh();
    }

    // Only interactive doll buttons count, so a slot such as BmShoot, whose button is not
    // interactive, gives null.
    Button* slotButton(Slot slot) const
    {
        for (Button* button : Testing::childrenOfType<Button>(puppet.get()))
            if (!button->isBag() && button->slot() == slot && button->isInteractive())
                return button;
        return nullptr;
    }
    // The bag buttons from left to right, looked up again on each call. What a button shows may
    // change with any refresh or scroll.
    QList<Button*> bagButtons() const
    {
        QList<Button*> result;
        for (Button* button : Testing::childrenOfType<Button>(puppet.get()))
            if (button->isBag())
                result.append(button);
        return result;
    }
    // The doll buttons without a slot, in creation order: first the catapult, then the spell book.
    QList<Button*> specialButtons() const
    {
        QList<Button*> result;
        for (Button* button : Testing::childrenOfType<Button>(puppet.get()))
            if (!button->isBag() && button->slot() == Slot::Invalid)
                result.append(button);
        return result;
    }
    // What the bag window shows, by record id; "" for an empty button.
    std::vector<std::string> window() const
    {
        std::vector<std::string> ids;
        for (Button* button : bagButtons())
            ids.push_back(button->shownArtifact() ? button->shownArtifact()->getSource()->id : std::string());
        return ids;
    }
    // Relies on the first FlatButton child being the left arrow and the second the right one.
    FlatButton* arrow(bool right) const
    {
        const QList<FlatButton*> arrows = puppet->findChildren<FlatButton*>();
        return arrows[right ? 1 : 0];
    }
    // Lists the slots in button order. Bag buttons are examined too, so an empty result means that
    // nothing at all is highlighted.
    std::vector<Slot> highlighted() const
    {
        std::vector<Slot> result;
        for (Button* button : Testing::childrenOfType<Button>(puppet.get()))
            if (button->isHighlighted())
                result.push_back(button->slot());
        return result;
    }
    // A null button fails the test, but the assertion leaves only this helper; the calling test
    // goes on.
    void click(Button* button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, modifiers);
    }

    Testing::ProviderTestServices         services;
    ControlledArmy                        army;
    // Held by pointer so that a test can destroy the puppet early while the army and the services
    // live on.
    std::unique_ptr<ArtifactPuppetWidget> puppet;
};

TEST_F(ArtifactPuppetTest, NineteenDollButtonsAtTheirPlacesWithTheirPopups)
{
    const QList<Button*> buttons = Testing::childrenOfType<Button>(puppet.get());
    // The 19 doll buttons come first, then the 5 of the bag.
    ASSERT_EQ(buttons.size(), 24);
    struct Case {
        int         index;
        Slot        slot;
        QPoint      pos;
        // The popup offset follows from the button's place and its size of 48. Without a vertical
        // anchor it lies at the lower edge, with "bottom" at the upper one. Horizontally it is the
        // left edge, the middle for "center" or the right edge for "right". The helm at (134, 12)
        // gives (134 + 24, 12 + 48) = (158, 60), the cape at (195, 227) gives (195 + 48, 227) =
        // (243, 227).
        QPoint      popup;
        const char* hor;
        const char* vert;
        bool        interactive;
    };
    // The doll in creation order, then the bag.
    const Case cases[] = {
        {0, Slot::Sword, {10, 51}, {10, 99}, "", "", true},
        {2, Slot::Helm, {134, 12}, {158, 60}, "center", "", true},
        {5, Slot::BmShoot, {190, 12}, {238, 60}, "right", "", false},
        {8, Slot::Invalid, {238, 108}, {286, 156}, "right", "", false},
        {11, Slot::Misc2, {43, 227}, {43, 227}, "", "bottom", true},
        {16, Slot::Cape, {195, 227}, {243, 227}, "right", "bottom", true},
        {17, Slot::Boots, {134, 278}, {158, 278}, "center", "bottom", true},
        {18, Slot::Invalid, {238, 294}, {286, 294}, "right", "bottom", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Button* button = buttons[c.index];
        EXPECT_FALSE(button->isBag());
        EXPECT_EQ(button->slot(), c.slot);
        EXPECT_EQ(button->pos(), c.pos);
        EXPECT_EQ(button->size(), QSize(48, 48));
        EXPECT_EQ(button->property("popupOffset").toPoint(), c.popup);
        EXPECT_EQ(button->property("popupOffsetAnchorHor").toString(), c.hor);
        EXPECT_EQ(button->property("popupOffsetAnchorVert").toString(), c.vert);
        EXPECT_EQ(button->isInteractive(), c.interactive);
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(buttons[19 + k]->isBag());
        // One step of 48 per bag button: the third one, k = 2, has its popup at x 146.
        EXPECT_EQ(buttons[19 + k]->property("popupOffset").toPoint(), QPoint(50 + 48 * k, 360));
    }
}

TEST_F(ArtifactPuppetTest, AFewPiecesFillTheFirstBagButtonsAndTheArrowsStayOff)
{
    carry(s_miscs[0]);
    carry(s_miscs[1]);
    carry(s_miscs[2]);
    apply();
    const std::vector<std::string> shown = window();
    // Counts the empty ids among the first three, which checks that they are filled without
    // depending on the order of the pieces.
    EXPECT_EQ(std::count(shown.begin(), shown.begin() + 3, std::string()), 0);
    EXPECT_EQ(shown[3], "");
    EXPECT_EQ(shown[4], "");
    EXPECT_EQ(bagButtons()[3]->property("hoverName").toString(), "Empty");
    EXPECT_EQ(bagButtons()[0]->property("hoverName").toString(), bagButtons()[0]->shownArtifact()->getName(-1));
    // Three pieces fit into the five buttons, so there is nothing to scroll.
    EXPECT_FALSE(arrow(false)->isEnabled());
    EXPECT_FALSE(arrow(true)->isEnabled());

    hero().artifactsBag.clear();
    carry(s_miscs[4], 3);
    apply();
    // Copies are not stacked: a count of 3 fills three buttons.
    EXPECT_EQ(window(), (std::vector<std::string>{s_miscs[4], s_miscs[4], s_miscs[4], "", ""}));
}

TEST_F(ArtifactPuppetTest, SevenPiecesMakeAWindowThatWrapsRoundTheBag)
{
    for (const char* id : s_miscs)
        carry(id);
    apply();
    EXPECT_TRUE(arrow(true)->isEnabled());
    // The pieces in bag order: the window at offset 0, then the two the window reaches at offset 2.
    const std::vector<std::string> first = window();
    // After two clicks the window shows pieces 2 to 6, so its last two buttons hold the pieces 5
    // and 6 that the first window could not reach.
    arrow(true)->click();
    arrow(true)->click();
    std::vector<std::string> pieces = first;
    pieces.push_back(window()[3]);
    pieces.push_back(window()[4]);
    // Checks the sorting by comparing neighbours: category first, then group, order and value.
    // Equal keys are allowed.
    for (size_t i = 1; i < pieces.size(); ++i) {
        const auto* a = artifact(pieces[i - 1].c_str());
        const auto* b = artifact(pieces[i].c_str());
        EXPECT_LE(std::tie(a->pres.orderCategory, a->pres.orderGroup, a->pres.order, a->value),
            std::tie(b->pres.orderCategory, b->pres.orderGroup, b->pres.order, b->value));
    }
    // The expected window: five pieces from the offset on, wrapping at seven. Offset 6 gives
    // pieces 6, 0, 1, 2, 3, and offset 7 gives the same window as offset 0.
    auto windowAt = [&](int offset) {
        std::vector<std::string> ids;
        for (int k = 0; k < 5; ++k)
            ids.push_back(pieces[size_t((k + offset) % 7)]);
        return ids;
    };
    // Offset 2 now; each right click adds one, and 7 stays until the next click takes it to 1.
    const int offsets[] = {3, 4, 5, 6, 7, 1, 2};
    for (int offset : offsets) {
        arrow(true)->click();
        EXPECT_EQ(window(), windowAt(offset)) << offset;
    }
    // Going left from 2 passes 0 and wraps to 6, the last piece.
    for (int offset : {1, 0, 6}) {
        arrow(false)->click();
        EXPECT_EQ(window(), windowAt(offset)) << offset;
    }

    // The wheel: forward scrolls back, by whole notches or one for a part of a notch.
    auto wheel = [&](int delta) {
        QWheelEvent event(
            QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is delivered before sendEvent returns, so the window can be read at once.
        QCoreApplication::sendEvent(bagButtons()[0], &event);
    };
    // A notch is 120 units. From offset 6, 60 goes back one to 5 and -60 forward one to 6; 240 is
    // two notches back to 4, -360 three forward to 7, and 0 moves nothing. The cases build on each
    // other, so their order matters.
    const std::pair<int, int> wheelCases[] = {{60, 5}, {-60, 6}, {240, 4}, {-360, 7}, {0, 7}};
    for (const auto& [delta, offset] : wheelCases) {
        wheel(delta);
        EXPECT_EQ(window(), windowAt(offset)) << delta;
    }
}

TEST_F(ArtifactPuppetTest, APieceFromTheBagGoesOnlyOnAFreeFittingSlot)
{
    wear(Slot::Ring, "sod.artifact.ring_of_the_magi");
    carry("sod.artifact.ring_of_vitality");
    carry("sod.artifact.cape_of_velocity");
    apply();
    // The combined ring blocks the neck and the cape.
    EXPECT_TRUE(slotButton(Slot::Neck)->isBlocked());
    EXPECT_TRUE(slotButton(Slot::Cape)->isBlocked());
    EXPECT_EQ(slotButton(Slot::Cape)->property("hoverName").toString(), "Blocked");
    EXPECT_EQ(slotButton(Slot::Boots)->property("hoverName").toString(), "Empty");

    Button* cape = nullptr;
    Button* ring = nullptr;
    // The position of a piece in the bag depends on the sorting, so both buttons are found by the
    // record they show.
    for (Button* button : bagButtons()) {
        if (button->shownArtifact() && button->shownArtifact()->getSource() == artifact("sod.artifact.cape_of_velocity"))
            cape = button;
        if (button->shownArtifact() && button->shownArtifact()->getSource() == artifact("sod.artifact.ring_of_vitality"))
            ring = button;
    }
    ASSERT_NE(cape, nullptr);
    ASSERT_NE(ring, nullptr);

    click(cape);
    EXPECT_EQ(puppet->heldArtifact(), artifact("sod.artifact.cape_of_velocity"));
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(highlighted().empty()) << "the only cape slot is blocked";
    // Neither drop is accepted: the cape slot is blocked and the sword slot is of another kind.
    // The piece stays held and no request is sent.
    click(slotButton(Slot::Cape));
    click(slotButton(Slot::Sword));
    EXPECT_EQ(puppet->heldArtifact(), artifact("sod.artifact.cape_of_velocity"));
    EXPECT_TRUE(army.control.heroRequests.empty());
    // Back into the bag.
    click(bagButtons()[4]);
    // Returning a piece to the bag it came from changes nothing on the hero, so it ends the
    // holding without a request.
    EXPECT_EQ(puppet->heldArtifact(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click(ring);
    // The first ring slot lights up although it wears the combined ring: a worn piece does not
    // keep a slot from being highlighted, whereas a block does, as with the cape above.
    EXPECT_EQ(highlighted(), (std::vector<Slot>{Slot::Ring, Slot::Ring1}));
    click(slotButton(Slot::Ring1));
    ASSERT_EQ(army.control.heroRequests.size(), 1u);
    const Request& request = army.control.heroRequests[0];
    EXPECT_EQ(request.kind, Request::Kind::PutOn);
    EXPECT_EQ(request.slot, Slot::Ring1);
    // A drop by hand does not ask for a free slot; the Alt shortcut does.
    EXPECT_FALSE(request.onlyIfFree);
    EXPECT_TRUE(request.result);
    EXPECT_EQ(puppet->heldArtifact(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(slotButton(Slot::Ring1)->shownArtifact()->getSource(), artifact("sod.artifact.ring_of_vitality"));
}

TEST_F(ArtifactPuppetTest, AWornArtifactGoesBackToItsSlotIntoTheBagOrSwaps)
{
    wear(Slot::Sword, "sod.artifact.centaurs_axe");
    wear(Slot::Ring, "sod.artifact.ring_of_life");
    apply();
    Button* sword = slotButton(Slot::Sword);
    click(sword);
    EXPECT_EQ(puppet->heldArtifact(), artifact("sod.artifact.centaurs_axe"));
    EXPECT_EQ(highlighted(), std::vector<Slot>{Slot::Sword});
    // Picking a piece up sends nothing, so the hero still wears it. A second click on its own slot
    // just ends the holding.
    click(sword);
    EXPECT_EQ(puppet->heldArtifact(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(army.control.heroRequests.empty());
    EXPECT_EQ(sword->shownArtifact()->getSource(), artifact("sod.artifact.centaurs_axe"));

    click(slotButton(Slot::Ring));
    click(slotButton(Slot::Ring1));
    ASSERT_EQ(army.control.heroRequests.size(), 1u);
    EXPECT_EQ(army.control.heroRequests[0].kind, Request::Kind::Swap);
    EXPECT_EQ(army.control.heroRequests[0].slot, Slot::Ring1);
    // The request names the slot of the drop first and the slot the piece came from second. Ring1
    // was empty, so the swap amounts to a move.
    EXPECT_EQ(army.control.heroRequests[0].second, Slot::Ring);
    EXPECT_EQ(slotButton(Slot::Ring)->shownArtifact(), nullptr);
    EXPECT_EQ(slotButton(Slot::Ring1)->shownArtifact()->getSource(), artifact("sod.artifact.ring_of_life"));

    click(sword);
    click(bagButtons()[2]);
    EXPECT_EQ(army.control.heroRequests.back().kind, Request::Kind::TakeOff);
    EXPECT_EQ(army.control.heroRequests.back().slot, Slot::Sword);
    // Which bag button takes the drop does not matter: the piece was dropped on the third and
    // appears in the first, since the bag was empty.
    EXPECT_EQ(window()[0], "sod.artifact.centaurs_axe");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ArtifactPuppetTest, AltPutsOnTheFirstFreeSlotOfTheKindOrTakesOff)
{
    wear(Slot::Misc, s_miscs[0]);
    wear(Slot::Misc1, s_miscs[1]);
    carry(s_miscs[2]);
    apply();
    click(bagButtons()[0], Qt::AltModifier);
    ASSERT_EQ(army.control.heroRequests.size(), 1u);
    // The first two misc slots are taken, so the request goes to the third, and the puppet holds
    // nothing in between.
    EXPECT_EQ(army.control.heroRequests[0].slot, Slot::Misc2);
    EXPECT_TRUE(army.control.heroRequests[0].onlyIfFree);
    EXPECT_EQ(slotButton(Slot::Misc2)->shownArtifact()->getSource(), artifact(s_miscs[2]));
    EXPECT_EQ(puppet->heldArtifact(), nullptr);

    // With every misc slot taken the request names the first one and is refused.
    wear(Slot::Misc3, s_miscs[3]);
    wear(Slot::Misc4, s_miscs[4]);
    carry(s_miscs[5]);
    apply();
    // A copy of all worn pieces, to show that the refused request changed none of them.
    const auto before = hero().artifactsOn;
    // The piece carried before is now worn, so the first bag button shows the one just added.
    click(bagButtons()[0], Qt::AltModifier);
    EXPECT_EQ(army.control.heroRequests.back().slot, Slot::Misc);
    EXPECT_FALSE(army.control.heroRequests.back().result);
    EXPECT_EQ(hero().artifactsOn, before);

    // On a worn piece Alt takes it off in one click, without the puppet holding it.
    click(slotButton(Slot::Misc2), Qt::AltModifier);
    EXPECT_EQ(army.control.heroRequests.back().kind, Request::Kind::TakeOff);
    EXPECT_EQ(army.control.heroRequests.back().slot, Slot::Misc2);
    EXPECT_EQ(slotButton(Slot::Misc2)->shownArtifact(), nullptr);
}

TEST_F(ArtifactPuppetTest, ControlAssemblesACompleteSetAndDisassemblesIt)
{
    wear(Slot::Neck, "sod.artifact.collar_of_conjuring");
    wear(Slot::Ring1, "sod.artifact.ring_of_conjuring");
    apply();
    // Two of the three parts are worn and the cape is missing, so the set cannot be assembled and
    // the Control click below sends nothing.
    EXPECT_FALSE(slotButton(Slot::Neck)->canAssemble());
    // The part tells how many parts are worn and which one is missing.
    const ArtifactsModel* model = services.get()->artifacts();
    // The expected text is the part's own description, a blank line and the sentence of the set,
    // built with 2 worn parts and the missing cape.
    EXPECT_EQ(slotButton(Slot::Neck)->property("popupDescr").toString(),
        model->find(artifact("sod.artifact.collar_of_conjuring"))->getDescr() + "<br><br>"
            + model->find(artifact("sod.artifact.ring_of_the_magi"))
                  ->localizedPartSetDescr(2, artifact("sod.artifact.cape_of_conjuring")));
    click(slotButton(Slot::Neck), Qt::ControlModifier);
    EXPECT_TRUE(army.control.heroRequests.empty());

    wear(Slot::Cape, "sod.artifact.cape_of_conjuring");
    apply();
    EXPECT_TRUE(slotButton(Slot::Neck)->canAssemble());
    click(slotButton(Slot::Neck), Qt::ControlModifier);
    ASSERT_EQ(army.control.heroRequests.size(), 1u);
    EXPECT_EQ(army.control.heroRequests[0].kind, Request::Kind::Assemble);
    // The request names the clicked part, not the slot where the set will end up; any change of
    // that choice belongs to the control.
    EXPECT_EQ(army.control.heroRequests[0].slot, Slot::Neck);
    // The set goes into the first of the parts' slots of its own kind.
    EXPECT_EQ(slotButton(Slot::Ring1)->shownArtifact()->getSource(), artifact("sod.artifact.ring_of_the_magi"));
    EXPECT_TRUE(slotButton(Slot::Ring1)->canDisassemble());
    // The assembled ring sits in Ring1 and blocks the neck slot that its part has left.
    EXPECT_TRUE(slotButton(Slot::Neck)->isBlocked());

    click(slotButton(Slot::Ring1), Qt::ControlModifier);
    EXPECT_EQ(army.control.heroRequests.back().kind, Request::Kind::Disassemble);
    // Disassembling returns the parts to their slots, which also ends the blocks on the neck and
    // the cape.
    EXPECT_EQ(slotButton(Slot::Neck)->shownArtifact()->getSource(), artifact("sod.artifact.collar_of_conjuring"));
    EXPECT_EQ(slotButton(Slot::Cape)->shownArtifact()->getSource(), artifact("sod.artifact.cape_of_conjuring"));
}

TEST_F(ArtifactPuppetTest, TheSpellBookOpensOnlyForAHeroWithOneEvenWhileHolding)
{
    int opened = 0;
    QObject::connect(puppet.get(), &ArtifactPuppetWidget::openSpellBook, [&] { ++opened; });
    const QList<Button*> specials = specialButtons();
    ASSERT_EQ(specials.size(), 2);
    // The two buttons have no slot to tell them apart, so they are known only by their creation
    // order.
    Button* book        = specials[1];
    Button* catapult    = specials[0];
    hero().hasSpellBook = false;
    apply();
    // The hero has no book, so the click passes without a signal.
    click(book);
    EXPECT_EQ(opened, 0);

    hero().hasSpellBook = true;
    wear(Slot::Sword, "sod.artifact.centaurs_axe");
    apply();
    click(slotButton(Slot::Sword));
    click(book);
    EXPECT_EQ(opened, 1);
    // Opening the book neither drops the held piece nor sends a request.
    EXPECT_EQ(puppet->heldArtifact(), artifact("sod.artifact.centaurs_axe"));

    // The catapult takes no drop.
    click(catapult);
    EXPECT_EQ(puppet->heldArtifact(), artifact("sod.artifact.centaurs_axe"));
    EXPECT_TRUE(army.control.heroRequests.empty());
}

TEST_F(ArtifactPuppetTest, DestroyingThePuppetWhileHoldingRestoresTheCursor)
{
    wear(Slot::Helm, "sod.artifact.skull_helmet");
    apply();
    click(slotButton(Slot::Helm));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Destroyed in the middle of holding, the puppet must take back its cursor itself. The later
    // reset in the fixture finds a null pointer and does nothing.
    puppet.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ArtifactPuppetTest, WithoutAControlThePuppetOnlyShows)
{
    wear(Slot::Helm, "sod.artifact.skull_helmet");
    carry(s_miscs[0]);
    apply();
    // The same hero without a control: the pieces are still shown, but neither the plain click nor
    // the Alt click has any effect.
    puppet->setSource(army.gui.getHero(), nullptr);
    click(slotButton(Slot::Helm));
    click(bagButtons()[0], Qt::AltModifier);
    EXPECT_EQ(puppet->heldArtifact(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(slotButton(Slot::Helm)->shownArtifact()->getSource(), artifact("sod.artifact.skull_helmet"));
}

}
