/*
 * Builds the unit card dialog and the small effect icons it shows in battle. The constructor does
 * nearly all the work once, from top to bottom: title, portrait and stat rows, morale and luck,
 * applied effects, description and hover line. A battle stack, when given, supplies the current
 * values; otherwise the stack's estimated ones or the library record stand in. Modal cards also
 * get animation and the disband and accept buttons. Disbanding is only announced by a signal, so
 * the receiver has to carry it out.
 */
#include "UnitInfoWidget.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "EffectsListWidget.hpp"
#include "FlatButton.hpp"
#include "FormatUtils.hpp"
#include "GeneralPopupDialog.hpp"
#include "GuiFaction.hpp"
#include "GuiSpell.hpp"
#include "GuiUnit.hpp"
#include "HoverHelper.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "RngLabel.hpp"
#include "UiCommonModel.hpp"
#include "UnitAnimatedPortrait.hpp"

#include "Battle/BattleStack.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rules/AdventureStack.hpp"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

struct StatRow {
    QString title;
    QString value;
    QString iconId; // empty for none
};

// Icon, then the title and value in a dark frame.
void addStatRow(QVBoxLayout* column, QWidget* parent, const StatRow& row)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!row.iconId.isEmpty()) {
        auto*         icon   = new DarkFrameLabelIcon(parent);
        const QPixmap pixmap = QIcon(QString(":/Battle/%1.png").arg(row.iconId)).pixmap(20, 20);
        icon->setPixmap(pixmap);
        // Leaves room for the frame line on both sides: with a line width of 2, a 20 x 20 picture
        // needs 24 x 24. A picture that failed to load has size 0 x 0 and leaves the label
        // unfixed.
        if (!pixmap.size().isNull())
            icon->setFixedSize(pixmap.size() + QSize(2 * icon->lineWidth(), 2 * icon->lineWidth()));
        layout->addWidget(icon, 2);
    } else {
        // Takes the place of the icon, so the frame does not slide to the left edge.
        layout->addSpacing(24);
    }
    auto* frame = new DarkFrame(parent);
    frame->setMinimumWidth(180);
    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    auto* title = new QLabel(row.title, frame);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title->setContentsMargins(5, 3, 5, 3);
    auto* value = new QLabel(row.value, frame);
    value->setContentsMargins(5, 3, 5, 3);
    inner->addWidget(title, 1, Qt::AlignLeft);
    inner->addWidget(value, 0, Qt::AlignRight);
    layout->addWidget(frame, 1, Qt::AlignLeft);
    column->addLayout(layout);
}

}

struct UnitInfoWidget::Impl {
    bool         showModal   = false;
    QLabel*      hoverLabel  = nullptr;
    HoverHelper* hoverHelper = nullptr;
};

// stack is required, while battleStack is null outside battle. The disband handler keeps stack and
// the widget keeps provider, so both must stay valid as long as the dialog can be used.
UnitInfoWidget::UnitInfoWidget(const Core::BattleStack* battleStack, const Core::AdventureStack* stack,
    const LibraryModelsProvider* provider, bool showModal, QWidget* parent)
    : QDialog(parent)
    , m_impl(std::make_unique<Impl>())
    , m_modelsProvider(provider)
{
    setWindowFlag(Qt::FramelessWindowHint);
    m_impl->showModal   = showModal;
    m_impl->hoverHelper = new HoverHelper(provider, this);
    HoverHelper* hover  = m_impl->hoverHelper;

    // The "wide" double frame; the content keeps the style's margins and the hover line goes
    // under the inner frame.
    QVBoxLayout* content = DialogUtils::makeMainDialogFrame(this, false);
    content->setContentsMargins(-1, -1, -1, -1);
    // These parents rest on the nesting makeMainDialogFrame builds: content in an inner frame,
    // that in an outer one. The outer frame's layout takes the hover line at the end.
    QWidget* inner      = content->parentWidget();
    auto*    outerFrame = inner->parentWidget();

    const Core::LibraryUnit* unit       = stack->library;
    const GuiUnit*           guiUnit    = provider->units()->find(unit);
    const GuiFaction*        guiFaction = unit ? provider->factions()->find(unit->factionId) : nullptr;

    const int shownCount = battleStack ? battleStack->count : stack->count;
    QString   title;
    if (guiUnit) {
        // In battle, counts of 7 and 10 give "7/10 " followed by the name for 7; elsewhere one
        // call gives name and count together.
        title = battleStack ? QString("%1/%2 ").arg(battleStack->count).arg(stack->count) + guiUnit->getName(battleStack->count)
                            : guiUnit->getNameWithCount(stack->count, GuiUnit::Variation::Normal);
    }
    auto* titleLabel = new DarkFrameLabel(this);
    titleLabel->setText(QString("<font color=\"#EDD57A\">%1</font>").arg(title));
    QFont titleFont = font();
    titleFont.setPointSize(titleFont.pointSize() + 2);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    content->addWidget(titleLabel);

    // Portrait and stat rows.
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    top->setContentsMargins(0, 0, 0, 0);
    content->addLayout(top);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* portrait = new UnitAnimatedPortrait(guiUnit ? guiUnit->getBattleSprite() : nullptr,
        guiFaction ? guiFaction->getUnitBackground() : nullptr, shownCount, showModal, this);
    if (showModal)
        portrait->startTimer();
    if (guiUnit && !guiUnit->hasOwnBattleSprite())
        portrait->setCaption(guiUnit->getName(1));
    left->addWidget(portrait);
    left->addStretch();
    top->addLayout(left);
    auto* right = new QVBoxLayout;
    right->setSpacing(1);
    top->addLayout(right);

    const Core::UnitPrimaryParams& base      = unit->primary;
    const Core::UnitPrimaryParams& estimated = stack->estimated.primary;
    // The stat rows pass base, estimated and current values in this order. Outside battle current
    // is the estimate, so the last two are equal and the same code serves both cases.
    const Core::UnitPrimaryParams& current   = battleStack ? battleStack->current.primary : estimated;
    QList<StatRow>                 rows;
    rows << StatRow{
        tr("Attack"), FormatUtils::formatSequenceInt(base.ad.attack, estimated.ad.attack, current.ad.attack), "attack"};
    rows << StatRow{
        tr("Defense"), FormatUtils::formatSequenceInt(base.ad.defense, estimated.ad.defense, current.ad.defense), "defense"};
    // Shots left against the current maximum, such as "5 / 12". Outside battle there is no
    // remaining count to show.
    if (battleStack && unit->traits.ranged)
        rows << StatRow{
            tr("Shoots", "Count"), QString("%1 / %2").arg(battleStack->remainingShoots).arg(current.shoots), "shoots"};
    rows << StatRow{tr("Damage"), FormatUtils::formatSequenceDmg(base.dmg, estimated.dmg, current.dmg), "damage"};
    const QString health = FormatUtils::formatSequenceInt(base.maxHealth, estimated.maxHealth, current.maxHealth);
    if (battleStack)
        rows << StatRow{tr("Health"), QString::number(battleStack->health) + " / " + health, "hp"};
    else
        rows << StatRow{tr("Max Health"), health, "hp"};
    rows << StatRow{tr("Speed"), FormatUtils::formatSequenceInt(base.speed, estimated.speed, current.speed), "speed"};
    // The order is stored from 0 and shown from 1, so 0 becomes "#1". The empty icon id makes
    // addStatRow leave a gap.
    if (battleStack)
        rows << StatRow{tr("Order on same spd."), "#" + QString::number(battleStack->sameSpeedOrder + 1), QString()};
    for (const StatRow& row : rows)
        addStatRow(right, this, row);

    // Morale and luck, the disband button and the effects.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(2);
    content->addLayout(middle);
    auto* rngColumn = new QVBoxLayout;
    rngColumn->setContentsMargins(0, 0, 0, 0);
    rngColumn->setSpacing(0);
    auto* rngRow = new QHBoxLayout;
    auto* morale = new MoraleLabel(provider, this);
    auto* luck   = new LuckLabel(provider, this);
    rngRow->addWidget(morale);
    rngRow->addWidget(luck);
    rngColumn->addLayout(rngRow);
    rngColumn->addStretch(1);
    middle->addLayout(rngColumn);
    // The values follow the battle when there is one; the details set below come from the stack's
    // estimate in both cases.
    const Core::PrimaryRngParams& rng = battleStack ? battleStack->current.rng : stack->estimated.rngParams;
    morale->setValue(rng.morale);
    luck->setValue(rng.luck);
    luck->setDetails(stack->estimated.luckDetails);
    morale->setDetails(stack->estimated.moraleDetails);
    // The casts give the list one element type, which could not be deduced from two different
    // label classes.
    for (RngLabel* label : {static_cast<RngLabel*>(luck), static_cast<RngLabel*>(morale)}) {
        hover->addWidgets({label});
        label->setProperty("popupOffset", QPoint(300, 200));
        label->setProperty("popupOffsetAnchorVert", "center");
    }
    middle->addStretch(1);
    if (showModal) {
        auto* disband = new FlatButton(this);
        disband->setText(tr("Disband"));
        disband->setProperty("hoverName", tr("Disband squad"));
        hover->addWidgets({disband});
        const QPixmap picture = provider->ui()->unitDisbandPixmap->get();
        disband->setIcon(QIcon(picture));
        if (!picture.size().isNull()) {
            disband->setIconSize(picture.size());
            disband->setFixedSize(picture.size());
        }
        middle->addWidget(disband);
        // The lambda holds the bare stack pointer until the click. Passing this as context drops
        // the connection when the dialog is destroyed.
        connect(disband, &QPushButton::clicked, this, [this, stack] {
            if (!GeneralPopupDialog::confirmRequest(m_modelsProvider, tr("Are you sure to disband this squad?"), this))
                return;
            emit deleteStack(stack);
            close();
        });
    }
    if (battleStack)
        middle->addWidget(new EffectsListWidget(provider->spells(), battleStack->appliedEffects, this));

    // The description.
    const int   retaliations = battleStack ? battleStack->current.maxRetaliations : unit->abilities.retaliations;
    // The text has three parts: abilities and retaliations, then magic resistance, immunity and
    // weakness, then casts.
    QStringList first        = abilitiesText(unit);
    first << abilitiesTextExtra(stack) << retaliationsDescription(retaliations);
    const Core::MagicReduce& reduce = battleStack ? battleStack->current.magicReduce : stack->estimated.magicReduce;
    const Core::BonusRatio&  chance =
        battleStack ? battleStack->current.magicOppSuccessChance : stack->estimated.magicOppSuccessChance;
    const Core::SpellFilter& immunities = battleStack ? battleStack->current.immunities : stack->estimated.immunities;
    QStringList              second     = resistInfo(reduce, chance);
    second << immuneInfo(immunities) << vulnerabilityInfo(unit);
    const QStringList casts = castsInfo(battleStack, stack);
    // Sentences are joined by ". " and parts by an empty line; an empty second or third part adds
    // no break. The br tags make QLabel treat the text as rich text.
    QString           text  = first.join(". ");
    if (!second.isEmpty())
        text += "<br><br>" + second.join(". ");
    if (!casts.isEmpty())
        text += "<br><br>" + casts.join(". ");

    auto* descrFrame = new QFrame(this);
    descrFrame->setFrameStyle(QFrame::Panel);
    descrFrame->setProperty("borderStyle", "commonDark");
    descrFrame->setProperty("fill", true);
    auto* descrLayout = new QVBoxLayout(descrFrame);
    descrLayout->setContentsMargins(5, 5, 5, 5);
    auto* descr = new QLabel(text, descrFrame);
    descr->setWordWrap(true);
    // A wrapped label's height depends on its width; this minimum keeps the layout from squeezing
    // it below its own hint.
    descr->setMinimumHeight(descr->sizeHint().height());
    descrLayout->addWidget(descr);
    // The accept button shares the description's row, held at the top by the stretch. A card
    // without it gives the whole row to the text.
    if (showModal) {
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(descrFrame);
        auto*       buttons = new QVBoxLayout;
        FlatButton* accept  = DialogUtils::makeAcceptButton(provider, this, nullptr, true);
        hover->addWidgets({accept});
        buttons->addWidget(accept);
        buttons->addStretch(1);
        bottom->addLayout(buttons);
        content->addLayout(bottom);
    } else {
        content->addWidget(descrFrame);
    }

    // Made last, though the helper was created first: widgets are registered with it while the
    // card is built, and it gets its label at the end.
    m_impl->hoverLabel = new DarkFrameLabel(this);
    m_impl->hoverLabel->setAlignment(Qt::AlignCenter);
    m_impl->hoverLabel->setContentsMargins(2, 2, 2, 2);
    hover->setHoverLabel(m_impl->hoverLabel);
    outerFrame->layout()->addWidget(m_impl->hoverLabel);
}

UnitInfoWidget::~UnitInfoWidget() = default;

bool UnitInfoWidget::isShowModal() const
{
    return m_impl->showModal;
}

// ---- EffectsButton, EffectsListWidget ----

EffectsButton::EffectsButton(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setLineWidth(0);
    setFixedSize(m_size);
}

EffectsButton::~EffectsButton() = default;

// Paints the icon and the round count into one image, since a label shows a single pixmap. A null
// icon leaves the number on a transparent ground.
void EffectsButton::setEffect(const QPixmap& icon, int rounds)
{
    QImage image(m_size, QImage::Format_RGBA8888);
    // A new QImage has undefined pixels, so the area the icon does not cover must be cleared
    // first.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is converted below.
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon);
        QFont textFont = font();
        textFont.setPixelSize(10);
        textFont.setStyleStrategy(QFont::StyleStrategy(textFont.styleStrategy() | QFont::NoSubpixelAntialias));
        painter.setFont(textFont);
        const QString text = QString::number(rounds);
        const int     w    = QFontMetrics(textFont).horizontalAdvance(text);
        painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        painter.setPen(Qt::white);
        // The start moves left by the text width, keeping 2 pixels free at the right edge, so a
        // longer number grows to the left. The y coordinate is the baseline.
        painter.drawText(QPoint(image.width() - w - 2, image.height() - 2), text);
    }
    setPixmap(QPixmap::fromImage(image));
}

// Reads the effects once, at construction, and keeps no link to them, so a changed list needs a
// new widget.
EffectsListWidget::EffectsListWidget(
    const GuiSpellProvider* spells, const std::vector<Core::BattleStack::AppliedEffect>& effects, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (size_t i = 0; i < effects.size(); ++i) {
        auto*           button = new EffectsButton(this);
        const GuiSpell* spell  = spells->find(effects[i].params.spell);
        // An effect whose spell has no GUI entry still shows its rounds, on an empty picture.
        button->setEffect(spell ? spell->getIconInt() : QPixmap(), effects[i].roundsLeft);
        // Fills rows of three: index 4 goes to row 1, column 1.
        grid->addWidget(button, int(i / 3), int(i % 3));
    }
}

EffectsListWidget::~EffectsListWidget() = default;

}
