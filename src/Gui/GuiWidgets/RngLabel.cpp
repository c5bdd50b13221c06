/*
 * Paints a luck or morale value as one pixmap, icon and outlined number together, and composes the
 * popup text that explains it. A subclass constructor picks the kind through m_isLuck, setValue
 * stores the number and paints, and setDetails hands translated texts to setDetailsText, which
 * chooses among them by the sign of the stored number.
 */
#include "RngLabel.hpp"

#include "DialogUtils.hpp"
#include "IAppSettings.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "UiCommonModel.hpp"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>

#include <algorithm>

namespace Zarovia::Gui {

namespace {

// Without application settings the defaults of IAppSettings::UI apply.
IAppSettings::UI uiSettings(const LibraryModelsProvider* provider)
{
    return provider->appSettings() ? provider->appSettings()->ui() : IAppSettings::UI{};
}

}

RngLabel::RngLabel(const LibraryModelsProvider* provider, QWidget* parent)
    : DarkFrameLabelIcon(parent)
    , m_ui(provider->ui())
    , m_displayAbs(uiSettings(provider).displayAbsMoraleLuck)
    , m_clampAbs(uiSettings(provider).clampAbsMoraleLuck)
{ }

RngLabel::~RngLabel() = default;

void RngLabel::setValue(int value)
{
    // The unclamped value is kept, while the icons are looked up by the clamped one: 7 uses the
    // icon of 3, -5 that of -3.
    m_value                                = value;
    const int                      clamped = std::clamp(value, -3, 3);
    const UiCommonModel::RngIcons& icons   = m_isLuck ? m_ui->luckIcons : m_ui->moraleIcons;
    const QPixmap                  picture = icons.medium.value(clamped)->get();
    setProperty("popupPixmap", icons.large.value(clamped)->get());

    // A missing icon is a tile with the label's name, and the number, which the icon would have
    // shown by its picture, is drawn whatever the setting, at the tile's right.
    const QPixmap icon =
        pictureOrName(picture, m_isLuck ? LuckLabel::tr("Luck") : MoraleLabel::tr("Morale"), PictureSize::statIcon);
    const bool    drawNumber = m_displayAbs || picture.isNull();
    const QString text       = valueText(value, m_clampAbs);
    QFont         font;
    font.setPointSize(11);
    const QFontMetrics metrics(font);
    const int          w     = metrics.horizontalAdvance(text);
    const int          h     = metrics.height();
    // Room to the right of the icon. Beside a tile it grows with the text: a width of 30 gives 34,
    // leaving 2 pixels on either side.
    const int          extra = picture.isNull() ? std::max(20, w + 4) : 20;

    QImage image(icon.width() + extra, icon.height(), QImage::Format_RGBA8888);
    // A new QImage has undefined pixels, so the strip beside the icon must be cleared.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon);
    if (drawNumber) {
        // Beside a real icon the number ends 6 pixels from the right edge and may overlap the
        // picture: with an icon 48 wide and text 18 wide, x is 68 - 18 - 6 = 44.
        const int    x = picture.isNull() ? icon.width() + (extra - w) / 2 : image.width() - w - 6;
        // The y is the text's baseline, not its top: height 18 in an image of 48 gives 33 - 5 =
        // 28.
        const QPoint origin(x, (h + image.height()) / 2 - 5);
        painter.setFont(font);

        QPainterPath path;
        path.addText(origin, font, text);
        QPainterPathStroker stroker;
        stroker.setWidth(3);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The black outline goes first, reaching 1.5 pixels beyond the glyph edges; drawn after
        // the white text, it would cover part of it.
        painter.drawPath(stroker.createStroke(path));
        painter.setPen(Qt::white);
        painter.drawText(origin, text);
    }
    painter.end();
    setLabelPixmap(this, QPixmap::fromImage(image));
}

QString RngLabel::valueText(int value, bool clamp)
{
    // Clamping never changes the sign, so testing the raw value below is enough: 5 becomes "+3"
    // clamped and "+5" otherwise, and 0 has no sign.
    const QString number = QString::number(clamp ? std::clamp(value, -3, 3) : value);
    return value > 0 ? "+" + number : number;
}

void RngLabel::setDetailsText(const DetailTexts& texts, const QStringList& modifiers)
{
    QStringList lines;
    if (m_value > 0)
        lines << texts.positiveTitle << QString() << texts.positiveText;
    else if (m_value == 0)
        lines << texts.neutralTitle << QString() << texts.neutralText;
    else
        lines << texts.negativeTitle << QString() << texts.negativeText;
    // The empty strings become blank lines once joined with <br>. With no modifiers, their title
    // is the last line.
    lines << QString() << QString() << texts.modifiersTitle << modifiers;
    setProperty("popupDescr", lines.join("<br>"));
    setProperty("hoverName", texts.hoverName);
    setProperty("popupAllowModal", true);
}

LuckLabel::LuckLabel(const LibraryModelsProvider* provider, QWidget* parent)
    : RngLabel(provider, parent)
{
    // Set after the base constructor has run, so the base constructor cannot depend on the kind.
    m_isLuck = true;
}

LuckLabel::~LuckLabel() = default;

void LuckLabel::setDetails(const Core::LuckDetails& details)
{
    // The texts fill DetailTexts by position, so their order must match its fields.
    setDetailsText({tr("{Positive luck}"), tr("Positive luck give you chance to have extra base damage"), tr("{Neutral luck}"),
                       tr("Neutral luck give no special effects"), tr("{Negative luck}"),
                       tr("Negative luck give you chance to have reduced overall damage"), tr("{Current luck modificators}"),
                       tr("Show details about luck")},
        m_ui->getLuckDescription(details));
}

MoraleLabel::MoraleLabel(const LibraryModelsProvider* provider, QWidget* parent)
    : RngLabel(provider, parent)
{
    m_isLuck = false;
}

MoraleLabel::~MoraleLabel() = default;

void MoraleLabel::setDetails(const Core::MoraleDetails& details)
{
    // All three pairs of title and text are passed, but only the one matching the sign of m_value
    // reaches the popup.
    setDetailsText({tr("{Positive morale}"), tr("Positive morale give you chance to have extra move in a battle"),
                       tr("{Neutral morale}"), tr("Neutral morale give no special effects"), tr("{Negative morale}"),
                       tr("Negative morale give you chance to skip one move in a battle"), tr("{Current morale modificators}"),
                       tr("Show details about morale")},
        m_ui->getMoraleDescription(details));
}

}
