/*
 * Builds the object def list of a legacy map and appends the object entries that refer to it by
 * index. For a placed object, ObjectPlacer takes the forced index or asks the registry, which
 * returns a known index or appends the def. The registry keeps the legacy and the native form of a
 * def at the same index in two lists, and these must grow together. initFromMapDefs clears both
 * lists, so it has to run before objects are placed; takeLegacyDefs moves the legacy list out, so
 * it belongs after the last placement.
 */
#include "Legacy/H3MDefRegistry.hpp"

#include "Legacy/H3MMapObjects.hpp"

#include "Records/LibraryTerrain.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Zarovia {

namespace {

std::string toLower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}

ObjectDefRegistry::ObjectDefRegistry(const Core::IGameDatabase* database)
    : m_database(database)
{
    if (!database)
        throw std::runtime_error("The object def registry needs a game database");
    m_terrainCount = database->terrains()->legacyOrderedRecords().size();
}

void ObjectDefRegistry::initFromMapDefs(const std::vector<Core::LibraryObjectDef>& defs)
{
    m_indexByDef.clear();
    m_nativeDefs = defs;
    m_legacyDefs.clear();
    m_legacyDefs.reserve(defs.size());
    for (size_t i = 0; i < m_nativeDefs.size(); ++i) {
        m_legacyDefs.push_back(makeLegacyDef(m_nativeDefs[i]));
        // Only a def that substitutes another gets a key, so add() of the substituted def returns
        // this index. The map's other defs are reached by a forced index. If two defs substitute
        // the same one, the later index wins.
        if (m_nativeDefs[i].substituteFor)
            m_indexByDef[m_nativeDefs[i].substituteFor] = static_cast<int>(i);
    }
}

int ObjectDefRegistry::add(Core::LibraryObjectDefConstPtr def)
{
    if (!def)
        throw std::runtime_error("No object def to add");
    // The key is the pointer, not the content: equal defs at two addresses get two entries.
    if (auto it = m_indexByDef.find(def); it != m_indexByDef.end())
        return it->second;
    H3MObjectDef legacy = makeLegacyDef(*def);
    // Brings both terrain lists to one flag per database terrain: missing flags become 0, surplus
    // ones are cut.
    legacy.m_terrainsHard.resize(m_terrainCount, 0);
    legacy.m_terrainsSoft.resize(m_terrainCount, 0);
    // Taken before the push, the size is the index of the new entry: with 5 defs in the list, the
    // new one gets 5.
    const int index = static_cast<int>(m_legacyDefs.size());
    m_legacyDefs.push_back(std::move(legacy));
    m_nativeDefs.push_back(*def);
    m_indexByDef[def] = index;
    return index;
}

int ObjectDefRegistry::addByName(const std::string& name)
{
    std::string id = name;
    // The name is looked up without its extension and in lower case, so "Tree.def" is searched as
    // "tree".
    if (id.size() > 3 && id.ends_with(".def"))
        id.resize(id.size() - 4);
    id                                 = toLower(id);
    Core::LibraryObjectDefConstPtr def = m_database->objectDefs()->find(id);
    if (!def)
        throw std::runtime_error("Object def '" + id + "' is not in the database");
    return add(def);
}

H3MObjectDef ObjectDefRegistry::makeLegacyDef(const Core::LibraryObjectDef& def) const
{
    H3MObjectDef legacy;
    legacy.m_animationFile = def.defFile;
    // The test runs on a lower-case copy, so "Tree.DEF" stays as it is, while "Tree" becomes
    // "Tree.def".
    if (!toLower(def.defFile).ends_with(".def"))
        legacy.m_animationFile += ".def";
    legacy.m_blockMask    = def.blockMap;
    legacy.m_visitMask    = def.visitMap;
    legacy.m_terrainsHard = def.terrainsHard;
    legacy.m_terrainsSoft = def.terrainsSoft;
    legacy.m_id           = static_cast<uint32_t>(def.objId);
    legacy.m_subid        = static_cast<uint32_t>(def.subId);
    legacy.m_type         = static_cast<uint8_t>(def.type);
    legacy.m_drawPriority = static_cast<uint8_t>(def.priority);
    return legacy;
}

int ObjectPlacer::defnumFor(const ZRCommonObject& object, const ObjectDefSource& source)
{
    const int32_t forced = object.m_defIndex.forcedIndex;
    if (forced >= 0) {
        // A negative index means none is forced. With 3 defs, 2 is accepted and 3 is refused.
        if (static_cast<size_t>(forced) >= m_registry->size())
            throw std::out_of_range("forced def index " + std::to_string(forced) + " is beyond the "
                + std::to_string(m_registry->size()) + " defs of the map");
        return forced;
    }
    if (source.byName)
        return m_registry->addByName(source.name);
    if (!source.def)
        throw std::runtime_error("no object def for the object");
    return m_registry->add(source.def);
}

void ObjectPlacer::place(
    const ZRCommonObject& object, std::unique_ptr<IMapObject> record, const ObjectDefSource& source, bool shift)
{
    H3MObject entry;
    entry.m_order = object.m_order;
    entry.m_pos   = {
          static_cast<uint8_t>(object.m_pos.m_x), static_cast<uint8_t>(object.m_pos.m_y), static_cast<uint8_t>(object.m_pos.m_z)};
    // This can throw, but the entry joins the map only at the end, so a failure leaves m_objects
    // unchanged.
    const int defnum = defnumFor(object, source);
    entry.m_defnum   = static_cast<uint32_t>(defnum);
    if (shift) {
        // Short masks count as empty cells; a def without a visitable cell leaves x as it is.
        const Core::LibraryObjectDef&     def = m_registry->nativeDef(static_cast<size_t>(defnum));
        const Core::ObjectDefCombinedMask mask =
            Core::combineObjectDefMasks(Core::makeObjectDefMask(def.blockMap, 1), Core::makeObjectDefMask(def.visitMap, 0));
        // With the object at x 10 and the first visitable cell at x 2, the entry gets x 8; y and z
        // are not shifted.
        if (!mask.visitable.empty())
            entry.m_pos.m_x = static_cast<uint8_t>(object.m_pos.m_x - mask.visitable.begin()->x);
    }
    entry.m_impl = std::move(record);
    m_map->m_objects.push_back(std::move(entry));
}

}
