/*
 * Stores the drawable items of a map and answers which of them lie on a cell. Each level nests its
 * items by priority, row, sub-priority and column, and addItem files an item under the keys it
 * carries at that moment. The two lookups return pointers into this storage, so their results must
 * not outlive the sprite map. The rest are shared tables, built once, with the names, colours and
 * filter groups of the layers and score attributes.
 */
#include "SpriteMap.hpp"

#include <QtCore/QCoreApplication>

#include <array>
#include <stdexcept>

namespace Zarovia {

// Returns the item itself so that calls can be chained; rows keep the order in which they were
// added, and a repeated key gives a second row.
SpriteMap::Item& SpriteMap::Item::addInfo(std::string key, std::string value)
{
    m_info.emplace_back(std::move(key), std::move(value));
    return *this;
}

SpriteMap::Item& SpriteMap::addItem(Item item)
{
    // The levels have to exist before items are added: none is created here, and an item for
    // another level throws before anything is stored. The negative test comes first because the
    // cast would turn -1 into a huge index.
    if (item.m_z < 0 || static_cast<size_t>(item.m_z) >= m_planes.size())
        throw std::out_of_range("level " + std::to_string(item.m_z) + " is beyond the " + std::to_string(m_planes.size())
            + " levels of the sprite map");
    ItemList& list = m_planes[static_cast<size_t>(item.m_z)].m_items[item.m_priority][item.m_y][item.m_subPriority][item.m_x];
    // Items with equal keys share one list in the order of their insertion. The returned reference
    // is to the stored item, as the argument has been moved from.
    list.push_back(std::move(item));
    return list.back();
}

// Matches only items whose own tile is (x, y), ignoring their masks, and gives one list per
// priority and sub-priority present there. A level outside the map gives an empty result.
std::vector<const SpriteMap::ItemList*> SpriteMap::findItems(int x, int y, int depth) const
{
    std::vector<const ItemList*> result;
    if (depth < 0 || static_cast<size_t>(depth) >= m_planes.size())
        return result;
    for (const auto& [priority, rows] : m_planes[static_cast<size_t>(depth)].m_items) {
        // find is used because operator[] would insert empty rows and cannot be called on a const
        // map.
        auto row = rows.find(y);
        if (row == rows.end())
            continue;
        for (const auto& [subPriority, columns] : row->second) {
            auto column = columns.find(x);
            if (column != columns.end())
                result.push_back(&column->second);
        }
    }
    return result;
}

std::vector<const SpriteMap::Item*> SpriteMap::itemsOnCell(int x, int y, int depth) const
{
    std::vector<const Item*> result;
    if (depth < 0 || static_cast<size_t>(depth) >= m_planes.size())
        return result;
    // Mask offsets point left and up from the item's tile, so only tiles right of and below the
    // cell can cover it.
    for (const auto& [priority, rows] : m_planes[static_cast<size_t>(depth)].m_items)
        for (auto row = rows.lower_bound(y); row != rows.end(); ++row)
            for (const auto& [subPriority, columns] : row->second)
                for (auto column = columns.lower_bound(x); column != columns.end(); ++column) {
                    // The offset runs from the item's tile to the cell: for an item at (10, 8) and
                    // the cell (9, 7) it is (-1, -1), and the item counts if either mask set holds
                    // that offset. An item on the cell itself counts whatever its mask says.
                    const Core::ObjectDefCombinedMask::Position offset{x - column->first, y - row->first};
                    for (const Item& item : column->second)
                        if ((offset.x == 0 && offset.y == 0) || item.m_mask.blocked.count(offset)
                            || item.m_mask.visitable.count(offset))
                            result.push_back(&item);
                }
    return result;
}

QString SpriteMap::layerToString(int layer)
{
    // The position in this table is the layer number, so it has to follow the order of the layer
    // values. The macro only marks the texts for extraction; they are translated at each call,
    // under the same "QObject" context.
    static constexpr std::array<const char*, 19> s_names{QT_TRANSLATE_NOOP("QObject", "Invalid"),
        QT_TRANSLATE_NOOP("QObject", "Terrain"), QT_TRANSLATE_NOOP("QObject", "Town"), QT_TRANSLATE_NOOP("QObject", "Hero"),
        QT_TRANSLATE_NOOP("QObject", "Resource"), QT_TRANSLATE_NOOP("QObject", "Artifact"),
        QT_TRANSLATE_NOOP("QObject", "Monster"), QT_TRANSLATE_NOOP("QObject", "Dwelling"), QT_TRANSLATE_NOOP("QObject", "Bank"),
        QT_TRANSLATE_NOOP("QObject", "Mine"), QT_TRANSLATE_NOOP("QObject", "Pandora"), QT_TRANSLATE_NOOP("QObject", "Shrine"),
        QT_TRANSLATE_NOOP("QObject", "SkillHut"), QT_TRANSLATE_NOOP("QObject", "Scholar"),
        QT_TRANSLATE_NOOP("QObject", "QuestHut"), QT_TRANSLATE_NOOP("QObject", "QuestGuard"),
        QT_TRANSLATE_NOOP("QObject", "GeneralVisitable"), QT_TRANSLATE_NOOP("QObject", "Decoration"),
        QT_TRANSLATE_NOOP("QObject", "Event")};
    // Zero, negative numbers and numbers past Event all fall back to "Invalid".
    const size_t                                 index = layer >= 1 && layer <= Event ? static_cast<size_t>(layer) : 0;
    return QCoreApplication::translate("QObject", s_names[index]);
}

QColor SpriteMap::layerColor(int layer)
{
    // Kinds that a player looks for stand out; decorations, most of a map's objects, stay dark.
    static const std::array<QColor, 19> s_colors{QColor(), QColor(), QColor(190, 120, 240), QColor(245, 245, 245),
        QColor(250, 210, 60), QColor(255, 140, 20), QColor(225, 40, 40), QColor(170, 110, 60), QColor(60, 170, 230),
        QColor(130, 130, 140), QColor(255, 110, 200), QColor(110, 230, 255), QColor(90, 210, 120), QColor(170, 235, 120),
        QColor(235, 185, 120), QColor(205, 150, 95), QColor(80, 110, 235), QColor(60, 70, 45), QColor(255, 255, 120)};
    // Layers before Town, terrain among them, and numbers past Event give an invalid QColor, so
    // callers need to check isValid() before painting with it.
    return layer >= Town && layer <= Event ? s_colors[static_cast<size_t>(layer)] : QColor();
}

// One mask, built on the first call and shared by reference: a single cell that is both blocked
// and visitable at offset (0, 0), the item's own tile.
const Core::ObjectDefCombinedMask& SpriteMap::oneTileMask()
{
    static const Core::ObjectDefCombinedMask s_mask = [] {
        Core::ObjectDefCombinedMask mask;
        mask.width  = 1;
        mask.height = 1;
        mask.rows   = {{Core::ObjectDefCombinedMask::Cell{1, 1}}};
        mask.blocked.insert({0, 0});
        mask.visitable.insert({0, 0});
        return mask;
    }();
    return s_mask;
}

const std::vector<SpriteMap::FilterCategory>& SpriteMap::layerCategories()
{
    static const std::vector<FilterCategory> s_categories = [] {
        // The list starts with one default-constructed entry, to which no layer is added. Then
        // comes one entry per layer from Terrain to Event with its text left empty, and the named
        // groups are last.
        std::vector<FilterCategory> result(1);
        for (int layer = Terrain; layer <= Event; ++layer)
            result.push_back({{layer}, {}});
        // The groups repeat layers that also have their own entry. Terrain, Town, Hero, Monster,
        // Decoration and Event are in neither group and can be picked only singly.
        result.push_back(
            {{Dwelling, Bank, Mine, Shrine, SkillHut, Scholar, QuestHut, QuestGuard, GeneralVisitable}, "Any visitable"});
        result.push_back({{Resource, Artifact, Pandora}, "Any pickable"});
        return result;
    }();
    return s_categories;
}

const std::vector<SpriteMap::FilterCategory>& SpriteMap::attrCategories()
{
    using A                                               = Core::ScoreAttr;
    static const std::vector<FilterCategory> s_categories = [] {
        std::vector<FilterCategory> result(1);
        // Built like layerCategories, with one entry for each number from Army to Support. An
        // attribute numbered outside that range would get no entry here.
        for (int attr = static_cast<int>(A::Army); attr <= static_cast<int>(A::Support); ++attr)
            result.push_back({{attr}, {}});
        // The categories hold plain ints, so the listed attributes are converted one by one into a
        // set.
        auto values = [](std::initializer_list<A> attrs) {
            std::set<int> result;
            for (A attr : attrs)
                result.insert(static_cast<int>(attr));
            return result;
        };
        result.push_back({values({A::Army, A::ArmyDwelling, A::ArmyAux}), "Any army"});
        result.push_back({values({A::ArtStat, A::ArtSupport, A::Control}), "Any art"});
        result.push_back({values({A::SpellOffensive, A::SpellCommon, A::SpellAny}), "Any spell"});
        result.push_back({values({A::Gold, A::Resource, A::ResourceGen, A::Experience, A::Upgrade, A::Support}), "Misc"});
        return result;
    }();
    return s_categories;
}

}
