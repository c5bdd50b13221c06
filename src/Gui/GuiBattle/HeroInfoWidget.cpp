/*
 * Shows one hero's battle values in a small frameless window. The constructor builds the layout
 * once, from top to bottom: portrait, stats, two rows with icons, and mana; it keeps the value
 * labels in lists. setHero can then be called repeatedly to refill those labels by index, so the
 * order of the captions, the lists and the arrays in setHero must stay the same.
 */
#include "HeroInfoWidget.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FormatUtils.hpp"
#include "GuiHero.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Battle/BattleHero.hpp"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Zarovia::Gui {

namespace {

// The icons are keyed from -3 to 3, so a value of 5 uses the icon for 3. A missing entry yields a
// null pointer and thus an empty pixmap, which leaves the label blank.
QPixmap iconFor(const QMap<int, IAsyncPixmapPtr>& icons, int value)
{
    const IAsyncPixmapPtr icon = icons.value(std::clamp(value, -3, 3));
    return icon ? icon->get() : QPixmap();
}

}

HeroInfoWidget::HeroInfoWidget(const LibraryModelsProvider* modelsProvider, QStringList captions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_modelsProvider(modelsProvider)
{
    // The panel pops up beside the battle dialog and must not take activation from it, or the
    // dialog would stop receiving its keys.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont smaller = font();
    smaller.setPointSize(smaller.pointSize() - 1);
    // Set on the widget itself so that the labels created below inherit the smaller font.
    setFont(smaller);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setProperty("borderStyle", "common2");
    frame->setFrameStyle(QFrame::Box);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    auto* portraitRow = new QHBoxLayout;
    portraitRow->setContentsMargins(0, 0, 0, 0);
    portraitRow->setSpacing(0);
    m_portrait = new DarkFrameLabelIcon(frame);
    m_portrait->setFixedSize(70, 70);
    portraitRow->addStretch();
    portraitRow->addWidget(m_portrait);
    portraitRow->addStretch();
    column->addLayout(portraitRow);

    auto* stats = new DarkFrame(frame);
    stats->setFixedSize(71, 55);
    auto* statsLayout = new QVBoxLayout(stats);
    statsLayout->setContentsMargins(2, 2, 2, 2);
    statsLayout->setSpacing(1);
    // A short caption list makes fewer rows instead of reading past its end; setHero loops over
    // the rows that exist.
    for (int i = 0; i < 4 && i < captions.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* caption = new QLabel(captions[i], stats);
        auto* value   = new QLabel(stats);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(caption, 1);
        row->addWidget(value, 2);
        statsLayout->addLayout(row);
        m_statValues.append(value);
    }
    column->addWidget(stats);

    auto* rng = new DarkFrame(frame);
    rng->setFixedSize(71, 35);
    auto* rngLayout = new QVBoxLayout(rng);
    rngLayout->setContentsMargins(2, 2, 2, 2);
    rngLayout->setSpacing(1);
    // Captions 4 and 5, morale and luck. Each row has an icon and a number label, which stays
    // empty unless setHero is told to display numbers.
    for (int i = 4; i < 6 && i < captions.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* caption = new QLabel(captions[i], rng);
        auto* icon    = new QLabel(rng);
        icon->setFixedSize(22, 12);
        icon->setFrameStyle(QFrame::NoFrame);
        auto* value = new QLabel(rng);
        value->setFrameStyle(QFrame::NoFrame);
        row->addWidget(caption);
        row->addStretch(1);
        row->addWidget(icon);
        row->addWidget(value);
        rngLayout->addLayout(row);
        m_rngIcons.append(icon);
        m_rngValues.append(value);
    }
    column->addWidget(rng);

    auto* mana = new DarkFrame(frame);
    mana->setFixedSize(71, 30);
    auto* manaLayout = new QVBoxLayout(mana);
    manaLayout->setContentsMargins(0, 0, 0, 0);
    manaLayout->setSpacing(0);
    // Without a seventh caption the heading is blank, but the value label below is still created
    // because setHero writes to it unconditionally.
    auto* manaCaption = new QLabel(captions.size() > 6 ? captions[6] : QString(), mana);
    manaCaption->setAlignment(Qt::AlignCenter);
    m_manaValue = new QLabel(mana);
    m_manaValue->setAlignment(Qt::AlignCenter);
    manaLayout->addWidget(manaCaption);
    manaLayout->addWidget(m_manaValue);
    column->addWidget(mana);

    // The width is a pane's 71 plus 2 on each side. The panes' heights, 70 + 55 + 35 + 30 = 190,
    // come to 194 with the margins and so fit in 200; a taller pane needs a new total here.
    setFixedSize(75, 200);
}

HeroInfoWidget::~HeroInfoWidget() = default;

QLabel* HeroInfoWidget::portrait() const
{
    return m_portrait;
}

// The hero must not be null. If no library entry is found for it, the portrait label keeps what it
// showed before.
void HeroInfoWidget::setHero(const Core::BattleHero* hero, const IAppSettings::UI& uiSettings)
{
    const GuiHero* guiHero = hero->library ? m_modelsProvider->heroes()->find(hero->library) : nullptr;
    if (guiHero)
        setLabelPixmap(m_portrait, pictureOrName(guiHero->getPortraitLarge(), guiHero->getName(), PictureSize::portraitLarge));

    // Takes the estimate made from the adventure data where there is one, to be formatted together
    // with the battle value; otherwise both numbers are the battle value.
    const int     adventureSp = hero->adventure ? hero->adventure->estimated.primary.magic.sp : hero->primary.magic.sp;
    const QString values[]    = {QString::number(hero->primary.ad.attack), QString::number(hero->primary.ad.defense),
           FormatUtils::formatSequenceInt(adventureSp, adventureSp, hero->primary.magic.sp),
           QString::number(hero->primary.magic.intelligence)};
    // The constructor makes at most four stat labels, so the index stays within the four values.
    for (int i = 0; i < m_statValues.size(); ++i)
        m_statValues[i]->setText(values[i]);

    // Morale comes first and luck second in both arrays, matching captions 4 and 5.
    const int                         raw[]   = {hero->rng.morale, hero->rng.luck};
    const UiCommonModel*              ui      = m_modelsProvider->ui();
    const QMap<int, IAsyncPixmapPtr>* icons[] = {&ui->moraleIcons.small, &ui->luckIcons.small};
    for (int i = 0; i < m_rngValues.size(); ++i) {
        const int clamped = std::clamp(raw[i], -3, 3);
        // The number and the icon are limited separately: a morale of 5 reads "3" with clamping on
        // and "5" with it off, while the icon is the one for 3 either way.
        if (uiSettings.displayAbsMoraleLuck)
            m_rngValues[i]->setText(QString::number(uiSettings.clampAbsMoraleLuck ? clamped : raw[i]));
        m_rngIcons[i]->setPixmap(iconFor(*icons[i], raw[i]));
    }

    // Without adventure data the maximum counts as 0, so 12 mana reads "12/0".
    const int maxMana = hero->adventure ? hero->adventure->estimated.maxMana : 0;
    m_manaValue->setText(QStringLiteral("%1/%2").arg(hero->mana).arg(maxMana));
}

}
