/*
 * Keeps one wrapper per added record in row order and serves the wrappers to Qt views by role, and
 * to other code by record id or record pointer. addRecord appends the wrapper and enters its row
 * in two indexes; both find forms go through an index, while wrapperAt goes straight by row. The
 * typed models answer the picture roles they have and hand the remaining roles to the base data.
 * Wrapper pointers given out stay valid while records are added and end with clear or with the
 * model.
 */
#include "RecordListModels.hpp"

#include "PixmapFit.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <deque>
#include <unordered_map>

namespace Zarovia::Gui {

// ---- AbstractGuiWrapperListModel ----

template<class W>
struct AbstractGuiWrapperListModel<W>::Impl {
    // Declared first, so that the indexes go before the wrappers.
    std::deque<W>                          m_wrappers;
    // Both indexes hold row numbers into m_wrappers, so they are right only while rows are
    // appended at the end. Removing or sorting wrappers would need both rebuilt.
    std::unordered_map<const Record*, int> m_byRecord;
    std::unordered_map<std::string, int>   m_byId;
};

template<class W>
AbstractGuiWrapperListModel<W>::AbstractGuiWrapperListModel(
    Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : QAbstractListModel(parent)
    , m_impl(std::make_unique<Impl>())
    , m_graphicsLibrary(graphicsLibrary)
    , m_musicBox(musicBox)
{ }

template<class W>
AbstractGuiWrapperListModel<W>::~AbstractGuiWrapperListModel() = default;

// The record must not be null, since its id is read here. A record or id added twice gets a second
// row, and the index then points to the later one while the earlier row stays in the list.
template<class W>
void AbstractGuiWrapperListModel<W>::addRecord(const Record* record)
{
    // The size before the append is the row of the new wrapper: with 3 wrappers present it gets
    // row 3.
    const int row = int(m_impl->m_wrappers.size());
    // Appending to a deque does not move its present elements, so pointers from find and wrapperAt
    // survive further calls. A vector would break them when it grows.
    m_impl->m_wrappers.emplace_back(m_musicBox, m_graphicsLibrary, record);
    m_impl->m_byRecord[record] = row;
    m_impl->m_byId[record->id] = row;
}

template<class W>
void AbstractGuiWrapperListModel<W>::clear()
{
    // The reset has to begin before the data changes and end after it, so that views drop their
    // indexes and do not ask for rows that are gone. Callers must drop their wrapper pointers too.
    beginResetModel();
    m_impl->m_byRecord.clear();
    m_impl->m_byId.clear();
    m_impl->m_wrappers.clear();
    endResetModel();
}

template<class W>
const W* AbstractGuiWrapperListModel<W>::find(const std::string& id) const
{
    // Looks up without operator[], which would enter an unknown id with row 0 and make the first
    // wrapper answer for it.
    const auto it = m_impl->m_byId.find(id);
    return it == m_impl->m_byId.end() ? nullptr : &m_impl->m_wrappers[size_t(it->second)];
}

template<class W>
const W* AbstractGuiWrapperListModel<W>::find(const Record* record) const
{
    const auto it = m_impl->m_byRecord.find(record);
    return it == m_impl->m_byRecord.end() ? nullptr : &m_impl->m_wrappers[size_t(it->second)];
}

template<class W>
int AbstractGuiWrapperListModel<W>::rowCount(const QModelIndex& parent) const
{
    // A list: the rows have no children (views and proxies ask for them with the row as parent).
    return parent.isValid() ? 0 : int(m_impl->m_wrappers.size());
}

template<class W>
const W* AbstractGuiWrapperListModel<W>::wrapperAt(const QModelIndex& index) const
{
    // Covers the root index and a row past the end, such as one kept from before a clear. The
    // index's own model is not compared, so it must be an index of this model.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_impl->m_wrappers.size())
        return nullptr;
    return &m_impl->m_wrappers[size_t(index.row())];
}

template<class W>
QVariant AbstractGuiWrapperListModel<W>::data(const QModelIndex& index, int role) const
{
    const W* wrapper = wrapperAt(index);
    if (!wrapper)
        return QVariant();
    switch (role) {
        case Qt::DisplayRole: return wrapper->getName(-1);
        // The variant carries the bare pointer to the wrapper inside m_wrappers, not a copy, so a
        // receiver must not keep it beyond clear.
        case GuiObjectRole: return QVariant::fromValue(wrapper);
        case SourceRecordRole: return QVariant::fromValue(wrapper->getSource());
        default: return QVariant();
    }
}

// The member definitions above are visible in this source alone, so each wrapper type needs its
// instantiation here, matching the extern declaration in the header. A new typed model without one
// fails to link.
template class AbstractGuiWrapperListModel<GuiArtifact>;
template class AbstractGuiWrapperListModel<GuiFaction>;
template class AbstractGuiWrapperListModel<GuiHero>;
template class AbstractGuiWrapperListModel<GuiMapBank>;
template class AbstractGuiWrapperListModel<GuiPlayer>;
template class AbstractGuiWrapperListModel<GuiSkill>;
template class AbstractGuiWrapperListModel<GuiSpell>;
template class AbstractGuiWrapperListModel<GuiTerrain>;
template class AbstractGuiWrapperListModel<GuiUnit>;

// ---- typed models ----

namespace {

bool isIconRole(int role)
{
    return role == Qt::DecorationRole || role == IconSmallRole;
}

// Medium and large share one answer, so a model with a large picture gives the same one for both
// roles.
bool isLargeIconRole(int role)
{
    return role == IconMediumRole || role == IconLargeRole;
}

}

// These ids are matched exactly against the ids of the added records; with no match the finders
// return null.
const std::string ArtifactsModel::s_catapult  = "sod.artifact.battleMachine.catapult";
const std::string ArtifactsModel::s_spellbook = "sod.artifact.special.spellbook";

// The graphics library is used at once for the lock icon, so it must not be null here.
ArtifactsModel::ArtifactsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
    , m_lockIcon(graphicsLibrary->getPixmapByKey({"artifactsInventoryLock", 0, 0}))
{ }

ArtifactsModel::~ArtifactsModel() = default;

QVariant ArtifactsModel::data(const QModelIndex& index, int role) const
{
    // A missing picture in a list is a tile as high as a list row.
    if (isIconRole(role))
        return wrapperValue(index, [](const GuiArtifact& artifact) {
            return pictureOrName(artifact.getIconStash(), artifact.getName(), PictureSize::iconSmall);
        });
    // The picture is the same stash icon as for the small roles; only the size handed over for a
    // missing picture differs.
    if (isLargeIconRole(role))
        return wrapperValue(index, [](const GuiArtifact& artifact) {
            return pictureOrName(artifact.getIconStash(), artifact.getName(), PictureSize::icon);
        });
    return AbstractGuiWrapperListModel::data(index, role);
}

const GuiArtifact* ArtifactsModel::findCatapult() const
{
    return find(s_catapult);
}

const GuiArtifact* ArtifactsModel::findSpellbook() const
{
    return find(s_spellbook);
}

QPixmap ArtifactsModel::getLockIcon() const
{
    return m_lockIcon->get();
}

FactionsModel::FactionsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

FactionsModel::~FactionsModel() = default;

// There is no picture branch, so an icon role reaches the base and gives an empty variant.
QVariant FactionsModel::data(const QModelIndex& index, int role) const
{
    return AbstractGuiWrapperListModel::data(index, role);
}

HeroesModel::HeroesModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

HeroesModel::~HeroesModel() = default;

QVariant HeroesModel::data(const QModelIndex& index, int role) const
{
    // Heroes have a small size of their own, heroSmall, where the other lists with a name tile use
    // iconSmall.
    if (isIconRole(role))
        return wrapperValue(index,
            [](const GuiHero& hero) { return pictureOrName(hero.getPortraitSmall(), hero.getName(), PictureSize::heroSmall); });
    if (isLargeIconRole(role))
        return wrapperValue(index, [](const GuiHero& hero) {
            return pictureOrName(hero.getPortraitLarge(), hero.getName(), PictureSize::portraitLarge);
        });
    return AbstractGuiWrapperListModel::data(index, role);
}

const GuiHero* HeroesModel::find(const Core::LibraryHero* record) const
{
    // The base has to be named: a plain find(record) would choose this very override and recurse
    // without end. The skill, spell and unit models do the same for their provider interfaces.
    return AbstractGuiWrapperListModel::find(record);
}

MapBanksModel::MapBanksModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

MapBanksModel::~MapBanksModel() = default;

QVariant MapBanksModel::data(const QModelIndex& index, int role) const
{
    // The icon is passed on as it is, without a name tile in its place. Medium and large roles are
    // not handled, so they end as an empty variant in the base.
    if (isIconRole(role))
        return wrapperValue(index, &GuiMapBank::getIcon);
    if (role == VariantNamesRole)
        return wrapperValue(index, &GuiMapBank::getVariantNames);
    return AbstractGuiWrapperListModel::data(index, role);
}

PlayersModel::PlayersModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

PlayersModel::~PlayersModel() = default;

QVariant PlayersModel::data(const QModelIndex& index, int role) const
{
    if (isIconRole(role))
        return wrapperValue(index, &GuiPlayer::getIcon);
    return AbstractGuiWrapperListModel::data(index, role);
}

SkillsModel::SkillsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

SkillsModel::~SkillsModel() = default;

QVariant SkillsModel::data(const QModelIndex& index, int role) const
{
    // The argument 2 selects the expert picture, so the list shows a skill's icon at that level
    // whatever level a hero has.
    if (isIconRole(role))
        return wrapperValue(index,
            [](const GuiSkill& skill) { return pictureOrName(skill.getIconSmall(2), skill.getName(), PictureSize::iconSmall); });
    return AbstractGuiWrapperListModel::data(index, role);
}

const GuiSkill* SkillsModel::find(const Core::LibrarySecondarySkill* record) const
{
    return AbstractGuiWrapperListModel::find(record);
}

SpellsModel::SpellsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

SpellsModel::~SpellsModel() = default;

QVariant SpellsModel::data(const QModelIndex& index, int role) const
{
    // Only the small roles have a picture; a view that asks for a medium or large spell icon gets
    // an empty variant.
    if (isIconRole(role))
        return wrapperValue(index,
            [](const GuiSpell& spell) { return pictureOrName(spell.getIconInt(), spell.getName(), PictureSize::iconSmall); });
    return AbstractGuiWrapperListModel::data(index, role);
}

const GuiSpell* SpellsModel::find(const Core::LibrarySpell* record) const
{
    return AbstractGuiWrapperListModel::find(record);
}

TerrainsModel::TerrainsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

TerrainsModel::~TerrainsModel() = default;

QVariant TerrainsModel::data(const QModelIndex& index, int role) const
{
    if (isIconRole(role))
        return wrapperValue(index, &GuiTerrain::getIcon);
    return AbstractGuiWrapperListModel::data(index, role);
}

UnitsModel::UnitsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent)
    : AbstractGuiWrapperListModel(musicBox, graphicsLibrary, parent)
{ }

UnitsModel::~UnitsModel() = default;

QVariant UnitsModel::data(const QModelIndex& index, int role) const
{
    if (isIconRole(role))
        return wrapperValue(index,
            [](const GuiUnit& unit) { return pictureOrName(unit.getPortraitSmall(), unit.getName(), PictureSize::iconSmall); });
    // Without this branch the medium and large roles would come back empty from the base. The size
    // matches the large portrait, so a missing one keeps the space of a real one.
    if (isLargeIconRole(role))
        return wrapperValue(index, [](const GuiUnit& unit) {
            return pictureOrName(unit.getPortraitLarge(), unit.getName(), PictureSize::portraitLarge);
        });
    return AbstractGuiWrapperListModel::data(index, role);
}

const GuiUnit* UnitsModel::find(const Core::LibraryUnit* record) const
{
    return AbstractGuiWrapperListModel::find(record);
}

}
