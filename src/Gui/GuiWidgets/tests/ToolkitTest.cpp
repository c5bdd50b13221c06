/*
 * Drives real buttons, combo boxes, frames and dialog helpers and reads back their pixels,
 * geometry, properties and signals. The button tests grab a widget into an image and sample points
 * whose colour tells the icon state, a glow or a frame. The tree box tests share a small tree and
 * mostly run tables whose rows hold an input as a closure and the node expected after it; the
 * loops select a starting node first, so rows do not depend on one another. The dialog button
 * tests use test services with three-frame sprites and a click sound that counts its plays.
 */
#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "ResizeableComboBox.hpp"

#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "UiCommonModel.hpp"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QStandardItemModel>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QDialog>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::frameColor;

namespace {

// A middle grey leaves room both ways: a glow can be seen as lighter and the darkening of an
// unchecked button as darker.
const QColor s_base(100, 100, 100);
const QColor s_on(0, 0, 200);

// An icon of one colour, and another colour in the On state.
QIcon twoStateIcon(QSize size)
{
    QPixmap normal(size), on(size);
    normal.fill(s_base);
    on.fill(s_on);
    QIcon icon;
    // There is no picture for the Disabled mode, so Qt derives one from these.
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    return icon;
}

// grab() renders a widget without it being shown, so most button tests need no window.
QImage painted(QWidget& widget)
{
    return widget.grab().toImage();
}

// A button of 40 x 20 whose icon fills it.
struct IconButton {
    // The button is as large as its icon, so a position in the painted image is also a position in
    // the icon.
    IconButton()
    {
        button.setIcon(twoStateIcon({40, 20}));
        button.setFixedSize(40, 20);
    }
    FlatButton button;
};

// The point (20, 10) is the middle of the button and (20, 0) its top edge. Unhovered, both show
// the plain icon, which is the baseline for the glow.
TEST(FlatButton, PaintsTheIconWithAGlowWhileHovered)
{
    IconButton  probe;
    FlatButton& button = probe.button;
    QImage      image  = painted(button);
    EXPECT_EQ(image.pixelColor(20, 10), s_base);
    EXPECT_EQ(image.pixelColor(20, 0), s_base);

    // Sent by hand, so that the test does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    image = painted(button);
    // White along the four edges, fading within 4 pixels; the middle keeps the icon.
    EXPECT_GT(image.pixelColor(20, 0).lightness(), s_base.lightness());
    EXPECT_GT(image.pixelColor(0, 10).lightness(), s_base.lightness());
    // Sampled one pixel inside the right edge, at column 38 of 0 to 39; the bottom is taken
    // likewise at row 18 of 0 to 19.
    EXPECT_GT(image.pixelColor(38, 10).lightness(), s_base.lightness());
    EXPECT_GT(image.pixelColor(20, 18).lightness(), s_base.lightness());
    EXPECT_EQ(image.pixelColor(20, 10), s_base);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(painted(button).pixelColor(20, 0), s_base);

    // Without hover tracking a glow ends at the next event.
    QCoreApplication::sendEvent(&button, &enter);
    button.enableHoverTracking(false);
    // An event that has nothing to do with hovering is enough to end it.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&button, &other);
    EXPECT_EQ(painted(button).pixelColor(20, 0), s_base);
}

TEST(FlatButton, APressShowsTheOnPictureWithoutGlowAndADoubleClickIsSignalled)
{
    IconButton  probe;
    FlatButton& button = probe.button;
    QSignalSpy  doubleClicks(&button, &FlatButton::doubleClicked);
    // The button is hovered before the press, so a missing glow is due to the press and not to a
    // missing hover.
    QEvent      enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);

    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, {20, 10});
    QImage image = painted(button);
    EXPECT_EQ(image.pixelColor(20, 10), s_on);
    // The edge has exactly the colour of the On picture, where a glow would have made it lighter.
    EXPECT_EQ(image.pixelColor(20, 0), s_on);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, {20, 10});
    EXPECT_EQ(painted(button).pixelColor(20, 10), s_base);

    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, {20, 10});
    // A simulated double click contains ordinary presses and releases too, yet the signal comes
    // once.
    EXPECT_EQ(doubleClicks.count(), 1);
}

TEST(FlatButton, TheCheckedHighlightGlowsWithoutHoverAndDarkensTheUnchecked)
{
    IconButton checked, unchecked, plain;
    // Comes before setChecked below, because QAbstractButton ignores setChecked on a button that
    // is not checkable.
    for (IconButton* probe : {&checked, &unchecked, &plain})
        probe->button.setCheckable(true);
    // Two buttons have the extra highlight, one checked and one not. The third is checked without
    // it, which shows what the highlight adds.
    checked.button.setAdditionalCheckedHighlight(true);
    unchecked.button.setAdditionalCheckedHighlight(true);
    checked.button.setChecked(true);
    plain.button.setChecked(true);

    const QImage checkedImage = painted(checked.button);
    EXPECT_EQ(checkedImage.pixelColor(20, 10), s_on);
    EXPECT_GT(checkedImage.pixelColor(20, 0).lightness(), s_on.lightness());

    const QImage uncheckedImage = painted(unchecked.button);
    EXPECT_LT(uncheckedImage.pixelColor(20, 10).lightness(), s_base.lightness());
    // The darkening leaves the last column and row.
    EXPECT_EQ(uncheckedImage.pixelColor(39, 10), s_base);
    EXPECT_EQ(uncheckedImage.pixelColor(20, 19), s_base);

    // Checked without the extra highlight: the On picture only.
    const QImage plainImage = painted(plain.button);
    EXPECT_EQ(plainImage.pixelColor(20, 0), s_on);

    // Disabled: the disabled picture without glow.
    checked.button.setEnabled(false);
    const QImage disabledImage = painted(checked.button);
    // An edge equal to the middle means no glow. The button is still checked and highlighted, so
    // it is being disabled that removes it.
    EXPECT_EQ(disabledImage.pixelColor(20, 0), disabledImage.pixelColor(20, 10));
    EXPECT_NE(disabledImage.pixelColor(20, 10), s_on);
}

// The colours a picture has, and how many pixels of the colour there are.
std::map<QRgb, int> colourCounts(const QImage& image)
{
    // Callers look at the number of entries: a single one means that the whole image has one
    // colour.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

// The face of a button without a picture whose text has no letters.
QImage blankFace(QSize size)
{
    // A space and not an empty text: without any text the button would paint no panel, and the
    // panel is what this picture is for.
    FlatButton button;
    button.setText(" ");
    button.setFixedSize(size);
    return painted(button);
}

// Counts exact differences, unlike a comparison with a tolerance for antialiasing. The area has to
// lie within both images, as the pixels are read without a check.
int differingPixels(const QImage& a, const QImage& b, QRect area = QRect())
{
    // The default QRect() is null and stands for the whole of a.
    if (area.isNull())
        area = a.rect();
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
    // QRect(0, 0, 2, 36) covers columns 0 and 1.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST(FlatButton, TheTextShowsOnTheStylesPanelOnlyWhereThePictureIsMissing)
{
    // A picture is painted without the text; a button without a picture (no icon, or an icon
    // whose file is missing) paints the text on the style's panel; without a text either it stays
    // empty, as the click areas over a picture do.
    QIcon missing;
    // The icon has a file name but no picture behind it, as opposed to the default icon in the "no
    // icon" row.
    missing.addFile(QStringLiteral("/nonexistent/button.png"));
    struct Case {
        const char* name;
        QIcon       icon;
        QString     text;
        bool        face;
    };
    // The last field says whether the text face is expected: it takes both a missing picture and a
    // text, so the first and the last row have none.
    const Case cases[] = {
        {"picture", twoStateIcon({60, 24}), "Recruit", false},
        {"no icon", QIcon(), "Recruit", true},
        {"missing file", missing, "Recruit", true},
        {"nothing", QIcon(), QString(), false},
    };
    for (const Case& c : cases) {
        FlatButton button;
        button.setIcon(c.icon);
        button.setText(c.text);
        button.setFixedSize(60, 24);
        const QImage image = painted(button);
        // Without a face the image has one colour throughout, either that of the icon or that of
        // the empty background. A single pixel of text or panel would add a second.
        if (!c.face) {
            const auto counts = colourCounts(image);
            EXPECT_EQ(counts.size(), 1u) << c.name;
            continue;
        }
        // The panel differs from the bare background, and the text from a face without letters.
        FlatButton bare;
        bare.setFixedSize(60, 24);
        // A point near the corner belongs to the panel and not to the centred text, so it tests
        // the panel alone.
        EXPECT_NE(image.pixelColor(1, 1), painted(bare).pixelColor(1, 1)) << c.name;
        // The blank face has the same panel, so what differs from it is the lettering.
        EXPECT_GT(differingPixels(image, blankFace({60, 24})), 20) << c.name;
    }
}

TEST(FlatButton, ATextFaceIsPressedWhileHeldOrCheckedAndStillClicks)
{
    FlatButton button;
    button.setText("Wait");
    button.setFixedSize(44, 36);
    QSignalSpy   clicks(&button, &QPushButton::clicked);
    // up and down are the reference pictures: the release has to bring back the first, and
    // checking the button has to give the second again.
    const QImage up = painted(button);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, {22, 18});
    const QImage down = painted(button);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, {22, 18});
    EXPECT_NE(up, down);
    EXPECT_EQ(painted(button), up);
    EXPECT_EQ(clicks.count(), 1);

    button.setCheckable(true);
    button.setChecked(true);
    // Checked and held look the same to the pixel, although no mouse button is down now.
    EXPECT_EQ(painted(button), down);

    // A long text shrinks to fit rather than being cut off at the sides.
    FlatButton longText;
    longText.setText("Surrender");
    longText.setFixedSize(44, 36);
    const QImage image = painted(longText);
    const QImage blank = blankFace({44, 36});
    // Shows that the text was drawn at all, since the two checks below would also pass for an
    // empty face.
    EXPECT_GT(differingPixels(image, blank), 20);
    // The outer two columns on either side, 0 and 1 here and 42 and 43 below, hold no part of the
    // text, so it was not cut off there.
    EXPECT_EQ(differingPixels(image, blank, QRect(0, 0, 2, 36)), 0);
    EXPECT_EQ(differingPixels(image, blank, QRect(42, 0, 2, 36)), 0);
}

TEST(FlatButton, TheFocusFrameHasTheBorderWidthAndColour)
{
    QWidget window;
    auto*   layout = new QVBoxLayout(&window);
    // Created with new and owned by the window, which deletes both buttons when the test ends.
    auto*   framed = new FlatButton(&window);
    auto*   plain  = new FlatButton(&window);
    for (FlatButton* button : {framed, plain}) {
        button->setIcon(twoStateIcon({40, 20}));
        button->setFixedSize(40, 20);
        layout->addWidget(button);
    }
    framed->setBorderWidth(2, false);
    // Red occurs neither in the icon nor in its On picture, so a red pixel can only be the frame.
    framed->setFocusActiveColor(Qt::red);
    window.show();
    // A widget reports the keyboard focus only while its window is active, so the test waits for
    // that before it gives the focus to a button.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A border width of 0 draws no frame, even with focus; without focus no button has one.
    plain->setFocus();
    ASSERT_TRUE(plain->hasFocus());
    EXPECT_EQ(painted(*plain).pixelColor(0, 10), s_base);
    // The other button has the focus here, so the one with a border width stays without its frame.
    EXPECT_NE(painted(*framed).pixelColor(0, 10), QColor(Qt::red));

    framed->setFocus();
    ASSERT_TRUE(framed->hasFocus());
    const QImage image = painted(*framed);
    // The left and the top edge; the frame of width 2 covers columns and rows 0 and 1.
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::red));
    // The icon sits inside the border.
    EXPECT_EQ(image.pixelColor(20, 10), s_base);
}

// The flag decides whether the size is pinned. The button is resized first, because the size it
// has at the time of the call is the one that gets fixed.
TEST(FlatButton, ABorderWidthWithFixSizeFixesTheCurrentSize)
{
    FlatButton button;
    button.resize(44, 24);
    button.setBorderWidth(1, false);
    // Without the flag the maximum stays at Qt's default, which means no limit.
    EXPECT_EQ(button.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    button.setBorderWidth(1, true);
    EXPECT_EQ(button.minimumSize(), QSize(44, 24));
    EXPECT_EQ(button.maximumSize(), QSize(44, 24));
}

TEST(ResizeableComboBox, ThePopupIsAsWideAsTheWidestItem)
{
    ResizeableComboBox combo;
    EXPECT_EQ(combo.minimumContentsLength(), 20);
    EXPECT_EQ(combo.sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A box without items has a width of 0, not a negative or undefined one, so the popup below
    // gets just the fixed extra and the icon's width.
    EXPECT_EQ(combo.calculateMaxModelWidth(), 0);
    combo.showPopup();
    EXPECT_EQ(combo.view()->minimumWidth(), 30 + combo.iconSize().width());
    combo.hidePopup();

    const QString longest = "Ancient Behemoth of the far north";
    combo.addItems({"Imp", longest, "Ogre"});
    // Measured in the box's own font, the same measure calculateMaxModelWidth is compared with.
    const int widest = QFontMetrics(combo.font()).horizontalAdvance(longest);
    EXPECT_EQ(combo.calculateMaxModelWidth(), widest);
    combo.showPopup();
    // The items were added after the first popup, so the width has to be worked out again at each
    // opening. A text of 200 pixels with an icon width of 16 gives 200 + 30 + 16 = 246.
    EXPECT_EQ(combo.view()->minimumWidth(), widest + 30 + combo.iconSize().width());
    combo.hidePopup();
}

// A box held narrower than its text, as a form's maximum width does, draws the text narrowed or
// smaller so that it fits the field; a text that fits keeps the box's font.
TEST(ResizeableComboBox, ATextWiderThanTheBoxIsFittedToItsField)
{
    ResizeableComboBox combo;
    // Lowers the minimum from its initial 20 characters before the box is held at 120 pixels.
    combo.setMinimumContentsLength(8);
    combo.addItems({"-- Any faction -- ", "Tower"});
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    // Only the second item has an icon, so the two rows test the field with and without the room
    // an icon takes.
    combo.setItemIcon(1, QIcon(icon));
    combo.setMaximumWidth(120);
    combo.resize(120, combo.sizeHint().height());
    for (const int row : {0, 1}) {
        combo.setCurrentIndex(row);
        QStyleOptionComboBox option;
        // Asks the style for the text field of this very box, because its width depends on the
        // style in use.
        option.initFrom(&combo);
        option.editable   = false;
        const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
        // The room left for the text: 2 pixels of the field are kept free, and an icon takes its
        // width plus 4. A field of 90 with an icon width of 16 leaves 88 for row 0 and 68 for row
        // 1.
        const int   room  = field.width() - 2 - (row == 1 ? combo.iconSize().width() + 4 : 0);
        const QFont font  = combo.currentTextFont();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(combo.currentText()), room) << row;
        // Checked in both directions: the font changes when the text is too wide and stays
        // untouched when it fits.
        if (QFontMetrics(combo.font()).horizontalAdvance(combo.currentText()) <= room)
            EXPECT_EQ(font, combo.font()) << row;
        else
            EXPECT_NE(font, combo.font()) << row;
    }
    combo.setCurrentIndex(0);
    // Makes sure that the loop went through the branch for a fitted font at least once.
    EXPECT_NE(combo.currentTextFont(), combo.font()) << "the faction text does not fit 120 pixels at the box's font";
    // Painting takes the fitted font without a message.
    Testing::QtMessageCapture messages;
    EXPECT_FALSE(combo.grab().isNull());
    EXPECT_EQ(messages.messages(), QStringList());
}

// A leaf "None", then two headers, "Banks" (Crypt, Dragon Utopia) and "Dwellings" (Portal and the
// disabled Ruin), all expanded in the box, which is shown.
struct SmallTree {
    // Declared before model, whose initialiser asks this box for its model. The cast relies on the
    // box starting with a QStandardItemModel.
    TreeComboBox        combo;
    QStandardItemModel* model = qobject_cast<QStandardItemModel*>(combo.model());
    // Plain indexes are not updated when the model changes, so they are taken once the rows are in
    // place. Rows added later should go behind these.
    QModelIndex         none, banks, crypt, utopia, dwellings, portal, ruin;

    // Visible order from top to bottom: None, Banks, Crypt, Dragon Utopia, Dwellings, Portal,
    // Ruin. The expectations of the tree tests follow from this order. The model owns the items
    // appended to it.
    SmallTree()
    {
        auto* banksItem = new QStandardItem("Banks");
        banksItem->appendRow(new QStandardItem("Crypt"));
        banksItem->appendRow(new QStandardItem("Dragon Utopia"));
        auto* dwellingsItem = new QStandardItem("Dwellings");
        dwellingsItem->appendRow(new QStandardItem("Portal"));
        auto* ruinItem = new QStandardItem("Ruin");
        ruinItem->setEnabled(false);
        dwellingsItem->appendRow(ruinItem);
        model->appendRow(new QStandardItem("None"));
        model->appendRow(banksItem);
        model->appendRow(dwellingsItem);
        none      = model->index(0, 0);
        banks     = model->index(1, 0);
        crypt     = model->index(0, 0, banks);
        utopia    = model->index(1, 0, banks);
        dwellings = model->index(2, 0);
        portal    = model->index(0, 0, dwellings);
        ruin      = model->index(1, 0, dwellings);
        // Runs after the rows exist, so that there are headers to expand.
        combo.expandAll();
        combo.show();
    }

    QAbstractItemView* view() const { return combo.view(); }
    // The middle of a row in the coordinates of the viewport, so mouse events have to be sent to
    // the viewport and not to the view.
    QPoint             rowAt(const QModelIndex& index) const { return view()->visualRect(index).center(); }
    bool               open()
    {
        // Waits until the popup is visible and returns false if it does not appear, so callers can
        // stop with ASSERT before they send input to it.
        combo.showPopup();
        return Testing::spinUntil([&] { return view()->isVisible(); });
    }
    // Only the sign of steps counts: a positive number sends one notch down and the rest one notch
    // up. Qt reports a notch as 120, negative when the wheel turns towards the user.
    void wheel(int steps)
    {
        const QPoint center = combo.rect().center();
        QWheelEvent  event(center, combo.mapToGlobal(center), QPoint(), QPoint(0, steps > 0 ? -120 : 120), Qt::NoButton,
             Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &event);
    }
};

TEST(TreeComboBox, AChosenNodeRootsTheBoxAtItsParentAndThePopupShowsTheWholeTree)
{
    {
        // A box without nodes can open and close its popup, and its chosen node is then the
        // invalid index.
        TreeComboBox empty;
        empty.showPopup();
        EXPECT_EQ(empty.chosenIndex(), QModelIndex());
        empty.hidePopup();
    }
    SmallTree          tree;
    TreeComboBox&      combo = tree.combo;
    QAbstractItemView* view  = tree.view();

    combo.selectIndex(tree.utopia);
    // The box lists the children of its root, so choosing a nested node means rooting the box at
    // the parent and selecting the row there.
    EXPECT_EQ(combo.rootModelIndex(), tree.banks);
    EXPECT_EQ(combo.currentText(), "Dragon Utopia");
    EXPECT_EQ(combo.chosenIndex(), tree.utopia);

    // Opening shows the top level; closing on another node re-roots at that node's parent.
    ASSERT_TRUE(tree.open());
    // While the popup is open the box is rooted at the top, or the list would show the children of
    // Banks alone.
    EXPECT_EQ(combo.rootModelIndex(), QModelIndex());
    EXPECT_EQ(view->rootIndex(), QModelIndex());
    view->setCurrentIndex(tree.portal);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(combo.rootModelIndex(), tree.dwellings);
    // The current index is a row below the root and not a position in the whole tree: Portal is
    // row 0 of Dwellings.
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "Portal");
    EXPECT_EQ(combo.chosenIndex(), tree.portal);

    // A top-level node roots it at the top.
    ASSERT_TRUE(tree.open());
    view->setCurrentIndex(tree.none);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(combo.rootModelIndex(), QModelIndex());
    EXPECT_EQ(combo.currentText(), "None");
    EXPECT_EQ(combo.chosenIndex(), tree.none);
}

// The popup's current row follows the pointer and the arrow keys, which step over the headers. A
// click or Return on a row chooses it; Escape or a click outside the popup keeps the node the box
// showed when it opened.
TEST(TreeComboBox, OnlyAClickOrReturnOnARowChoosesIt)
{
    SmallTree          tree;
    TreeComboBox&      combo    = tree.combo;
    QAbstractItemView* view     = tree.view();
    QWidget*           viewport = view->viewport();
    // The view's parent is the popup's own window, and (-20, -20) lies above and to the left of
    // it.
    const auto         outside  = [&] { QTest::mouseClick(view->parentWidget(), Qt::LeftButton, {}, QPoint(-20, -20)); };
    struct Case {
        const char*           name;
        std::function<void()> close;
        QModelIndex           chosen;
    };
    // The popup opens at Dragon Utopia. Down skips the header Dwellings and reaches Portal; Up
    // reaches Crypt, and a second Up skips Banks and reaches None. End stops at Portal, because
    // Ruin below it is disabled. The letter B matches the header Banks and lands on its first
    // child, Crypt.
    const Case cases[] = {
        {"Escape after the pointer moved",
            [&] {
                QTest::mouseMove(viewport, tree.rowAt(tree.portal));
                QTest::keyClick(view, Qt::Key_Escape);
            },
            tree.utopia},
        {"Escape after the arrow keys",
            [&] {
                QTest::keyClick(view, Qt::Key_Down);
                QTest::keyClick(view, Qt::Key_Escape);
            },
            tree.utopia},
        {"a click outside",
            [&] {
                QTest::mouseMove(viewport, tree.rowAt(tree.portal));
                outside();
            },
            tree.utopia},
        {"a click on a row",
            [&] {
                QTest::mouseMove(viewport, tree.rowAt(tree.portal));
                QTest::mouseClick(viewport, Qt::LeftButton, {}, tree.rowAt(tree.portal));
            },
            tree.portal},
        {"Return after Down, over the header",
            [&] {
                QTest::keyClick(view, Qt::Key_Down);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.portal},
        {"Return after Up",
            [&] {
                QTest::keyClick(view, Qt::Key_Up);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.crypt},
        {"Return after Up twice, over the header",
            [&] {
                QTest::keyClick(view, Qt::Key_Up);
                QTest::keyClick(view, Qt::Key_Up);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.none},
        {"Return after End, over the disabled row",
            [&] {
                QTest::keyClick(view, Qt::Key_End);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.portal},
        {"Return after Home",
            [&] {
                QTest::keyClick(view, Qt::Key_Home);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.none},
        {"Return after typing a header's first letter",
            [&] {
                QTest::qWait(QApplication::keyboardInputInterval() + 50);
                QTest::keyClick(view, Qt::Key_B);
                QTest::keyClick(view, Qt::Key_Return);
            },
            tree.crypt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the box back on one node, so that a row does not depend on what the row before it
        // chose.
        combo.selectIndex(tree.utopia);
        ASSERT_TRUE(tree.open());
        // Created after the selection and the opening, so that it counts just the changes made by
        // closing.
        QSignalSpy changes(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
        c.close();
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(combo.currentText(), c.chosen.data().toString());
        EXPECT_EQ(combo.chosenIndex(), c.chosen);
        EXPECT_EQ(combo.rootModelIndex(), c.chosen.parent());
        // Closing on the node the box already had is no change. The re-rooting done while the
        // popup opens and closes must not show up as extra signals either.
        EXPECT_EQ(changes.count(), c.chosen == tree.utopia ? 0 : 1);
    }
}

// Neither a click nor Return on a header (nor below the rows) chooses it or closes the popup.
TEST(TreeComboBox, AHeaderIsNeverChosen)
{
    SmallTree          tree;
    TreeComboBox&      combo    = tree.combo;
    QAbstractItemView* view     = tree.view();
    QWidget*           viewport = view->viewport();
    combo.selectIndex(tree.crypt);
    // The spies start after the selection but before the popup opens, so the zero counts at the
    // end cover opening, every attempt and closing.
    QSignalSpy changes(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
    QSignalSpy activations(&combo, qOverload<int>(&QComboBox::activated));
    ASSERT_TRUE(tree.open());
    for (const QModelIndex& header : {tree.banks, tree.dwellings}) {
        SCOPED_TRACE(header.data().toString().toStdString());
        // Moving the pointer makes the header current, so the keys that follow really act on a
        // header.
        QTest::mouseMove(viewport, tree.rowAt(header));
        EXPECT_EQ(view->currentIndex(), header);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_TRUE(view->isVisible());
        // Qt reports the Enter key of the keypad as a key of its own, so both are tried.
        QTest::keyClick(view, Qt::Key_Enter);
        EXPECT_TRUE(view->isVisible());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, tree.rowAt(header));
        EXPECT_TRUE(view->isVisible());
    }
    // The disabled row and the room below the rows.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, tree.rowAt(tree.ruin));
    EXPECT_TRUE(view->isVisible());
    // There is room below the rows only if the viewport is taller than they are, which depends on
    // the style and the screen. Otherwise this click is left out.
    if (viewport->height() > view->visualRect(tree.ruin).bottom() + 2) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 1));
        EXPECT_TRUE(view->isVisible());
    }
    // After all these attempts Escape still brings back Crypt, with neither signal sent.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(combo.chosenIndex(), tree.crypt);
    EXPECT_EQ(combo.currentText(), "Crypt");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(activations.count(), 0);
}

// Over the closed box the wheel and the keys step through the nodes that can be chosen, across
// the headers, and typing finds a node anywhere in the tree; each step changes the current index
// once and reports the node activated. What the popup's view had current does not count.
TEST(TreeComboBox, TheWheelAndTheKeysOverTheClosedBoxStepThroughTheNodes)
{
    SmallTree          tree;
    TreeComboBox&      combo = tree.combo;
    QAbstractItemView* view  = tree.view();
    struct Case {
        const char*           name;
        QModelIndex           from;
        std::function<void()> step;
        QModelIndex           to;
    };
    // Returns a closure that presses the key later. k is captured by value, because the parameter
    // is gone by the time the closure runs.
    const auto key = [&](Qt::Key k) { return [&, k] { QTest::keyClick(&combo, k); }; };
    // A letter typed after the search's pause, so that it starts a search of its own.
    const auto letter = [&](Qt::Key k) {
        return [&, k] {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            QTest::keyClick(&combo, k);
        };
    };
    // A step that finds no further node stays where it is, as the wheel does at None and at
    // Portal. Page Up from Portal goes back to Dragon Utopia and not to the first node, which is
    // what Home is for.
    const Case cases[] = {
        {"the wheel down from the top leaf", tree.none, [&] { tree.wheel(1); }, tree.crypt},
        {"the wheel down within a header", tree.crypt, [&] { tree.wheel(1); }, tree.utopia},
        {"the wheel down over a header", tree.utopia, [&] { tree.wheel(1); }, tree.portal},
        {"the wheel down at the end, over the disabled row", tree.portal, [&] { tree.wheel(1); }, tree.portal},
        {"the wheel up over a header", tree.portal, [&] { tree.wheel(-1); }, tree.utopia},
        {"the wheel up to the top leaf", tree.crypt, [&] { tree.wheel(-1); }, tree.none},
        {"the wheel up at the top", tree.none, [&] { tree.wheel(-1); }, tree.none},
        {"Down over a header", tree.utopia, key(Qt::Key_Down), tree.portal},
        {"Down from the top leaf", tree.none, key(Qt::Key_Down), tree.crypt},
        {"Up over a header", tree.crypt, key(Qt::Key_Up), tree.none},
        {"Page Down", tree.utopia, key(Qt::Key_PageDown), tree.portal},
        {"Page Up", tree.portal, key(Qt::Key_PageUp), tree.utopia},
        {"Home", tree.portal, key(Qt::Key_Home), tree.none},
        {"End", tree.none, key(Qt::Key_End), tree.portal},
        {"typing a node's first letter", tree.none, letter(Qt::Key_P), tree.portal},
        {"typing a header's first letter", tree.none, letter(Qt::Key_B), tree.crypt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        combo.selectIndex(c.from);
        // The popup's view has another row current, as the pointer leaves it.
        view->setCurrentIndex(c.from == tree.crypt ? tree.portal : tree.crypt);
        // Made after both settings above, so that only the step itself is counted.
        QSignalSpy changes(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
        QSignalSpy activations(&combo, qOverload<int>(&QComboBox::activated));
        c.step();
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(combo.chosenIndex(), c.to);
        EXPECT_EQ(combo.currentText(), c.to.data().toString());
        EXPECT_EQ(combo.rootModelIndex(), c.to.parent());
        // A step that leads nowhere is silent: neither a change nor an activation is reported.
        EXPECT_EQ(changes.count(), c.to == c.from ? 0 : 1);
        EXPECT_EQ(activations.count(), c.to == c.from ? 0 : 1);
        // Opening shows the chosen node current.
        ASSERT_TRUE(tree.open());
        // The view had been moved to another row above, so opening has to set the current row from
        // the chosen node.
        EXPECT_EQ(view->currentIndex(), c.to);
        // Closes the popup without choosing, which leaves the box closed for the next row.
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_EQ(combo.chosenIndex(), c.to);
    }
}

// The popup is as wide as its widest row, an indented child's included, however narrow the box;
// a row wider than the screen makes it as wide as the screen.
TEST(TreeComboBox, ThePopupShowsItsRowsWhole)
{
    SmallTree     tree;
    TreeComboBox& combo = tree.combo;
    // The box is made far narrower than its rows, so the width of the popup cannot simply be that
    // of the box.
    combo.setMinimumContentsLength(4);
    combo.setFixedWidth(60);
    QPixmap icon(24, 16);
    icon.fill(Qt::red);
    combo.setIconSize(icon.size());
    // The widest row combines what adds to the width: it is indented under Banks, has an icon and
    // carries the longest text.
    auto* longItem = new QStandardItem(QIcon(icon), "Dragon Utopia dragon_utopia_4 of the far north");
    // Appended behind the existing children, so the rows of the stored indexes do not move.
    tree.model->itemFromIndex(tree.banks)->appendRow(longItem);
    combo.expandAll();
    QAbstractItemView* view   = tree.view();
    const QRect        screen = combo.screen()->availableGeometry();
    ASSERT_TRUE(tree.open());
    // Built by hand to ask the delegate how much room a row needs. The icon size is set as well,
    // since the size hint takes it into account.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.decorationSize = view->iconSize();
    for (const QModelIndex& index : {tree.none, tree.banks, tree.crypt, tree.utopia, longItem->index(), tree.portal}) {
        SCOPED_TRACE(index.data().toString().toStdString());
        const QRect row = view->visualRect(index);
        // The row is as wide as its contents need, and the next check keeps it within the visible
        // part, so that nothing has to be scrolled sideways.
        EXPECT_GE(row.width(), view->itemDelegate(index)->sizeHint(option, index).width());
        EXPECT_LE(row.right(), view->viewport()->width());
    }
    EXPECT_GT(view->width(), combo.width());
    // The parent of the view is the popup's window, whose outer frame has to fit the screen too.
    EXPECT_TRUE(screen.contains(view->parentWidget()->frameGeometry())) << view->parentWidget()->frameGeometry().x();
    QTest::keyClick(view, Qt::Key_Escape);

    // Changed while the popup is closed, so the next opening has to measure the rows again.
    longItem->setText(QString(400, 'W'));
    ASSERT_TRUE(tree.open());
    // The wish exceeds the screen, which proves that the limit checked below was really applied.
    EXPECT_GT(combo.popupWidthHint(), screen.width());
    EXPECT_LE(view->parentWidget()->frameGeometry().width(), screen.width());
    EXPECT_TRUE(screen.contains(view->parentWidget()->frameGeometry()));
    QTest::keyClick(view, Qt::Key_Escape);
}

TEST(DarkFrames, EachKindSetsItsFrameAndProperties)
{
    // The frames can be const, because the test reads the state left by their constructors and
    // changes nothing.
    const DarkFrame          frame;
    const DarkFrameLabel     label;
    const DarkFrameLabelIcon icon;
    const FlatLabelIcon      flat;
    struct Case {
        const QFrame* frame;
        int           style;
        int           lineWidth;
        QString       borderStyle;
        bool          fill;
        bool          hover;
    };
    // frameStyle() joins shape and shadow in one number, so a match with the bare shape also says
    // that no shadow is set.
    const Case cases[] = {
        {&frame, QFrame::Panel, 2, "commonDark", true, false},
        {&label, QFrame::Panel, 2, "commonDark", true, true},
        {&icon, QFrame::Panel, 2, "commonDark", true, true},
        {&flat, QFrame::NoFrame, 0, "", false, true},
    };
    for (const Case& c : cases) {
        // The position in the table, as the rows have no name.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.frame->frameStyle(), c.style);
        EXPECT_EQ(c.frame->lineWidth(), c.lineWidth);
        EXPECT_EQ(c.frame->property("borderStyle"), QVariant(c.borderStyle));
        EXPECT_EQ(c.frame->property("fill"), QVariant(c.fill));
        // Qt sends hover events to a widget with this attribute. The plain frame is the one kind
        // without it.
        EXPECT_EQ(c.frame->testAttribute(Qt::WA_Hover), c.hover);
    }
}

TEST(DialogUtils, TheMainFrameHasTheOuterAndOneOfTwoInnerFrames)
{
    for (const bool common : {true, false}) {
        SCOPED_TRACE(common);
        QDialog dialog;
        DialogUtils::commonDialogSetup(&dialog);
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));

        // The helper returns the innermost layout. The test reaches the frames from there by
        // walking up: content, inner frame, outer frame, dialog.
        QVBoxLayout* content = DialogUtils::makeMainDialogFrame(&dialog, common);
        ASSERT_NE(content, nullptr);
        auto* inner = qobject_cast<QFrame*>(content->parentWidget());
        ASSERT_NE(inner, nullptr);
        auto* outer = qobject_cast<QFrame*>(inner->parentWidget());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->parentWidget(), &dialog);
        // No margins between the dialog, the outer and the inner frame, so their borders touch.
        EXPECT_EQ(dialog.layout()->contentsMargins(), QMargins());
        EXPECT_EQ(outer->layout()->contentsMargins(), QMargins());

        EXPECT_EQ(outer->frameStyle(), QFrame::Box);
        EXPECT_EQ(outer->lineWidth(), 5);
        EXPECT_EQ(outer->property("borderStyle"), QVariant("main"));
        EXPECT_EQ(inner->frameStyle(), QFrame::Box);
        EXPECT_EQ(inner->lineWidth(), common ? 3 : 6);
        EXPECT_EQ(inner->property("borderStyle"), QVariant(common ? "common" : "wide"));
        // The order is left, top, right, bottom, so the wide frame leaves 20 pixels on three sides
        // and 10 below.
        EXPECT_EQ(content->contentsMargins(), common ? QMargins() : QMargins(20, 20, 20, 10));
        if (!common) {
            EXPECT_EQ(inner->property("leftBottomFix"), QVariant(3));
            EXPECT_EQ(inner->property("leftTopFix"), QVariant(3));
            EXPECT_EQ(inner->property("specialColor"), QVariant(QColor(230, 0, 0, 128)));
        } else {
            // The wide frame alone carries the extra colour; on the common one the property is not
            // set at all.
            EXPECT_FALSE(inner->property("specialColor").isValid());
        }
    }
}

// Provides the sprites of the dialog buttons and a count of click sounds. Frame 0 is expected as a
// button's normal picture and frame 1 as its On picture.
class DialogButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sprite : {"iokay", "icancel", "hsbtns"})
            services.services.pack.addSprite(sprite, {64, 36}, {{0, Testing::coloredFrames(3, {64, 36})}});
        services.rebuild();
    }

    // The plays since the services were made, not since the last call, so expectations add up over
    // a test. The cast is unchecked and relies on the test services handing out recorded sounds.
    int clicks() const
    {
        return static_cast<const Testing::RecordingMusicBox::RecordedSound&>(*services.get()->ui()->clickSound).m_plays;
    }

    Testing::ProviderTestServices services;
};

TEST_F(DialogButtons, AcceptAndRejectButtonsEndTheDialogWithTheirIconSizeSoundAndName)
{
    QDialog     dialog;
    FlatButton* ok     = DialogUtils::makeAcceptButton(services.get(), &dialog, nullptr, true);
    FlatButton* cancel = DialogUtils::makeRejectButton(services.get(), &dialog, nullptr);
    auto*       form   = new FlatButton(&dialog);
    // Given an existing button, the helper sets that one up and returns it; with a null pointer it
    // creates one. The last argument selects the size, 64 x 30 with true and 52 x 36 with false.
    EXPECT_EQ(DialogUtils::makeAcceptButton(services.get(), &dialog, form, false), form);

    struct Case {
        FlatButton* button;
        QSize       size;
        QString     hoverName;
    };
    for (const Case& c : {Case{ok, {64, 30}, "Close"}, Case{cancel, {64, 30}, "Cancel"}, Case{form, {52, 36}, "Close"}}) {
        EXPECT_EQ(c.button->parent(), &dialog);
        // Equal minimum and maximum mean that the size is fixed.
        EXPECT_EQ(c.button->minimumSize(), c.size);
        EXPECT_EQ(c.button->maximumSize(), c.size);
        EXPECT_EQ(c.button->property("hoverName"), QVariant(c.hoverName));
        EXPECT_EQ(Testing::pixelColor(c.button->icon().pixmap(c.size)), frameColor(0));
    }
    // The icons' second frames are their On pictures.
    EXPECT_EQ(Testing::pixelColor(ok->icon().pixmap({64, 30}, QIcon::Normal, QIcon::On)), frameColor(1));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // The dialog was never shown, but ending it still sends its signal, and the click sounds once.
    ok->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(clicks(), 1);
    cancel->click();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(clicks(), 2);

    // Set up twice, a button accepts and sounds twice per click.
    DialogUtils::makeAcceptButton(services.get(), &dialog, form, false);
    // The button was set up once near the start and again just now, so one click adds 2 to each
    // count: accepted goes from 1 to 3 and the sounds from 2 to 4.
    form->click();
    EXPECT_EQ(accepted.count(), 3);
    EXPECT_EQ(clicks(), 4);
}

TEST_F(DialogButtons, EveryClickSoundConnectionPlaysOnce)
{
    FlatButton button;
    DialogUtils::setupClickSound(services.get(), &button);
    button.click();
    EXPECT_EQ(clicks(), 1);
    // A second setup adds a connection and does not replace the first. The next click plays twice,
    // which makes 1 + 2 = 3.
    DialogUtils::setupClickSound(services.get(), &button);
    button.click();
    EXPECT_EQ(clicks(), 3);
}

// A known size hint lets the expected position be worked out. The widget is not shown, so the hint
// is the size to go by.
class SizedWidget : public QWidget {
public:
    QSize sizeHint() const override { return {200, 100}; }
};

TEST(DialogUtils, AWidgetIsMovedUpAndLeftIntoTheScreenButNotRightOrDown)
{
    SizedWidget widget;
    const QRect available = widget.screen()->availableGeometry();

    // Asks for a place 10 pixels from the corner, where most of the 200 x 100 would lie outside.
    DialogUtils::moveWidgetWithinVisible(&widget, available.bottomRight() - QPoint(10, 10));
    EXPECT_TRUE(available.contains(QRect(widget.pos(), widget.sizeHint()))) << widget.pos().x() << "," << widget.pos().y();
    // The bottom right of a QRect is its last pixel inside, so a widget 200 wide that ends there
    // starts 199 to the left, and one 100 high starts 99 above.
    EXPECT_EQ(widget.pos(), available.bottomRight() - QPoint(199, 99));

    // Inside the screen nothing moves; left of it nothing is corrected.
    DialogUtils::moveWidgetWithinVisible(&widget, available.topLeft() + QPoint(30, 40));
    EXPECT_EQ(widget.pos(), available.topLeft() + QPoint(30, 40));
    // 50 pixels beyond the left edge are kept as asked: only an overhang to the right or below is
    // corrected.
    DialogUtils::moveWidgetWithinVisible(&widget, QPoint(available.left() - 50, available.top() + 20));
    EXPECT_EQ(widget.pos(), QPoint(available.left() - 50, available.top() + 20));
}

TEST(DialogUtils, ALabelTakesThePixmapSizeAndItsFrame)
{
    DarkFrameLabelIcon label;
    label.setFixedSize(30, 30);
    // A null pixmap leaves the label at the size it had.
    setLabelPixmap(&label, QPixmap());
    EXPECT_EQ(label.size(), QSize(30, 30));

    QPixmap pixmap(10, 8);
    pixmap.fill(Qt::green);
    setLabelPixmap(&label, pixmap);
    // The size follows from the pixmap and the frame of 2 pixels on each side: 10 + 4 = 14 and 8 +
    // 4 = 12. It replaces the fixed 30 x 30, and the pixmap is not scaled.
    EXPECT_EQ(label.minimumSize(), QSize(14, 12));
    EXPECT_EQ(label.maximumSize(), QSize(14, 12));
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(10, 8));
}

}
