// A legacy map holding one object of every template of the object_defs table, written and read by
// the map's binary codec, converts to the native map on sod_base and back: every class that the
// database's records cover resolves to a native object, and the objects come back unchanged.

#include "FactsTable.hpp"

#include "ContentDatabase.hpp"
#include "LegacyMapBytes.hpp"
#include "Database/IGameDatabase.hpp"
#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"
#include "Legacy/H3MToZRConverter.hpp"
#include "Legacy/ZRToH3MConverter.hpp"
#include "Model/ZRMap.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "ByteOrderStream.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

constexpr int s_size = 252;
// Cells of 6 by 4 tiles hold the anchor of one object each (footprints may overlap).
constexpr int s_columns = 40, s_rows = 61;

// A table's flag text as a list of count entries: the terrains it does not name (rock in the SoD
// table, every one in an empty cell) are 0 at the front.
std::vector<uint8_t> flags(const std::string& text, size_t count = 0)
{
    std::vector<uint8_t> result(count > text.size() ? count - text.size() : 0, 0);
    for (char c : text)
        result.push_back(c == '1' ? 1 : 0);
    return result;
}

// The body a class stores, as read from zero bytes: empty lists, no optional parts, lists of the
// format's lengths.
std::shared_ptr<IMapObject> zeroBody(int objectClass, int objectSubclass, const MapFormatFeatures& features)
{
    std::shared_ptr<IMapObject> body = createMapObject(objectClass, objectSubclass);
    Kestrum::ByteArrayHolder    holder;
    holder.ref() = std::vector<uint8_t>(4096, 0);
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    H3MStreamContext             context{&features};
    stream.setUserData(&context);
    body->readBinary(stream);
    return body;
}

std::vector<uint8_t> bytesOf(const IMapObject& body, const MapFormatFeatures& features)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    H3MStreamContext             context{&features};
    stream.setUserData(&context);
    body.writeBinary(stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

H3MMap readMap(const std::vector<uint8_t>& bytes)
{
    H3MMap map;
    readLegacyMapBytes(map, bytes);
    return map;
}

// A hero of the class, so that the hero's own def is the one it stands on.
uint8_t heroOfClass(const Core::IGameDatabase& database, int classId)
{
    for (const Core::LibraryHero* hero : database.heroes()->legacyOrderedRecords()) {
        if (!hero || !hero->factionId)
            continue;
        const int classOfHero = hero->factionId->legacyId * 2 + (hero->isWarrior ? 0 : 1);
        if (classOfHero == classId)
            return static_cast<uint8_t>(hero->legacyId);
    }
    throw std::runtime_error("no hero of class " + std::to_string(classId));
}

// One object of every def of the table on a two-level map of grass, water-only defs with their
// anchor on water; the templates without a subclass, which no map holds, are left out.
H3MMap everyDefMap(
    const Core::IGameDatabase& database, const FactsTable& defs, MapFormat format, uint32_t hotaVer1, std::vector<int>& classes)
{
    H3MMap map;
    map.m_format         = format;
    map.m_hotaVer.m_ver1 = hotaVer1;
    map.updateFeatures();
    map.prepareArrays();
    const MapFormatFeatures& features = *map.m_features;
    map.m_mapName                     = "Every def";
    map.m_players[0].m_canHumanPlay   = true;
    map.m_players[0].m_allowedFactionsBitmask.assign(size_t(features.m_factionsCount), 1);
    map.m_tiles.m_size           = s_size;
    map.m_tiles.m_hasUnderground = true;
    map.m_tiles.m_tiles.resize(2 * s_size * s_size);
    for (H3MTile& tile : map.m_tiles.m_tiles)
        tile.m_terType = 2; // grass

    const size_t terrains = size_t(features.m_terrainTypesCount);
    for (size_t row = 0; row < defs.size(); ++row) {
        if (defs.cell(row, "subclass_id").empty())
            continue;
        H3MObjectDef def;
        def.m_animationFile = defs.cell(row, "def");
        def.m_blockMask     = flags(defs.cell(row, "block_mask"));
        def.m_visitMask     = flags(defs.cell(row, "visit_mask"));
        def.m_terrainsHard  = flags(defs.cell(row, "allowed_terrains"), terrains);
        def.m_terrainsSoft  = flags(defs.cell(row, "editor_terrains"), terrains);
        def.m_id            = static_cast<uint32_t>(std::stoi(defs.cell(row, "class_id")));
        def.m_subid         = static_cast<uint32_t>(std::stoi(defs.cell(row, "subclass_id")));
        def.m_type          = static_cast<uint8_t>(std::stoi(defs.cell(row, "editor_group")));
        def.m_drawPriority  = static_cast<uint8_t>(std::stoi(defs.cell(row, "overlay")));
        map.m_objectDefs.push_back(def);

        const int cell = static_cast<int>(map.m_objects.size());
        const int z    = cell / (s_columns * s_rows);
        const int x    = cell % (s_columns * s_rows) % s_columns * 6 + 7;
        const int y    = cell % (s_columns * s_rows) / s_columns * 4 + 5;
        H3MObject object;
        object.m_pos  = {uint8_t(x), uint8_t(y), uint8_t(z)};
        object.m_impl = zeroBody(int(def.m_id), int(def.m_subid), features);
        // What the zero body leaves unlike a map: a hero of the def's class, no hero of a random
        // hero, no owner of a prison, empty garrison slots.
        if (auto* hero = dynamic_cast<MapHero*>(object.m_impl.get())) {
            if (def.m_id == 34)
                hero->m_subID = heroOfClass(database, int(def.m_subid));
            if (def.m_id == 70)
                hero->m_subID = 255;
            if (def.m_id == 62)
                hero->m_playerOwner = 255;
        }
        if (auto* garrison = dynamic_cast<MapGarison*>(object.m_impl.get()))
            for (H3MStack& stack : garrison->m_garison.m_stacks)
                stack = H3MStack{};
        if (defs.cell(row, "allowed_terrain_keys") == "water")
            map.m_tiles.m_tiles[size_t((z * s_size + y) * s_size + x)].m_terType = 8; // water
        object.m_defnum = static_cast<uint32_t>(map.m_objectDefs.size() - 1);
        map.m_objects.push_back(std::move(object));
        classes.push_back(int(def.m_id));
    }
    return map;
}

}

// The HotA templates on hota_factory, the database of every HotA faction: the classes no record
// covers are HotA's decorations and overlays (classes 40, 139 to 141), which have no obstacle row,
// and the templates the database maps to none: a picture reused under another class (43, 134,
// 147, 155, 158, 226) or a def whose name finds its template of another class (tpicecr1 to 3 of
// class 147, zgenlam of class 120). The bodies of HotA's own object fields are the conversion's
// tests; here the defs come back.
TEST(ContentMapObjects, EveryDefConvertsToTheNativeMapAndBack)
{
    const struct {
        const char*        database;
        const char*        table;
        MapFormat          format;
        uint32_t           hotaVer1;
        std::map<int, int> unknownByClass;
        bool               bodies;
    } cases[] = {
        {"sod_base", "object_defs", MapFormat::SOD, 0, {{0, 1}}, true},
        {"hota_factory", "object_defs_hota", MapFormat::HOTA3, 5,
            {{40, 16}, {43, 1}, {120, 1}, {134, 6}, {139, 127}, {140, 113}, {141, 28}, {147, 9}, {155, 8}, {158, 1}, {226, 1}},
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        const Core::IGameDatabase* database = contentDatabase(c.database);
        std::vector<int>           classes;
        const H3MMap               built = everyDefMap(*database, FactsTable(c.table), c.format, c.hotaVer1, classes);
        const H3MMap               read  = readMap(legacyMapBytes(built));
        ASSERT_EQ(read.m_objects.size(), built.m_objects.size());

        ZRMap native;
        native.m_database = database;
        convertH3MToZR(read, native);

        std::map<int, int> unknownByClass;
        for (const ZRUnknownObject& object : native.m_objects.m_unknownObjects)
            ++unknownByClass[classes.at(size_t(object.m_order))];
        EXPECT_EQ(unknownByClass, c.unknownByClass);

        H3MMap back;
        convertZRToH3M(native, back);
        const H3MMap again = readMap(legacyMapBytes(back));
        ASSERT_EQ(again.m_objects.size(), read.m_objects.size());
        const MapFormatFeatures& features = *read.m_features;
        for (size_t i = 0; i < read.m_objects.size(); ++i) {
            const H3MObject&    was  = read.m_objects[i];
            const H3MObject&    now  = again.m_objects[i];
            const H3MObjectDef& from = read.m_objectDefs[was.m_defnum];
            const H3MObjectDef& to   = again.m_objectDefs[now.m_defnum];
            SCOPED_TRACE("object " + std::to_string(i) + " of def " + from.m_animationFile);
            EXPECT_EQ(now.m_pos, was.m_pos);
            EXPECT_EQ(to, from);
            if (c.bodies) {
                EXPECT_EQ(bytesOf(*now.m_impl, features), bytesOf(*was.m_impl, features));
            }
        }
    }
}

// The map records per kind against the tables, and the links the generator and the conversion
// look up by id.
TEST(ContentMapObjects, MapRecordsOfTheTables)
{
    const Core::IGameDatabase* sod = contentDatabase("sod_base");
    const FactsTable           defs("object_defs"), banks("creature_banks"), dwellings("dwellings"), visitables("visitables"),
        obstacles("obstacles"), bits("buildings_h3m_bits");

    // The hero templates are made per faction by the build: two per faction with a hero class.
    const size_t heroRows = defs.count([&](size_t r) { return defs.cell(r, "class_id") == "34"; });
    size_t       heroDefs = 0;
    for (const Core::LibraryFaction* faction : sod->factions()->records())
        heroDefs += faction->warriorClass.pres.adventureSpriteMale.empty() ? 0 : 2;
    EXPECT_EQ(sod->objectDefs()->records().size(), defs.size() - heroRows + 1 + heroDefs);

    std::set<std::string> bankKeys;
    for (size_t r = 0; r < banks.size(); ++r)
        if (banks.cell(r, "edition") != "hota")
            bankKeys.insert(banks.cell(r, "bank_key"));
    EXPECT_EQ(sod->mapBanks()->records().size(), bankKeys.size());
    // Dwellings of classes 17 and 20, and the war machine factory the map format counts among them.
    EXPECT_EQ(sod->dwellings()->records().size(), dwellings.count([&](size_t r) {
        return dwellings.cell(r, "edition") != "hota"
            && (dwellings.cell(r, "class_id") == "17" || dwellings.cell(r, "class_id") == "20");
    }) + 1);
    // One obstacle record per def of the obstacle classes.
    std::set<std::string> obstacleClasses;
    for (size_t r = 0; r < obstacles.size(); ++r)
        obstacleClasses.insert(obstacles.cell(r, "class_id"));
    EXPECT_EQ(sod->mapObstacles()->records().size(),
        defs.count([&](size_t r) { return obstacleClasses.contains(defs.cell(r, "class_id")); }));
    // Visitables: the table's SoD rows but the war machine factory, and the abandoned mine.
    EXPECT_EQ(sod->mapVisitables()->records().size(), visitables.count([&](size_t r) {
        return visitables.cell(r, "edition") != "hota" && visitables.cell(r, "class_id") != "106";
    }) + 1);
    EXPECT_EQ(sod->buildings()->records().size(), bits.count([&](size_t r) { return !bits.cell(r, "name").empty(); }));
    EXPECT_NO_THROW(sod->mapVisitables()->legacyOrderedRecords());
    EXPECT_NO_THROW(sod->buildings()->legacyOrderedRecords());
    EXPECT_NO_THROW(sod->mapBanks()->legacyOrderedRecords());

    // The generator's per-zone limits of the visitables it places (the witch hut's holds for the
    // skill huts); what has no SoD figure of the generator is not placed by the SoD database.
    const FactsTable rmg("rmg_objects");
    for (size_t r = 0; r < rmg.size(); ++r) {
        const std::string& link = rmg.cell(r, "links");
        if (rmg.cell(r, "edition") != "sod" || rmg.cell(r, "max_per_zone").empty() || !link.starts_with("visitables:"))
            continue;
        const std::string                key = link.substr(11, link.find(';') - 11);
        const Core::LibraryMapVisitable* record =
            sod->mapVisitables()->find(key == "witch_hut" ? std::string("sod.visitable.witchHut") : "sod.visitable." + key);
        if (record && (record->attr != Core::ScoreAttr::Invalid || key == "witch_hut")) {
            EXPECT_EQ(record->maxZone, std::stoi(rmg.cell(r, "max_per_zone"))) << key;
        }
    }
    EXPECT_EQ(sod->mapVisitables()->find("sod.visitable.redwood_observatory")->maxZone, 1);
    EXPECT_EQ(sod->mapVisitables()->find("sod.visitable.witchHut")->maxZone, 3);
    EXPECT_EQ(sod->mapVisitables()->find("sod.visitable.cover_of_darkness")->attr, Core::ScoreAttr::Invalid);
    EXPECT_EQ(contentDatabase("hota_base")->mapVisitables()->find("sod.visitable.cover_of_darkness")->frequency, 25);

    // Records found by id.
    for (const char* id : {"sod.visitable.shrine1", "sod.visitable.shrine2", "sod.visitable.shrine3", "sod.visitable.witchHut"})
        EXPECT_FALSE(sod->mapVisitables()->find(id)->objectDefs.m.empty()) << id;
    EXPECT_EQ(sod->mapVisitables()->find("sod.visitable.shrine1")->objectDefs.get({})->objId, 88);
    for (const char* name : {"avtrndm0", "avarand", "avarnd1", "avarnd4", "avwmrnd0", "avwmon1", "avwmon7", "ava0128", "avzevnt0",
             "ahplace", "avzgrail", "avxprsn0", "ahrandom", "ava0001"})
        EXPECT_NE(sod->objectDefs()->find(name), nullptr) << name;
    // A mine def for every land terrain, the terrains' tile sheets.
    const Core::LibraryResource* gold = sod->resources()->find("gold");
    for (const Core::LibraryTerrain* terrain : sod->terrains()->records()) {
        if (terrain->isObstacle || terrain->id == "sod.terrain.water")
            continue;
        bool found = false;
        for (const auto& [variant, def] : gold->minesDefs.m)
            found = found || def->terrainsSoftCache.contains(terrain);
        EXPECT_TRUE(found) << terrain->id;
        EXPECT_FALSE(terrain->pres.defFile.empty()) << terrain->id;
    }
    EXPECT_EQ(sod->terrains()->find("sod.terrain.grass")->pres.centerTilesOffset, 49);
    EXPECT_EQ(sod->terrains()->find("sod.terrain.water")->tileBase, Core::LibraryTerrain::TileBase::Sand);
    EXPECT_EQ(sod->factions()->find("sod.faction.castle")->objectDefs.get({"FORT", "", -1})->id, "avccasx0");
    EXPECT_EQ(sod->factions()->find("sod.faction.castle")->objectDefs.get({})->id, "avccast0");
}

// The HotA templates in the HotA databases: a SoD template that HotA changes has the HotA figures
// there and keeps the SoD ones in sod_base, a def only HotA has is found by its name, an older
// template stands in for the current one, and every HotA record of a mapped kind has templates.
TEST(ContentMapObjects, HotaTemplatesAndTheRecordsThatMapThem)
{
    using Position                      = Core::ObjectDefCombinedMask::Position;
    const Core::IGameDatabase* sod      = contentDatabase("sod_base");
    const Core::IGameDatabase* hota     = contentDatabase("hota_base");
    const Core::IGameDatabase* factory  = contentDatabase("hota_factory");
    const auto*                griffinS = sod->objectDefs()->find("avwgrif");
    const auto*                griffinH = hota->objectDefs()->find("avwgrif");
    ASSERT_TRUE(griffinS && griffinH);
    EXPECT_EQ(griffinS->combinedMask.visitable, (std::set<Position>{{0, 0}}));
    EXPECT_EQ(griffinH->combinedMask.visitable, (std::set<Position>{{-1, 0}}));
    EXPECT_EQ(hota->units()->find("sod.unit.griffin")->objectDefs.get({}), griffinH);
    const Core::LibraryTerrain* wasteland = hota->terrains()->find("hota.terrain.wasteland");
    const Core::LibraryTerrain* highlands = hota->terrains()->find("hota.terrain.highlands");
    EXPECT_TRUE(hota->objectDefs()->find("hero")->terrainsSoftCache.contains(wasteland));
    EXPECT_EQ(sod->objectDefs()->find("hero")->terrainsSoft.size(), 10u);
    EXPECT_EQ(hota->objectDefs()->find("hero")->terrainsSoft.size(), 12u);

    const auto* gate = hota->objectDefs()->find("avxtwngt");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(std::make_tuple(gate->objId, gate->subId), std::make_tuple(146, 3));
    EXPECT_NE(gate->mappedMapVisitable, nullptr);
    EXPECT_EQ(sod->objectDefs()->find("avxtwngt"), nullptr);

    const auto* older   = hota->objectDefs()->find("hota_avcinfx0_2");
    const auto* current = hota->objectDefs()->find("avcinfx0");
    ASSERT_TRUE(older && current);
    EXPECT_EQ(older->substituteFor, current);
    EXPECT_EQ(current->substitutions.at("hota_avcinfx0_2"), older);
    EXPECT_EQ(hota->factions()->find("sod.faction.inferno")->objectDefs.get({"FORT", "", -1}), current);

    // Units of the HotA table's monster templates map them; the banks, dwellings, visitables and
    // towns of HotA have templates of their class, and the mines one for every land terrain.
    const FactsTable      hotaDefs("object_defs_hota"), units("units");
    std::set<std::string> monsterSubclasses;
    for (size_t r = 0; r < hotaDefs.size(); ++r)
        if (hotaDefs.cell(r, "class_id") == "54" && hotaDefs.cell(r, "status") == "current")
            monsterSubclasses.insert(hotaDefs.cell(r, "subclass_id"));
    for (size_t r = 0; r < units.size(); ++r) {
        if (units.cell(r, "edition") != "hota" || !monsterSubclasses.contains(units.cell(r, "legacy_id")))
            continue;
        const Core::LibraryUnit* unit = factory->units()->find("hota.unit." + units.cell(r, "key"));
        ASSERT_NE(unit, nullptr) << units.cell(r, "key");
        const auto* def = unit->objectDefs.get({});
        ASSERT_NE(def, nullptr) << unit->id;
        EXPECT_EQ(std::make_tuple(def->objId, def->subId), std::make_tuple(54, unit->legacyId)) << unit->id;
    }
    for (const Core::LibraryMapBank* bank : hota->mapBanks()->records())
        EXPECT_NE(bank->objectDefs.get({}), nullptr) << bank->id;
    for (const Core::LibraryDwelling* dwelling : hota->dwellings()->records())
        EXPECT_NE(dwelling->objectDefs.get({}), nullptr) << dwelling->id;
    for (const Core::LibraryMapVisitable* visitable : hota->mapVisitables()->records())
        EXPECT_NE(visitable->objectDefs.get({}), nullptr) << visitable->id;
    for (const Core::LibraryFaction* faction : factory->factions()->records()) {
        if (faction->legacyId < 0)
            continue;
        const auto* town = faction->objectDefs.get({"FORT", "", -1});
        ASSERT_NE(town, nullptr) << faction->id;
        EXPECT_EQ(std::make_tuple(town->objId, town->subId), std::make_tuple(98, faction->legacyId)) << faction->id;
    }
    // HotA's tables give no wasteland template of the mercury and sulfur mines.
    for (const Core::LibraryResource* resource : hota->resources()->records())
        for (const Core::LibraryTerrain* terrain : {highlands, wasteland}) {
            bool found = false;
            for (const auto& [variant, def] : resource->minesDefs.m)
                found = found || def->terrainsSoftCache.contains(terrain);
            const bool lacking =
                terrain == wasteland && (resource->id == "sod.resource.mercury" || resource->id == "sod.resource.sulfur");
            EXPECT_EQ(found, !lacking) << resource->id << " " << terrain->id;
        }

    // A Cove hero stands on its class's template of the table; the Factory's classes have none.
    std::set<std::string> coveDefs;
    for (const Core::LibraryHero* hero : factory->heroes()->records()) {
        ZRHero onMap;
        onMap.m_data.m_army.hero.library = hero;
        if (hero->factionId->id == "hota.faction.cove") {
            const auto* def = factory->objectDefs()->find(onMap.getDefId(false));
            ASSERT_NE(def, nullptr) << hero->id;
            EXPECT_EQ(std::make_tuple(def->objId, def->subId), std::make_tuple(34, hero->isWarrior ? 18 : 19)) << hero->id;
            coveDefs.insert(def->id);
        } else if (hero->factionId->id == "hota.faction.factory") {
            EXPECT_THROW(onMap.getDefId(false), std::runtime_error) << hero->id;
        }
    }
    EXPECT_EQ(coveDefs, (std::set<std::string>{"ah18_e", "ah19_e"}));
}
