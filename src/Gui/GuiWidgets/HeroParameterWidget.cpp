/*
 * Builds the whole table once, in the constructor, and afterwards only rewrites label texts. Each
 * changing row pairs a label with a function from the hero to a string, kept as an updater
 * closure; a refresh runs the closures in row order. They look up the bound hero when they run, so
 * binding another hero needs no rebuilding, just a refresh. Captions and group headers have no
 * updater and keep the text they got at construction.
 */
#include "HeroParameterWidget.hpp"

#include "FormatUtils.hpp"
#include "GuiSkill.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "RichTextTemplates.hpp"
#include "UiCommonModel.hpp"

#include "Profiler.hpp"

#include "Records/LibrarySecondarySkill.hpp"
#include "Rules/AdventureHero.hpp"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace Zarovia::Gui {

namespace {

using Hero      = Core::AdventureHero;
using ValueFunc = std::function<QString(const Hero*)>;

// The caption goes into a rich text template, so it may carry line-break markup. The value
// function runs at each refresh and may count on a non-null hero.
struct Record {
    QString   caption;
    ValueFunc value;
};

// The 64-bit parameter lets one helper serve integer getters of different widths.
QString integer(int64_t value)
{
    return QString("%1").arg(value);
}

// Differs from percent only in the second argument of formatBonus; a row chooses between the two
// through signedPercentOf or percentOf.
QString signedPercent(const Core::BonusRatio& ratio)
{
    return FormatUtils::formatBonus(ratio, true, 0);
}

QString percent(const Core::BonusRatio& ratio)
{
    return FormatUtils::formatBonus(ratio, false, 0);
}

// A value row of an integer or a ratio member.
template<class Getter>
ValueFunc integerOf(Getter getter)
{
    // The getter is captured by value because the returned function is stored and outlives the
    // call. The hero is dereferenced unchecked, which relies on the null test in refresh.
    return [getter](const Hero* hero) { return integer(getter(*hero)); };
}

template<class Getter>
ValueFunc signedPercentOf(Getter getter)
{
    return [getter](const Hero* hero) { return signedPercent(getter(*hero)); };
}

template<class Getter>
ValueFunc percentOf(Getter getter)
{
    return [getter](const Hero* hero) { return percent(getter(*hero)); };
}

}

// The updaters capture the address of this object, so it must stay in place; the widget holds it
// on the heap through a unique_ptr for its whole life.
struct HeroParameterWidget::Impl {
    // Not owned, and null until setSource is called.
    const Hero*                        hero           = nullptr;
    const LibraryModelsProvider*       modelsProvider = nullptr;
    const UiCommonModel*               uiModel        = nullptr;
    // One entry for each addRecord or addText call, in row order. The entries hold plain pointers
    // to labels that are children of owner.
    std::vector<std::function<void()>> updaters;

    // The scrolled inner widget, parent of all labels. It and the grid must be set before the
    // first add call.
    QWidget*     owner = nullptr;
    QGridLayout* grid  = nullptr;
    // The next free grid row; each add method uses exactly one and moves it on.
    int          row   = 0;

    // The header spans columns 1 to 3, so a long one can run into the right-hand filler column.
    // Its font is the owner's enlarged by 3 points, for example 13 for a 10 point font.
    void addTitle(const QString& title)
    {
        auto* label = new QLabel(greyTextTemplate.arg(title), owner);
        QFont font  = owner->font();
        font.setPointSize(font.pointSize() + 3);
        label->setFont(font);
        grid->addWidget(label, row++, 1, 1, 3, Qt::AlignLeft);
    }

    void addSubTitle(const QString& title)
    {
        grid->addWidget(new QLabel(goldTextTemplate.arg(title), owner), row++, 1, 1, 3, Qt::AlignLeft);
    }

    // The caption sits left-aligned in column 1 and the value right-aligned in column 2. The value
    // label stays empty until the first refresh with a hero.
    void addRecord(const Record& record)
    {
        auto* value = new QLabel(owner);
        // Empty widgets occupy the outer columns 0 and 3, whose equal stretch keeps the caption
        // and value together in the middle.
        grid->addWidget(new QWidget(owner), row, 0);
        grid->addWidget(new QLabel(goldTextTemplate.arg(record.caption), owner), row, 1, Qt::AlignLeft);
        grid->addWidget(value, row, 2, Qt::AlignRight);
        grid->addWidget(new QWidget(owner), row, 3);
        ++row;
        // The label pointer and the function are copied, but the hero is read through this at call
        // time; capturing the hero here would freeze the null it has during construction.
        updaters.push_back([this, value, function = record.value] { value->setText(function(hero)); });
    }

    // A row without a caption: the text takes both the caption and the value column and may hold
    // several lines or none.
    void addText(const ValueFunc& function)
    {
        auto* text = new QLabel(owner);
        grid->addWidget(new QWidget(owner), row, 0);
        grid->addWidget(text, row, 1, 1, 2, Qt::AlignLeft);
        grid->addWidget(new QWidget(owner), row, 3);
        ++row;
        updaters.push_back([this, text, function] { text->setText(function(hero)); });
    }

    // One line per skill, "name: chance", in the skills' display order.
    QString weightList(const Core::RecordMap<Core::LibrarySecondarySkill, int32_t>& weights) const
    {
        // Summed in 64 bits, so that many large 32-bit weights cannot overflow the total.
        int64_t sum = 0;
        for (const auto& [skill, weight] : weights)
            sum += weight;
        // With no entries or a zero total there are no shares to compute, and the zero would
        // become a denominator below. The row then shows an empty text.
        if (weights.empty() || sum == 0)
            return QString();

        // Copied into a vector because the map's own order is not the display order. The id breaks
        // ties between skills of equal order, which keeps the list stable from one refresh to the
        // next.
        std::vector<std::pair<Core::LibrarySecondarySkillConstPtr, int32_t>> entries(weights.begin(), weights.end());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first->pres.order, a.first->id) < std::tie(b.first->pres.order, b.first->id);
        });
        QStringList lines;
        for (const auto& [skill, weight] : entries) {
            const GuiSkill* wrapper = modelsProvider->skills()->find(skill);
            // A skill the model does not know is still listed, with its id in place of the name.
            const QString   name    = wrapper ? wrapper->getName(-1) : QString::fromStdString("$(" + skill->id + ")");
            // Each chance is the weight's share of this list's own total: weights 1 and 3 give 1/4
            // and 3/4. Percentages from different lists therefore do not add up with each other.
            lines << QString("%1: %2").arg(name, percent(Core::BonusRatio(weight, sum)));
        }
        return lines.join("<br>");
    }
};

// The provider is used at once and again by later refreshes, so it must be non-null and outlive
// the widget. The scroll area, owner and grid come first, since the add calls need them; after
// that the order of the calls is the order on screen.
HeroParameterWidget::HeroParameterWidget(const LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    Kestrum::ProfilerScope scope("HeroParameterWidget", true);
    Impl*                  d = m_impl.get();
    d->modelsProvider        = modelsProvider;
    d->uiModel               = modelsProvider->ui();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    // Lets the inner widget follow the size of the scroll area and of its contents, as texts
    // change length at a refresh.
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    d->owner = inner;
    d->grid  = new QGridLayout(inner);
    d->grid->setContentsMargins(10, 5, 10, 10);
    d->grid->setHorizontalSpacing(5);
    d->grid->setColumnStretch(0, 1);
    d->grid->setColumnStretch(3, 1);

    using Type                    = Core::HeroPrimaryParamType;
    const UiCommonModel* ui       = d->uiModel;
    // The stat names are read from the UI model here, once; a later change there does not reach
    // these captions.
    const auto           statName = [ui](Type type) { return ui->primaryStats.value(type).name; };

    d->addTitle(tr("Primary stats"));
    d->addRecord({tr("Level"), integerOf([](const Hero& h) { return h.level; })});
    d->addRecord({tr("Experience"), integerOf([](const Hero& h) { return h.experience; })});
    d->addRecord({statName(Type::Attack), integerOf([](const Hero& h) { return h.estimated.primary.ad.attack; })});
    d->addRecord({statName(Type::Defense), integerOf([](const Hero& h) { return h.estimated.primary.ad.defense; })});
    d->addRecord({statName(Type::SpellPower), integerOf([](const Hero& h) { return h.estimated.primary.magic.sp; })});
    d->addRecord({statName(Type::Intelligence), integerOf([](const Hero& h) { return h.estimated.primary.magic.intelligence; })});

    d->addTitle(tr("Physical damage"));
    d->addRecord({tr("Melee bonus"), signedPercentOf([](const Hero& h) { return h.estimated.meleeAttack; })});
    d->addRecord({tr("Range bonus"), signedPercentOf([](const Hero& h) { return h.estimated.rangedAttack; })});
    d->addRecord({tr("Def. reduce"), signedPercentOf([](const Hero& h) { return h.estimated.defense; })});

    d->addTitle(tr("Magical"));
    d->addRecord({tr("Current mana"), integerOf([](const Hero& h) { return h.mana; })});
    d->addRecord({tr("Intelligence effect"), signedPercentOf([](const Hero& h) { return h.estimated.manaIncrease; })});
    d->addRecord({tr("Max mana"), integerOf([](const Hero& h) { return h.estimated.maxMana; })});
    d->addRecord({tr("Mana regen / day"), integerOf([](const Hero& h) { return h.estimated.manaRegenAbs; })});
    d->addRecord({tr("Maximum spell level<br>written in spellbook"),
        integerOf([](const Hero& h) { return h.estimated.maxLearningSpell; })});
    d->addRecord({tr("Maximum spell level<br>to teach another hero"),
        integerOf([](const Hero& h) { return h.estimated.maxTeachingSpell; })});
    d->addRecord({tr("Extra rounds for<br>spell duration"), integerOf([](const Hero& h) { return h.estimated.extraRounds; })});
    d->addRecord({tr("Resist chance"), signedPercentOf([](const Hero& h) { return h.estimated.magicResistChance; })});
    d->addRecord({tr("All magic damage"), signedPercentOf([](const Hero& h) { return h.estimated.magicIncrease.all; })});
    d->addRecord({tr("Air magic damage"), signedPercentOf([](const Hero& h) { return h.estimated.magicIncrease.air; })});
    d->addRecord({tr("Earth magic damage"), signedPercentOf([](const Hero& h) { return h.estimated.magicIncrease.earth; })});
    d->addRecord({tr("Fire magic damage"), signedPercentOf([](const Hero& h) { return h.estimated.magicIncrease.fire; })});
    d->addRecord({tr("Water magic damage"), signedPercentOf([](const Hero& h) { return h.estimated.magicIncrease.water; })});

    d->addTitle(tr("Speed"));
    d->addRecord({tr("Speed battle bonus"), integerOf([](const Hero& h) { return h.estimated.unitSpeedAbs; })});
    d->addRecord({tr("Army max battle speed"), integerOf([](const Hero& h) { return h.armyMaxBattleSpeed; })});
    d->addRecord({tr("Army speed"), integerOf([](const Hero& h) { return h.armySpeed; })});
    d->addRecord({tr("Army MP"), integerOf([](const Hero& h) { return h.estimated.armyMovePoints; })});
    d->addRecord({tr("MP bonus"), signedPercentOf([](const Hero& h) { return h.estimated.mpIncrease; })});
    d->addRecord({tr("Extra MP abs. "), integerOf([](const Hero& h) { return h.estimated.extraMP; })});
    d->addRecord({tr("Next day MP "), integerOf([](const Hero& h) { return h.estimated.nextDayMovePoints; })});
    d->addRecord({tr("Water MP bonus"), signedPercentOf([](const Hero& h) { return h.estimated.mpWaterIncrease; })});
    d->addRecord({tr("Extra Water MP abs. "), integerOf([](const Hero& h) { return h.estimated.extraMPWater; })});
    d->addRecord({tr("Next day Water MP "), integerOf([](const Hero& h) { return h.estimated.nextDayMovePointsWater; })});

    d->addTitle(tr("Army luck"));
    d->addRecord({tr("Luck value"), integerOf([](const Hero& h) { return h.armyRngParams.luck; })});
    // The UI model turns the luck details into lines at each refresh; the closure keeps the model
    // pointer, not a copy.
    d->addText([ui](const Hero* h) { return ui->getLuckDescription(h->armyLuckDetails).join("<br>"); });

    d->addTitle(tr("Army morale"));
    d->addRecord({tr("Morale value"), integerOf([](const Hero& h) { return h.armyRngParams.morale; })});
    d->addText([ui](const Hero* h) { return ui->getMoraleDescription(h->armyMoraleDetails).join("<br>"); });

    d->addTitle(tr("Skills"));
    d->addRecord({tr("Scouting radius"), integerOf([](const Hero& h) { return h.estimated.scoutingRadius; })});
    // The minus is added by hand to the unsigned form, so a discount reads as a cut in the cost:
    // 20% becomes -20%.
    d->addRecord({tr("Reduced surrender cost"), [](const Hero* h) { return "-" + percent(h->estimated.surrenderDiscount); }});
    d->addRecord({tr("Neutral join chance"), percentOf([](const Hero& h) { return h.estimated.neutralJoinChance; })});
    d->addRecord(
        {tr("Minimal level for Great Library"), integerOf([](const Hero& h) { return h.estimated.greatLibraryVisitLevel; })});
    d->addRecord({tr("Experience gain bonus"), signedPercentOf([](const Hero& h) { return h.estimated.bonusExperience; })});
    d->addRecord({tr("Eagle Eye chance"), percentOf([](const Hero& h) { return h.estimated.eagleEyeChance; })});
    d->addRecord({tr("Necromancy efficiency"), percentOf([](const Hero& h) { return h.estimated.necromancy; })});
    // The four lists below are weighted separately: upgrades and new skills, each split into
    // forced and regular entries.
    d->addSubTitle(tr("Upgrade - prioritized"));
    d->addText([d](const Hero* h) { return d->weightList(h->estimated.levelupUpgradeSkills.forced); });
    d->addSubTitle(tr("Upgrade - normal"));
    d->addText([d](const Hero* h) { return d->weightList(h->estimated.levelupUpgradeSkills.regular); });
    d->addSubTitle(tr("New - prioritized"));
    d->addText([d](const Hero* h) { return d->weightList(h->estimated.levelupNewSkills.forced); });
    d->addSubTitle(tr("New - normal"));
    d->addText([d](const Hero* h) { return d->weightList(h->estimated.levelupNewSkills.regular); });
    // Counts down from the period: with a period of 6 and 2 levelups without wisdom the row shows
    // 4. The magic school row works the same way with its own period and counter.
    d->addRecord({tr("Levelups to wisdom suggest"),
        integerOf([](const Hero& h) { return h.estimated.levelupWisdom.period - h.levelupsWithoutWisdom; })});
    d->addRecord({tr("Levelups to magic school suggest"),
        integerOf([](const Hero& h) { return h.estimated.levelupSchool.period - h.levelupsWithoutSchool; })});
}

HeroParameterWidget::~HeroParameterWidget() = default;

// Only stores the pointer: the labels keep the previous hero's values until refresh.
void HeroParameterWidget::setSource(const Core::AdventureHero* hero)
{
    m_impl->hero = hero;
}

void HeroParameterWidget::refresh()
{
    // This one test protects all the updaters, which dereference the hero unchecked. After
    // unbinding with null the old texts stay.
    if (!m_impl->hero)
        return;
    for (const auto& updater : m_impl->updaters)
        updater();
}

}
