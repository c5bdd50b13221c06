/*
 * Paints frames and buttons with GoldenStyle into transparent images and compares chosen pixels
 * with the colours they should have; further tests check the palette, style hints, hover flags and
 * disabled icons. The frame tests pass a size, a shape and a set of properties to paintFrame and
 * hand the returned image to expectPixels. Rings are numbered from the outer edge inwards, and
 * g_digit gives the colours of the border digits 0 to 7. Tests that look at pictures register the
 * application bundle before they ask the style for anything.
 */
#include "GoldenStyle.hpp"

#include "AppLocations.hpp"

#include <QtCore/QResource>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOption>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

using Zarovia::Gui::GoldenStyle;

namespace {

using Properties = std::initializer_list<std::pair<const char*, QVariant>>;

// Stands for a pixel nothing was painted on; sameColour ignores the colour channels once both
// alphas are 0.
const QColor g_transparent(0, 0, 0, 0);
// The ring colours by digit.
const QColor g_digit[] = {QColor(0, 0, 0), QColor(82, 60, 24), QColor(173, 140, 66), QColor(255, 239, 150), QColor(250, 240, 190),
    QColor(250, 240, 190, 150), QColor(50, 50, 50, 100), QColor(255, 255, 255, 160)};

// Works on its own copy of the colour, so the shared g_digit entries passed in stay unchanged.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The frame painted alone on a transparent image.
QImage paintFrame(GoldenStyle& style, QSize size, Properties properties, QFrame::Shape shape = QFrame::Box)
{
    QFrame frame;
    // A widget does not take ownership of its style, so the caller's style has to outlive the
    // frame.
    frame.setStyle(&style);
    frame.setFrameShape(shape);
    frame.setFrameShadow(QFrame::Plain);
    frame.setAutoFillBackground(false);
    // QFrame declares none of these names, so setProperty stores them as dynamic properties on the
    // frame, from where the style can read them while painting.
    for (const auto& [name, value] : properties)
        frame.setProperty(name, value);
    // Frame and image have the same size, so a widget coordinate is also the image coordinate the
    // tests probe.
    frame.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill the checks for untouched places would
    // read garbage.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's background out, so a pixel
    // with alpha above 0 comes from the style's own drawing.
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One expectation: the pixel, its colour, and the words that name the place in a failure message.
struct PixelCase {
    QPoint      at;
    QColor      colour;
    const char* what;
};

// Translucent colours go through premultiplied arithmetic on the way in: one step off per channel
// is the same colour.
bool sameColour(const QColor& a, const QColor& b)
{
    // Alpha gets no tolerance: 79 instead of 80 is a different colour, whatever the channels say.
    if (a.alpha() != b.alpha())
        return false;
    return a.alpha() == 0
        || (std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1);
}

// Uses EXPECT, so one run reports every wrong pixel of the list and not just the first.
void expectPixels(const QImage& image, std::initializer_list<PixelCase> cases)
{
    for (const auto& c : cases)
        EXPECT_TRUE(sameColour(image.pixelColor(c.at), c.colour))
            << c.what << " at " << c.at.x() << "," << c.at.y() << ": "
            << image.pixelColor(c.at).name(QColor::HexArgb).toStdString() << " instead of "
            << c.colour.name(QColor::HexArgb).toStdString();
}

// Gives false when the bundle cannot be registered. Callers assert on the result, because the
// pictures under ":/Application/" can be found only after this call.
bool registerApplicationBundle()
{
    const auto bundle = Kestrum::AppLocations("Zarovia", "").getBinDir() / "assetsCompiled" / "Application.rcc";
    return QResource::registerResource(QString::fromStdString(bundle.string()));
}

}

// The left side runs through digits 1, 2, 3 from the outside in, the other three sides through 3,
// 2, 1. Ring n lies n pixels from its edge: in a 20 by 10 frame, right ring 2 is at x = 19 - 2 =
// 17 and bottom ring 2 at y = 9 - 2 = 7.
TEST(GoldenStyle, CommonDrawsThreeRingsAndFillsTheRest)
{
    GoldenStyle  style;
    const QImage framed = paintFrame(style, {20, 10}, {{"borderStyle", "common"}});
    expectPixels(framed,
        {
            {{0, 5}, g_digit[1], "left ring 0"},
            {{19, 5}, g_digit[3], "right ring 0"},
            {{10, 0}, g_digit[3], "top ring 0"},
            {{10, 9}, g_digit[3], "bottom ring 0"},
            {{1, 5}, g_digit[2], "left ring 1"},
            {{18, 5}, g_digit[2], "right ring 1"},
            {{10, 1}, g_digit[2], "top ring 1"},
            {{10, 8}, g_digit[2], "bottom ring 1"},
            {{2, 5}, g_digit[3], "left ring 2"},
            {{17, 5}, g_digit[1], "right ring 2"},
            {{10, 2}, g_digit[1], "top ring 2"},
            {{10, 7}, g_digit[1], "bottom ring 2"},
            {{10, 5}, g_transparent, "inside"},
        });

    // Three rings on each side leave x from 3 to 16 and y from 3 to 6 for the fill, so the two
    // probes are the opposite corners of that area. The ring pixel at (2, 5) shows that the fill
    // does not spread over the border.
    const QImage filled = paintFrame(style, {20, 10}, {{"borderStyle", "common"}, {"fill", true}});
    expectPixels(filled,
        {{{3, 3}, QColor(0, 0, 0, 80), "first inside pixel"}, {{16, 6}, QColor(0, 0, 0, 80), "last inside pixel"},
            {{2, 5}, g_digit[3], "ring 2 stays"}});
}

TEST(GoldenStyle, BoxWithoutPropertiesDrawsNothingAndFillDarkensItAll)
{
    GoldenStyle  style;
    const QImage plain = paintFrame(style, {12, 8}, {});
    // Looks at each pixel, because a stray line could lie anywhere; ASSERT stops at the first one
    // instead of reporting up to 96.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_EQ(plain.pixelColor(x, y).alpha(), 0) << x << "," << y;

    // An unknown border style counts as no border: no ring takes any room, and the fill reaches
    // from (0, 0) to (11, 7).
    const QImage filled = paintFrame(style, {12, 8}, {{"fill", true}, {"borderStyle", "no such style"}});
    expectPixels(filled, {{{0, 0}, QColor(0, 0, 0, 80), "corner"}, {{11, 7}, QColor(0, 0, 0, 80), "other corner"}});
}

TEST(GoldenStyle, PanelFramesAreFainterByHundredAlpha)
{
    GoldenStyle style;
    // The Panel values are the Box values less 100: black goes from 255 to 155, and digit 5, which
    // has alpha 150 of its own, goes to 50.
    struct {
        QFrame::Shape shape;
        int           blackAlpha, paleAlpha;
    } const cases[] = {{QFrame::Panel, 155, 50}, {QFrame::Box, 255, 150}};
    for (const auto& c : cases) {
        const QImage image = paintFrame(style, {20, 10}, {{"borderStyle", "commonDark"}}, c.shape);
        // Bottom "05": black outside, digit 5 inside; left "50": the other way round.
        expectPixels(image,
            {{{10, 9}, withAlpha(g_digit[0], c.blackAlpha), "bottom ring 0"},
                {{10, 8}, withAlpha(g_digit[5], c.paleAlpha), "bottom ring 1"},
                {{0, 5}, withAlpha(g_digit[5], c.paleAlpha), "left ring 0"},
                {{1, 5}, withAlpha(g_digit[0], c.blackAlpha), "left ring 1"}});
    }
}

// A topBorder set on the frame takes the place of the top lines that "common" would draw, while
// the left side keeps its three. The area shrinks by one row in total, not by one per ring: left
// rings 1 and 2 both start at row 1, and so does the fill, which would start at row 3 under a full
// top border.
TEST(GoldenStyle, EmptyTopBorderRemovesTheTopButStillShrinksByOne)
{
    GoldenStyle  style;
    const QImage image = paintFrame(style, {20, 10}, {{"borderStyle", "common"}, {"topBorder", ""}, {"fill", true}});
    expectPixels(image,
        {
            {{10, 0}, g_transparent, "no top line"},
            {{1, 0}, g_transparent, "ring 1 starts below row 0"},
            {{1, 1}, g_digit[2], "left ring 1 from row 1"},
            {{2, 1}, g_digit[3], "left ring 2 from row 1"},
            {{10, 1}, QColor(0, 0, 0, 80), "inside from row 1"},
            {{0, 0}, g_digit[1], "left ring 0 keeps row 0"},
        });
}

TEST(GoldenStyle, LeftTopAndBottomFixMoveTheTopAndBottomLinesRight)
{
    GoldenStyle style;
    // Row 0 is outside the corner ornament of "wide", which starts at (1, 1).
    const QImage plain = paintFrame(style, {40, 30}, {{"borderStyle", "wide"}});
    // Without the fixes, the ring 0 lines at the top and bottom already show at x = 1, right
    // beside the left line. This is the state the next image is compared with.
    expectPixels(
        plain, {{{1, 0}, g_digit[3], "top line from the left edge"}, {{1, 29}, g_digit[3], "bottom line from the left edge"}});

    // The top line of ring 0 now starts at x = 3 and the bottom one at x = 2, and the left lines
    // grow into the gap. Ring 1 has its top at row 1 and starts 2 higher, so it covers row 0; ring
    // 2 has its top at row 2 and starts 1 higher, at row 1, so (2, 0) stays empty. At the bottom,
    // ring 1 ends at row 28 and grows by 1 to row 29.
    const QImage fixed = paintFrame(style, {40, 30}, {{"borderStyle", "wide"}, {"leftTopFix", 3}, {"leftBottomFix", 2}});
    expectPixels(fixed,
        {
            {{0, 0}, g_digit[1], "left line of ring 0"},
            {{1, 0}, g_digit[2], "left line of ring 1, from 2 above its top"},
            {{2, 0}, g_transparent, "left line of ring 2 from 1 above its top, top ring 0 from 3"},
            {{3, 0}, g_digit[3], "top ring 0"},
            {{1, 29}, g_digit[2], "left line of ring 1, to 1 below its bottom"},
            {{2, 29}, g_digit[3], "bottom ring 0 from 2"},
        });
}

TEST(GoldenStyle, SpecialColourAndDebugFill)
{
    GoldenStyle style;
    // Digit 9 has no fixed colour; without specialColor its line is left out rather than drawn in
    // some default.
    expectPixels(paintFrame(style, {10, 10}, {{"bottomBorder", "9"}}), {{{5, 9}, g_transparent, "digit 9 without a colour"}});
    // The first digit belongs to the outer ring, so 9 is looked for in row 9 and 8 in row 8. Both
    // take specialColor with its alpha kept.
    expectPixels(paintFrame(style, {10, 10}, {{"bottomBorder", "98"}, {"specialColor", QColor(255, 0, 0, 128)}}),
        {{{5, 9}, QColor(255, 0, 0, 128), "digit 9"}, {{5, 8}, QColor(255, 0, 0, 128), "digit 8"}});
    // With dbg set, opaque red covers border and inside alike, so the rings of "common" no longer
    // show.
    expectPixels(paintFrame(style, {10, 10}, {{"borderStyle", "common"}, {"dbg", 1}}),
        {{{0, 0}, QColor(255, 0, 0), "corner"}, {{5, 5}, QColor(255, 0, 0), "inside"}});
}

// The line runs from 10 to the length less 10, both ends included: for a length of 100 that is 10
// to 90, or 81 pixels. Across the frame, the light line lies at half the thickness, 10 / 2 = 5,
// and the dark one a pixel further, at 6.
TEST(GoldenStyle, SeparatorLinesLeaveTenPixelsAtBothEnds)
{
    GoldenStyle  style;
    const QColor light(250, 240, 190, 100), dark(0, 0, 0, 80);

    const QImage hline = paintFrame(style, {100, 10}, {}, QFrame::HLine);
    expectPixels(hline,
        {{{9, 5}, g_transparent, "before"}, {{10, 5}, light, "first"}, {{90, 5}, light, "last"},
            {{91, 5}, g_transparent, "after"}, {{10, 6}, dark, "dark first"}, {{90, 6}, dark, "dark last"},
            {{50, 4}, g_transparent, "above"}});

    // The same numbers with the axes swapped: light at x = 5, dark at x = 6.
    const QImage vline = paintFrame(style, {10, 100}, {}, QFrame::VLine);
    expectPixels(vline,
        {{{5, 9}, g_transparent, "before"}, {{5, 10}, light, "first"}, {{5, 90}, light, "last"},
            {{5, 91}, g_transparent, "after"}, {{6, 50}, dark, "dark"}});
}

TEST(GoldenStyle, ButtonPanelRimAndFill)
{
    GoldenStyle style;
    QPalette    palette;
    // Each role gets a colour of its own, so a probed pixel tells which role the style took for
    // that place.
    palette.setColor(QPalette::Shadow, Qt::red);
    palette.setColor(QPalette::Light, Qt::green);
    palette.setColor(QPalette::Dark, Qt::blue);
    palette.setBrush(QPalette::Button, QColor(Qt::yellow));
    palette.setBrush(QPalette::Mid, QColor(Qt::cyan));

    // Calls the style directly with a null widget, so the option's rectangle, palette and state
    // are all that describe the button.
    auto paint = [&](int size, QStyle::State state) {
        QStyleOptionButton option;
        option.rect    = QRect(0, 0, size, size);
        option.palette = palette;
        option.state   = state;
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, nullptr);
        return image;
    };
    // The second inner rim colour is fixed in the style and does not come from the palette.
    const QColor innerDark(0, 0, 0, 120);

    const QImage normal = paint(8, QStyle::State_Enabled | QStyle::State_Active);
    expectPixels(normal,
        {{{0, 0}, QColor(Qt::red), "outer top-left"}, {{7, 7}, QColor(Qt::green), "outer bottom-right"},
            {{1, 1}, QColor(Qt::blue), "inner top-left"}, {{6, 6}, innerDark, "inner bottom-right"},
            {{3, 3}, QColor(Qt::yellow), "fill"}});

    // Sunken swaps the two colours of the outer rim and the two of the inner one, which makes the
    // button look pressed in, and takes the fill from Mid instead of Button.
    const QImage pressed = paint(8, QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Sunken);
    expectPixels(pressed,
        {{{0, 0}, QColor(Qt::green), "outer top-left"}, {{7, 7}, QColor(Qt::red), "outer bottom-right"},
            {{1, 1}, innerDark, "inner top-left"}, {{6, 6}, QColor(Qt::blue), "inner bottom-right"},
            {{3, 3}, QColor(Qt::cyan), "fill"}});

    // Four pixels or less: the outer rim only.
    const QImage small = paint(4, QStyle::State_Enabled | QStyle::State_Active);
    expectPixels(small,
        {{{0, 0}, QColor(Qt::red), "outer top-left"}, {{3, 3}, QColor(Qt::green), "outer bottom-right"},
            {{1, 1}, g_transparent, "no inner rim"}, {{2, 2}, g_transparent, "no fill"}});
}

// A disabled picture that an icon does not have of its own (as the battle's replay buttons after
// the end) comes greyed and dimmed from the style the icons ask, not in the golden tone of the
// enabled one; the icon's own disabled picture and the other modes stay as they are.
TEST(GoldenStyle, DisabledPicturesAreGreyedAndDimmed)
{
    ASSERT_TRUE(registerApplicationBundle());
    // Setting a new application style deletes the old one, so only its name can be kept for the
    // way back.
    const QString  previousStyle   = QApplication::style()->objectName();
    const QPalette previousPalette = QApplication::palette();
    // The application takes ownership of the new style. It has to be set application-wide because
    // QIcon asks the application's style, not a widget's, for a disabled picture it has to
    // generate.
    QApplication::setStyle(new GoldenStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());

    const QColor gold(230, 190, 60), own(200, 0, 0);
    // The pixmaps have one colour throughout, so a single pixel from the middle speaks for the
    // whole picture.
    QPixmap      goldPixmap(8, 8), ownPixmap(8, 8);
    goldPixmap.fill(gold);
    ownPixmap.fill(own);
    const QIcon plain(goldPixmap);
    QIcon       withOwn(goldPixmap);
    // With a picture of its own for Disabled, the icon has nothing to generate, so the style must
    // not change it.
    withOwn.addPixmap(ownPixmap, QIcon::Disabled, QIcon::Off);
    const auto colour = [](const QIcon& icon, QIcon::Mode mode) {
        return icon.pixmap(QSize(8, 8), mode).toImage().pixelColor(4, 4);
    };

    const QColor disabled = colour(plain, QIcon::Disabled);
    // Equal channels mean grey, and an alpha below 128 means less than half opaque. The checks are
    // EXPECT, not ASSERT: an early return here would skip the restoring lines and leave later
    // tests with this style.
    EXPECT_EQ(disabled.red(), disabled.green()) << disabled.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(disabled.green(), disabled.blue()) << disabled.name(QColor::HexArgb).toStdString();
    EXPECT_LT(disabled.alpha(), 128);
    EXPECT_EQ(colour(plain, QIcon::Normal), gold);
    EXPECT_EQ(colour(withOwn, QIcon::Disabled), own);

    QApplication::setStyle(previousStyle);
    // The palette is restored after the style, so that the saved one has the last word.
    QApplication::setPalette(previousPalette);
}

TEST(GoldenStyle, PaletteHintsAndPolish)
{
    ASSERT_TRUE(registerApplicationBundle());
    GoldenStyle style;
    EXPECT_EQ(style.objectName(), "ZaroviaGolden");

    const QPalette palette = style.standardPalette();
    // lighter(150) raises the HSV value by half, here from 87 to about 130, and keeps hue and
    // saturation.
    EXPECT_EQ(palette.color(QPalette::Window), QColor(87, 55, 24).lighter(150));
    EXPECT_FALSE(palette.brush(QPalette::Window).texture().isNull());
    EXPECT_FALSE(palette.brush(QPalette::Button).texture().isNull());
    // Here the value would pass its limit (250 * 1.5 = 375), so Qt caps it and takes the excess
    // off the saturation.
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(250, 228, 150).lighter(150));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(250, 228, 150));
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Shadow), QColor(0, 0, 0, 120));
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(224, 207, 140));
    EXPECT_EQ(palette.color(QPalette::Light), QColor(0, 0, 0, 150));
    // A second call must give an equal palette, textured brushes included.
    EXPECT_TRUE(style.standardPalette() == palette);
    // Disabled texts are dimmed: a control out of use does not look like one in use.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        EXPECT_LT(palette.color(QPalette::Disabled, role).alpha(), 128) << role;
        // Guards the other side: dimming must stay in the Disabled group and not reach texts in
        // use.
        EXPECT_EQ(palette.color(QPalette::Active, role).alpha(), 255) << role;
    }

    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 1);
    EXPECT_EQ(style.styleHint(QStyle::SH_DitherDisabledText), 0);
    // With 0, Qt shows the choices as a drop-down list and not as a menu-like popup.
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup), 0);

    QLabel      label;
    QPushButton button;
    QComboBox   combo;
    // The widgets do not use this local style, so polish is called by hand. WA_Hover makes Qt
    // repaint a widget when the mouse enters or leaves, which a button or combo box needs and a
    // label does not.
    style.polish(&label);
    style.polish(&button);
    style.polish(&combo);
    EXPECT_FALSE(label.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(combo.testAttribute(Qt::WA_Hover));
    // unpolish has to undo what polish set, or the flag would stay on the widget after a change of
    // style.
    style.unpolish(&button);
    EXPECT_FALSE(button.testAttribute(Qt::WA_Hover));
}

TEST(GoldenStyle, WideDrawsTheCornerOrnamentAtAllFourCorners)
{
    ASSERT_TRUE(registerApplicationBundle());
    const QImage corner(":/Application/corner.png");
    ASSERT_FALSE(corner.isNull());
    GoldenStyle  style;
    // Three times the ornament's size keeps the copies at the four corners apart.
    const QSize  size(corner.width() * 3, corner.height() * 3);
    const QImage image = paintFrame(style, size, {{"borderStyle", "wide"}}).convertToFormat(QImage::Format_ARGB32);
    const int    right = size.width() - 1, bottom = size.height() - 1;
    // An opaque pixel of the ornament, seen from each corner.
    QPoint probe(-1, -1);
    // Takes the first fully opaque pixel, row by row. Opaque matters: nothing below shines
    // through, so the painted colour can be compared exactly.
    for (int y = 0; y < corner.height() && probe.x() < 0; ++y)
        for (int x = 0; x < corner.width() && probe.x() < 0; ++x)
            if (qAlpha(corner.pixel(x, y)) == 255)
                probe = {x, y};
    // The probe is still (-1, -1) if the picture has no opaque pixel.
    ASSERT_GE(probe.x(), 0);
    const QColor expected = corner.pixelColor(probe);
    // The ornament starts one pixel in from each edge and is mirrored towards its corner. With a
    // frame 30 wide and a probe at x = 2, it is looked for at 1 + 2 = 3 on the left and 29 - 1 - 2
    // = 26 on the right.
    EXPECT_EQ(image.pixelColor(1 + probe.x(), 1 + probe.y()), expected);
    EXPECT_EQ(image.pixelColor(right - 1 - probe.x(), 1 + probe.y()), expected);
    EXPECT_EQ(image.pixelColor(right - 1 - probe.x(), bottom - 1 - probe.y()), expected);
    EXPECT_EQ(image.pixelColor(1 + probe.x(), bottom - 1 - probe.y()), expected);
}
