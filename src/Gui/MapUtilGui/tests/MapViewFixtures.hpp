/*
 * MapWorld creates records through record(), which stores them in a deque of their type and
 * registers their address in the fake database; def(), terrain(), withDef() and spell() go through
 * it and then fill in fields. map() returns a map that points to that database, and placed() makes
 * an object to put on it. Maps and objects hold plain pointers into the world, so the world has to
 * outlive them.
 */
#pragma once

// Small native maps for the map view's tests: a fake database of records made here (terrains,
// defs, players, ...) and maps over it, built in code.

#include "FakeGameDatabase.hpp"

#include "Model/ZRMap.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <deque>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Testing {

// A legacy 8 x 6 mask (entry 0 the bottom-right cell) with the listed entries marked.
inline std::vector<uint8_t> legacyMask(std::initializer_list<int> marked, uint8_t mark, uint8_t empty)
{
    // 48 entries are 6 rows of 8. Counting starts at the bottom right, so entry 1 is one cell to
    // the left of entry 0 and entry 8 one row above it. Marked entries must be within 0 to 47.
    std::vector<uint8_t> mask(48, empty);
    for (int entry : marked)
        mask[static_cast<size_t>(entry)] = mark;
    return mask;
}

// The records of the fixtures, owned here and registered in a fake database by id.
class MapWorld {
public:
    MapWorld()
    {
        grass = &terrain("sod.terrain.grass", "grastl", {0, 65, 0}, {0, 48, 0});
        water = &terrain("sod.terrain.water", "watrtl", {8, 81, 148}, {8, 81, 148});
        // These defs are looked up by id and not through a record, such as avwmon3 for a random
        // monster of level 3. A test relies on ahrandom not being among them.
        for (const char* id :
            {"avtrndm0", "avarand", "avarnd1", "avarnd2", "avarnd3", "avarnd4", "avwmrnd0", "avwmon1", "avwmon2", "avwmon3",
                "avwmon4", "avwmon5", "avwmon6", "avwmon7", "avzevnt0", "ahplace", "avzgrail", "ava0128", "ava0128w"})
            def(id);
        red                   = &record<Core::LibraryPlayer>("sod.player.red");
        red->pres.color       = "ff0000";
        red->untranslatedName = "Red";
    }
    // A copied database would still point to the records of the world it was copied from.
    MapWorld(const MapWorld&)            = delete;
    MapWorld& operator=(const MapWorld&) = delete;

    // std::get picks the deque by type, so T must be one of the types listed in m_records. The
    // returned reference stays valid when more records are added, since growing a deque at its end
    // does not move its elements.
    template<class T>
    T& record(const std::string& id)
    {
        std::deque<T>& list = std::get<std::deque<T>>(m_records);
        list.emplace_back();
        list.back().id = id;
        db.container<T>().add(id, &list.back());
        return list.back();
    }

    // A def whose sprite has its id; blocked and visit list legacy mask entries.
    Core::LibraryObjectDef& def(
        const std::string& id, int priority = 0, std::initializer_list<int> blocked = {0}, std::initializer_list<int> visit = {0})
    {
        Core::LibraryObjectDef& d = record<Core::LibraryObjectDef>(id);
        d.defFile                 = id;
        d.priority                = priority;
        // The two maps have opposite polarity: 0 marks a blocked cell in blockMap, while 1 marks a
        // cell to visit in visitMap. The calls below pass the value that stands for an unmarked
        // entry, 1 and 0.
        d.blockMap                = legacyMask(blocked, 0, 1);
        d.visitMap                = legacyMask(visit, 1, 0);
        d.combinedMask =
            Core::combineObjectDefMasks(Core::makeObjectDefMask(d.blockMap, 1), Core::makeObjectDefMask(d.visitMap, 0));
        return d;
    }

    // Both colours are lists of red, green and blue; a list of another length gives the cell an
    // invalid colour.
    Core::LibraryTerrain& terrain(
        const std::string& id, const std::string& defFile, std::vector<int32_t> unblocked, std::vector<int32_t> blocked)
    {
        Core::LibraryTerrain& t = record<Core::LibraryTerrain>(id);
        t.pres.defFile          = defFile;
        t.pres.minimapUnblocked = std::move(unblocked);
        t.pres.minimapBlocked   = std::move(blocked);
        return t;
    }

    // A record of the kind whose default variant is a def of the given id.
    template<class T>
    T& withDef(const std::string& id, const std::string& defId, int priority = 0)
    {
        T& r               = record<T>(id);
        // The empty key is the default variant. The def gets the default masks of def(), which
        // block and visit just its anchor cell.
        r.objectDefs.m[""] = &def(defId, priority);
        return r;
    }

    Core::LibrarySpell& spell(const std::string& id, const std::string& englishName)
    {
        Core::LibrarySpell& s = record<Core::LibrarySpell>(id);
        // An empty name leaves the en_US entry out altogether, which is how a test gets a spell
        // without a name.
        if (!englishName.empty())
            s.pres.name.ts["en_US"] = englishName;
        return s;
    }

    // A map of one terrain (or none) on every tile.
    ZRMap map(int width, int height, int depth = 1, Core::LibraryTerrainConstPtr terrain = nullptr)
    {
        ZRMap m;
        m.m_database         = &db;
        m.m_tileMap.m_width  = width;
        m.m_tileMap.m_height = height;
        m.m_tileMap.m_depth  = depth;
        // Has to follow the three dimensions and precede the loop, which fills whatever tiles
        // exist by then.
        m.m_tileMap.updateSize();
        for (auto& tile : m.m_tileMap.m_tiles)
            tile.m_terrain = terrain;
        return m;
    }

    FakeGameDatabase      db;
    // Shortcuts to records created in the constructor; they point into m_records.
    Core::LibraryTerrain* grass = nullptr;
    Core::LibraryTerrain* water = nullptr;
    Core::LibraryPlayer*  red   = nullptr;

private:
    std::tuple<std::deque<Core::LibraryObjectDef>, std::deque<Core::LibraryTerrain>, std::deque<Core::LibraryPlayer>,
        std::deque<Core::LibraryResource>, std::deque<Core::LibraryArtifact>, std::deque<Core::LibraryUnit>,
        std::deque<Core::LibraryMapBank>, std::deque<Core::LibraryFaction>, std::deque<Core::LibraryHero>,
        std::deque<Core::LibraryBuilding>, std::deque<Core::LibrarySpell>, std::deque<Core::LibraryDwelling>,
        std::deque<Core::LibraryMapObstacle>, std::deque<Core::LibraryMapVisitable>>
        m_records;
};

// Fields other than the position keep their defaults. The position is not checked, so tests can
// also place objects on levels that a map does not have.
template<class T>
T placed(int x, int y, int z = 0)
{
    T object;
    object.m_pos = ZRPos(x, y, z);
    return object;
}

}
