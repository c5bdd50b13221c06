/*
 * Edits the random map settings of one player in a single line: an enabled flag, a team, a faction
 * and two heroes, each with a policy combo of its own. setPlayerSettings copies a record into the
 * controls and getPlayerSettings builds a new one from them, so no record is kept here. Both hero
 * combos look at one shared hero list through separate filters that follow the faction combo and
 * their own policy. Handlers adjust policy and hero to each other whenever one changes, also while
 * a record is being loaded, so the order of loading matters.
 */
#include "TemplatePlayerWidget.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "ComboModels.hpp"
#include "FilterModels.hpp"
#include "LibraryMetaTypes.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "ResizeableComboBox.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryHero.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QSortFilterProxyModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>

namespace Zarovia {

namespace {

using Gui::ResizeableComboBox;
using Gui::SourceRecordRole;
using HeroGeneration = ZRRngUserSettings::HeroGeneration;

// Policies are compared by combo row: a row at or above this one counts as fixed and goes with a
// hero, so the fixed values must stay behind None and the random ones.
constexpr int s_firstFixedPolicy = static_cast<int>(HeroGeneration::FixedAny);
constexpr int s_fixedStarting    = static_cast<int>(HeroGeneration::FixedStarting);

QString playerText(const char* text)
{
    return QCoreApplication::translate("TemplatePlayerWidget", text);
}

// Heroes, only those of the row's faction while the flag is set and a faction is chosen.
class HeroFilterModel : public QSortFilterProxyModel {
public:
    HeroFilterModel(const QComboBox* factionCombo, QObject* parent)
        : QSortFilterProxyModel(parent)
        , m_factionCombo(factionCombo)
    {
        setDynamicSortFilter(false);
    }

    // Re-filters when the flag changes.
    void setFilterByFaction(bool filter)
    {
        if (filter == m_filterByFaction)
            return;
        m_filterByFaction = filter;
        invalidateFilter();
    }

    // The filter result depends on the faction combo, which the model does not watch, so a faction
    // change has to call this.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        const auto* hero =
            Gui::recordOf<Core::LibraryHero>(sourceModel()->index(sourceRow, 0, sourceParent).data(SourceRecordRole));
        // Rows without a hero record are left out even when the faction filter is off.
        if (!hero)
            return false;
        const auto* faction = Gui::recordOf<Core::LibraryFaction>(m_factionCombo->currentData(SourceRecordRole));
        return !m_filterByFaction || !faction || hero->factionId == faction;
    }

private:
    // Starts set and changes only through the policy handler. The first policy row is selected
    // before that handler is connected, so the flag stays set until the policy first changes.
    bool             m_filterByFaction = true;
    const QComboBox* m_factionCombo;
};

// The first row of the combo whose record is the given one; -1 when none is.
template<class R>
int rowOfRecord(const QComboBox* combo, const R* record)
{
    // Compares addresses, so the record must be the very object a row carries, not an equal copy.
    // A null record finds the first row that carries none; the hero filter drops such rows, so in
    // a hero combo it gives -1.
    for (int i = 0; i < combo->count(); ++i)
        if (Gui::recordOf<R>(combo->itemData(i, SourceRecordRole)) == record)
            return i;
    return -1;
}

// The row number is cast to and from HeroGeneration, so these texts must stand in the order of its
// values, without gaps: "Fixed - Any" is row 3 and has to equal FixedAny.
ResizeableComboBox* policyCombo(const char* name, QWidget* parent)
{
    auto* combo = new ResizeableComboBox(parent);
    combo->setObjectName(name);
    combo->setMaximumWidth(80);
    for (const char* text :
        {QT_TRANSLATE_NOOP("TemplatePlayerWidget", "None"), QT_TRANSLATE_NOOP("TemplatePlayerWidget", "Random - Any Faction"),
            QT_TRANSLATE_NOOP("TemplatePlayerWidget", "Random - Starting Faction"),
            QT_TRANSLATE_NOOP("TemplatePlayerWidget", "Fixed - Any"),
            QT_TRANSLATE_NOOP("TemplatePlayerWidget", "Fixed - Starting")})
        combo->addItem(playerText(text));
    return combo;
}

ResizeableComboBox* heroCombo(const char* name, QAbstractItemModel* model, QWidget* parent)
{
    auto* combo = new ResizeableComboBox(parent);
    combo->setObjectName(name);
    combo->setMaximumWidth(100);
    combo->setIconSize(QSize(32, 24));
    combo->setModel(model);
    return combo;
}

// A policy with its hero list: the reactions of one pair of combos.
void bindHeroChoice(ResizeableComboBox* policy, ResizeableComboBox* hero, HeroFilterModel* filter)
{
    // Picking a hero under None or a random policy switches the policy to "Fixed - Any". That runs
    // the policy handler below, which keeps the hero because one is already selected. Clearing a
    // hero gives index -1 and is ignored here, so the two handlers do not chase each other.
    QObject::connect(hero, qOverload<int>(&QComboBox::currentIndexChanged), policy, [policy](int index) {
        if (index >= 0 && policy->currentIndex() < s_firstFixedPolicy)
            policy->setCurrentIndex(s_firstFixedPolicy);
    });
    // Moving to a fixed policy selects the first hero if none is selected; moving to None or a
    // random one clears the hero. The flag is updated last: "Fixed - Starting" narrows the list to
    // the faction, the other policies open it to all heroes.
    QObject::connect(policy, qOverload<int>(&QComboBox::currentIndexChanged), hero, [hero, filter](int index) {
        if (index < s_firstFixedPolicy)
            hero->setCurrentIndex(-1);
        else if (hero->currentIndex() == -1 && hero->count() > 0)
            hero->setCurrentIndex(0);
        filter->setFilterByFaction(index == s_fixedStarting);
    });
}

}

// Plain pointers: the widgets and both filters are children of the frame, and Qt deletes them.
struct TemplatePlayerWidget::Form {
    QCheckBox*          enable      = nullptr;
    QLabel*             icon        = nullptr;
    QLabel*             color       = nullptr;
    QComboBox*          team        = nullptr;
    ResizeableComboBox* faction     = nullptr;
    ResizeableComboBox* mainPolicy  = nullptr;
    ResizeableComboBox* mainHero    = nullptr;
    ResizeableComboBox* extraPolicy = nullptr;
    ResizeableComboBox* extraHero   = nullptr;
    HeroFilterModel*    mainFilter  = nullptr;
    HeroFilterModel*    extraFilter = nullptr;
};

TemplatePlayerWidget::TemplatePlayerWidget(const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QFrame(parent)
    , m_form(std::make_unique<Form>())
{
    Form& f      = *m_form;
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);

    f.enable = new QCheckBox(this);
    f.enable->setObjectName("checkBoxEnable");
    f.icon = new QLabel(this);
    f.icon->setObjectName("labelIcon");
    f.icon->setFixedSize(20, 20);
    f.color = new QLabel(playerText("Red"), this);
    f.color->setObjectName("labelColor");
    f.color->setMinimumWidth(70);
    f.team = new QComboBox(this);
    f.team->setObjectName("comboBoxTeam");
    f.team->setFixedWidth(50);
    // The row is the team number plus 1: the dash stands for -1, A for 0 and H for 7.
    f.team->addItems({"-", "A", "B", "C", "D", "E", "F", "G", "H"});

    f.faction = new ResizeableComboBox(this);
    f.faction->setObjectName("comboBoxFaction");
    f.faction->setMaximumWidth(120);
    f.faction->setMinimumContentsLength(8);
    auto* factions = new Gui::FactionsFilterModel(false, this);
    factions->setSourceModel(modelsProvider->factions());
    f.faction->setModel(new Gui::FactionsComboModel(factions, this));

    // One source model serves both filters; each filter has its own flag, so the two combos can
    // show different parts of it.
    auto* heroes  = new Gui::ComboModel(QString(), QSize(32, 24), modelsProvider->heroes(), this);
    f.mainFilter  = new HeroFilterModel(f.faction, this);
    f.extraFilter = new HeroFilterModel(f.faction, this);
    f.mainFilter->setSourceModel(heroes);
    f.extraFilter->setSourceModel(heroes);
    f.mainPolicy  = policyCombo("comboBoxHeroMainPolicy", this);
    f.mainHero    = heroCombo("comboBoxHeroMain", f.mainFilter, this);
    f.extraPolicy = policyCombo("comboBoxHeroExtraPolicy", this);
    f.extraHero   = heroCombo("comboBoxHeroExtra", f.extraFilter, this);

    layout->addWidget(f.enable);
    layout->addWidget(f.icon);
    layout->addWidget(f.color);
    layout->addWidget(f.team);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(f.faction);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addWidget(f.mainPolicy);
    layout->addWidget(f.mainHero);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addWidget(f.extraPolicy);
    layout->addWidget(f.extraHero);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Handlers are connected after the combos are filled, so filling them does not trigger any.
    // The captured f names the Form on the heap, not a local that ends with the constructor.
    connect(f.faction, qOverload<int>(&QComboBox::currentIndexChanged), this, [&f] {
        f.mainFilter->refilter();
        f.extraFilter->refilter();
        // The new filter can remove the chosen hero. A fixed policy without a selection then takes
        // the first hero left; an empty list stays at -1.
        for (auto [policy, hero] : {std::pair{f.mainPolicy, f.mainHero}, std::pair{f.extraPolicy, f.extraHero}})
            if (policy->currentIndex() >= s_firstFixedPolicy && hero->currentIndex() == -1 && hero->count() > 0)
                hero->setCurrentIndex(0);
    });
    bindHeroChoice(f.mainPolicy, f.mainHero, f.mainFilter);
    bindHeroChoice(f.extraPolicy, f.extraHero, f.extraFilter);
}

TemplatePlayerWidget::~TemplatePlayerWidget() = default;

void TemplatePlayerWidget::setPlayerInfo(const QString& name, const QPixmap& icon)
{
    m_form->color->setText(name);
    // The label is fixed at 20 by 20, so a 40 by 40 icon becomes 20 by 20. A null icon is passed
    // on unscaled, since Qt prints a warning when asked to scale one.
    m_form->icon->setPixmap(icon.isNull() ? icon : icon.scaledToHeight(m_form->icon->maximumHeight(), Qt::FastTransformation));
}

void TemplatePlayerWidget::setPlayerSettings(const ZRRngUserPlayerSettings& settings)
{
    Form& f = *m_form;
    // Faction first, then policies, then heroes: faction and policy decide which heroes are in the
    // filtered lists that rowOfRecord searches. A faction that is not in the combo leaves the
    // current choice.
    if (const int row = rowOfRecord(f.faction, settings.m_faction); row >= 0)
        f.faction->setCurrentIndex(row);
    f.mainPolicy->setCurrentIndex(static_cast<int>(settings.m_startingHeroGen));
    f.extraPolicy->setCurrentIndex(static_cast<int>(settings.m_extraHeroGen));
    // A hero is shown only under a fixed policy: choosing one would switch a random policy to fixed.
    auto showHero = [](QComboBox* policy, QComboBox* hero, const Core::LibraryHero* record) {
        // A hero that the list lacks gives -1, which replaces the first hero the policy handler
        // may have selected, so the combo shows none instead of a different one.
        hero->setCurrentIndex(policy->currentIndex() >= s_firstFixedPolicy ? rowOfRecord(hero, record) : -1);
    };
    showHero(f.mainPolicy, f.mainHero, settings.m_startingHero);
    showHero(f.extraPolicy, f.extraHero, settings.m_extraHero);
    // Teams -1 to 7 map to rows 0 to 8, and other numbers fall back to row 0. With 9 rows, team 7
    // passes the test 7 < 8 and gives row 8, while team 8 fails it.
    f.team->setCurrentIndex(settings.m_team >= -1 && settings.m_team < f.team->count() - 1 ? settings.m_team + 1 : 0);
    f.enable->setChecked(settings.m_enabled);
}

ZRRngUserPlayerSettings TemplatePlayerWidget::getPlayerSettings() const
{
    const Form& f      = *m_form;
    auto        heroOf = [](const QComboBox* policy, const QComboBox* hero) -> const Core::LibraryHero* {
        // Under None or a random policy no hero is reported, whatever the combo shows.
        if (policy->currentIndex() < s_firstFixedPolicy)
            return nullptr;
        return Gui::recordOf<Core::LibraryHero>(hero->currentData(SourceRecordRole));
    };
    ZRRngUserPlayerSettings result;
    result.m_faction         = Gui::recordOf<Core::LibraryFaction>(f.faction->currentData(SourceRecordRole));
    result.m_startingHero    = heroOf(f.mainPolicy, f.mainHero);
    result.m_extraHero       = heroOf(f.extraPolicy, f.extraHero);
    result.m_startingHeroGen = static_cast<HeroGeneration>(f.mainPolicy->currentIndex());
    result.m_extraHeroGen    = static_cast<HeroGeneration>(f.extraPolicy->currentIndex());
    // Reverses the shift in setPlayerSettings: row 0 becomes -1, row 3 becomes 2.
    result.m_team            = f.team->currentIndex() - 1;
    result.m_enabled         = f.enable->isChecked();
    return result;
}

}
