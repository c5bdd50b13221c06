#pragma once

// Small legacy maps built in code, object by object, over the defs of a game database; and the
// maps that hold what real maps stored and the native form once lost.

#include "Legacy/H3MDefRegistry.hpp"
#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Model/ZRMap.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Testing {

// A map of size by size tiles of one terrain with its player list, for objects placed by hand.
inline H3MMap smallLegacyMap(MapFormat format, uint32_t ver1, uint32_t size)
{
    H3MMap map;
    map.m_format         = format;
    map.m_hotaVer.m_ver1 = ver1;
    map.updateFeatures();
    map.prepareArrays();
    map.m_tiles.m_size = size;
    map.m_tiles.m_tiles.resize(size_t(size) * size);
    for (auto& tile : map.m_tiles.m_tiles)
        tile.m_terType = 2;
    return map;
}

inline H3MObjectDef legacyObjectDef(
    const std::string& file, uint32_t id, uint32_t subid, uint8_t type, std::vector<uint8_t> soft = {})
{
    H3MObjectDef def;
    def.m_animationFile = file;
    def.m_id            = id;
    def.m_subid         = subid;
    def.m_type          = type;
    def.m_terrainsSoft  = std::move(soft);
    return def;
}

// A database def as a map's own def of that file names it.
inline H3MObjectDef asLegacyDef(const Core::LibraryObjectDef& def)
{
    return legacyObjectDef(def.defFile + ".def", static_cast<uint32_t>(def.objId), static_cast<uint32_t>(def.subId),
        static_cast<uint8_t>(def.type), def.terrainsSoft);
}

// The database's first def of an object class (and subclass, when not negative).
inline H3MObjectDef databaseLegacyDef(const Core::IGameDatabase& database, int32_t objId, int32_t subId = -1)
{
    for (const Core::LibraryObjectDef* def : database.objectDefs()->records())
        if (def->objId == objId && (subId < 0 || def->subId == subId))
            return asLegacyDef(*def);
    throw std::runtime_error("The database has no def of class " + std::to_string(objId));
}

// A database def whole (masks, terrains, priority) as a map of the format stores it.
inline H3MObjectDef storedLegacyDef(
    const Core::IGameDatabase& database, const Core::LibraryObjectDef& def, const MapFormatFeatures& features)
{
    H3MObjectDef legacy   = ObjectDefRegistry(&database).makeLegacyDef(def);
    const size_t terrains = static_cast<size_t>(features.m_terrainTypesCount);
    legacy.m_blockMask.resize(48, 1);
    legacy.m_visitMask.resize(48, 0);
    legacy.m_terrainsHard.resize(terrains, 0);
    legacy.m_terrainsSoft.resize(terrains, 0);
    return legacy;
}

// The stored def of the database's first def of an object class (and subclass, when not negative).
inline H3MObjectDef storedLegacyDef(
    const Core::IGameDatabase& database, const MapFormatFeatures& features, int32_t objId, int32_t subId = -1)
{
    for (const Core::LibraryObjectDef* def : database.objectDefs()->records())
        if (def->objId == objId && (subId < 0 || def->subId == subId))
            return storedLegacyDef(database, *def, features);
    throw std::runtime_error("The database has no def of class " + std::to_string(objId));
}

inline void addLegacyObject(H3MMap& map, H3MPos pos, uint32_t defnum, std::shared_ptr<IMapObject> record)
{
    H3MObject object;
    object.m_pos    = pos;
    object.m_defnum = defnum;
    object.m_impl   = std::move(record);
    map.m_objects.push_back(std::move(object));
}

// Experiences of the heroes of roeHeroesMap, from the first column on.
inline const std::vector<int32_t>& roeHeroExperiences()
{
    static const std::vector<int32_t> values{-2401, -12720, -1};
    return values;
}

// An RoE map of heroes whose experience is the format's signed value: -2401 and -12720 as a real
// map holds them, and -1, the default. The map is read back from its bytes, as a file gives it.
inline H3MMap roeHeroesMap(const Core::IGameDatabase& database)
{
    H3MMap map       = smallLegacyMap(MapFormat::ROE, 0, 8);
    map.m_objectDefs = {storedLegacyDef(database, *map.m_features, 34)};
    uint8_t x        = 2;
    for (int32_t exp : roeHeroExperiences()) {
        auto hero = std::make_shared<MapHero>();
        hero->prepareArrays(*map.m_features);
        hero->m_subID       = 0;
        hero->m_playerOwner = 0;
        hero->m_exp         = exp;
        addLegacyObject(map, {x, 2, 0}, 0, hero);
        x = static_cast<uint8_t>(x + 2);
    }
    return map;
}

// A WoG map's gold mine drawn with a def of its own (ZyZop2.def) whose owner byte, 28, names no
// player; and an object of class 220, subclass 2, drawn with the cartographer's AVXmapu0.def.
inline H3MMap wogMinesMap(const Core::IGameDatabase& database)
{
    H3MMap       map                           = smallLegacyMap(MapFormat::WOG, 0, 8);
    H3MObjectDef gold                          = storedLegacyDef(database, *map.m_features, 53, 6);
    gold.m_animationFile                       = "ZyZop2.def";
    const Core::LibraryObjectDef* cartographer = database.objectDefs()->find("avxmapu0");
    if (!cartographer)
        throw std::runtime_error("The database has no def avxmapu0");
    H3MObjectDef mine = storedLegacyDef(database, *cartographer, *map.m_features);
    mine.m_id         = 220;
    mine.m_subid      = 2;
    map.m_objectDefs  = {gold, mine};
    auto owned        = std::make_shared<MapObjectWithOwner>();
    owned->m_owner    = 28;
    addLegacyObject(map, {3, 2, 0}, 0, owned);
    auto other     = std::make_shared<MapObjectWithOwner>();
    other->m_owner = 1;
    addLegacyObject(map, {6, 5, 0}, 1, other);
    return map;
}

}
