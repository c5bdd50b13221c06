#pragma once

// Proxies over the record list models that hide what a selector must not offer. Each decides by
// the record in the source row's SourceRecordRole; a row without such a record is hidden.

#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QSortFilterProxyModel>

namespace Zarovia::Gui {

// Filter index -1 (the default) hides war machines and special artifacts that are not bag-only;
// below -1 shows everything; a slot number shows the artifacts of that slot that are not special.
class ZRGUIGAMEWRAPPERS_EXPORT ArtifactsFilterModel : public QSortFilterProxyModel {
public:
    explicit ArtifactsFilterModel(QObject* parent);
    ~ArtifactsFilterModel() override;

    void setFilterIndex(int filterIndex);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_filterIndex = -1;
};

// Hides special factions, and with the flag false also the independent ones.
class ZRGUIGAMEWRAPPERS_EXPORT FactionsFilterModel : public QSortFilterProxyModel {
public:
    FactionsFilterModel(bool withIndependent, QObject* parent);
    ~FactionsFilterModel() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_withIndependent;
};

// Shows the spells that can be taught.
class ZRGUIGAMEWRAPPERS_EXPORT SpellsFilterModel : public QSortFilterProxyModel {
public:
    explicit SpellsFilterModel(QObject* parent);
    ~SpellsFilterModel() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// Hides obstacle terrains.
class ZRGUIGAMEWRAPPERS_EXPORT TerrainsFilterModel : public QSortFilterProxyModel {
public:
    explicit TerrainsFilterModel(QObject* parent);
    ~TerrainsFilterModel() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// Hides the units of special factions; a unit without a faction is hidden and logged.
class ZRGUIGAMEWRAPPERS_EXPORT UnitsFilterModel : public QSortFilterProxyModel {
public:
    explicit UnitsFilterModel(QObject* parent);
    ~UnitsFilterModel() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

}
