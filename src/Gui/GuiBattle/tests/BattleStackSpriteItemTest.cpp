// The stack sprite item: plate places, plate colours and texts, the pulsing outline, mirroring and
// the sprite's own scale.

#include "BattleStackSpriteItem.hpp"

#include "GuiTestServices.hpp"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace Zarovia;
using namespace Zarovia::Gui;
using Testing::FrameSpec;

namespace {

constexpr int    s_standing = 2;
constexpr int    s_outlined = 3; // frames whose every pixel is an outline pixel (alpha 241)
// The body is opaque, so its alpha of 255 is 15 modulo 16 and never counts as an outline pixel,
// while the outlined frame's 241 is 15 * 16 + 1 and does.
const QColor     s_body(10, 120, 10);
// One pixel that differs from the body makes a uniform frame show its position, its size and
// whether it was flipped.
const QColor     s_corner(250, 0, 0);
const QColor     s_background(0, 0, 0);
constexpr double s_cell = 44;

// A unit sprite of 60 x 80: a standing frame with a red top-left pixel, at the given scale, and
// a frame of outline pixels.
struct Sprites {
    explicit Sprites(int scalePercent = 100)
    {
        Testing::SpritePack::GroupParams params;
        params[s_standing].m_scaleFactorPercent     = scalePercent;
        params[s_standing].m_animationCycleDuration = 1000;
        params[s_outlined].m_animationCycleDuration = 1000;
        services.pack.addSprite("unit", QSize(60, 80),
            {{s_standing, {FrameSpec{QSize(60, 80), s_body, {}, true, s_corner}}},
                {s_outlined, {FrameSpec{QSize(60, 80), QColor(10, 120, 10, 241)}}}},
            true, params);
        // The pack has to hold the sprite before the reload, and the reload comes before the
        // lookup by name below.
        services.reload();
        sprite = services.graphics->getObjectAnimation("unit")->get();
    }

    // Declared before the sprite, so it is destroyed after it: the sprite is released while the
    // services it came from still exist.
    Testing::GuiTestServices services;
    ISpritePtr               sprite;
};

void showGroup(BattleStackSpriteItem& item, int group)
{
    item.setAnimGroup({group, 1000, 0, -1, -1, true, false});
}

// The item painted with its position at (200, 200) of a black 400 x 400 picture.
QImage render(BattleStackSpriteItem& item)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(s_background);
    QPainter painter(&image);
    // Item point (x, y) lands on pixel (200 + x, 200 + y); crop() and at() add the same 200, so
    // the three must change together.
    painter.translate(200, 200);
    // The option and the widget are null here, so paint() has to manage without either.
    item.paint(&painter, nullptr, nullptr);
    return image;
}

QImage crop(const QImage& image, const QRectF& itemRect)
{
    return image.copy(itemRect.toRect().translated(200, 200));
}

QColor at(const QImage& image, QPointF itemPoint)
{
    // A point names the pixel to its lower right: a centred sprite 60 wide covers columns -30 to
    // 29, not 30.
    return image.pixelColor((itemPoint + QPointF(200, 200)).toPoint());
}

}

TEST(BattleStackSpriteItem, PlatePlaces)
{
    Sprites sprites;
    struct Case {
        bool   facingRight;
        bool   large;
        bool   shifted;
        // Facing left mirrors the unshifted plate as 1 pixel beyond -(x + width): 23 gives -(23 +
        // 29) - 1 = -53, and the large unit's 44 gives -74. Its top also rises from 40 to 27. A
        // shifted plate has its top at 49 for both directions, and a large unit moves it 18 pixels
        // towards the side it faces.
        QRectF plate;
    };
    // The anchor of a centred 60 x 80 group is (0, 40).
    const std::vector<Case> cases{
        {true, false, false, {23, 40, 29, 10}},
        {true, true, false, {44, 40, 29, 10}},
        {true, false, true, {-15, 49, 29, 10}},
        {true, true, true, {3, 49, 29, 10}},
        {false, false, false, {-53, 27, 29, 10}},
        {false, true, false, {-74, 27, 29, 10}},
        {false, false, true, {-15, 49, 29, 10}},
        {false, true, true, {-33, 49, 29, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "right " << c.facingRight << " large " << c.large << " shifted " << c.shifted);
        BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
        showGroup(item, s_standing);
        item.setFacingRight(c.facingRight);
        item.setLarge(c.large);
        item.setCountShifted(c.shifted);
        EXPECT_EQ(item.countPlateRect(), c.plate);
        // The extra 10 pixels at the bottom are the delta plate's place, which the bounds must
        // include even though no delta is set here. A graphics scene repaints by the bounding
        // rectangle, so anything painted outside it could leave stale pixels behind.
        EXPECT_TRUE(item.boundingRect().contains(item.countPlateRect().adjusted(0, 0, 0, 10)))
            << "the plates lie inside the item's area";
    }
}

TEST(BattleStackSpriteItem, PlateColoursTextsAndDelta)
{
    Sprites sprites;
    // The dominant channel of each scheme's plate: purple, green, red, yellow.
    struct Scheme {
        int                         scheme;
        // Comparing channels instead of exact colours lets a plate's shade change while its hue is
        // still checked.
        std::function<bool(QColor)> looks;
    };
    const std::vector<Scheme> schemes{
        {0, [](QColor c) { return c.blue() > c.red() && c.red() > c.green(); }},
        {1, [](QColor c) { return c.green() > 2 * c.red() && c.green() > 2 * c.blue(); }},
        {2, [](QColor c) { return c.red() > 2 * c.green() && c.red() > 2 * c.blue(); }},
        {3, [](QColor c) { return c.red() == c.green() && c.red() > 2 * c.blue(); }},
    };
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.scheme);
        BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
        showGroup(item, s_standing);
        item.setCount(7);
        item.setCountScheme(s.scheme);
        const QImage image = render(item);
        const QRectF plate = item.countPlateRect();
        // Column 26 of the plate's 0 to 28 must be bare plate: a count wide enough to reach it
        // would give the colour of the text. The plate starts at y = 40, just below the sprite's
        // last row 39, so the body cannot show at this point either.
        EXPECT_TRUE(s.looks(at(image, plate.topLeft() + QPointF(26, 8))))
            << at(image, plate.topLeft() + QPointF(26, 8)).name().toStdString();
        // Row 15 is 5 rows into the delta plate's place, which begins where the 10 pixel high
        // count plate ends.
        EXPECT_EQ(at(image, plate.topLeft() + QPointF(26, 15)), s_background) << "no delta plate while the delta is 0";
    }

    BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
    showGroup(item, s_standing);
    item.setCount(7);
    item.setCountDelta(-5);
    const QImage image = render(item);
    const QColor grey  = at(image, item.countPlateRect().topLeft() + QPointF(26, 15));
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    // Black also has three equal channels, so without this bound a missing delta plate would pass
    // as grey.
    EXPECT_GT(grey.red(), 50);

    // The delta plate carries its own text: another delta draws other pixels there.
    item.setCountDelta(-8);
    const QRectF delta = item.countPlateRect().translated(0, 10);
    EXPECT_NE(crop(render(item), delta), crop(image, delta));
    // A new delta must leave the count plate as it was, both in its place and in its pixels.
    EXPECT_EQ(crop(render(item), item.countPlateRect()), crop(image, item.countPlateRect()));
}

TEST(BattleStackSpriteItem, PlateVisibility)
{
    Sprites sprites;
    struct Case {
        const char* name;
        int         count;
        bool        visible;
        // Overrides visible: in the last case the plate is requested and still not drawn.
        bool        allowed;
        bool        drawn;
    };
    const std::vector<Case> cases{
        {"a count", 12, true, true, true},
        {"a count of 0 still shows 0", 0, true, true, true},
        {"hidden", 12, false, true, false},
        {"a war machine never shows a plate", 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
        showGroup(item, s_standing);
        // Set before the count and the visibility, so neither of those later calls may bring back
        // a plate that is not allowed.
        item.setCountAllowed(c.allowed);
        item.setCount(c.count);
        item.setCountVisible(c.visible);
        const QImage image = render(item);
        EXPECT_EQ(at(image, item.countPlateRect().topLeft() + QPointF(26, 8)) != s_background, c.drawn);
    }
}

TEST(BattleStackSpriteItem, MirroredSpriteKeepsPlateText)
{
    Sprites               sprites;
    BattleStackSpriteItem right(sprites.sprite, s_cell, nullptr);
    BattleStackSpriteItem left(sprites.sprite, s_cell, nullptr);
    for (BattleStackSpriteItem* item : {&right, &left}) {
        showGroup(*item, s_standing);
        item->setCount(123);
    }
    left.setFacingRight(false);
    EXPECT_TRUE(left.isMirroredHor());

    const QImage rightImage = render(right);
    const QImage leftImage  = render(left);
    // The red corner pixel of the frame is top left facing right and top right facing left.
    EXPECT_EQ(at(rightImage, {-30, -40}), s_corner);
    // Mirroring about the centre sends column x to -1 - x, so the corner at -30 appears at 29.
    EXPECT_EQ(at(leftImage, {29, -40}), s_corner);
    EXPECT_EQ(at(leftImage, {-30, -40}), s_body);
    // The left plate covers columns -53 to -25 and overlaps the sprite from -30 on, while the
    // right one lies below its sprite on plain background. The crops can match only if the plate
    // hides the body beneath it and its text is not flipped with the sprite.
    EXPECT_EQ(crop(leftImage, left.countPlateRect()), crop(rightImage, right.countPlateRect()));
}

TEST(BattleStackSpriteItem, SpriteDrawnAtItsSheetScale)
{
    Sprites               sprites(50); // a sheet drawn at 50 %: shown twice as large
    BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
    showGroup(item, s_standing);
    const QImage image = render(item);
    // A scale of 50 % gives a factor of 100 / 50 = 2, so 60 x 80 becomes 120 x 160, centred from
    // (-60, -80) to the last pixel (59, 79).
    EXPECT_EQ(at(image, {-60, -80}), s_corner);
    EXPECT_EQ(at(image, {59, 79}), s_body);
    EXPECT_TRUE(item.boundingRect().contains(QRectF(-60, -80, 120, 160)));
}

TEST(BattleStackSpriteItem, OutlinePulse)
{
    Sprites               sprites;
    BattleStackSpriteItem item(sprites.sprite, s_cell, nullptr);
    showGroup(item, s_outlined);
    EXPECT_FALSE(item.outlineColor().isValid()) << "no marker, no outline";

    struct Case {
        const char* name;
        bool        selected;
        bool        targeted;
        int         ms;
        QColor      color;
    };
    // The lit channels lose 100 at 0 ms, nothing at 750 ms and 100 again at 1500 ms, in a straight
    // line between. At 1125 ms the pulse is 375 ms past its peak, half of the 750 ms back, so 255
    // - 50 = 205. The alpha does not pulse: it is 128 for selected and 192 for targeted.
    const std::vector<Case> cases{
        {"selected, darkened at 0 ms", true, false, 0, {155, 155, 0, 128}},
        {"selected, full at 750 ms", true, false, 750, {255, 255, 0, 128}},
        {"selected, half way at 375 ms", true, false, 375, {205, 205, 0, 128}},
        {"selected, darkened again at 1500 ms", true, false, 1500, {155, 155, 0, 128}},
        {"targeted", false, true, 750, {0, 255, 255, 192}},
        {"both markers give the targeted colour", true, true, 0, {0, 155, 155, 192}},
        {"targeted, a quarter on the way back at 1125 ms", false, true, 1125, {0, 205, 205, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showGroup(item, s_outlined);
        // Both markers are set in each case, on or off, so none is left over from the case before;
        // the expected colour depends on c.ms alone, not on earlier ticks.
        item.setHighlight(BattleStackSpriteItem::Selected, c.selected);
        item.setHighlight(BattleStackSpriteItem::Targeted, c.targeted);
        item.tick(c.ms);
        EXPECT_EQ(item.outlineColor(), c.color);
    }

    // Off removes the marker; the outline is painted only over pixels with alpha 1 modulo 16.
    item.setHighlight(BattleStackSpriteItem::Targeted, false);
    item.setHighlight(BattleStackSpriteItem::Selected, false);
    showGroup(item, s_outlined);
    const QImage plain = render(item);
    item.setHighlight(BattleStackSpriteItem::Targeted, true);
    const QImage cyan = render(item);
    item.setHighlight(BattleStackSpriteItem::Targeted, false);
    item.setHighlight(BattleStackSpriteItem::Selected, true);
    const QImage  yellow = render(item);
    const QPointF inside(5, 5);
    EXPECT_NE(at(cyan, inside), at(plain, inside));
    EXPECT_NE(at(yellow, inside), at(plain, inside));
    // Blue tells the markers apart: it is at least 155 in the targeted colour throughout the pulse
    // and 0 in the selected one.
    EXPECT_GT(at(cyan, inside).blue(), at(yellow, inside).blue());

    showGroup(item, s_standing);
    // Rendered while the Selected marker is still on, to be compared with the same frame after it
    // is switched off.
    const QImage solid = render(item);
    item.setHighlight(BattleStackSpriteItem::Selected, false);
    EXPECT_EQ(at(render(item), inside), at(solid, inside)) << "an opaque frame has no outline pixels";
}
