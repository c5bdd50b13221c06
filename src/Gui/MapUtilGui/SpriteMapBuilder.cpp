/*
 * Turns a map into per-level planes of cells and sprite items, and offers two helpers, for debug
 * colours and for the set of generation ids. One Builder does the conversion in a single pass:
 * debug marks, tiles, object lists, an optional strict check, then the block and visit flags
 * derived from the stored items. Object positions have their level checked before anything is
 * stored, and a failure surfaces as a std::runtime_error naming the object's kind, index and
 * position. Missing sprites and missing defs are recorded along the way, and they end the build
 * only in strict mode.
 */
#include "SpriteMapBuilder.hpp"

#include "ViewSettings.hpp"

#include "Model/ZRMap.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "Logger.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zarovia {

namespace {

using Item = SpriteMap::Item;

// The position in the table is the numeric river type less one, so the order has to follow the
// enum: type 1 picks "clrrvr", type 4 "lavrvr". The road table works the same way.
constexpr std::array<const char*, 4> s_riverSprites{"clrrvr", "icyrvr", "mudrvr", "lavrvr"};
constexpr std::array<const char*, 3> s_roadSprites{"dirtrd", "gravrd", "cobbrd"};
// Read through spriteByType as well, so the artifact type counts from 1. A type outside 1..5 gives
// an empty id, for which makeItemForDefId makes no placeholder.
constexpr std::array<const char*, 5> s_randomArtifactSprites{"avarand", "avarnd1", "avarnd2", "avarnd3", "avarnd4"};
// Indexed directly by the random level, from 0, unlike the tables above: level 0 is "avwmrnd0" and
// level 7 "avwmon7".
constexpr std::array<const char*, 8> s_randomMonsterSprites{
    "avwmrnd0", "avwmon1", "avwmon2", "avwmon3", "avwmon4", "avwmon5", "avwmon6", "avwmon7"};

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// The sprite id of a river or road type counted from 1; empty outside the table.
template<size_t N>
std::string spriteByType(const std::array<const char*, N>& table, int type)
{
    // The lower bound is tested before the cast, since a negative type would turn into a huge
    // size_t. The last valid type equals N, which reads entry N - 1.
    return type >= 1 && static_cast<size_t>(type) <= N ? table[static_cast<size_t>(type) - 1] : "";
}

// Gives an invalid QColor unless there are exactly three components within 0..255, so a malformed
// record yields no colour instead of a wrong one.
QColor rgbColor(const std::vector<int32_t>& rgb)
{
    if (rgb.size() != 3 || std::any_of(rgb.begin(), rgb.end(), [](int32_t c) { return c < 0 || c > 255; }))
        return {};
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

// The stored colour has no leading '#', which QColor needs to read it as hex. No player gives an
// invalid colour, and markCells relies on that to tell unowned objects from owned ones.
QColor ownerColor(Core::LibraryPlayerConstPtr player)
{
    return player ? QColor(QString::fromStdString("#" + player->pres.color)) : QColor();
}

// The spell must not be null; callers test it first. A missing name throws, and the enclosing
// each() adds which object it was.
std::string englishName(Core::LibrarySpellConstPtr spell)
{
    auto it = spell->pres.name.ts.find("en_US");
    if (it == spell->pres.name.ts.end())
        throw std::runtime_error("spell '" + spell->id + "' has no \"en_US\" name");
    return it->second;
}

// Copies the guard, generation id and scores into the item, both as inspector rows and as fields.
// A guard of 0 and an empty generation id add no row. The position and priorities are left alone,
// so it may run on an item that is already stored.
void addScoreInfo(Item& item, const ZRCommonObject& object)
{
    if (object.m_guard != 0)
        item.addInfo("Guard", std::to_string(object.m_guard));
    if (!object.m_generationId.empty()) {
        item.addInfo("ScoreId", object.m_generationId);
        item.m_generationId = object.m_generationId;
    }
    item.m_score = object.m_score;
    for (const auto& [attr, value] : object.m_score)
        item.addInfo(ZRScoreSettings::attrToString(attr) + " Value", std::to_string(value));
}

// Towns, wandering heroes and every object list, in list order.
template<class F>
void forEachMapObject(const ZRMap& map, F&& f)
{
    const ZRMap::Objects& o    = map.m_objects;
    // The lists have different element types, so a generic lambda handles one list and the comma
    // fold calls it for the lists from left to right. The cast to the common base gives f one type
    // and a pointer that can be compared with the ones kept in m_rendered.
    auto                  each = [&](const auto&... lists) {
        auto one = [&](const auto& list) {
            for (const auto& object : list)
                f(static_cast<const ZRCommonObject&>(object));
        };
        (one(lists), ...);
    };
    // A list missing here escapes both the strict check and generationLayers, so a new object list
    // has to be added here as well as in Builder::addObjects.
    each(map.m_towns, map.m_wanderingHeroes, o.m_resources, o.m_resourcesRandom, o.m_artifacts, o.m_artifactsRandom, o.m_monsters,
        o.m_dwellings, o.m_randomDwellings, o.m_banks, o.m_obstacles, o.m_visitables, o.m_controlledVisitables, o.m_mines,
        o.m_abandonedMines, o.m_pandoras, o.m_shrines, o.m_skillHuts, o.m_scholars, o.m_questHuts, o.m_questGuards,
        o.m_localEvents, o.m_signs, o.m_garisons, o.m_heroPlaceholders, o.m_grails, o.m_unknownObjects);
}

// Meant for one build() per instance, because the result is moved out at the end. It holds
// references to the settings and the map, which have to outlive it.
class Builder {
public:
    Builder(const SpriteRenderSettings& settings, const ZRMap& map, const Gui::IGraphicsLibrary* graphics)
        : m_settings(settings)
        , m_map(map)
        , m_tiles(map.m_tileMap)
        , m_graphics(graphics)
    { }

    SpriteMap build()
    {
        // Has to come first: a negative depth would become an enormous plane count in the resize
        // below, and addTiles reads the tiles by these dimensions.
        checkTileMap();
        // The planes have to exist before the next steps, because cell() indexes them without a
        // check and addItem throws for a plane that does not exist.
        m_result.m_planes.resize(static_cast<size_t>(m_tiles.m_depth));
        addDebugMarks();
        addTiles();
        addObjects();
        // Runs after the objects are added, since it judges what they left in m_spriteMissing,
        // m_missingDefs and m_rendered.
        if (m_settings.m_strict)
            checkStrict();
        m_result.m_width  = m_tiles.m_width;
        m_result.m_height = m_tiles.m_height;
        m_result.m_depth  = m_tiles.m_depth;
        // Reads the masks and owner colours from the stored items, so it has to follow everything
        // that adds or changes an item.
        markCells();
        // A member is not moved implicitly on return; without std::move the whole map of items
        // would be copied.
        return std::move(m_result);
    }

private:
    void checkTileMap() const
    {
        // Widened to 64 bits before multiplying, as 50000 x 50000 x 1 already exceeds a 32-bit
        // int. Surplus tiles are accepted, too few are not.
        const int64_t w = m_tiles.m_width, h = m_tiles.m_height, d = m_tiles.m_depth;
        if (w < 0 || h < 0 || d < 0 || static_cast<int64_t>(m_tiles.m_tiles.size()) < w * h * d)
            throw std::runtime_error("The tile map holds " + std::to_string(m_tiles.m_tiles.size()) + " tiles for "
                + std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(d));
    }

    // Tests the level alone. The column and row need no bound for storage, since cells and items
    // sit in maps keyed by int and may lie outside the map's area.
    void checkLevel(const ZRPos& pos) const
    {
        if (pos.m_z < 0 || pos.m_z >= m_tiles.m_depth)
            throw std::runtime_error(
                "level " + std::to_string(pos.m_z) + " is beyond the map's " + std::to_string(m_tiles.m_depth) + " levels");
    }

    // Creates the cell when it is not there yet. The level has to be valid already, either through
    // checkLevel or by coming from a loop over the depth.
    SpriteMap::Cell& cell(int x, int y, int z) { return m_result.m_planes[static_cast<size_t>(z)].m_cells[y][x]; }

    void addDebugMarks()
    {
        for (size_t i = 0; i < m_map.m_debugTiles.size(); ++i) {
            const ZRDebugTile& tile = m_map.m_debugTiles[i];
            // The catch adds the index and position of the mark, as checkLevel knows nothing but
            // the level.
            try {
                checkLevel(tile.m_pos);
            } catch (const std::exception& e) {
                throw std::runtime_error("Can not draw the debug tile " + std::to_string(i) + " at "
                    + tile.m_pos.toPrintableString() + ": " + e.what());
            }
            SpriteMap::DebugMark mark;
            mark.m_brushColor  = makeDebugColor(tile.m_brushColor, tile.m_brushPalette, tile.m_brushAlpha);
            mark.m_penColor    = makeDebugColor(tile.m_penColor, tile.m_penPalette, tile.m_penAlpha);
            mark.m_textColor   = makeDebugColor(tile.m_textColor, tile.m_textPalette, tile.m_textAlpha);
            mark.m_shape       = tile.m_shape;
            mark.m_shapeRadius = tile.m_shapeRadius;
            mark.m_text        = QString::fromStdString(tile.m_text);
            // Marks on the same tile add up in list order; a later one does not replace an earlier
            // one.
            cell(tile.m_pos.m_x, tile.m_pos.m_y, tile.m_pos.m_z).m_debug.push_back(std::move(mark));
        }
    }

    void addTiles()
    {
        // Minimap colours per terrain record, looked up once.
        std::map<Core::LibraryTerrainConstPtr, std::pair<QColor, QColor>> colors;
        for (int z = 0; z < m_tiles.m_depth; ++z)
            for (int y = 0; y < m_tiles.m_height; ++y)
                for (int x = 0; x < m_tiles.m_width; ++x) {
                    const ZRTileMap::Tile& tile = m_tiles.get(x, y, z);
                    const ZRPos            pos(x, y, z);
                    if (tile.m_terrain) {
                        auto found = colors.find(tile.m_terrain);
                        // The raw colours are parsed at the first tile of a terrain and reused for
                        // the rest, so a large map does not repeat the conversion per tile.
                        if (found == colors.end())
                            found = colors
                                        .emplace(tile.m_terrain,
                                            std::make_pair(rgbColor(tile.m_terrain->pres.minimapBlocked),
                                                rgbColor(tile.m_terrain->pres.minimapUnblocked)))
                                        .first;
                        SpriteMap::Cell& c = cell(x, y, z);
                        c.m_colorBlocked   = found->second.first;
                        c.m_colorUnblocked = found->second.second;

                        const ZRTileMap::TileView& view = tile.m_terrainView;
                        // The priority of 0 passed here is a dummy: it would become 1000, but is
                        // replaced below before the item is stored.
                        Item                       item = makeItem(SpriteMap::Terrain, tile.m_terrain->pres.defFile, pos, 0);
                        item.m_spriteGroup              = view.m_view;
                        item.m_flipHor                  = view.m_flipHor;
                        item.m_flipVert                 = view.m_flipVert;
                        // Priority is the outermost key of the drawing order, so -1000 puts
                        // terrain beneath rivers at -999 and roads at -998, and those beneath an
                        // object with the usual 1000 minus its def's priority.
                        item.m_priority                 = -1000;
                        // Set whether or not the sprite loaded, so the tile can still be shown by
                        // its minimap colour without one.
                        item.m_tileColor                = c.m_colorUnblocked;
                        item.addInfo("id", tile.m_terrain->id)
                            .addInfo("view", std::to_string(view.m_view))
                            .addInfo("flipHor", boolText(view.m_flipHor))
                            .addInfo("flipVert", boolText(view.m_flipVert));
                        m_result.addItem(std::move(item));
                    }
                    // Rivers and roads do not depend on the terrain test above, so a tile without
                    // a terrain record can still carry them.
                    if (tile.m_riverType != RiverType::None)
                        addLayerPiece(
                            spriteByType(s_riverSprites, static_cast<int>(tile.m_riverType)), tile.m_riverView, pos, -999, false);
                    if (tile.m_roadType != RoadType::None)
                        addLayerPiece(
                            spriteByType(s_roadSprites, static_cast<int>(tile.m_roadType)), tile.m_roadView, pos, -998, true);
                }
    }

    // Shared by rivers and roads; shift is true for roads, whose sprites are offset by half a
    // tile. The mask is left as it is by default, so these pieces bring no footprint of their own.
    void addLayerPiece(const std::string& spriteId, const ZRTileMap::TileView& view, const ZRPos& pos, int priority, bool shift)
    {
        Item item            = makeItem(SpriteMap::Terrain, spriteId, pos, 0);
        item.m_spriteGroup   = view.m_view;
        item.m_flipHor       = view.m_flipHor;
        item.m_flipVert      = view.m_flipVert;
        item.m_shiftHalfTile = shift;
        item.m_priority      = priority;
        item.addInfo("flipHor", boolText(view.m_flipHor)).addInfo("flipVert", boolText(view.m_flipVert));
        m_result.addItem(std::move(item));
    }

    Item makeItem(int layer, const std::string& spriteId, const ZRPos& pos, int priority)
    {
        Item item;
        item.m_x        = pos.m_x;
        item.m_y        = pos.m_y;
        item.m_z        = pos.m_z;
        // Inverts the def's priority, because larger item priorities are drawn later: a def
        // priority of 10 becomes 990 and lies under one of 0 at 1000.
        item.m_priority = 1000 - priority;
        item.m_layer    = layer;
        if (m_graphics)
            item.m_sprite = m_graphics->getObjectAnimation(spriteId);
        // A null graphics library leaves the sprite empty and sets the flag too, so one such item
        // is enough to make a strict build throw. Otherwise the build goes on, and the item is
        // kept without a usable sprite.
        if (!item.m_sprite || !item.m_sprite->preload())
            m_spriteMissing = true;
        item.addInfo("def", spriteId);
        return item;
    }

    // Builds an item from a database def. With shiftToVisit, pos is the tile where the object is
    // visited and not the sprite's corner.
    Item makeItemForDef(int layer, Core::LibraryObjectDefConstPtr def, const ZRPos& pos, bool shiftToVisit)
    {
        if (!def)
            throw std::runtime_error("no object def");
        // A substitute lends its sprite and nothing else: priority and mask still come from the
        // object's own def, so the footprint stays right.
        const Core::LibraryObjectDef* spriteDef = def->substituteFor ? def->substituteFor : def;
        Item                          item      = makeItem(layer, spriteDef->id, pos, def->priority);
        item.m_mask                             = def->combinedMask;
        // Moves the anchor so that the first visitable cell falls on pos. With pos.m_x = 10 and an
        // offset of -1, the anchor becomes 11, and 11 - 1 is column 10 again. The row is not
        // adjusted.
        if (shiftToVisit && !item.m_mask.visitable.empty())
            item.m_x -= item.m_mask.visitable.begin()->x;
        if (spriteDef != def)
            item.addInfo("substDef", def->id);
        return item;
    }

    // With an object, a def id the database lacks gives a placeholder instead of an error.
    Item makeItemForDefId(
        int layer, const std::string& defId, const ZRPos& pos, bool shiftToVisit, const ZRCommonObject* object = nullptr)
    {
        // Tested inside the call and not once per build, so a map without a database fails only
        // when an object is looked up by def id.
        if (!m_map.m_database)
            throw std::runtime_error("the map has no game database");
        Core::LibraryObjectDefConstPtr def = m_map.m_database->objectDefs()->find(defId);
        // An empty id means the caller found no name at all, so it ends in the error below and not
        // in a placeholder.
        if (!def && object && !defId.empty())
            return makePlaceholder(layer, defId, *object, pos, shiftToVisit);
        if (!def)
            throw std::runtime_error("failed to find def id:" + defId);
        return makeItemForDef(layer, def, pos, shiftToVisit);
    }

    template<class Record>
    static Core::LibraryObjectDefConstPtr findDef(
        const Record* record, const Core::ObjectDefIndex& index, const char* what, bool mines = false)
    {
        // Callers read the record's id after this call without a test of their own, so the null
        // check here protects them as well.
        if (!record)
            throw std::runtime_error(std::string("the object has no ") + what + " record");
        Core::LibraryObjectDefConstPtr def;
        // Resources alone have a second def table, for mines. The branch is chosen at compile time
        // because other record types need not have a minesDefs member; for them the mines argument
        // has no effect.
        if constexpr (std::is_same_v<Record, Core::LibraryResource>)
            def = (mines ? record->minesDefs : record->objectDefs).get(index);
        else
            def = record->objectDefs.get(index);
        if (!def)
            throw std::runtime_error(
                std::string(what) + " '" + record->id + "' has no object def for the variant '" + index.variant + "'");
        return def;
    }

    // Positions outside the map and tiles without terrain count as land. The level is tested
    // separately because inBounds takes just the column and row.
    bool onWater(const ZRPos& pos) const
    {
        if (!m_tiles.inBounds(pos.m_x, pos.m_y) || pos.m_z < 0 || pos.m_z >= m_tiles.m_depth)
            return false;
        const Core::LibraryTerrainConstPtr terrain = m_tiles.get(pos).m_terrain;
        return terrain && terrain->id == "sod.terrain.water";
    }

    // Takes the def from the visitable record if there is one, otherwise from the object's fixed
    // def; makeItemForDef throws when that is null too. The "id" row exists only in the first
    // case. The returned reference is to the stored item, so the caller can go on filling in
    // non-key fields.
    Item& visitableItem(int layer, const ZRCommonVisitable& object)
    {
        if (object.m_visitableId) {
            Item& item = m_result.addItem(
                makeItemForDef(layer, findDef(object.m_visitableId, object.m_defIndex, "visitable"), object.m_pos, false));
            item.addInfo("id", object.m_visitableId->id);
            return item;
        }
        return m_result.addItem(makeItemForDef(layer, object.m_fixedDef, object.m_pos, false));
    }

    // Runs make for each object of the list, naming the object in any failure.
    template<class Object, class Make>
    void each(const char* kind, const std::vector<Object>& objects, Make&& make)
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            const Object& object = objects[i];
            // Registered by its address in the map's own list, which is why objects must be passed
            // by reference and not copied: checkStrict looks up the same addresses.
            m_rendered.insert(static_cast<const ZRCommonObject*>(&object));
            try {
                // Has to precede make, which may store an item in the plane of this level.
                checkLevel(object.m_pos);
                make(object);
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("Can not draw the ") + kind + " " + std::to_string(i) + " at "
                    + object.m_pos.toPrintableString() + ": " + e.what());
            }
        }
    }

    void addObjects();
    void addTown(const ZRTown& town);
    void addHero(const ZRHero& hero);
    void addBank(const ZRBank& bank);
    void addPandora(const ZRPandora& pandora);

    // The map's own def of an object (a map read from a legacy file), or null.
    const Core::LibraryObjectDef* mapDefOf(const ZRCommonObject& object) const
    {
        // The forced index points into the defs the map brought along. A negative or too large
        // value means there is no such def. The pointer refers to the map's own vector.
        const int32_t forced = object.m_defIndex.forcedIndex;
        if (forced >= 0 && static_cast<size_t>(forced) < m_map.m_objectDefs.size())
            return &m_map.m_objectDefs[static_cast<size_t>(forced)];
        return nullptr;
    }

    // An object whose def the database lacks: a placeholder over the footprint of the map's own
    // def (one tile without it), with one warning per def.
    Item makePlaceholder(int layer, const std::string& defId, const ZRCommonObject& object, const ZRPos& pos, bool shiftToVisit)
    {
        const Core::LibraryObjectDef* mapDef = mapDefOf(object);
        Item                          item;
        item.m_x           = pos.m_x;
        item.m_y           = pos.m_y;
        item.m_z           = pos.m_z;
        item.m_priority    = 1000 - (mapDef ? mapDef->priority : 0);
        item.m_layer       = layer;
        item.m_placeholder = true;
        // The footprint is rebuilt from the map's def in the same combined form a database def
        // has, so markCells treats both alike.
        if (mapDef)
            item.m_mask = Core::combineObjectDefMasks(
                Core::makeObjectDefMask(mapDef->blockMap, 1), Core::makeObjectDefMask(mapDef->visitMap, 0));
        // Without a footprint the placeholder would have no box to draw and would mark no cell.
        if (item.m_mask.blocked.empty() && item.m_mask.visitable.empty())
            item.m_mask = SpriteMap::oneTileMask();
        // The same shift as in makeItemForDef, so a placeholder hero or monster is visited on the
        // tile its real sprite would be.
        if (shiftToVisit && !item.m_mask.visitable.empty())
            item.m_x -= item.m_mask.visitable.begin()->x;
        item.addInfo("def", defId).addInfo("placeholder", "the database has no such def");
        // insert reports true just for the first object with this id, which limits the log to one
        // line per def. The set also feeds the strict check.
        if (m_missingDefs.insert(defId).second)
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "The database has no object def '" << defId << "'; its objects are drawn as placeholders";
        return item;
    }

    void checkStrict() const
    {
        // Missing defs are reported before missing sprites because they name the cause. The set
        // makes the list sorted and free of repeats.
        if (!m_missingDefs.empty()) {
            std::string list;
            for (const std::string& id : m_missingDefs)
                list += (list.empty() ? "" : ", ") + id;
            throw std::runtime_error("The database has no object defs for: " + list);
        }
        if (m_spriteMissing)
            throw std::runtime_error("Some sprites are missing; make sure to convert all data from LOD files!");
        size_t missed = 0;
        // Counts the map's objects that never went through each(), which happens when a list is
        // known to forEachMapObject but not handled in addObjects.
        forEachMapObject(m_map, [&](const ZRCommonObject& object) { missed += m_rendered.count(&object) ? 0 : 1; });
        if (missed)
            throw std::runtime_error("Not all objects are rendered: " + std::to_string(missed));
    }

    // Walks the items in drawing order and projects their masks onto the cells. Offsets are
    // relative to the item's anchor, and a cell is created where none exists, even beyond the
    // map's edge.
    void markCells()
    {
        for (size_t z = 0; z < m_result.m_planes.size(); ++z) {
            SpriteMap::Plane& plane = m_result.m_planes[z];
            for (const auto& [priority, rows] : plane.m_items)
                for (const auto& [y, subs] : rows)
                    for (const auto& [sub, columns] : subs)
                        for (const auto& [x, items] : columns)
                            for (const Item& item : items) {
                                for (const auto& offset : item.m_mask.blocked) {
                                    SpriteMap::Cell& c = plane.m_cells[item.m_y + offset.y][item.m_x + offset.x];
                                    c.m_blocked        = true;
                                    // Where owned objects overlap, the one drawn last decides the
                                    // colour. An unowned object blocks the cell but leaves an
                                    // owner colour set earlier in place.
                                    if (item.m_keyColor.isValid()) {
                                        c.m_colorOwner = item.m_keyColor;
                                        c.m_hasOwner   = true;
                                    }
                                }
                                for (const auto& offset : item.m_mask.visitable)
                                    plane.m_cells[item.m_y + offset.y][item.m_x + offset.x].m_visitable = true;
                            }
        }
    }

    const SpriteRenderSettings&     m_settings;
    const ZRMap&                    m_map;
    const ZRTileMap&                m_tiles;
    const Gui::IGraphicsLibrary*    m_graphics;
    SpriteMap                       m_result;
    // Set by makeItem alone; placeholders bypass it and are recorded in m_missingDefs instead.
    bool                            m_spriteMissing = false;
    std::set<const ZRCommonObject*> m_rendered;
    std::set<std::string>           m_missingDefs;
};

void Builder::addObjects()
{
    using L                      = SpriteMap::Layer;
    const ZRMap::Objects&      o = m_map.m_objects;
    // For records whose objects carry no variant of their own: resources, artifacts and units.
    const Core::ObjectDefIndex noIndex;

    each("town", m_map.m_towns, [&](const ZRTown& town) { addTown(town); });
    each("hero", m_map.m_wanderingHeroes, [&](const ZRHero& hero) { addHero(hero); });
    each("resource", o.m_resources, [&](const ZRResource& object) {
        Item& item =
            m_result.addItem(makeItemForDef(L::Resource, findDef(object.m_id, noIndex, "resource"), object.m_pos, false));
        addScoreInfo(item, object);
        item.addInfo("amount", std::to_string(object.m_amount));
        // Amounts from 5000 up are cut to whole thousands, so 5000 and 5999 both read "5 K" while
        // 4999 stays "4999". The inspector row keeps the exact number.
        std::string text =
            object.m_amount >= 5000 ? std::to_string(object.m_amount / 1000) + " K" : std::to_string(object.m_amount);
        // Zero stands for an amount the map does not fix, hence the question mark.
        item.m_overlayText       = text == "0" ? "?" : text;
        item.m_overlayTextColumn = 0;
    });
    // The object is passed along so that a database without this def gives a placeholder and not
    // an error.
    each("random resource", o.m_resourcesRandom, [&](const ZRRandomResource& object) {
        m_result.addItem(makeItemForDefId(L::Resource, "avtrndm0", object.m_pos, false, &object));
    });
    each("artifact", o.m_artifacts, [&](const ZRArtifact& object) {
        Item& item =
            m_result.addItem(makeItemForDef(L::Artifact, findDef(object.m_id, noIndex, "artifact"), object.m_pos, false));
        item.addInfo("id", object.m_id->id);
        addScoreInfo(item, object);
        if (object.m_id->scrollSpell) {
            item.m_overlayText       = englishName(object.m_id->scrollSpell);
            item.m_overlayTextColumn = 0;
        }
    });
    each("random artifact", o.m_artifactsRandom, [&](const ZRRandomArtifact& object) {
        m_result.addItem(makeItemForDefId(
            L::Artifact, spriteByType(s_randomArtifactSprites, static_cast<int>(object.m_type)), object.m_pos, false, &object));
    });
    each("monster", o.m_monsters, [&](const ZRMonster& object) {
        Item* item = nullptr;
        // A negative level means a specific unit; 0 and above is a random monster of that level,
        // which has a sprite id but no unit record to look up.
        if (object.m_randomLevel < 0) {
            item = &m_result.addItem(makeItemForDef(L::Monster, findDef(object.m_id, noIndex, "unit"), object.m_pos, true));
            item->addInfo("id", object.m_id->id);
        } else {
            // Levels 0 to 7 have a sprite; level 8 would read past the table.
            if (static_cast<size_t>(object.m_randomLevel) >= s_randomMonsterSprites.size())
                throw std::runtime_error("random monster level " + std::to_string(object.m_randomLevel) + " has no sprite");
            const std::string id = s_randomMonsterSprites[static_cast<size_t>(object.m_randomLevel)];
            item                 = &m_result.addItem(makeItemForDefId(L::Monster, id, object.m_pos, true, &object));
            item->addInfo("id", id);
        }
        item->addInfo("count", std::to_string(object.m_count)).addInfo("value", std::to_string(object.m_guardValue));
        addScoreInfo(*item, object);
        // A count of 0 shows as "?", and an upgraded stack adds " u", so 0 with an upgrade reads
        // "? u".
        const std::string count = object.m_count == 0 ? "?" : std::to_string(object.m_count);
        item->m_overlayText     = object.m_upgradedStack == ZRMonster::UpgradedStack::Yes ? count + " u" : count;
    });
    each("dwelling", o.m_dwellings, [&](const ZRDwelling& object) {
        Item& item = m_result.addItem(
            makeItemForDef(L::Dwelling, findDef(object.m_id, object.m_defIndex, "dwelling"), object.m_pos, false));
        item.addInfo("id", object.m_id->id);
        item.m_keyColor = ownerColor(object.m_player);
        addScoreInfo(item, object);
    });
    each("random dwelling", o.m_randomDwellings, [&](const ZRRandomDwelling& object) {
        // Here m_id is the object def itself and not a dwelling record, so no lookup through
        // findDef is needed.
        Item& item = m_result.addItem(makeItemForDef(L::Dwelling, object.m_id, object.m_pos, false));
        item.addInfo("id", object.m_id->id);
        item.m_keyColor = ownerColor(object.m_player);
        addScoreInfo(item, object);
    });
    each("mine", o.m_mines, [&](const ZRMine& object) {
        // The true selects the resource's mine defs; without it the mine would be drawn as a pile
        // of the resource.
        Item& item = m_result.addItem(
            makeItemForDef(L::Mine, findDef(object.m_id, object.m_defIndex, "resource", true), object.m_pos, false));
        item.addInfo("id", object.m_id->id);
        item.m_keyColor = ownerColor(object.m_player);
        addScoreInfo(item, object);
    });
    each("abandoned mine", o.m_abandonedMines,
        [&](const ZRAbandonedMine& object) { addScoreInfo(visitableItem(L::Mine, object), object); });
    each("bank", o.m_banks, [&](const ZRBank& bank) { addBank(bank); });
    each("obstacle", o.m_obstacles, [&](const ZRObstacle& object) {
        Item item = makeItemForDef(L::Decoration, findDef(object.m_id, object.m_defIndex, "obstacle"), object.m_pos, false);
        item.addInfo("id", object.m_id->id);
        // Draws the obstacle before items of sub-priority 0 in the same priority and row. It is
        // one of the keys addItem files the item under, so it has to be set before storing; a
        // later change would leave the item in its old place.
        item.m_subPriority = -1;
        addScoreInfo(m_result.addItem(std::move(item)), object);
    });
    each("visitable", o.m_visitables,
        [&](const ZRVisitable& object) { addScoreInfo(visitableItem(L::GeneralVisitable, object), object); });
    each("controlled visitable", o.m_controlledVisitables, [&](const ZRControlledVisitable& object) {
        Item& item      = visitableItem(L::GeneralVisitable, object);
        item.m_keyColor = ownerColor(object.m_player);
        addScoreInfo(item, object);
    });
    each("shrine", o.m_shrines, [&](const ZRShrine& object) {
        Item& item = visitableItem(L::Shrine, object);
        addScoreInfo(item, object);
        if (object.m_spellId) {
            item.m_overlayText       = englishName(object.m_spellId);
            item.m_overlayTextColumn = 0;
        }
    });
    each("skill hut", o.m_skillHuts, [&](const ZRSkillHut& object) { addScoreInfo(visitableItem(L::SkillHut, object), object); });
    each("scholar", o.m_scholars, [&](const ZRScholar& object) { addScoreInfo(visitableItem(L::Scholar, object), object); });
    each("quest hut", o.m_questHuts, [&](const ZRQuestHut& object) { addScoreInfo(visitableItem(L::QuestHut, object), object); });
    each("quest guard", o.m_questGuards,
        [&](const ZRQuestGuard& object) { addScoreInfo(visitableItem(L::QuestGuard, object), object); });
    each("local event", o.m_localEvents, [&](const ZRLocalEvent& object) {
        Item item   = makeItemForDefId(L::Event, "avzevnt0", object.m_pos, false, &object);
        // Replaces the def's own mask, so the event always occupies exactly its tile, whether it
        // got a sprite or a placeholder.
        item.m_mask = SpriteMap::oneTileMask();
        addScoreInfo(m_result.addItem(std::move(item)), object);
    });
    each("sign", o.m_signs, [&](const ZRSign& object) { addScoreInfo(visitableItem(L::Decoration, object), object); });
    each("garrison", o.m_garisons, [&](const ZRGarison& object) { addScoreInfo(visitableItem(L::Bank, object), object); });
    // A placeholder keeps the position the legacy map stores, its def's anchor (a hero's is one
    // column right of the tile it stands on).
    each("hero placeholder", o.m_heroPlaceholders, [&](const ZRHeroPlaceholder& object) {
        addScoreInfo(m_result.addItem(makeItemForDefId(L::Hero, "ahplace", object.m_pos, false, &object)), object);
    });
    each("grail", o.m_grails, [&](const ZRGrail& object) {
        addScoreInfo(m_result.addItem(makeItemForDefId(L::Artifact, "avzgrail", object.m_pos, false, &object)), object);
    });
    each("unknown object", o.m_unknownObjects, [&](const ZRUnknownObject& object) {
        // The map gives just a def id here, so a known def is drawn normally and an unknown one as
        // a placeholder with the footprint the map supplies.
        Item item          = makeItemForDefId(L::Decoration, object.m_defId, object.m_pos, false, &object);
        item.m_subPriority = -1;
        addScoreInfo(m_result.addItem(std::move(item)), object);
    });
    each("pandora", o.m_pandoras, [&](const ZRPandora& pandora) { addPandora(pandora); });
}

void Builder::addTown(const ZRTown& town)
{
    std::string variant;
    // The town's sprite variant follows its buildings when they are listed; the plain fort flag
    // counts only when they are not. With neither, the variant stays empty.
    if (town.m_hasCustomBuildings) {
        std::set<std::string> ids;
        for (Core::LibraryBuildingConstPtr building : town.m_buildings)
            if (building)
                ids.insert(building->id);
        // Ordered from weakest to strongest, since the loop does not stop at a match and the last
        // one wins: a town with "fort1" and "fort3" gives "CAS", and "townHall3" added to them
        // gives "CAP".
        const std::pair<const char*, const char*> rules[] = {
            {"fort1", "FORT"}, {"fort2", "CIT"}, {"fort3", "CAS"}, {"townHall3", "CAP"}};
        for (const auto& [building, name] : rules)
            if (ids.count(building))
                variant = name;
    } else if (town.m_hasFort) {
        variant = "FORT";
    }
    // A faction takes precedence over the random town def. An unknown variant already throws
    // inside findDef, so the test below covers a town with neither.
    Core::LibraryObjectDefConstPtr def =
        town.m_factionId ? findDef(town.m_factionId, Core::ObjectDefIndex{variant, {}, -1}, "faction") : town.m_randomId;
    if (!def)
        throw std::runtime_error("the town has neither a faction nor a random town def");
    Item& item = m_result.addItem(makeItemForDef(SpriteMap::Town, def, town.m_pos, false));
    item.addInfo("player", town.m_player ? town.m_player->untranslatedName : std::string())
        .addInfo("fort", boolText(town.m_hasFort));
    item.m_keyColor = ownerColor(town.m_player);
}

void Builder::addHero(const ZRHero& hero)
{
    // A class without a sprite for the hero's place (a boat): the def the map draws the hero with,
    // a placeholder where the database lacks it too; without a def of the map, the class is named.
    std::string                   defId  = hero.findDefId(onWater(hero.m_pos));
    const Core::LibraryObjectDef* mapDef = mapDefOf(hero);
    if (defId.empty())
        defId = mapDef ? mapDef->id : hero.getDefId(onWater(hero.m_pos));
    Item item       = makeItemForDefId(SpriteMap::Hero, defId, hero.m_pos, true, &hero);
    // Overrides the def's priority with fixed values: a free hero is drawn above an object at
    // 1000, a prison on a level with it.
    item.m_priority = hero.m_isPrison ? 1000 : 1001;
    if (const Core::LibraryHeroConstPtr library = hero.m_data.m_army.hero.library)
        item.addInfo("id", library->id);
    m_result.addItem(std::move(item));
    if (!hero.m_isPrison) {
        // The owner's flag is an item of its own with no sprite, one row above the hero's tile.
        // Its priority of 1002 has it drawn after the hero at 1001. It uses the hero's position
        // and not the shifted anchor.
        Item flag;
        flag.m_x         = hero.m_pos.m_x;
        flag.m_y         = hero.m_pos.m_y - 1;
        flag.m_z         = hero.m_pos.m_z;
        flag.m_priority  = 1002;
        flag.m_flagColor = ownerColor(hero.m_player);
        m_result.addItem(std::move(flag));
    }
}

void Builder::addBank(const ZRBank& bank)
{
    // The reference stays valid while artifacts are added below, because they go into lists of
    // other columns, two or three to the left of the bank.
    Item& item =
        m_result.addItem(makeItemForDef(SpriteMap::Bank, findDef(bank.m_id, bank.m_defIndex, "bank"), bank.m_pos, false));
    // A negative variant shows as "R"; others are counted from 1, so variant 0 reads "1". The
    // widening keeps the largest int from overflowing when 1 is added.
    const std::string size = bank.m_guardsVariant < 0 ? "R" : std::to_string(int64_t(bank.m_guardsVariant) + 1);
    item.addInfo("id", bank.m_id->id).addInfo("size", size);
    item.m_overlayText     = bank.m_upgradedStack == ZRBank::UpgradedStack::Yes ? size + " u" : size;
    item.m_overlayTextSize = 16;
    addScoreInfo(item, bank);

    // A lone artifact is drawn more transparent than several.
    const double opacity = bank.m_artifacts.size() == 1 ? 0.7 : 0.9;
    for (size_t i = 0; i < bank.m_artifacts.size(); ++i) {
        // An artifact that never stands on the map has no def to draw over the bank: the bank's
        // own item names it.
        if (bank.m_artifacts[i] && bank.m_artifacts[i]->objectDefs.m.empty()) {
            item.addInfo("artifact", bank.m_artifacts[i]->id);
            // The index still advances, so the slot of a skipped artifact stays empty and the
            // others keep their places.
            continue;
        }
        const int   index = static_cast<int>(i);
        // Fills two columns from the bottom up: with the bank at (10, 5), artifacts 0 to 3 land on
        // (8, 5), (7, 5), (8, 4) and (7, 4).
        const ZRPos pos(bank.m_pos.m_x - 2 - index % 2, bank.m_pos.m_y - index / 2, bank.m_pos.m_z);
        Item        artifact =
            makeItemForDef(SpriteMap::Artifact, findDef(bank.m_artifacts[i], Core::ObjectDefIndex{}, "artifact"), pos, false);
        artifact.m_priority    = 1002;
        artifact.m_opacity     = opacity;
        // The picture lies on tiles the bank may not occupy, so its mask is cleared to keep
        // markCells from blocking them.
        artifact.m_mask        = {};
        artifact.m_overlayOnly = true;
        addScoreInfo(m_result.addItem(std::move(artifact)), bank);
    }
}

void Builder::addPandora(const ZRPandora& pandora)
{
    // Only the first unit of the reward is pictured, one column to the right of the box, as a
    // translucent overlay without a footprint.
    const std::vector<Core::UnitWithCount>& units = pandora.m_reward.units;
    if (!units.empty()) {
        const ZRPos pos(pandora.m_pos.m_x + 1, pandora.m_pos.m_y, pandora.m_pos.m_z);
        Item        unit = makeItemForDef(SpriteMap::Monster, findDef(units[0].id, Core::ObjectDefIndex{}, "unit"), pos, false);
        unit.addInfo("id", units[0].id->id).addInfo("count", std::to_string(units[0].n));
        unit.m_opacity     = 0.7;
        unit.m_overlayOnly = true;
        unit.m_mask        = {};
        addScoreInfo(m_result.addItem(std::move(unit)), pandora);
    }
    // The box has a separate def for water, so the terrain under it decides the id. Its mask is
    // then reduced to one tile like that of a local event.
    Item box =
        makeItemForDefId(SpriteMap::Pandora, onWater(pandora.m_pos) ? "ava0128w" : "ava0128", pandora.m_pos, false, &pandora);
    box.m_mask              = SpriteMap::oneTileMask();
    box.m_overlayText       = pandora.m_key;
    box.m_overlayTextColumn = 0;
    addScoreInfo(m_result.addItem(std::move(box)), pandora);
}

// Hue palettes of 6, 8, 12 and 16 entries, in degrees.
constexpr std::array<int, 6>  s_palette6{13, 45, 132, 183, 210, 314};
constexpr std::array<int, 8>  s_palette8{8, 38, 61, 163, 187, 208, 266, 325};
constexpr std::array<int, 12> s_palette12{7, 31, 45, 64, 138, 171, 187, 200, 214, 273, 307, 335};
constexpr std::array<int, 16> s_palette16{10, 28, 39, 50, 68, 108, 161, 177, 188, 198, 209, 220, 276, 297, 324, 341};

// Replaces hue, an index from 0, by a hue in degrees if the palette has at least paletteSize
// entries; otherwise it returns false and leaves hue untouched. paletteSize must be at least 1 and
// hue not negative.
template<size_t N>
bool pickHue(const std::array<int, N>& palette, int paletteSize, int& hue)
{
    if (static_cast<size_t>(paletteSize) > N)
        return false;
    // An index past the requested size takes its last entry: with size 6, index 9 becomes 5 and
    // gives 314.
    hue = palette[static_cast<size_t>(std::min(hue, paletteSize - 1))];
    return true;
}

}

// graphics may be null; the items then carry no sprites. Throws std::runtime_error when the tile
// map is too small or an object can not be drawn.
SpriteMap buildSpriteMap(const SpriteRenderSettings& settings, const ZRMap& map, const Gui::IGraphicsLibrary* graphics)
{
    return Builder(settings, map, graphics).build();
}

// Collects the distinct non-empty generation ids in sorted order; the same ids are stored in the
// items by addScoreInfo.
std::set<std::string> generationLayers(const ZRMap& map)
{
    std::set<std::string> result;
    forEachMapObject(map, [&](const ZRCommonObject& object) {
        if (!object.m_generationId.empty())
            result.insert(object.m_generationId);
    });
    return result;
}

QColor makeDebugColor(int value, int paletteSize, int alpha)
{
    // QColor accepts alpha just within 0..255; other values would give an invalid colour.
    alpha = std::clamp(alpha, 0, 255);
    // Zero means no colour at all and ignores alpha, while -1 is black and -2 white with the given
    // alpha.
    if (value == 0)
        return QColor(0, 0, 0, 0);
    if (value == -1)
        return QColor(0, 0, 0, alpha);
    if (value == -2)
        return QColor(255, 255, 255, alpha);
    // Values count from 1, so 1 becomes index or hue 0. The subtraction is done in 64 bits because
    // the smallest int less one would overflow. Values below -2 end up at 0, those above 360 at
    // 359.
    int hue = static_cast<int>(std::clamp<int64_t>(int64_t(value) - 1, 0, 359));
    // The chain stops at the smallest palette that is large enough: value 3 with size 7 uses the
    // one of 8 entries and gives 61. A size above 16 fits none, and a size of 0 or less skips the
    // lookup; in both cases hue is taken directly as degrees, so value 121 gives 120.
    if (paletteSize > 0)
        pickHue(s_palette6, paletteSize, hue) || pickHue(s_palette8, paletteSize, hue) || pickHue(s_palette12, paletteSize, hue)
            || pickHue(s_palette16, paletteSize, hue);
    return QColor::fromHsv(hue, 255, 255, alpha);
}

}
