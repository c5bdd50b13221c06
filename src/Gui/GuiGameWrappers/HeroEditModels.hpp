#pragma once

// Item models that edit one adventure hero in place: the bag, the worn artifacts, the secondary
// skills and the spell book. Each reads and writes the hero directly and announces a change with
// dataChanged; refresh() announces changes made to the hero elsewhere. Pictures are fitted into
// 33 x 33. The hero and the list models must outlive the edit models.

#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QAbstractListModel>
#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Zarovia::Core {
struct AdventureHero;
}

namespace Zarovia::Gui {

class ArtifactsFilterModel;
class ArtifactsModel;
class SkillsModel;
class SpellsFilterModel;
class SpellsModel;

// A row per artifact the bag can hold (the artifacts filter's default): column 0 the artifact's
// name and icon, column 1 the count in the bag (Qt::UserRole: the artifact record).
class ZRGUIGAMEWRAPPERS_EXPORT HeroBagEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    HeroBagEditModel(ArtifactsModel* artifacts, Core::AdventureHero* hero, QObject* parent);
    ~HeroBagEditModel() override;

    int           rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int           columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant      data(const QModelIndex& index, int role) const override;
    bool          setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant      headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void refresh();

private:
    ArtifactsModel*       m_artifacts;
    Core::AdventureHero*  m_hero;
    ArtifactsFilterModel* m_filter;
};

// Seventeen rows, one per worn slot: column 0 the slot's name, column 1 the artifact in it
// (Qt::UserRole: the slot kind the artifact must have; GuiObjectRole: the artifact record, which
// setData takes, null emptying the slot).
class ZRGUIGAMEWRAPPERS_EXPORT HeroWearingEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct SlotRow {
        int     kind; // the slot type of the artifacts that fit
        int     slot; // the key in the hero's worn artifacts
        QString name;
    };

    HeroWearingEditModel(ArtifactsModel* artifacts, Core::AdventureHero* hero, QObject* parent);
    ~HeroWearingEditModel() override;

    int           rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int           columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant      data(const QModelIndex& index, int role) const override;
    bool          setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant      headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void refresh();

private:
    ArtifactsModel*      m_artifacts;
    Core::AdventureHero* m_hero;
    QList<SlotRow>       m_slotRows;
};

// Eight rows: the hero's skills in learning order, then empty rows. Column 0 the skill
// (SourceRecordRole: the record, which setData takes), column 1 its level. A skill set on an empty
// row is appended at level 0; null on a skill's row removes it and closes the gap. A skill the
// hero already has is refused, and levels are kept within the skill's levels.
class ZRGUIGAMEWRAPPERS_EXPORT HeroSkillsEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    HeroSkillsEditModel(SkillsModel* skills, Core::AdventureHero* hero, QObject* parent);
    ~HeroSkillsEditModel() override;

    int           rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int           columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant      data(const QModelIndex& index, int role) const override;
    bool          setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant      headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void refresh();

private:
    // Whether the row holds an entry with a skill.
    bool holdsSkill(int row) const;

    SkillsModel*         m_skills;
    Core::AdventureHero* m_hero;
};

// A row per teachable spell, checked when the hero's spell book holds it.
class ZRGUIGAMEWRAPPERS_EXPORT HeroSpellbookEditModel : public QAbstractListModel {
    Q_OBJECT
public:
    HeroSpellbookEditModel(SpellsModel* spells, Core::AdventureHero* hero, QObject* parent);
    ~HeroSpellbookEditModel() override;

    int           rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant      data(const QModelIndex& index, int role) const override;
    bool          setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void refresh();

private:
    SpellsModel*         m_spells;
    Core::AdventureHero* m_hero;
    SpellsFilterModel*   m_filter;
};

}
