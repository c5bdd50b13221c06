#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include "IGraphicsLibrary.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Values/ScoreAttr.hpp"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia {

// The drawable form of a native map: per level the cells (minimap colours, block and visit flags,
// debug marks) and the sprite items in drawing order. It keeps no pointer into the map it was built
// from; sprite handles and database records outlive it.
struct ZRMAPUTILGUI_EXPORT SpriteMap {
    // Object kind of an item; the values are stored and compared as int.
    enum Layer : int
    {
        Invalid          = 0,
        Terrain          = 1,
        Town             = 2,
        Hero             = 3,
        Resource         = 4,
        Artifact         = 5,
        Monster          = 6,
        Dwelling         = 7,
        Bank             = 8,
        Mine             = 9,
        Pandora          = 10,
        Shrine           = 11,
        SkillHut         = 12,
        Scholar          = 13,
        QuestHut         = 14,
        QuestGuard       = 15,
        GeneralVisitable = 16,
        Decoration       = 17,
        Event            = 18,
    };

    struct DebugMark {
        QColor  m_brushColor;
        QColor  m_penColor;
        QColor  m_textColor;
        int     m_shape       = 0; // 0 none, 1 circle, 2 square
        int     m_shapeRadius = 0; // quarter tiles, drawn clamped to 1..4
        QString m_text;
    };

    struct Cell {
        QColor                 m_colorUnblocked;
        QColor                 m_colorBlocked;
        QColor                 m_colorOwner;
        bool                   m_blocked   = false;
        bool                   m_visitable = false;
        bool                   m_hasOwner  = false;
        std::vector<DebugMark> m_debug;
    };

    // One sprite, flag glyph or text overlay at one tile; (m_x, m_y) is the tile under the sprite's
    // bottom-right corner.
    struct Item {
        Gui::IAsyncSpritePtr                             m_sprite;
        QColor                                           m_keyColor;
        QColor                                           m_flagColor; // valid: drawn as the flag glyph instead of a sprite
        int                                              m_layer         = Invalid;
        int                                              m_spriteGroup   = 0;
        bool                                             m_flipHor       = false;
        bool                                             m_flipVert      = false;
        bool                                             m_shiftHalfTile = false;
        bool                                             m_overlayOnly   = false;
        bool                                             m_placeholder   = false; // drawn as a box over its mask
        QColor                                           m_tileColor; // a terrain tile without its sprite: its minimap colour
        int                                              m_x           = 0;
        int                                              m_y           = 0;
        int                                              m_z           = 0;
        int                                              m_priority    = 0;
        int                                              m_subPriority = 0;
        double                                           m_opacity     = 1.0;
        Core::ObjectDefCombinedMask                      m_mask;
        std::map<Core::ScoreAttr, int64_t>               m_score;
        std::vector<std::pair<std::string, std::string>> m_info; // inspector rows
        std::string                                      m_generationId;
        std::string                                      m_overlayText;
        int                                              m_overlayTextColumn = -1;
        int                                              m_overlayTextSize   = 12;

        Item& addInfo(std::string key, std::string value);
    };

    // Keys of m_items: priority, row, sub-priority, column; the nesting is the drawing order.
    using ItemList = std::vector<Item>;
    using ItemRow  = std::map<int, std::map<int, ItemList>>;

    struct Plane {
        std::map<int, std::map<int, Cell>>    m_cells; // y, x
        std::map<int, std::map<int, ItemRow>> m_items; // priority, y, then ItemRow
    };

    struct FilterCategory {
        std::set<int> m_values;
        std::string   m_name; // empty: named by its single value
    };

    std::vector<Plane> m_planes; // index = level
    int                m_width  = 0;
    int                m_height = 0;
    int                m_depth  = 0;

    // Stores the item under its keys in plane m_z and returns the stored copy; throws
    // std::out_of_range when that plane does not exist.
    Item& addItem(Item item);
    // The item lists at the cell, by ascending priority and then sub-priority; empty for a level
    // outside the planes.
    std::vector<const ItemList*> findItems(int x, int y, int depth) const;
    // The items on the cell: those of its tile and those whose block or visit cells cover it, in
    // drawing order; empty for a level outside the planes.
    std::vector<const Item*> itemsOnCell(int x, int y, int depth) const;

    // The translated display text of a layer; "Invalid" outside 1..18.
    static QString layerToString(int layer);
    // The colour of an object's footprint while its sprite is missing; invalid for Invalid and
    // Terrain and outside 1..18.
    static QColor layerColor(int layer);
    // The mask of a single blocked and visitable tile.
    static const Core::ObjectDefCombinedMask& oneTileMask();
    // The choices of the layer and attribute filters; entry 0 stands for no filter.
    static const std::vector<FilterCategory>& layerCategories();
    static const std::vector<FilterCategory>& attrCategories();
};

}
