#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MMap.hpp"
#include "Model/ZRMapObjects.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarovia {

struct IMapObject;

// The legacy def list of a map being written: each native def once, with a fixed index.
class ZRMAPUTIL_EXPORT ObjectDefRegistry {
public:
    explicit ObjectDefRegistry(const Core::IGameDatabase* database);

    // Starts over from the map's own defs; a def that substitutes a database def stands for it.
    void initFromMapDefs(const std::vector<Core::LibraryObjectDef>& defs);
    // The legacy index of the def, appending it on first use.
    int add(Core::LibraryObjectDefConstPtr def);
    // add of the database def of that name; an unknown name is an error.
    int addByName(const std::string& name);

    H3MObjectDef makeLegacyDef(const Core::LibraryObjectDef& def) const;

    size_t                        size() const { return m_legacyDefs.size(); }
    const Core::LibraryObjectDef& nativeDef(size_t index) const { return m_nativeDefs.at(index); }
    std::vector<H3MObjectDef>     takeLegacyDefs() { return std::move(m_legacyDefs); }

private:
    std::map<Core::LibraryObjectDefConstPtr, int> m_indexByDef;
    std::vector<H3MObjectDef>                     m_legacyDefs;
    std::vector<Core::LibraryObjectDef>           m_nativeDefs;
    const Core::IGameDatabase*                    m_database;
    size_t                                        m_terrainCount = 0;
};

// Where a placed object takes its def from when it has no forced index: a def or a def name.
struct ObjectDefSource {
    Core::LibraryObjectDefConstPtr def = nullptr;
    std::string                    name;
    bool                           byName = false;

    static ObjectDefSource ofDef(Core::LibraryObjectDefConstPtr def) { return {def, {}, false}; }
    static ObjectDefSource ofName(std::string name) { return {nullptr, std::move(name), true}; }
};

// Appends the legacy object entries of native objects to a map.
class ZRMAPUTIL_EXPORT ObjectPlacer {
public:
    ObjectPlacer(H3MMap* map, ObjectDefRegistry* registry)
        : m_map(map)
        , m_registry(registry)
    { }

    // shift moves x from the first visitable cell to the def's anchor.
    void place(const ZRCommonObject& object, std::unique_ptr<IMapObject> record, const ObjectDefSource& source, bool shift);

    // The def index that place gives the object; a forced index beyond the def list is an error.
    int defnumFor(const ZRCommonObject& object, const ObjectDefSource& source);

private:
    H3MMap*            m_map;
    ObjectDefRegistry* m_registry;
};

}
