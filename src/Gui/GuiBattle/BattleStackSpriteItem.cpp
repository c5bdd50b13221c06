#include "BattleStackSpriteItem.hpp"

#include <QtGui/QFont>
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

// Rim and centre of the count plate by scheme: none, positive, negative, both kinds of effects.
const std::array<std::pair<QColor, QColor>, 4>& schemeColors()
{
    static const std::array<std::pair<QColor, QColor>, 4> colors{{
        {QColor(69, 23, 115), QColor(128, 42, 214)},
        {QColor(21, 107, 21), QColor(44, 222, 44)},
        {QColor(107, 21, 21), QColor(222, 44, 44)},
        {QColor(107, 107, 21), QColor(222, 222, 44)},
    }};
    return colors;
}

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

}

BattleStackSpriteItem::BattleStackSpriteItem(const ISpritePtr& sprite, double cellWidth, QGraphicsItem* parent)
    : SpriteItemObj(parent)
    , m_cellWidth(cellWidth)
{
    setSprite(sprite);
}

BattleStackSpriteItem::~BattleStackSpriteItem() = default;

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
    m_large = large;
    update();
}

void BattleStackSpriteItem::setFacingRight(bool facingRight)
{
    m_facingRight = facingRight;
    setMirrorHor(!facingRight);
}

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

double BattleStackSpriteItem::spriteScale() const
{
    const ISprite::SpriteSequencePtr sequence = currentSequence();
    const int                        percent  = sequence ? sequence->m_params.m_scaleFactorPercent : 100;
    return percent > 0 ? 100.0 / percent : 1.0;
}

QPointF BattleStackSpriteItem::plateAnchor() const
{
    const QSizeF size = boundarySize().isValid() ? boundarySize() : QSizeF(0, 0);
    return QPointF(size.width() / 2 + drawOrigin().x(), size.height() / 2 + drawOrigin().y() + 40);
}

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
    const QPointF anchor = plateAnchor();
    const double  reach  = m_cellWidth + 2;
    return result | QRectF(anchor.x() - 30 - reach, anchor.y() - 14, 2 * reach + 60, 2 * s_plateHeight + 24);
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
    painter->setTransform(scaled);
    const QPixmap pixmap = currentPixmap();
    const QPointF at     = drawOrigin() + frameOffset();
    painter->drawPixmap(at, pixmap);

    const QColor outline = outlineColor();
    if (outline.isValid() && !pixmap.isNull()) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QPolygonF    points;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) % 16 == 1)
                    points.append(at + QPointF(x + 0.5, y + 0.5));
            }
        }
        painter->setPen(QPen(outline, 1));
        painter->drawPoints(points);
    }
    painter->setTransform(saved);

    if (!m_countVisible || !m_countAllowed)
        return;
    painter->save();
    painter->setPen(QPen(QColor(255, 231, 132), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont font = painter->font();
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    painter->setFont(font);

    const QRectF  plate  = countPlateRect();
    const QPointF centre = plate.topLeft() + QPointF(15, 8);
    const auto&   scheme = schemeColors()[static_cast<size_t>(std::clamp(m_countScheme, 0, 3))];
    drawPlate(painter, plate, centre, scheme.first, scheme.second, QString::number(m_count));
    if (m_countDelta != 0)
        drawPlate(painter, plate.translated(0, s_plateHeight), centre, QColor(60, 60, 60), QColor(110, 110, 110),
            QString::number(m_countDelta));
    painter->restore();
}

}
