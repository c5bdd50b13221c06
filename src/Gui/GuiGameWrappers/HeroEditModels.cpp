/*
 * Four Qt models that let views edit one hero through plain item roles. A read goes from a row to
 * a library record, from there to the hero's containers for the state and to the list models for
 * names and pictures; a write takes the same way back and ends in dataChanged. The models keep no
 * copy of the hero's data, so they show whatever the hero holds when a view asks. Bag and spell
 * book rows come from a filter over the library list, worn slots from a table built in the
 * constructor, and skills from positions in the hero's own list.
 */
#include "HeroEditModels.hpp"

#include "FilterModels.hpp"
#include "LibraryMetaTypes.hpp"
#include "RecordListModels.hpp"

#include "PixmapFit.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Rules/AdventureHero.hpp"

#include <QtGui/QPixmap>

#include <algorithm>

namespace Zarovia::Gui {

namespace {

// Pictures of the edit models keep their aspect ratio inside 33 x 33, pixel by pixel.
QPixmap fitted(const QPixmap& pixmap)
{
    // Small helper so that both pixmaps and variants in this file are fitted to the same size;
    // views can then count on pictures no larger than this.
    return fitPixmap(pixmap, QSize(33, 33), true);
}

QVariant fittedValue(const QVariant& value)
{
    // An invalid variant is passed on as it is. Converting it would give a valid variant around a
    // null pixmap, and a view would no longer see that the row has no picture.
    return value.isValid() ? QVariant(fitted(value.value<QPixmap>())) : value;
}

// The section's title for horizontal display requests; an empty string past the titles.
QVariant header(const QStringList& titles, int section, Qt::Orientation orientation, int role)
{
    // Returning nothing for other roles leaves fonts, alignment and the like to the view's
    // defaults, and vertical headers stay blank.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return titles.value(section);
}

// Announces a change of the columns over every row.
void announce(QAbstractItemModel& model, int firstColumn, int lastColumn)
{
    // With no rows the last index would be asked for at row -1, so an empty model announces
    // nothing. No role list is passed, which tells views that every role may have changed.
    const int rows = model.rowCount();
    if (rows > 0)
        emit model.dataChanged(model.index(0, firstColumn), model.index(rows - 1, lastColumn));
}

// The record in the filter's row, or null.
template<class R>
const R* recordAt(const QAbstractItemModel& filter, int row)
{
    // The row is the filter's row, not the source list's, so callers must pass the same row they
    // show. A row outside the filter gives an invalid index, whose data is an empty variant, and
    // recordOf turns that into null.
    return recordOf<R>(filter.index(row, 0).data(SourceRecordRole));
}

// The bag and the worn slots: rows are selectable, the artifact column is editable.
Qt::ItemFlags artifactFlags(const QModelIndex& index)
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Column 1 is the count in the bag model and the artifact in the worn slots model. Column 0 is
    // only a label in both, so it stays read-only.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (index.column() == 1 ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

}

// ---- HeroBagEditModel ----

HeroBagEditModel::HeroBagEditModel(ArtifactsModel* artifacts, Core::AdventureHero* hero, QObject* parent)
    : QAbstractTableModel(parent)
    , m_artifacts(artifacts)
    , m_hero(hero)
    , m_filter(new ArtifactsFilterModel(this))
{
    // The filter is a child of this model and goes with it, while the artifact list belongs to the
    // caller. Nothing here passes the filter's row signals on, so the list should keep its rows
    // while a view shows this model.
    m_filter->setSourceModel(m_artifacts);
    m_filter->setFilterIndex(-1);
}

HeroBagEditModel::~HeroBagEditModel() = default;

int HeroBagEditModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children. The same holds for the other models here.
    return parent.isValid() ? 0 : m_filter->rowCount();
}

int HeroBagEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant HeroBagEditModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    if (index.column() == 0) {
        // Column 0 forwards every role to the filter, so names, tooltips or records come from the
        // library list unchanged; only the picture is reduced.
        const QVariant value = m_filter->index(index.row(), 0).data(role);
        return role == Qt::DecorationRole ? fittedValue(value) : value;
    }
    const auto* artifact = recordAt<Core::LibraryArtifact>(*m_filter, index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The bag is a map keyed by record pointer, and an artifact without an entry reads as 0.
        // find is used rather than operator[], so that painting a row never adds entries to the
        // hero.
        const auto it = m_hero->artifactsBag.find(artifact);
        return it == m_hero->artifactsBag.end() ? 0 : int(it->second);
    }
    if (role == Qt::UserRole)
        return QVariant::fromValue(artifact);
    return QVariant();
}

bool HeroBagEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != 1 || role != Qt::EditRole)
        return false;
    const auto* artifact = recordAt<Core::LibraryArtifact>(*m_filter, index.row());
    // Without this check a null record would become a key in the hero's bag.
    if (!artifact)
        return false;
    // operator[] creates the entry when the artifact was not in the bag yet. A value that does not
    // convert to a number counts as 0.
    m_hero->artifactsBag[artifact] = value.toInt();
    emit dataChanged(index, index);
    return true;
}

QVariant HeroBagEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header({tr("Artifact"), tr("Count")}, section, orientation, role);
}

Qt::ItemFlags HeroBagEditModel::flags(const QModelIndex& index) const
{
    return artifactFlags(index);
}

void HeroBagEditModel::refresh()
{
    // Only the counts depend on the hero; the artifact column comes from the library and cannot go
    // stale.
    announce(*this, 1, 1);
}

// ---- HeroWearingEditModel ----

HeroWearingEditModel::HeroWearingEditModel(ArtifactsModel* artifacts, Core::AdventureHero* hero, QObject* parent)
    : QAbstractTableModel(parent)
    , m_artifacts(artifacts)
    , m_hero(hero)
{
    using Slot     = Core::ArtifactSlotType;
    // Kind and slot differ where several slots take the same sort of artifact: the second ring row
    // has kind Ring but key Ring1, and the five misc rows share kind Misc under five keys. The
    // order of the calls below is the row order.
    const auto row = [this](Slot kind, Slot slot, const QString& name) { m_slotRows.append({int(kind), int(slot), name}); };
    row(Slot::Sword, Slot::Sword, tr("Sword:"));
    row(Slot::Shield, Slot::Shield, tr("Shield:"));
    row(Slot::Helm, Slot::Helm, tr("Helm:"));
    row(Slot::Torso, Slot::Torso, tr("Torso:"));
    row(Slot::Ring, Slot::Ring, tr("Ring 1:"));
    row(Slot::Ring, Slot::Ring1, tr("Ring 2:"));
    row(Slot::Neck, Slot::Neck, tr("Neck:"));
    row(Slot::Boots, Slot::Boots, tr("Boots:"));
    row(Slot::Cape, Slot::Cape, tr("Cape:"));
    row(Slot::Misc, Slot::Misc, tr("Misc 1:"));
    row(Slot::Misc, Slot::Misc1, tr("Misc 2:"));
    row(Slot::Misc, Slot::Misc2, tr("Misc 3:"));
    row(Slot::Misc, Slot::Misc3, tr("Misc 4:"));
    row(Slot::Misc, Slot::Misc4, tr("Misc 5:"));
    row(Slot::BmShoot, Slot::BmShoot, tr("Shooting machine:"));
    row(Slot::BmAmmo, Slot::BmAmmo, tr("Ammo cart:"));
    row(Slot::BmTent, Slot::BmTent, tr("Tent:"));
}

HeroWearingEditModel::~HeroWearingEditModel() = default;

int HeroWearingEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_slotRows.size());
}

int HeroWearingEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant HeroWearingEditModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    // checkIndex has already bounded the row by rowCount, which is the size of this list, so the
    // lookup stays in range.
    const SlotRow& slotRow = m_slotRows[index.row()];
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(slotRow.name) : QVariant();

    // Two lookups follow: slot key to record, then record to its GUI wrapper. Either can come up
    // empty, and the roles below treat the cases apart: no record shows the empty text, while a
    // record without a wrapper shows a blank name and no picture.
    const auto                   it       = m_hero->artifactsOn.find(Core::ArtifactSlotType(slotRow.slot));
    const Core::LibraryArtifact* artifact = it == m_hero->artifactsOn.end() ? nullptr : it->second;
    const GuiArtifact*           wrapper  = artifact ? m_artifacts->find(artifact) : nullptr;
    switch (role) {
        case Qt::DisplayRole:
            if (!artifact)
                return tr("-- Empty -- ");
            return wrapper ? wrapper->getName(-1) : QString();
        case Qt::DecorationRole: return wrapper ? QVariant(fitted(wrapper->getIconStash())) : QVariant();
        case Qt::UserRole: return slotRow.kind;
        // The pointer is wrapped even when null, so the variant keeps the record's type and can be
        // handed back to setData to empty a slot. In the skills model this role carries the GUI
        // wrapper instead.
        case GuiObjectRole: return QVariant::fromValue(artifact);
        default: return QVariant();
    }
}

bool HeroWearingEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Writes are taken under GuiObjectRole only, so an editor delegate has to pass that role
    // itself; a write with the usual Qt::EditRole returns false and changes nothing.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != 1 || role != GuiObjectRole)
        return false;
    const auto slot     = Core::ArtifactSlotType(m_slotRows[index.row()].slot);
    // recordOf gives null for a variant of another type as well, so such a value empties the slot
    // just as a null record does.
    const auto artifact = recordOf<Core::LibraryArtifact>(value);
    if (artifact)
        m_hero->artifactsOn[slot] = artifact;
    else
        m_hero->artifactsOn.erase(slot);
    emit dataChanged(index, index);
    return true;
}

QVariant HeroWearingEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header({tr("Slot"), tr("Artifact")}, section, orientation, role);
}

Qt::ItemFlags HeroWearingEditModel::flags(const QModelIndex& index) const
{
    return artifactFlags(index);
}

void HeroWearingEditModel::refresh()
{
    announce(*this, 1, 1);
}

// ---- HeroSkillsEditModel ----

namespace {

// The row count is fixed whatever the hero knows. Learning or dropping a skill therefore never
// inserts or removes model rows; it only changes what the rows show.
constexpr int s_skillRows = 8;

// The highest level the skill has: basic 0, advanced 1, expert 2.
int maxSkillLevel(const Core::LibrarySecondarySkill& skill)
{
    // Levels count from 0, so a skill with three levels gives 2.
    return int(skill.pres.levels.size()) - 1;
}

}

HeroSkillsEditModel::HeroSkillsEditModel(SkillsModel* skills, Core::AdventureHero* hero, QObject* parent)
    : QAbstractTableModel(parent)
    , m_skills(skills)
    , m_hero(hero)
{ }

HeroSkillsEditModel::~HeroSkillsEditModel() = default;

int HeroSkillsEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : s_skillRows;
}

int HeroSkillsEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

bool HeroSkillsEditModel::holdsSkill(int row) const
{
    // The bounds are tested first because the row is cast to size_t and used as an index. An entry
    // inside the list may still have a null skill, which counts as not held.
    return row >= 0 && row < int(m_hero->secSkills.size()) && m_hero->secSkills[size_t(row)].skill;
}

QVariant HeroSkillsEditModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const auto&                        skills = m_hero->secSkills;
    const bool                         inList = index.row() < int(skills.size());
    const Core::LibrarySecondarySkill* skill  = inList ? skills[size_t(index.row())].skill : nullptr;
    // Level -1 stands for a row past the end of the hero's list; the level column passes it on as
    // it is, and the skill column answers nothing for such rows.
    const int                          level  = inList ? skills[size_t(index.row())].level : -1;

    if (index.column() == 1) {
        if (role == Qt::DisplayRole)
            return GuiSkill::getSkillLevelName(level);
        if (role == Qt::EditRole)
            return level;
        return QVariant();
    }
    if (!skill || level < 0)
        return QVariant();
    const GuiSkill* wrapper = m_skills->find(skill);
    switch (role) {
        // The picture depends on the level as well as the skill, which is why a level edit must
        // also repaint column 0.
        case Qt::DecorationRole: return wrapper ? QVariant(fitted(wrapper->getIconSmall(level))) : QVariant();
        case Qt::DisplayRole: return wrapper ? QVariant(wrapper->getName(-1)) : QVariant();
        case SourceRecordRole: return QVariant::fromValue(skill);
        case GuiObjectRole: return wrapper ? QVariant::fromValue(wrapper) : QVariant();
        default: return QVariant();
    }
}

bool HeroSkillsEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    auto&     skills = m_hero->secSkills;
    const int row    = index.row();

    if (index.column() == 1 && role == Qt::EditRole) {
        // A level has no meaning without a skill, and the clamp below dereferences the skill
        // pointer, so empty rows are refused first.
        if (!holdsSkill(row))
            return false;
        Core::HeroSkill& entry = skills[size_t(row)];
        // With three levels the range is 0 to 2: a value of 5 is stored as 2, and -1 as 0.
        entry.level            = std::clamp(value.toInt(), 0, maxSkillLevel(*entry.skill));
        // The range starts at column 0 so that the skill's icon is redrawn for the new level.
        emit dataChanged(this->index(row, 0), index);
        return true;
    }
    if (index.column() != 0 || role != SourceRecordRole)
        return false;

    const auto* skill = recordOf<Core::LibrarySecondarySkill>(value);
    // A skill the hero has in another row, at any level, is not taken twice.
    for (size_t i = 0; i < skills.size(); ++i)
        if (skill && skills[i].skill == skill && int(i) != row)
            return false;
    // An occupied row either swaps its skill and keeps its level, or is erased, which moves later
    // skills up one row. Null on an empty row changes nothing.
    if (row < int(skills.size())) {
        if (skill)
            skills[size_t(row)].skill = skill;
        else
            skills.erase(skills.begin() + row);
    } else if (skill) {
        // The skill goes to the end of the list, not to the row edited: with three skills, a
        // choice made in row 6 appears in row 3.
        skills.push_back({skill, 0});
    }
    // Since an erase shifts rows and an append may land elsewhere, the whole table is announced
    // rather than the edited row.
    emit dataChanged(this->index(0, 0), this->index(s_skillRows - 1, 1));
    return true;
}

QVariant HeroSkillsEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header({tr("Skill"), tr("Level")}, section, orientation, role);
}

Qt::ItemFlags HeroSkillsEditModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    // Skill cells are editable even on empty rows, because that is how a skill is added. Level
    // cells follow the same holdsSkill test that setData applies, so no editor opens where the
    // write would be refused.
    if (index.column() == 0 || (index.column() == 1 && holdsSkill(index.row())))
        result |= Qt::ItemIsEditable;
    return result;
}

void HeroSkillsEditModel::refresh()
{
    // Both columns are announced, since a change to the hero can alter which skill sits in a row
    // as well as its level.
    announce(*this, 0, 1);
}

// ---- HeroSpellbookEditModel ----

HeroSpellbookEditModel::HeroSpellbookEditModel(SpellsModel* spells, Core::AdventureHero* hero, QObject* parent)
    : QAbstractListModel(parent)
    , m_spells(spells)
    , m_hero(hero)
    , m_filter(new SpellsFilterModel(this))
{
    // The filter decides which spells get a row, and rowCount, data and setData all go through it,
    // so one row number means the same spell in each.
    m_filter->setSourceModel(m_spells);
}

HeroSpellbookEditModel::~HeroSpellbookEditModel() = default;

int HeroSpellbookEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_filter->rowCount();
}

QVariant HeroSpellbookEditModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    // The check mark is the one thing read from the hero; all other roles come from the spell list
    // through the filter.
    if (role == Qt::CheckStateRole) {
        const auto* spell = recordAt<Core::LibrarySpell>(*m_filter, index.row());
        return int(m_hero->spellbook.count(spell) ? Qt::Checked : Qt::Unchecked);
    }
    const QVariant value = m_filter->index(index.row(), index.column()).data(role);
    return role == Qt::DecorationRole ? fittedValue(value) : value;
}

bool HeroSpellbookEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::CheckStateRole)
        return false;
    if (const auto* spell = recordAt<Core::LibrarySpell>(*m_filter, index.row())) {
        // Only a full check adds the spell; any other state, partial included, removes it. The
        // spell book is keyed by record, so checking a spell twice leaves one entry.
        if (value.toInt() == Qt::Checked)
            m_hero->spellbook.insert(spell);
        else
            m_hero->spellbook.erase(spell);
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags HeroSpellbookEditModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

void HeroSpellbookEditModel::refresh()
{
    announce(*this, 0, 0);
}

}
