/*
 * Supplies in-memory players, factions, units and heroes, a bare map and a processor wired to a
 * scripted random generator. The constructor registers the records, and make then creates the
 * processor and its zones, so zone, at, addTown and runTowns may be called only after make. The
 * add functions store a record in a list, link it to its faction where it has one, and register
 * its address in the database. A test then edits the zones, runs a stage, and reads the results
 * from the map, the zones and the recorded draws.
 */
#pragma once

#include "TemplateProcessorPeer.hpp"

#include "FakeGameDatabase.hpp"
#include "ScriptedRandomGenerator.hpp"

#include "Model/ZRMap.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryUnit.hpp"
#include "Rmg/ZRTemplateProcessor.hpp"

#include <functional>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

// The message of what call throws; "" when it throws nothing.
inline std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception become text; anything else thrown passes
        // through to the test framework.
        return e.what();
    }
    return "";
}

// A processor over a small fake database whose zone records the test fills in by hand, for
// running single stages.
struct StageFixture {
    using Peer      = ZRTemplateProcessorPeer;
    using Alignment = Core::LibraryFaction::Alignment;
    using Strings   = std::vector<std::string>;

    Testing::FakeGameDatabase          database;
    Testing::ScriptedRandomGenerator   rng;
    std::ostringstream                 log;
    ZRMap                              map;
    // The database, the factions and the tests hold raw pointers to these records. A std::list
    // never moves its elements when it grows, so those pointers last as long as the fixture; a
    // vector would break them on reallocation.
    std::list<Core::LibraryPlayer>     players;
    std::list<Core::LibraryFaction>    factions;
    std::list<Core::LibraryUnit>       units;
    std::list<Core::LibraryHero>       heroes;
    // Declared after the map, generator, log and record lists it works with, so it is destroyed
    // before them.
    std::optional<ZRTemplateProcessor> processor;

    // These initializers call addPlayer, which uses database and players, so both must be declared
    // above them. Members are initialized in declaration order, whatever the constructor does.
    Core::LibraryPlayerConstPtr none   = addPlayer("None", false);
    Core::LibraryPlayerConstPtr red    = addPlayer("red", true);
    Core::LibraryPlayerConstPtr blue   = addPlayer("blue", true);
    Core::LibraryFaction*       castle = nullptr;
    Core::LibraryFaction*       tower  = nullptr;
    Core::LibraryFaction*       wild   = nullptr;
    Core::LibraryFaction*       bare   = nullptr;

    explicit StageFixture(bool withFactions = true)
    {
        // The players are already registered here; only the factions are left out, and castle,
        // tower, wild and bare stay null.
        if (!withFactions)
            return;
        castle = addFaction("castle", Alignment::Good, 1);
        tower  = addFaction("tower", Alignment::Evil, 0);
        wild   = addFaction("wild", Alignment::Independent, 2);
        bare   = addFaction("bare", Alignment::Neutral, 3);
    }

    Core::LibraryPlayerConstPtr addPlayer(const std::string& id, bool playable)
    {
        Core::LibraryPlayer& player = players.emplace_back();
        player.id                   = id;
        player.isPlayable           = playable;
        database.container<Core::LibraryPlayer>().add(id, &player);
        return &player;
    }
    Core::LibraryFaction* addFaction(const std::string& id, Alignment alignment, int32_t order)
    {
        Core::LibraryFaction& faction = factions.emplace_back();
        faction.id                    = id;
        faction.alignment             = alignment;
        faction.generatedOrder        = order;
        database.container<Core::LibraryFaction>().add(id, &faction);
        return &faction;
    }
    // The faction must not be null, since the unit is also added to its list. Both multipliers
    // default to 100 percent, which makes the guard count a plain division by value.
    Core::LibraryUnit* addUnit(Core::LibraryFaction* faction, const std::string& id, int32_t level, int32_t value,
        int32_t mult1 = 100, int32_t mult100 = 100)
    {
        Core::LibraryUnit& unit = units.emplace_back();
        unit.id                 = id;
        unit.factionId          = faction;
        unit.level              = level;
        unit.value              = value;
        unit.guardMult1         = mult1;
        unit.guardMult100       = mult100;
        faction->units.push_back(&unit);
        database.container<Core::LibraryUnit>().add(id, &unit);
        return &unit;
    }
    Core::LibraryHero* addHero(Core::LibraryFaction* faction, const std::string& id, bool warrior, int32_t order)
    {
        Core::LibraryHero& hero = heroes.emplace_back();
        hero.id                 = id;
        hero.factionId          = faction;
        hero.isWarrior          = warrior;
        hero.pres.order         = order;
        faction->heroes.push_back(&hero);
        database.container<Core::LibraryHero>().add(id, &hero);
        return &hero;
    }

    // Builds the processor over a width x height map with one zone per id, each covering all tiles.
    ZRTemplateProcessor& make(int width, int height, const Strings& zoneIds = {"z1"})
    {
        map.m_database         = &database;
        map.m_tileMap.m_width  = width;
        map.m_tileMap.m_height = height;
        map.m_tileMap.m_depth  = 1;
        processor.emplace(map, &rng, log, "", "", "", 0, false);
        Peer::indent(*processor) = "        ";
        MapTileContainer& tiles  = Peer::tiles(*processor);
        tiles.init(width, height, 1);
        auto& zones = Peer::zones(*processor);
        // The zones live in a resizable container, so a reference from zone() should not be kept
        // across a later change of their number.
        zones.resize(zoneIds.size());
        for (size_t i = 0; i < zoneIds.size(); ++i) {
            TileZone& zone                                               = zones[i];
            zone.m_index                                                 = int(i);
            zone.m_player                                                = none;
            zone.m_id                                                    = zoneIds[i];
            zone.m_area.m_innerArea                                      = tiles.m_all;
            zone.m_usableArea.m_innerArea                                = tiles.m_all;
            // Integer division picks the tile: a 9 x 7 map gets (4, 3), a 20 x 12 map (10, 6). All
            // zones start with the same centroid, so a test that places towns in two zones moves
            // one.
            zone.m_centroid                                              = tiles.find(ZRPos(width / 2, height / 2, 0));
            zone.m_roadLevelTypes[int(ZRRngConnectionPath::Road::Towns)] = RoadType::Gravel;
            // The edges are derived from the inner areas, so this has to follow their assignment.
            zone.m_area.makeEdgeFromInnerArea();
            zone.m_usableArea.makeEdgeFromInnerArea();
        }
        return *processor;
    }
    TileZone&      zone(size_t i = 0) { return Peer::zones(*processor)[i]; }
    MapTile*       at(int x, int y) { return Peer::tiles(*processor).find(ZRPos(x, y, 0)); }
    // Asking twice for one key gives the same town. It takes its faction from the zone unless the
    // test clears m_useZoneFaction.
    ZRRngZoneTown& addTown(size_t zoneIndex, const std::string& key)
    {
        ZRRngZoneTown& town   = zone(zoneIndex).m_rngZone.m_towns[key];
        town.m_useZoneFaction = true;
        return town;
    }
    void runTowns() { Peer::runStage(*processor, Peer::Stage::TownsPlacement); }
};

}
