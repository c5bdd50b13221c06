/*
 * Drives the popup dialog and the hover helper with synthetic Qt events and checks what becomes
 * visible, what gets deleted and which events still reach the watched widget. Non-modal popups are
 * shown, released and then deleted through a posted event, so those tests call processDeletes()
 * before they look at a QPointer. Modal popups block their caller, so a ModalDialogHandler is set
 * up first and its callback closes the dialog from inside. The hover tests add to the plain
 * fixture a window with labels whose dynamic properties carry the help texts, and event counters
 * that show whether the helper consumed an event.
 */
#include "DarkFrame.hpp"
#include "FlatButton.hpp"
#include "GeneralPopupDialog.hpp"
#include "HoverHelper.hpp"

#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <deque>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::EventCounter;
using Testing::ModalDialogHandler;

namespace {

// Sends the posted DeferredDelete events of all objects at once. Without a running event loop
// nothing else delivers them here, so an object released with deleteLater() would stay alive and
// the isNull() checks after a close would fail.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a button by its dynamic "hoverName" property, because the buttons are told apart by that
// and not by a text. Gives nullptr when no button matches; the modal callbacks below use the
// result without a check, so the name has to exist there.
FlatButton* buttonNamed(QWidget* dialog, const QString& hoverName)
{
    for (FlatButton* button : dialog->findChildren<FlatButton*>())
        if (button->property("hoverName") == hoverName)
            return button;
    return nullptr;
}

// The services live in the fixture and so outlast every dialog a test body creates on its stack.
class PopupTest : public ::testing::Test {
protected:
    Testing::ProviderTestServices services;
};

TEST_F(PopupTest, ANonModalPopupShowsTheFramedTextOnlyAndEndsAtTheFirstRelease)
{
    // The arguments after the items are modal, reject button and parent. The reject flag is true
    // here and still no button may appear, since buttons belong to modal popups. The QPointer
    // turns null once the popup has been deleted.
    QPointer<GeneralPopupDialog> popup =
        new GeneralPopupDialog(services.get(), "\"{Spell Power} of hero\"", {}, false, true, nullptr);
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup->findChildren<FlatButton*>().isEmpty());
    EXPECT_TRUE(Testing::childrenOfType<DarkFrameLabelIcon>(popup).isEmpty());
    const QList<QLabel*> labels = popup->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // The enclosing quotes are dropped and the part in braces becomes coloured text, while the
    // rest stays as it is.
    EXPECT_EQ(labels[0]->text(), "<font color=\"#EDD57A\">Spell Power</font> of hero");
    EXPECT_EQ(labels[0]->maximumWidth(), 300);
    EXPECT_TRUE(labels[0]->wordWrap());
    // Measured against a fresh label, so that the check holds whatever default font the platform
    // has.
    EXPECT_EQ(labels[0]->font().pointSize(), QLabel().font().pointSize() + 2);

    popup->show();
    // The release hides the popup at once but only schedules its deletion, hence the two separate
    // checks.
    QTest::mouseRelease(popup, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    processDeletes();
    EXPECT_TRUE(popup.isNull());
}

TEST_F(PopupTest, AModalPopupHasItsButtonsAndIgnoresReleases)
{
    // A modal popup may sit on the stack: it must survive its own closing, as the caller still
    // reads the result of exec().
    GeneralPopupDialog popup(services.get(), "Disband?", {}, true, true, nullptr);
    FlatButton*        accept = buttonNamed(&popup, "Close");
    FlatButton*        reject = buttonNamed(&popup, "Cancel");
    ASSERT_NE(accept, nullptr);
    ASSERT_NE(reject, nullptr);
    EXPECT_EQ(popup.findChildren<FlatButton*>().size(), 2);

    // Has to exist before exec(), which does not return until the dialog is finished; the Escape
    // key at the end of the callback is what ends it.
    ModalDialogHandler handler([&](QDialog* dialog) {
        EXPECT_EQ(dialog, &popup);
        // Both positions are mapped to the dialog, so they compare correctly even if the buttons
        // have different parents.
        EXPECT_LT(reject->mapTo(dialog, QPoint()).x(), accept->mapTo(dialog, QPoint()).x());
        QTest::mouseRelease(dialog, Qt::LeftButton);
        // closeNonModal() must do nothing to a modal popup, and neither may the mouse release
        // before it.
        popup.closeNonModal();
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(popup.exec(), QDialog::Rejected);
    EXPECT_EQ(handler.runs(), 1);

    GeneralPopupDialog withoutReject(services.get(), "Done", {}, true, false, nullptr);
    EXPECT_EQ(withoutReject.findChildren<FlatButton*>().size(), 1);
    EXPECT_NE(buttonNamed(&withoutReject, "Close"), nullptr);
}

TEST_F(PopupTest, PicturesSitInARowWithTheirCaptions)
{
    QPixmap pixmap(30, 20);
    pixmap.fill(Qt::blue);
    // One item for each case: picture with caption and frame, nothing at all, and a caption alone.
    // The third value asks for the dark frame; without it the picture label is a FlatLabelIcon.
    const QList<GeneralPopupDialog::Item> items = {
        {pixmap, "12 Pikemen", true}, {QPixmap(), QString(), false}, {QPixmap(), "Basic Leadership", false}};
    GeneralPopupDialog popup(services.get(), "Casualties", items, false, false, nullptr);

    const QList<DarkFrameLabelIcon*> pictures = Testing::childrenOfType<DarkFrameLabelIcon>(&popup);
    ASSERT_EQ(pictures.size(), 3);
    auto* framed = pictures[0];
    // The search returns framed and flat picture labels alike, so the casts below have to tell
    // them apart.
    auto* empty  = qobject_cast<QLabel*>(pictures[1]);
    ASSERT_EQ(dynamic_cast<FlatLabelIcon*>(framed), nullptr);
    ASSERT_NE(dynamic_cast<FlatLabelIcon*>(empty), nullptr);

    // The framed picture keeps its frame, loses its fill and takes the picture's size plus the frame.
    EXPECT_EQ(framed->property("borderStyle"), QVariant("commonDark"));
    EXPECT_EQ(framed->property("fill"), QVariant(false));
    // The frame adds 2 pixels on each side: 30 + 2 * 2 = 34 and 20 + 2 * 2 = 24.
    EXPECT_EQ(framed->size(), QSize(34, 24));
    // An item without picture and caption still has its empty picture label.
    EXPECT_EQ(empty->maximumSize(), QSize(0, 0));

    // The captions are looked up by text, because the popup's main text and its picture labels are
    // found as QLabel too.
    QLabel *caption = nullptr, *withoutPicture = nullptr;
    for (QLabel* label : popup.findChildren<QLabel*>()) {
        if (label->text() == "12 Pikemen")
            caption = label;
        if (label->text() == "Basic Leadership")
            withoutPicture = label;
    }
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->maximumWidth(), 60);
    EXPECT_EQ(caption->alignment(), Qt::AlignTop | Qt::AlignHCenter);
    EXPECT_TRUE(caption->wordWrap());
    // A caption without a picture is not squeezed to nothing.
    ASSERT_NE(withoutPicture, nullptr);
    // QWIDGETSIZE_MAX is Qt's default and means that no maximum was set.
    EXPECT_EQ(withoutPicture->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(PopupTest, AConfirmationIsTrueOnlyWhenAccepted)
{
    struct Case {
        const char* action;
        bool        expected;
    };
    // Closing the dialog without pressing a button has to count as a refusal.
    for (const Case& c : {Case{"accept", true}, Case{"reject", false}, Case{"close", false}}) {
        SCOPED_TRACE(c.action);
        // As a QString the action is compared by content; two const char pointers would be
        // compared by address.
        const QString      action = c.action;
        ModalDialogHandler handler([&](QDialog* dialog) {
            EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Popup));
            // Unlike the non-modal popup in the first test, a modal one does not ask to stay on
            // top.
            EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
            if (action == "accept")
                buttonNamed(dialog, "Close")->click();
            else if (action == "reject")
                buttonNamed(dialog, "Cancel")->click();
            else
                dialog->close();
        });
        EXPECT_EQ(GeneralPopupDialog::confirmRequest(services.get(), "Are you sure?", nullptr), c.expected);
        EXPECT_EQ(handler.runs(), 1);
    }

    // A message box offers nothing to refuse, so accepting is its one button.
    ModalDialogHandler handler([&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChildren<FlatButton*>().size(), 1);
        buttonNamed(dialog, "Close")->click();
    });
    GeneralPopupDialog::messageBox(services.get(), "The battle is won", nullptr);
    EXPECT_EQ(handler.runs(), 1);
}

// A dialog with a hover line and three watched labels.
class HoverHelperTest : public PopupTest {
protected:
    // Puts the middle of the 400 x 300 window at the middle of the screen's free area, which
    // leaves room for popups around it. The labels need WA_Hover to receive hover events at all.
    HoverHelperTest()
    {
        window.resize(400, 300);
        const QRect available = window.screen()->availableGeometry();
        window.move(available.center() - QPoint(200, 150));
        for (QLabel* label : {&named, &described, &alias}) {
            label->setParent(&window);
            label->setAttribute(Qt::WA_Hover);
        }
        named.setProperty("hoverName", "Attack. Show information");
        described.setProperty("hoverName", "Luck");
        described.setProperty("popupDescr", "{Neutral luck}");
        // Qt calls the event filter installed last first. The counters come before addWidgets(),
        // so the helper sees each event ahead of them and a counter rises only for events the
        // helper let through.
        counters.emplace_back(&named);
        counters.emplace_back(&described);
        counters.emplace_back(&alias);
        helper.setHoverLabel(&hoverLine);
        helper.addWidgets({&named, &described});
        window.show();
    }

    // Also returns popups that are hidden or still waiting for their deletion, since they stay
    // children of the window until then.
    QList<GeneralPopupDialog*> popups() const { return window.findChildren<GeneralPopupDialog*>(); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // labels leave the window before it goes; a window destroyed earlier would try to delete its
    // children, which are not on the heap.
    QWidget                  window;
    QLabel                   hoverLine{&window};
    QLabel                   named, described, alias;
    // A deque does not move its elements when one is appended, so the counters keep their
    // addresses.
    std::deque<EventCounter> counters; // named, described, alias; installed before the helper
    HoverHelper              helper{services.get(), &window};
};

TEST_F(HoverHelperTest, HoverShowsTheNameAndMarksTheWidgetWithoutConsumingTheEvent)
{
    Testing::sendHover(&named, QEvent::HoverEnter);
    EXPECT_EQ(hoverLine.text(), "Attack. Show information");
    EXPECT_EQ(named.property("isHovered"), QVariant(true));
    EXPECT_EQ(counters[0].count(QEvent::HoverEnter), 1);

    Testing::sendHover(&named, QEvent::HoverLeave);
    EXPECT_EQ(hoverLine.text(), "");
    EXPECT_EQ(named.property("isHovered"), QVariant(false));
    EXPECT_EQ(counters[0].count(QEvent::HoverLeave), 1);

    // A widget without a hover name leaves the line and its mark alone.
    hoverLine.setText("kept");
    // Setting an invalid QVariant removes a dynamic property, which is how the label loses its
    // hover name.
    named.setProperty("hoverName", QVariant());
    Testing::sendHover(&named, QEvent::HoverEnter);
    EXPECT_EQ(hoverLine.text(), "kept");
    // Still false from the leave event above, not newly written.
    EXPECT_EQ(named.property("isHovered"), QVariant(false));

    // Without a hover label nothing changes.
    HoverHelper unlabelled(services.get(), &window);
    unlabelled.addWidgets({&alias});
    alias.setProperty("hoverName", "Mana");
    Testing::sendHover(&alias, QEvent::HoverEnter);
    EXPECT_EQ(hoverLine.text(), "kept");
    // An invalid variant shows that the mark was never set, which is different from false.
    EXPECT_FALSE(alias.property("isHovered").isValid());
}

TEST_F(HoverHelperTest, ClicksReachAWidgetWithoutDescription)
{
    QTest::mousePress(&named, Qt::RightButton);
    QTest::mouseRelease(&named, Qt::RightButton);
    QTest::mousePress(&named, Qt::LeftButton);
    QTest::mouseRelease(&named, Qt::LeftButton);
    // One right and one left press: without a "popupDescr" neither is consumed.
    EXPECT_EQ(counters[0].count(QEvent::MouseButtonPress), 2);
    EXPECT_EQ(counters[0].count(QEvent::MouseButtonRelease), 2);
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(HoverHelperTest, ARightPressShowsThePopupUntilTheRelease)
{
    QTest::mousePress(&described, Qt::RightButton);
    // The press that opens the popup is swallowed, and so is the matching release below.
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonPress), 0);
    ASSERT_EQ(popups().size(), 1);
    QPointer<GeneralPopupDialog> popup = popups()[0];
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->findChildren<FlatButton*>().isEmpty());
    // The one picture item is there even without picture and caption.
    EXPECT_EQ(Testing::childrenOfType<FlatLabelIcon>(popup).size(), 1);

    // The release goes to the watched label and not to the popup, so it is the helper that closes
    // it.
    QTest::mouseRelease(&described, Qt::RightButton);
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonRelease), 0);
    EXPECT_FALSE(popup->isVisible());
    processDeletes();
    EXPECT_TRUE(popup.isNull());

    // Without "popupAllowModal" a left click is the widget's and opens nothing.
    QTest::mousePress(&described, Qt::LeftButton);
    QTest::mouseRelease(&described, Qt::LeftButton);
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonPress), 1);
    EXPECT_TRUE(popups().isEmpty());

    // With a modifier held nothing opens and the press reaches the widget.
    QTest::mousePress(&described, Qt::RightButton, Qt::ShiftModifier);
    // The release carries another modifier than the press. It reaches the label as well, because
    // no popup is open, and makes the second release after the one of the left click.
    QTest::mouseRelease(&described, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonPress), 2);
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonRelease), 2);
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(HoverHelperTest, ASecondPopupReplacesTheFirst)
{
    QTest::mousePress(&described, Qt::RightButton);
    ASSERT_EQ(popups().size(), 1);
    QPointer<GeneralPopupDialog> first = popups()[0];
    QTest::mousePress(&described, Qt::RightButton);
    // Needed before counting, as a replaced popup remains a child of the window until its posted
    // deletion has run.
    processDeletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(popups().size(), 1);
    EXPECT_TRUE(popups()[0]->isVisible());
    QTest::mouseRelease(&described, Qt::RightButton);
}

TEST_F(HoverHelperTest, AnAliasShowsTheHelpOfItsWidget)
{
    // From here on the alias reacts to events, but names, texts and the hover mark are read from
    // and written to the described label.
    helper.addAlias(&described, &alias);
    Testing::sendHover(&alias, QEvent::HoverEnter);
    EXPECT_EQ(hoverLine.text(), "Luck");
    EXPECT_EQ(described.property("isHovered"), QVariant(true));
    EXPECT_FALSE(alias.property("isHovered").isValid());

    QTest::mousePress(&alias, Qt::RightButton);
    EXPECT_EQ(counters[2].count(QEvent::MouseButtonPress), 0);
    ASSERT_EQ(popups().size(), 1);
    QTest::mouseRelease(&alias, Qt::RightButton);
    // The popup is hidden but not yet deleted, because processDeletes() has not run, so the list
    // still has an entry to look at.
    EXPECT_FALSE(popups()[0]->isVisible());
}

TEST_F(HoverHelperTest, ALeftPressOpensAnAllowedPopupModallyAndItStaysUntilTheNext)
{
    described.setProperty("popupAllowModal", true);
    QPixmap picture(20, 10);
    picture.fill(Qt::yellow);
    described.setProperty("popupPixmap", picture);
    described.setProperty("popupBottom", "+1 Luck");
    ModalDialogHandler handler([&](QDialog* dialog) {
        EXPECT_EQ(dialog->parent(), &window);
        EXPECT_EQ(dialog->findChildren<FlatButton*>().size(), 1);
        // Stands for letting go of the button that opened the popup; a modal popup must not close
        // on it.
        QTest::mouseRelease(dialog, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        buttonNamed(dialog, "Close")->click();
    });
    // Returns only after the callback has closed the popup, since the helper runs it modally
    // inside the press event.
    QTest::mousePress(&described, Qt::LeftButton);
    EXPECT_EQ(handler.runs(), 1);
    EXPECT_EQ(counters[1].count(QEvent::MouseButtonPress), 0);

    // Shows that no deletion is pending: a closed modal popup is kept, hidden, as a child of the
    // window.
    processDeletes();
    ASSERT_EQ(popups().size(), 1);
    QPointer<GeneralPopupDialog> modal = popups()[0];
    EXPECT_FALSE(modal->isVisible());
    // A right release leaves a modal popup alone; the next popup deletes it.
    QTest::mouseRelease(&described, Qt::RightButton);
    processDeletes();
    EXPECT_FALSE(modal.isNull());
    EXPECT_TRUE(helper.showPopup(&described, false));
    processDeletes();
    EXPECT_TRUE(modal.isNull());
    // The return value tells whether there was a popup to hide for that widget; the label without
    // one gives false, as does showing a popup for no widget.
    EXPECT_TRUE(helper.hidePopup(&described));
    EXPECT_FALSE(helper.hidePopup(&named));
    EXPECT_FALSE(helper.showPopup(nullptr, false));
}

TEST(HoverHelper, TheAnchorPutsTheNamedPointOfThePopupThere)
{
    // The result is the top left corner that puts the chosen point of a 100 x 40 popup at (10,
    // 10). Unknown words, also ones that differ only in case, count as left and top.
    struct Case {
        const char* hor;
        const char* vert;
        QPoint      topLeft;
    };
    const Case cases[] = {
        {"center", "bottom", {10 - 50, 10 - 40}},
        {"right", "center", {10 - 100, 10 - 20}},
        {"left", "top", {10, 10}},
        {"", "", {10, 10}},
        {"Center", "middle", {10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoverHelper::anchoredPosition({10, 10}, {100, 40}, c.hor, c.vert), c.topLeft) << c.hor << "/" << c.vert;
    // Odd sizes are halved with integer division: 101 / 2 = 50 and 41 / 2 = 20.
    EXPECT_EQ(HoverHelper::anchoredPosition({0, 0}, {101, 41}, "center", "center"), QPoint(-50, -20));
}

TEST_F(HoverHelperTest, ThePopupIsPlacedAtItsOffsetInTheParent)
{
    described.setProperty("popupOffset", QPoint(200, 150));
    described.setProperty("popupOffsetAnchorHor", "center");
    described.setProperty("popupOffsetAnchorVert", "bottom");
    QTest::mousePress(&described, Qt::RightButton);
    ASSERT_EQ(popups().size(), 1);
    GeneralPopupDialog* popup = popups()[0];
    // The size depends on the fonts, so the expected place is worked out from the hint and not
    // from fixed numbers.
    const QSize         size  = popup->sizeHint();
    EXPECT_EQ(popup->pos(), window.mapToGlobal(QPoint(200, 150)) - QPoint(size.width() / 2, size.height()));
    QTest::mouseRelease(&described, Qt::RightButton);
}

}
