/*
 * Draws a battle stack's figure with its pulsing outline, its count plates and an optional name
 * plate. The setters store the state, and the plates' places are worked out from it when needed. A
 * stack paints its plates itself until it is added to an overlay, which then paints them for all
 * its stacks. Stack and overlay hold plain pointers to each other, and each destructor takes
 * itself out of the other, so they may be destroyed in either order.
 */
#include "BattleStackSpriteItem.hpp"

#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtGui/QRadialGradient>
#include <QtGui/QTransform>

#include <algorithm>
#include <array>
#include <utility>

namespace Zarovia::Gui {

namespace {

constexpr int s_plateWidth  = 29;
constexpr int s_plateHeight = 10;
// The name plate: at most two lines across the figure's legs, its centre this far above the
// count plate's anchor, where no neighbour's count plate reaches.
constexpr int s_nameRaise   = 20;
constexpr int s_namePadding = 3;
constexpr int s_nameFlags   = Qt::AlignCenter | Qt::TextWordWrap;

// Rim and centre of the count plate by scheme: none, positive, negative, both kinds of effects.
const std::array<std::pair<QColor, QColor>, 4>& schemeColors()
{
    // In each pair the first colour is the rim and the second the centre, the order in which
    // paintCountPlates hands them to drawPlate. The index is the count scheme.
    static const std::array<std::pair<QColor, QColor>, 4> colors{{
        {QColor(69, 23, 115), QColor(128, 42, 214)},
        {QColor(21, 107, 21), QColor(44, 222, 44)},
        {QColor(107, 21, 21), QColor(222, 44, 44)},
        {QColor(107, 107, 21), QColor(222, 222, 44)},
    }};
    return colors;
}

// Draws the border with the pen that the caller has set and changes it only for the text. The
// gradient's centre is separate from the rectangle, so two plates can share one glow. The brush
// stays changed afterwards, and the caller has to restore it.
void drawPlate(
    QPainter* painter, const QRectF& rect, QPointF gradientCentre, const QColor& rim, const QColor& centre, const QString& text)
{
    QRadialGradient gradient(gradientCentre, 21);
    gradient.setColorAt(1, rim);
    gradient.setColorAt(0, centre);
    painter->setBrush(gradient);
    painter->drawRect(rect);
    painter->save();
    painter->setPen(Qt::white);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->restore();
}

// The name in at most two lines of the largest bold font of 9 or 8 pixels that fits: in the
// narrowest plate from minWidth to maxWidth that holds its words, else at 8 pixels in the widest
// with each line cut off by an ellipsis.
BattleStackSpriteItem::NameLayout layoutName(const QString& name, int minWidth, int maxWidth)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    // The font size is the outer loop, so 9 pixels in the widest plate is preferred to 8 pixels in
    // a narrower one.
    for (int pixels = 9; pixels >= 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const int          twoLines = 2 * metrics.height();
        for (int width = minWidth; width <= maxWidth; width += 2) {
            const int   room   = width - 2 * s_namePadding;
            const QRect needed = metrics.boundingRect(QRect(0, 0, room, twoLines), s_nameFlags, name);
            // boundingRect may return more than the room it was given when a word is too long or
            // the text needs a third line. Both sizes are therefore compared before the plate is
            // accepted.
            if (needed.width() <= room && needed.height() <= twoLines)
                return {font, name, s_nameFlags, QSizeF(width, needed.height() + 2)};
        }
    }
    // Nothing fitted, and the font is now at 8 pixels, the last size tried. The name is split by
    // hand because word wrapping can't shorten a line.
    const QFontMetrics metrics(font);
    const int          room  = maxWidth - 2 * s_namePadding;
    const QStringList  words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString            first = words.value(0);
    int                next  = 1;
    // Adds words to the first line while they fit. next ends as the index of the first word left
    // for the second line, and a name without words leaves an empty line.
    while (next < words.size() && metrics.horizontalAdvance(first + QLatin1Char(' ') + words[next]) <= room)
        first += QLatin1Char(' ') + words[next++];
    QStringList lines{metrics.elidedText(first, Qt::ElideRight, room)};
    if (next < words.size())
        lines.append(metrics.elidedText(words.mid(next).join(QLatin1Char(' ')), Qt::ElideRight, room));
    // The lines are joined with a line break and drawn without the word wrap flag, so painting
    // keeps exactly this split.
    return {font, lines.join(QLatin1Char('\n')), Qt::AlignCenter, QSizeF(maxWidth, lines.size() * metrics.height() + 2)};
}

}

BattleStackSpriteItem::BattleStackSpriteItem(const ISpritePtr& sprite, double cellWidth, QGraphicsItem* parent)
    : SpriteItemObj(parent)
    , m_cellWidth(cellWidth)
{
    setSprite(sprite);
}

// Takes the stack off the overlay's list, which would otherwise keep a dangling pointer and use it
// at the next paint.
BattleStackSpriteItem::~BattleStackSpriteItem()
{
    if (m_overlay)
        m_overlay->removeStack(this);
}

void BattleStackSpriteItem::setCount(int count)
{
    m_count = count;
    update();
}

void BattleStackSpriteItem::setCountDelta(int delta)
{
    m_countDelta = delta;
    update();
}

// Takes any number; painting limits it to 0 to 3, the indices of the colour table.
void BattleStackSpriteItem::setCountScheme(int scheme)
{
    m_countScheme = scheme;
    update();
}

void BattleStackSpriteItem::setCountVisible(bool visible)
{
    m_countVisible = visible;
    update();
}

void BattleStackSpriteItem::setCountShifted(bool shifted)
{
    m_countShifted = shifted;
    update();
}

void BattleStackSpriteItem::setCountAllowed(bool allowed)
{
    m_countAllowed = allowed;
}

void BattleStackSpriteItem::setLarge(bool large)
{
    // Qt must be told before the bounds change, and the name plate laid out below is part of
    // boundingRect.
    prepareGeometryChange();
    m_large = large;
    // A large unit has another range of plate widths, so the name is fitted again.
    layoutPlaceholderName();
    update();
}

// The figure is mirrored when it faces left, so the images are taken as facing right. The count
// plate also changes side with this flag.
void BattleStackSpriteItem::setFacingRight(bool facingRight)
{
    m_facingRight = facingRight;
    setMirrorHor(!facingRight);
}

void BattleStackSpriteItem::setPlaceholderName(const QString& name, const QColor& sideColour)
{
    prepareGeometryChange();
    m_placeholderName = name;
    m_sideColour      = sideColour;
    layoutPlaceholderName();
    update();
}

void BattleStackSpriteItem::layoutPlaceholderName()
{
    // A cell wide, a little more so that a neighbour's plate may touch it; up to two cells for a
    // long word. A large unit's plate spans its two cells.
    const int cell = static_cast<int>(m_cellWidth);
    // With a cell width of 44, a small unit's plate may be 46 to 84 wide and a large one's 84 to
    // 128. The result is stored, so painting doesn't have to search for a fitting font each time.
    m_nameLayout   = m_placeholderName.isEmpty() ? NameLayout()
          : m_large                              ? layoutName(m_placeholderName, 2 * cell - 4, 3 * cell - 4)
                                                 : layoutName(m_placeholderName, cell + 2, 2 * cell - 4);
}

// Sets only this side of the link; addStack also puts the stack on the overlay's list. Null hands
// the painting of the plates back to the stack.
void BattleStackSpriteItem::setOverlay(BattleStackOverlayItem* overlay)
{
    m_overlay = overlay;
    update();
}

// The kinds are independent of each other, so a stack can be targeted and selected at once.
// outlineColor decides which one is seen.
void BattleStackSpriteItem::setHighlight(int kind, bool on)
{
    if (on)
        m_highlights[kind] = true;
    else
        m_highlights.erase(kind);
    update();
}

bool BattleStackSpriteItem::hasHighlight(int kind) const
{
    const auto it = m_highlights.find(kind);
    return it != m_highlights.end() && it->second;
}

// Turns the sequence's percentage into its inverse: an image marked 200 is drawn at 0.5. A missing
// sequence or a percentage of zero or less gives 1, which avoids a division by zero.
double BattleStackSpriteItem::spriteScale() const
{
    const ISprite::SpriteSequencePtr sequence = currentSequence();
    const int                        percent  = sequence ? sequence->m_params.m_scaleFactorPercent : 100;
    return percent > 0 ? 100.0 / percent : 1.0;
}

// The common reference point of both plates: the middle of the sprite's box, moved 40 down. An
// invalid size counts as zero, so the plates still have a place without a sprite.
QPointF BattleStackSpriteItem::plateAnchor() const
{
    const QSizeF size = boundarySize().isValid() ? boundarySize() : QSizeF(0, 0);
    return QPointF(size.width() / 2 + drawOrigin().x(), size.height() / 2 + drawOrigin().y() + 40);
}

// Puts the plate in front of the figure, or close to its centre when shifted. For a small unit and
// a cell width of 44 the shift is 23: facing right, the plate starts 23 right of the anchor, and
// facing left, 53 left of it and 13 higher. Shifted, a small unit's plate starts 15 left of the
// anchor whichever way it faces, and 9 lower.
QRectF BattleStackSpriteItem::countPlateRect() const
{
    const QPointF anchor = plateAnchor();
    const int     shift  = m_countShifted ? (m_large ? 3 : -15) : static_cast<int>(m_large ? m_cellWidth : m_cellWidth / 2 + 1);
    double        left   = anchor.x() + shift;
    double        y      = anchor.y();
    if (!m_facingRight) {
        left = anchor.x() - 30 - shift;
        if (!m_countShifted)
            y -= 13;
    }
    if (m_countShifted)
        y += 9;
    return QRectF(left, y, s_plateWidth, s_plateHeight);
}

QRectF BattleStackSpriteItem::namePlateRect() const
{
    if (m_placeholderName.isEmpty())
        return {};
    const QPointF centre = plateAnchor() - QPointF(0, s_nameRaise);
    const QSizeF  size   = m_nameLayout.size;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// Joins the areas of the plates that are currently shown, and is empty when they are hidden. A
// count change makes the area one plate taller, since its plate hangs directly below the count.
QRectF BattleStackSpriteItem::overlayRect() const
{
    if (!m_countVisible)
        return {};
    QRectF result = namePlateRect();
    if (m_countAllowed) {
        const QRectF plate = countPlateRect();
        result |= m_countDelta != 0 ? plate.adjusted(0, 0, 0, s_plateHeight) : plate;
    }
    // The pens' half widths and the text's antialiasing.
    return result.isNull() ? result : result.adjusted(-2, -2, 2, 2);
}

void BattleStackSpriteItem::paintNamePlate(QPainter* painter) const
{
    if (!m_countVisible || m_placeholderName.isEmpty())
        return;
    const QRectF rect = namePlateRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(255, 231, 132), 1));
    painter->setBrush(m_sideColour);
    // Half a pixel is taken off each edge so that the pen, one pixel wide, stays inside the
    // plate's rectangle.
    painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->setPen(Qt::white);
    painter->setFont(m_nameLayout.font);
    painter->drawText(rect.adjusted(s_namePadding, 1, -s_namePadding, -1), m_nameLayout.flags, m_nameLayout.text);
    painter->restore();
}

void BattleStackSpriteItem::paintCountPlates(QPainter* painter) const
{
    if (!m_countVisible || !m_countAllowed)
        return;
    painter->save();
    // This pen draws the borders of both plates, as drawPlate only replaces it while writing the
    // text.
    painter->setPen(QPen(QColor(255, 231, 132), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont font = painter->font();
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    painter->setFont(font);

    const QRectF  plate  = countPlateRect();
    const QPointF centre = plate.topLeft() + QPointF(15, 8);
    const auto&   scheme = schemeColors()[static_cast<size_t>(std::clamp(m_countScheme, 0, 3))];
    drawPlate(painter, plate, centre, scheme.first, scheme.second, QString::number(m_count));
    // Zero means no change to show. The grey plate below keeps the upper plate's gradient centre,
    // so the light seems to fall from there.
    if (m_countDelta != 0)
        drawPlate(painter, plate.translated(0, s_plateHeight), centre, QColor(60, 60, 60), QColor(110, 110, 110),
            QString::number(m_countDelta));
    painter->restore();
}

// Returns an invalid colour without a highlight, which tells paint to skip the outline. A target
// takes precedence over a selection.
QColor BattleStackSpriteItem::outlineColor() const
{
    QColor color;
    if (hasHighlight(Targeted))
        color = QColor(0, 255, 255, 192);
    else if (hasHighlight(Selected))
        color = QColor(255, 255, 0, 128);
    else
        return QColor();

    const QColor dark(
        std::max(color.red() - 100, 0), std::max(color.green() - 100, 0), std::max(color.blue() - 100, 0), color.alpha());
    const int64_t phase  = elapsedMs() % 1500;
    // The weight rises from 0 to 1 in 750 ms and falls back in the next 750. At 375 ms it is 0.5,
    // so the yellow of a selection has red halfway between 155 and 255, at 205. The alpha is the
    // same in both colours and doesn't pulse.
    const double  weight = phase <= 750 ? phase / 750.0 : (1500 - phase) / 750.0;
    auto          mix    = [weight](int full, int darkened) {
        return static_cast<int>(std::clamp(weight * full + (1 - weight) * darkened, 0.0, 255.0));
    };
    return QColor(mix(color.red(), dark.red()), mix(color.green(), dark.green()), mix(color.blue(), dark.blue()),
        mix(color.alpha(), dark.alpha()));
}

QRectF BattleStackSpriteItem::boundingRect() const
{
    // The sprite at its scale, on either side (mirroring does not announce a geometry change),
    // and the places the plates may take.
    QRectF result;
    if (!currentPixmap().isNull()) {
        const double k = spriteScale();
        const QRectF box(drawOrigin() * k, boundarySize() * k);
        result = box | QRectF(-box.right(), box.top(), box.width(), box.height());
    }
    // With a cell width of 44 the area spans 76 to each side of the anchor and from 14 above to 30
    // below it. The count plates lie between 13 above and 29 below. Moving them in countPlateRect
    // may call for a change here.
    const QPointF anchor = plateAnchor();
    const double  reach  = m_cellWidth + 2;
    // The overlay paints the plates, but the item's own repaints keep them up to date.
    result |= QRectF(anchor.x() - 30 - reach, anchor.y() - 14, 2 * reach + 60, 2 * s_plateHeight + 24);
    const QRectF name = namePlateRect();
    return name.isEmpty() ? result : result | name.adjusted(-2, -2, 2, 2);
}

void BattleStackSpriteItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform saved = painter->transform();
    QTransform       scaled(saved);
    const double     k = spriteScale();
    scaled.scale(k, k);
    if (isMirroredHor())
        scaled.scale(-1, 1);
    // The figure is drawn in its own unscaled and unmirrored coordinates, and this transform does
    // the rest. The outline points below rely on it too, so they stay on their pixels.
    painter->setTransform(scaled);
    const QPixmap pixmap = currentPixmap();
    const QPointF at     = drawOrigin() + frameOffset();
    painter->drawPixmap(at, pixmap);

    const QColor outline = outlineColor();
    if (outline.isValid() && !pixmap.isNull()) {
        // The format is converted so that each line can be read as plain QRgb values with the
        // alpha not multiplied into the colours.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QPolygonF    points;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The image marks its own outline: pixels whose alpha is one more than a multiple
                // of 16, such as 1, 17 or 241, belong to it. Scaling the image beforehand would
                // blend these values and lose the marks.
                if (qAlpha(line[x]) % 16 == 1)
                    points.append(at + QPointF(x + 0.5, y + 0.5));
            }
        }
        painter->setPen(QPen(outline, 1));
        painter->drawPoints(points);
    }
    // Scale and mirroring are undone before the plates are drawn, or their text would appear
    // reversed on a figure facing left.
    painter->setTransform(saved);

    if (m_overlay)
        return;
    paintNamePlate(painter);
    paintCountPlates(painter);
}

BattleStackOverlayItem::BattleStackOverlayItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    // The overlay covers the whole field, so it must not take clicks or hover events meant for the
    // items below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

BattleStackOverlayItem::~BattleStackOverlayItem()
{
    for (BattleStackSpriteItem* item : m_stacks)
        item->setOverlay(nullptr);
}

// Links both sides. A stack should be added once only, as there is no check for duplicates and
// removeStack erases a single entry.
void BattleStackOverlayItem::addStack(BattleStackSpriteItem* item)
{
    m_stacks.push_back(item);
    item->setOverlay(this);
}

// Ignores a stack that isn't listed. It leaves the stack's own overlay pointer alone, which is
// enough for the call from the stack's destructor.
void BattleStackOverlayItem::removeStack(const BattleStackSpriteItem* item)
{
    const auto found = std::find(m_stacks.begin(), m_stacks.end(), item);
    if (found != m_stacks.end())
        m_stacks.erase(found);
}

QRectF BattleStackOverlayItem::boundingRect() const
{
    // Everything the field's stacks may reach.
    return parentItem() ? parentItem()->boundingRect().adjusted(-100, -100, 100, 100) : QRectF(-200, -200, 1200, 1000);
}

void BattleStackOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Names are painted for all stacks first and counts in a second pass, so no name plate can
    // cover a neighbour's count.
    for (const bool names : {true, false}) {
        for (const BattleStackSpriteItem* item : m_stacks) {
            if (!item->isVisible())
                continue;
            painter->save();
            // Combined with the current transform, this moves the painter into the stack's
            // coordinates, where the plates' rectangles are defined.
            painter->setTransform(item->itemTransform(this), true);
            // The painter's opacity is the overlay's own, so the stack's is set by hand to let the
            // plates fade with their figure.
            painter->setOpacity(item->effectiveOpacity());
            names ? item->paintNamePlate(painter) : item->paintCountPlates(painter);
            painter->restore();
        }
    }
}

}
