// The adventure army, squad, stack and hero wrappers.

#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "GuiHero.hpp"
#include "GuiProviders.hpp"
#include "HeroEditModels.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Rules/AdventureArmy.hpp"

#include <QtCore/QSignalBlocker>

#include <utility>

namespace Zarovia::Gui {

// ---- GuiAdventureStack ----

GuiAdventureStack::GuiAdventureStack(const GuiUnitProvider& unitProvider, Core::AdventureStack* source)
    : QObject(nullptr)
    , m_unitProvider(&unitProvider)
    , m_source(source)
{
    lookUp();
}

GuiAdventureStack::~GuiAdventureStack() = default;

bool GuiAdventureStack::isValid() const
{
    // A negative count is as invalid as 0.
    return m_source->library && m_source->count > 0;
}

const GuiUnit* GuiAdventureStack::getGuiUnit() const
{
    // The cached wrapper can be set while the count is not above 0, for example after
    // setCount(-1), which keeps the unit; hence the check.
    return isValid() ? m_guiUnit : nullptr;
}

void GuiAdventureStack::setUnit(Core::LibraryUnitConstPtr unit)
{
    const Core::LibraryUnitConstPtr old = m_source->library;
    m_source->library                   = unit;
    // An empty stack given a unit becomes valid with 1, while a stack of 20 keeps its 20. A null
    // unit leaves the count alone, which is why clearAll also calls setCount.
    if (unit && m_source->count == 0)
        m_source->count = 1;
    // Done before the signal, so a listener calling getGuiUnit gets the new unit's wrapper.
    lookUp();
    if (unit != old)
        emit dataChanged();
}

void GuiAdventureStack::setCount(int count)
{
    const int old   = m_source->count;
    m_source->count = count;
    // An empty stack keeps no unit. A count set while there is no unit is kept though: setCount(5)
    // followed by setUnit gives 5 of that unit.
    if (count == 0) {
        m_source->library = nullptr;
        m_guiUnit         = nullptr;
    }
    if (count != old)
        emit dataChanged();
}

void GuiAdventureStack::setParams(Core::LibraryUnitConstPtr unit, int count)
{
    // Compared before the writes below, which would make the old values unavailable.
    const bool changed = count != m_source->count || unit != m_source->library;
    // A unit without a count, or a count without a unit, empties both fields, so no half-filled
    // stack is stored.
    if (count != 0 && unit) {
        m_source->library = unit;
        m_source->count   = count;
        lookUp();
    } else {
        m_source->count   = 0;
        m_source->library = nullptr;
        m_guiUnit         = nullptr;
    }
    if (changed)
        emit dataChanged();
}

void GuiAdventureStack::updateGuiState()
{
    lookUp();
}

void GuiAdventureStack::emitChanges()
{
    emit dataChanged();
}

void GuiAdventureStack::lookUp()
{
    // m_guiUnit is a cache of this lookup. It goes stale when the stack's record is changed from
    // outside, until updateGuiState is called.
    m_guiUnit = m_unitProvider->find(m_source->library);
}

// ---- GuiAdventureSquad ----

GuiAdventureSquad::GuiAdventureSquad(const GuiUnitProvider& unitProvider, Core::AdventureSquad* source)
    : QObject(nullptr)
    , m_source(source)
{
    // Each wrapper keeps the address of its stack in the source list, and the connection keeps the
    // address of the wrapper. The wrappers are QObjects, which cannot be copied or moved, so they
    // are built in place in the deque.
    for (Core::AdventureStack& stack : source->stacks) {
        m_stacks.emplace_back(unitProvider, &stack);
        connect(&m_stacks.back(), &GuiAdventureStack::dataChanged, this, &GuiAdventureSquad::dataChanged);
    }
}

GuiAdventureSquad::~GuiAdventureSquad()
{
    // The last stack goes first.
    while (!m_stacks.empty())
        m_stacks.pop_back();
}

int GuiAdventureSquad::getStackCount(size_t index) const
{
    // Read from the squad itself, not from a cache, so it is right even before updateGuiState.
    return m_source->stacks[index].count;
}

Core::LibraryUnitConstPtr GuiAdventureSquad::getStackUnitLibrary(size_t index) const
{
    return m_source->stacks[index].library;
}

void GuiAdventureSquad::setFormation(bool compact)
{
    if (compact == m_source->useCompactFormation)
        return;
    m_source->useCompactFormation = compact;
    emit dataChanged();
}

template<class Edit>
void GuiAdventureSquad::editStacks(Edit edit)
{
    {
        // Blocks the squad's signal only. The stacks still reach their own listeners, but what
        // they forward to the squad is dropped: with 7 stacks emitting once each there are 7 stack
        // signals and one squad signal.
        const QSignalBlocker blocker(this);
        for (GuiAdventureStack& stack : m_stacks)
            edit(stack);
    }
    // Outside the blocker's scope, or this signal would be swallowed too. It is emitted even if no
    // stack changed.
    emit dataChanged();
}

void GuiAdventureSquad::clearAll()
{
    // A stack of 10 emits twice here, once for the unit and once for the count, since
    // setUnit(nullptr) leaves the 10 in place; editStacks keeps that from reaching the squad's
    // listeners.
    editStacks([](GuiAdventureStack& stack) {
        stack.setUnit(nullptr);
        stack.setCount(0);
    });
}

void GuiAdventureSquad::updateGuiState()
{
    for (GuiAdventureStack& stack : m_stacks)
        stack.updateGuiState();
}

void GuiAdventureSquad::emitChanges()
{
    editStacks([](GuiAdventureStack& stack) { stack.emitChanges(); });
}

void GuiAdventureSquad::externalChange()
{
    // Every wrapper is looked up before the first signal, so a listener to one stack can read the
    // others as well.
    updateGuiState();
    emitChanges();
}

// ---- GuiAdventureHero ----

GuiAdventureHero::GuiAdventureHero(const GuiHeroProvider& heroProvider, Core::AdventureHero* source)
    : QObject(nullptr)
    , m_heroProvider(&heroProvider)
    , m_source(source)
{
    lookUp();
}

GuiAdventureHero::~GuiAdventureHero() = default;

const GuiHero* GuiAdventureHero::getGuiHero() const
{
    return m_source->library ? m_guiHero : nullptr;
}

QString GuiAdventureHero::getName() const
{
    const GuiHero* hero = getGuiHero();
    return hero ? hero->getName(-1) : QString();
}

QString GuiAdventureHero::getClassName() const
{
    const GuiHero* hero = getGuiHero();
    return hero ? hero->getClassName() : QString();
}

void GuiAdventureHero::setHero(Core::LibraryHeroConstPtr record)
{
    // Choosing the current hero again must not wipe the edits made to it.
    if (record == m_source->library)
        return;
    Core::resetToRecordStart(*m_source, record);
    // The cached wrapper still belongs to the old record; it has to follow before listeners ask
    // for the name.
    lookUp();
    emit dataChanged();
}

void GuiAdventureHero::resetHeroToDefault()
{
    // Starting from a new hero is what drops the artifacts, bag and experience that setHero keeps.
    // The result is moved into the existing object because the edit models hold its address. The
    // record stays the same, so the cached wrapper still fits.
    Core::AdventureHero fresh;
    Core::resetToRecordStart(fresh, m_source->library);
    *m_source = std::move(fresh);
    emit dataChanged();
}

void GuiAdventureHero::createArtifactsModelsIfNeeded(ArtifactsModel* artifacts)
{
    // The two artifact models are made together, so the bag model stands for both. A later call
    // with another ArtifactsModel changes nothing.
    if (m_bagModel)
        return;
    m_bagModel     = new HeroBagEditModel(artifacts, m_source, this);
    m_wearingModel = new HeroWearingEditModel(artifacts, m_source, this);
    // An edit in either model thus reaches the hero's listeners, and the army's, without the
    // model's index arguments.
    connect(m_bagModel, &QAbstractItemModel::dataChanged, this, &GuiAdventureHero::dataChanged);
    connect(m_wearingModel, &QAbstractItemModel::dataChanged, this, &GuiAdventureHero::dataChanged);
}

void GuiAdventureHero::createSkillsModelsIfNeeded(SkillsModel* skills)
{
    if (m_skillsModel)
        return;
    m_skillsModel = new HeroSkillsEditModel(skills, m_source, this);
    connect(m_skillsModel, &QAbstractItemModel::dataChanged, this, &GuiAdventureHero::dataChanged);
}

void GuiAdventureHero::createSpellsModelsIfNeeded(SpellsModel* spells)
{
    if (m_spellbookModel)
        return;
    m_spellbookModel = new HeroSpellbookEditModel(spells, m_source, this);
    connect(m_spellbookModel, &QAbstractItemModel::dataChanged, this, &GuiAdventureHero::dataChanged);
}

QAbstractItemModel* GuiAdventureHero::getBagEditModel() const
{
    return m_bagModel;
}

QAbstractItemModel* GuiAdventureHero::getWearingEditModel() const
{
    return m_wearingModel;
}

QAbstractItemModel* GuiAdventureHero::getSkillsEditModel() const
{
    return m_skillsModel;
}

QAbstractItemModel* GuiAdventureHero::getSpellbookEditModel() const
{
    return m_spellbookModel;
}

void GuiAdventureHero::refreshArtifactsModels()
{
    if (!m_bagModel)
        return;
    // The models' dataChanged is forwarded to the hero; blocking the hero lets the views repaint
    // without it signalling once per model. The caller emits for the hero afterwards, as
    // AdventureControl does through emitChanges.
    const QSignalBlocker blocker(this);
    m_bagModel->refresh();
    m_wearingModel->refresh();
}

void GuiAdventureHero::refreshSkillsModels()
{
    if (!m_skillsModel)
        return;
    // The same blocking as for the artifact models: views of the skills repaint, the hero stays
    // silent.
    const QSignalBlocker blocker(this);
    m_skillsModel->refresh();
}

void GuiAdventureHero::refreshSpellsModels()
{
    if (!m_spellbookModel)
        return;
    const QSignalBlocker blocker(this);
    m_spellbookModel->refresh();
}

void GuiAdventureHero::updateGuiState()
{
    lookUp();
}

void GuiAdventureHero::emitChanges()
{
    emit dataChanged();
}

void GuiAdventureHero::externalChange()
{
    lookUp();
    emit dataChanged();
}

void GuiAdventureHero::lookUp()
{
    m_guiHero = m_heroProvider->find(m_source->library);
}

// ---- GuiAdventureArmy ----

GuiAdventureArmy::GuiAdventureArmy(
    const GuiUnitProvider* unitProvider, const GuiHeroProvider* heroProvider, Core::AdventureArmy* source)
    : QObject(nullptr)
    , m_source(source)
    , m_squad(*unitProvider, &source->squad)
    , m_hero(*heroProvider, &source->hero)
{
    // The last links of the chain: a stack's signal passes through the squad to the army, so
    // listening to the army is enough to hear of an edit made through the wrappers.
    connect(&m_squad, &GuiAdventureSquad::dataChanged, this, &GuiAdventureArmy::dataChanged);
    connect(&m_hero, &GuiAdventureHero::dataChanged, this, &GuiAdventureArmy::dataChanged);
}

GuiAdventureArmy::~GuiAdventureArmy() = default;

void GuiAdventureArmy::emitChanges()
{
    {
        // The squad and the hero each emit once and both are forwarded, which would make two army
        // signals; blocked here, they are replaced by the single one after the scope.
        const QSignalBlocker blocker(this);
        m_squad.emitChanges();
        m_hero.emitChanges();
    }
    emit dataChanged();
}

void GuiAdventureArmy::updateGuiState()
{
    m_squad.updateGuiState();
    m_hero.updateGuiState();
}

void GuiAdventureArmy::externalChange()
{
    // Squad and hero are both looked up before either emits, so a listener to the squad does not
    // meet an old hero wrapper.
    updateGuiState();
    emitChanges();
}

}
