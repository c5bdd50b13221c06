/*
 * Decides row by row which records a selector shows. Each filterAcceptsRow fetches its record
 * through sourceRecord, rejects the row when that gives null, and then tests fields of the record,
 * or of its faction for a unit. Only the artifact filter can change its criterion after
 * construction, through setFilterIndex, which also makes the proxy filter again.
 */
#include "FilterModels.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "LibraryMetaTypes.hpp"

#include "Logger.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

namespace Zarovia::Gui {

namespace {

// The record of the source row, or null when the row carries none of this kind.
template<class R>
const R* sourceRecord(const QSortFilterProxyModel& proxy, int sourceRow, const QModelIndex& sourceParent)
{
    // The source model is asked directly because sourceRow counts its rows, not the filtered ones.
    // A proxy that has no source model yet gives null.
    const QAbstractItemModel* source = proxy.sourceModel();
    if (!source)
        return nullptr;
    return recordOf<R>(source->index(sourceRow, 0, sourceParent).data(SourceRecordRole));
}

using Alignment = Core::LibraryFaction::Alignment;

}

ArtifactsFilterModel::ArtifactsFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(false);
}

ArtifactsFilterModel::~ArtifactsFilterModel() = default;

void ArtifactsFilterModel::setFilterIndex(int filterIndex)
{
    m_filterIndex = filterIndex;
    // The proxy cannot notice a change of the index by itself; without this call the rows chosen
    // for the old index would stay.
    invalidateFilter();
}

bool ArtifactsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* artifact = sourceRecord<Core::LibraryArtifact>(*this, sourceRow, sourceParent);
    if (!artifact)
        return false;
    const bool special = artifact->artifactClass == Core::ArtifactClass::Special;
    // Being bag-only outweighs the class here: a special artifact in slot BagOnly is shown, a
    // special one of another slot is not.
    if (m_filterIndex == -1)
        return artifact->slot == Core::ArtifactSlotType::BagOnly
            || !(special || artifact->artifactClass == Core::ArtifactClass::BM);
    if (m_filterIndex < -1)
        return true;
    // Only the special class is excluded here, so a BM artifact hidden at -1 does appear under its
    // slot's number, while a special bag-only one no longer does.
    return int(artifact->slot) == m_filterIndex && !special;
}

FactionsFilterModel::FactionsFilterModel(bool withIndependent, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_withIndependent(withIndependent)
{ }

FactionsFilterModel::~FactionsFilterModel() = default;

bool FactionsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* faction = sourceRecord<Core::LibraryFaction>(*this, sourceRow, sourceParent);
    // Tested before the flag, so asking for the independent factions never brings in a special
    // one.
    if (!faction || faction->alignment == Alignment::Special)
        return false;
    return m_withIndependent || faction->alignment != Alignment::Independent;
}

SpellsFilterModel::SpellsFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{ }

SpellsFilterModel::~SpellsFilterModel() = default;

bool SpellsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* spell = sourceRecord<Core::LibrarySpell>(*this, sourceRow, sourceParent);
    return spell && spell->isTeachable;
}

TerrainsFilterModel::TerrainsFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{ }

TerrainsFilterModel::~TerrainsFilterModel() = default;

bool TerrainsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* terrain = sourceRecord<Core::LibraryTerrain>(*this, sourceRow, sourceParent);
    return terrain && !terrain->isObstacle;
}

UnitsFilterModel::UnitsFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{ }

UnitsFilterModel::~UnitsFilterModel() = default;

bool UnitsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* unit = sourceRecord<Core::LibraryUnit>(*this, sourceRow, sourceParent);
    if (!unit)
        return false;
    // Must come before the alignment test, which goes through the faction pointer. The warning is
    // written each time the row is tested, so filtering again can repeat it for the same unit.
    if (!unit->factionId) {
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "Unit '" << unit->id << "' has no faction; it is not offered";
        return false;
    }
    return unit->factionId->alignment != Alignment::Special;
}

}
