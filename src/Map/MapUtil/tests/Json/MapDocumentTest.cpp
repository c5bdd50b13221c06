// The map document: its key set and order, full round trips, the document's own structs, the
// tile map and its packed layers, and failed reads.

#include "Json/MapJsonFixture.hpp"

#include "Legacy/LegacyText.hpp"
#include "Model/ZRMap.hpp"

#include "JsonUtils.hpp"

#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryTerrain.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Adds two terrains, an obstacle and an object definition to the fixture's database, so that
// documents can link to them by id and tests can compare the resolved pointers with the addresses
// of these members.
class MapDocumentTest : public MapJsonTest {
public:
    MapDocumentTest()
    {
        // The ids are set before the add calls because they also serve as the keys of
        // registration. A document that names any other id of these kinds needs its record
        // registered as well.
        grass.id = "terrain.grass";
        sand.id  = "terrain.sand";
        rock.id  = "obs.rock";
        boat.id  = "def.boat";
        db.container<Core::LibraryTerrain>().add(grass.id, &grass);
        db.container<Core::LibraryTerrain>().add(sand.id, &sand);
        db.container<Core::LibraryMapObstacle>().add(rock.id, &rock);
        db.container<Core::LibraryObjectDef>().add(boat.id, &boat);
    }

    ZRMap readMap(const std::string& text) const
    {
        ZRMap map;
        // Set before fromJson, which resolves the links of the document, such as "terrain.grass",
        // through this database. The returned map goes on pointing to the fixture's db and must
        // not outlive it.
        map.m_database = &db;
        map.fromJson(Kestrum::readJsonFromBuffer(text));
        return map;
    }

    // Gives the compact one-line form, so two maps can be compared as strings. Only what the
    // document contains is compared this way; the unpacked tiles, for example, have to be checked
    // separately.
    static std::string writeText(const ZRMap& map)
    {
        PropertyTree tree;
        map.toJson(tree);
        return Kestrum::writeJsonToBuffer(tree, false);
    }

    // What fromJson of text throws, with the map's document before and after the attempt.
    struct Failure {
        std::string error;
        std::string before;
        std::string after;
    };
    // The map is written once before and once after the attempt, so equal strings mean that the
    // failed read left nothing behind in any key the document writes. The caller passes a map that
    // already has its database set.
    Failure failedRead(ZRMap& map, const std::string& text) const
    {
        Failure failure;
        failure.before = writeText(map);
        failure.error  = errorOf([&] { map.fromJson(Kestrum::readJsonFromBuffer(text)); });
        failure.after  = writeText(map);
        return failure;
    }

    // Owned by the fixture and registered by address, so they have to live as long as the database
    // and the maps read through it.
    Core::LibraryTerrain     grass, sand;
    Core::LibraryMapObstacle rock;
    Core::LibraryObjectDef   boat;
};

// The keys stand in sorted order, as the property tree writes them. Adding a key that is always
// written means changing this text, which other tests extend to build their expected output.
const std::string s_defaultDocument =
    R"({"codePage":"Windows-1252","debugTiles":[],"disabledArtifacts":{},"disabledBanks":{},"disabledHeroes":{},)"
    R"("disabledSkills":{},"disabledSpells":{},"objects":{},"tileMap":{}})";

// Every key of the document and every object list holds something that differs from its default.
const std::string s_fullDocument = R"({
  "format": "HOTA3", "seed": 77, "name": "Isles", "descr": "Two isles", "codePage": "Windows-1251", "difficulty": 3,
  "isWaterMap": true, "anyPlayers": false,
  "tileMap": {"width": 2, "height": 1, "depth": 1},
  "packedTileMap": {"terrains": ["terrain.grass", "terrain.sand"], "tileTerrianIndexes": [0, 1],
    "tileViews": [3, 4], "terrainFlipHor": [1, 0], "terrainFlipVert": [0, 1], "coastal": [0, 1],
    "rivers": [{"type": "Water", "tiles": [{}], "views": [5], "flipHor": [1], "flipVert": [0]}, {"type": "Ice"},
      {"type": "Mud"}, {"type": "Lava"}],
    "roads": [{"type": "Dirt", "tiles": [{"x": 1}], "views": [6], "flipHor": [0], "flipVert": [1]}, {"type": "Gravel"},
      {"type": "Cobblestone"}]},
  "players": {"red": {"humanPossible": true, "team": 1, "heroesNames": [{"name": "Kyr", "hero": "hero.valeska"}]}, "": {}},
  "wanderingHeroes": [{"pos": {"x": 1}, "player": "red", "isMain": true}],
  "towns": [{"player": "red", "name": "Port", "events": [{"name": "Fair", "players": 1}]}],
  "debugTiles": [{"pos": {"y": 1}, "text": "here"}],
  "objects": {
    "resources": [{"order": 1, "id": "gold"}], "resourcesRandom": [{"order": 2}], "artifacts": [{"id": "art.axe"}],
    "artifactsRandom": [{"type": "Minor"}], "monsters": [{"id": "unit.pike", "count": 9}], "dwellings": [{"player": "red"}],
    "randomDwellings": [{"hasLevel": false}], "banks": [{"guardsVariant": 1}], "obstacles": [{"id": "obs.rock"}],
    "visitables": [{"customChoice": 1}], "controlledVisitables": [{"player": "red"}], "mines": [{"id": "ore"}],
    "abandonedMines": [{"countMin": 2}], "pandoras": [{"key": "k"}], "shrines": [{"spellId": "spell.bolt"}],
    "skillHuts": [{"skillIds": ["skill.wisdom"]}], "scholars": [{"type": "Primary"}], "questHuts": [{"questsOneTime": [{}]}],
    "questGuards": [{"order": 5}], "localEvents": [{"humanActivate": false}], "signs": [{"text": "North"}],
    "garisons": [{"removableUnits": false}], "heroPlaceholders": [{"powerRank": 1}], "grails": [{"radius": 3}],
    "unknownObjects": [{"defId": "x"}]},
  "config": {"hasRoundLimit": true, "hotaVersion": {"ver1": 4294967295, "ver2": 65535, "ver3": 7}, "unknown1": 4294967295,
    "allowedDifficulties": [1, 0, 1], "unknown3": 3, "unknown4": 4},
  "disabledHeroes": {"hero.valeska": false}, "disabledArtifacts": {"art.ring": true}, "disabledSpells": {"spell.haste": true},
  "disabledSkills": {"skill.wisdom": true}, "disabledBanks": {},
  "placeholderHeroes": ["hero.valeska", ""],
  "disposedHeroes": [{"heroId": "hero.valeska", "portrait": 4, "name": "V", "players": ["red"]}],
  "customHeroes": [{"hasName": true, "name": "Cal", "army": {"hero": {"level": 2}}}],
  "customHeroDataExt": [{"unknown1": 65535, "unknown2": 4294967295}, {}],
  "globalEvents": [{"name": "Plague", "message": "m", "resources": "gold=-500,", "players": ["red"], "humanAffected": false,
    "computerAffected": true, "firstOccurence": 65535, "nextOccurence": 7, "unknown1": 1, "unknown2": 2, "unknown3": 3,
    "unknown4": 65535}],
  "objectDefs": [{"legacyId": 3, "defFile": "boat.def", "blockMap": [1], "visitMap": [2], "terrainsHard": [1, 0],
    "terrainsSoft": [0, 1], "objId": 8, "subId": 0, "type": 1, "priority": 0, "substituteFor": "def.boat",
    "substituteKey": "sea"}],
  "victoryCondition": {"type": "GATHERRESOURCE", "allowNormalVictory": true, "appliesToAI": true, "artID": "art.ring",
    "creature": {"id": "unit.archer", "n": 3}, "resourceID": "gold", "resourceAmount": 4294967295, "pos": {"x": 1, "z": 1},
    "hallLevel": 2, "castleLevel": 3, "days": 4294967295},
  "lossCondition": {"type": "TIMEEXPIRES", "pos": {"y": 2}, "days": 65535},
  "rumors": [{"name": "Old", "text": "Gold in the north"}, {}]
})";

// A default-constructed map, one read from the default document and one read from "{}" must all
// give the same text.
TEST_F(MapDocumentTest, DefaultMapWritesOnlyItsAlwaysWrittenKeys)
{
    EXPECT_EQ(writeText(ZRMap()), s_defaultDocument);

    const ZRMap map = readMap(s_defaultDocument);
    EXPECT_EQ(writeText(map), s_defaultDocument);
    // An empty "tileMap" object means a map without tiles, not an error.
    EXPECT_EQ(map.m_tileMap.m_tiles.size(), 0u);
    EXPECT_EQ(writeText(readMap("{}")), s_defaultDocument);
}

// Compares in two ways: first the written tree with the parsed input, so no key may be lost, added
// or changed, then the text of a second round trip with that of the first.
TEST_F(MapDocumentTest, EveryKeyPopulatedRoundTripsByteIdentical)
{
    const ZRMap        map = readMap(s_fullDocument);
    const PropertyTree input(Kestrum::readJsonFromBuffer(s_fullDocument));
    PropertyTree       written;
    map.toJson(written);
    EXPECT_EQ(written, input);
    // The number of top-level keys in s_fullDocument. A new key of the document has to be added
    // there with a value that differs from its default, and this count raised.
    EXPECT_EQ(written.getMap().size(), 30u);

    const std::string text = writeText(map);
    EXPECT_EQ(writeText(readMap(text)), text);

    // Spot checks of what the document's own structs hold.
    EXPECT_EQ(map.m_config.m_hotaVersion.m_ver1, 4294967295u);
    // The second entry of the input is "{}", which reads as a default entry and keeps its place in
    // the list.
    EXPECT_EQ(map.m_customHeroDataExt[1], ZRCustomHeroDataExt());
    EXPECT_EQ(map.m_globalEvents.at(0).m_players, std::vector<Core::LibraryPlayerConstPtr>{&red});
    EXPECT_EQ(map.m_objectDefs.at(0).substituteFor, &boat);
    // The definition links to boat through "substituteFor", but its own id is no key of the
    // document and stays empty.
    EXPECT_EQ(map.m_objectDefs.at(0).id, "");
    EXPECT_EQ(map.m_victoryCondition.m_creature.id, &archer);
    EXPECT_EQ(map.m_disabledHeroes.m_data.at(&valeska), false);
    // An empty id stands for a null pointer, both as the key "" in "players" and as the second
    // entry of "placeholderHeroes". It is kept, not dropped, so the round trip can write it back
    // as "".
    EXPECT_EQ(map.m_players.count(nullptr), 1u);
    EXPECT_EQ(map.m_placeholderHeroes, (std::vector<Core::LibraryHeroConstPtr>{&valeska, nullptr}));

    // The packed layers are unpacked into the tiles.
    ASSERT_EQ(map.m_tileMap.m_tiles.size(), 2u);
    // The terrain indexes [0, 1] choose from the list of terrains, giving grass at x = 0 and sand
    // at x = 1. The river's tile {} means position 0, 0, 0 and so lands on the first tile with
    // view 5, while the road's tile {"x": 1} lands on the second.
    const ZRTileMap::Tile& first  = map.m_tileMap.get(0, 0, 0);
    const ZRTileMap::Tile& second = map.m_tileMap.get(1, 0, 0);
    EXPECT_EQ(first.m_terrain, &grass);
    EXPECT_EQ(second.m_terrain, &sand);
    EXPECT_EQ(first.m_riverType, RiverType::Water);
    EXPECT_EQ(first.m_riverView.m_view, 5);
    EXPECT_EQ(second.m_roadType, RoadType::Dirt);
    EXPECT_TRUE(second.m_roadView.m_flipVert);
    EXPECT_TRUE(second.m_coastal);
}

TEST_F(MapDocumentTest, SeedKeepsAllSixtyFourBits)
{
    // JSON numbers are held as signed 64-bit values here, so the largest unsigned seed is written
    // as -1, which has the same bits, and -1 reads back as that seed. Clamping or rejecting
    // negative numbers would lose the upper half of the seeds.
    ZRMap map;
    map.m_seed = std::numeric_limits<uint64_t>::max();
    PropertyTree tree;
    map.toJson(tree);
    EXPECT_EQ(tree["seed"], S(int64_t(-1)));
    EXPECT_EQ(readMap(R"({"seed": -1})").m_seed, std::numeric_limits<uint64_t>::max());
}

TEST_F(MapDocumentTest, DocumentKeysReadAndWriteBack)
{
    struct Case {
        std::string input;
        std::string written; // the keys beside the always-written ones
    };
    // Out-of-range numbers wrap to the width of their field: 70000 in 16 bits becomes 70000 -
    // 65536 = 4464. An unknown enum name such as "survive" or "SOD2" reads as the fallback and is
    // then left out as a default. List entries equal to their default are still written as {},
    // since dropping them would change the length of the list, while "rumors": 5 is read without
    // an error and leaves nothing to write.
    const std::vector<Case> cases{
        {R"({"victoryCondition": {"type": "SURVIVETIME", "days": 30}})",
            R"("victoryCondition":{"days":30,"type":"SURVIVETIME"})"},
        {R"({"victoryCondition": {"type": "survive"}})", ""},
        {R"({"lossCondition": {"days": 70000}})", R"("lossCondition":{"days":4464})"},
        {R"({"lossCondition": {"type": "LOSSHERO", "pos": {}}})", R"("lossCondition":{"type":"LOSSHERO"})"},
        {R"({"format": "VCMI", "config": {"roundLimit": 100, "levelLimit": 5}})", R"("config":{"levelLimit":5},"format":"VCMI")"},
        {R"({"format": "SOD2", "config": {"hotaVersion": {}}})", ""},
        {R"({"customHeroDataExt": [{}]})", R"("customHeroDataExt":[{}])"},
        {R"({"objectDefs": [{}]})", R"("objectDefs":[{}])"},
        {R"({"rumors": 5, "disabledHeroes": []})", ""},
        {R"({"globalEvents": [{"firstOccurence": 70000}]})", R"("globalEvents":[{"firstOccurence":4464}])"},
        {R"({"disposedHeroes": [{}]})", R"("disposedHeroes":[{}])"},
        {R"({"packedTileMap": {"rivers": [{"type": "Water"}], "roads": []}})",
            R"("packedTileMap":{"rivers":[{"type":"Water"}]})"},
    };
    // The written part is compared with the whole document, so a case also fails when reading its
    // input changes some unrelated key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string expected = s_defaultDocument;
        if (!c.written.empty()) {
            // Splice the keys into the sorted default document.
            PropertyTree       tree  = Kestrum::readJsonFromBuffer(expected);
            // The braces turn the bare key list into an object that can be parsed. Inserting into
            // the tree puts each key at its sorted place, so a case may list its keys without
            // regard to the default document.
            const PropertyTree extra = Kestrum::readJsonFromBuffer("{" + c.written + "}");
            for (const auto& [key, value] : extra.getMap())
                tree[key] = value;
            expected = Kestrum::writeJsonToBuffer(tree, false);
        }
        EXPECT_EQ(writeText(readMap(c.input)), expected);
    }

    const ZRMap defs = readMap(R"({"objectDefs": [{}]})");
    ASSERT_EQ(defs.m_objectDefs.size(), 1u);
    const Core::LibraryObjectDef& def = defs.m_objectDefs[0];
    // The numeric ids of a definition read from {} are -1, not 0, because 0 is a usable value: the
    // full document has a "subId" and a "priority" of 0.
    EXPECT_EQ(std::vector<int32_t>({def.legacyId, def.objId, def.subId, def.type, def.priority}), std::vector<int32_t>(5, -1));
    // A missing "humanAffected" reads as true, which is why the full document sets it to false to
    // get it written.
    EXPECT_TRUE(readMap(R"({"globalEvents": [{}]})").m_globalEvents.at(0).m_humanAffected);
    // The unknown type leaves the whole condition equal to a default one, not just its type.
    EXPECT_EQ(readMap(R"({"victoryCondition": {"type": "x"}})").m_victoryCondition, ZRVictoryCondition());
}

// A native map an earlier version wrote with the raw legacy bytes of its texts is read as UTF-8,
// with the code page they were found in, so that saving it again writes UTF-8; a text whose raw
// bytes are UTF-8 by chance follows the map's other texts. A code page the map names that is none
// of the four is refused.
TEST_F(MapDocumentTest, RawTextsOfAnEarlierVersionReadAsTheyWereWritten)
{
    // "Война", "Герои должны захватить замок", and "Чё", whose bytes are the UTF-8 of U+05F8.
    const std::string old = "{\"name\": \"\xc2\xee\xe9\xed\xe0\", \"descr\": \"\xc3\xe5\xf0\xee\xe8 \xe4\xee\xeb\xe6\xed\xfb "
                            "\xe7\xe0\xf5\xe2\xe0\xf2\xe8\xf2\xfc \xe7\xe0\xec\xee\xea\", "
                            "\"rumors\": [{\"name\": \"\xd7\xb8\", \"text\": \"Gold\"}]}";
    // The text has no "codePage" key, so the encoding has to be worked out from the bytes of all
    // the texts together.
    const ZRMap       map = readMap(old);
    EXPECT_EQ(map.m_name, "Война");
    EXPECT_EQ(map.m_descr, "Герои должны захватить замок");
    ASSERT_EQ(map.m_rumors.size(), 1u);
    // The two bytes d7 b8 would pass as UTF-8 on their own. Decided text by text, this name would
    // come out as a single Hebrew character while the others became Russian.
    EXPECT_EQ(map.m_rumors[0].m_name, "Чё");
    EXPECT_EQ(map.m_legacyCodePage, "Windows-1251");
    // The saved text is UTF-8 and also names Windows-1251. Reading it again must not decode the
    // texts a second time, or they would be garbled with each save.
    const std::string saved = writeText(map);
    EXPECT_TRUE(isUtf8Text(saved));
    EXPECT_EQ(writeText(readMap(saved)), saved);

    // The recorded code page decides; this version's UTF-8 stays as it is.
    EXPECT_EQ(readMap("{\"codePage\": \"gb18030\", \"name\": \"\xc4\xa7\xbd\xe4\"}").m_name, "魔戒");
    EXPECT_EQ(readMap(R"({"name": "Größe"})").m_name, "Größe");

    // The second name differs from a known one only by its trailing space, so names are matched
    // exactly, without trimming.
    for (const std::string name : {"KOI8-R", "Windows-1251 "}) {
        ZRMap             fresh;
        const std::string error = errorOf([&] { fresh = readMap(R"({"codePage": ")" + name + R"(", "name": "x"})"); });
        // The message quotes the name as it was given, which makes the stray space visible.
        EXPECT_NE(error.find("Key 'codePage': Unknown code page '" + name + "'"), std::string::npos) << error;
    }
}

// A text of the map is named by the document's key of it: a player's entry by the player's id.
TEST_F(MapDocumentTest, TextsAreNamedByTheDocumentsKeys)
{
    const ZRMap map =
        readMap(R"({"name": "Isles", "players": {"red": {"heroesNames": [{"name": "Kyr", "hero": "hero.valeska"}]}},)"
                R"( "objects": {"signs": [{}, {"text": "North"}]}, "rumors": [{"name": "Old", "text": "Kyr"}]})");
    EXPECT_EQ(map.textKey("Isles"), "name");
    // "Kyr" is also the text of the rumor. The lookup goes by the text's content and gives the
    // player's entry, not the rumor's.
    EXPECT_EQ(map.textKey("Kyr"), R"(players["red"].heroesNames[0].name)");
    // The index counts the empty sign in front, so it matches the position in the document's list.
    EXPECT_EQ(map.textKey("North"), "objects.signs[1].text");
    EXPECT_EQ(map.textKey("Old"), "rumors[0].name");
    // A text that the map does not contain gives an empty key, not an error.
    EXPECT_EQ(map.textKey("South"), "");
}

TEST_F(MapDocumentTest, TileMapSizesAndPackedLayers)
{
    // Sizes without packed layers give default tiles.
    const ZRMap sized = readMap(R"({"tileMap": {"width": 2, "height": 2, "depth": 1}})");
    // 2 * 2 * 1 = 4 tiles, created from the sizes alone.
    ASSERT_EQ(sized.m_tileMap.m_tiles.size(), 4u);
    EXPECT_EQ(sized.m_tileMap.get(1, 1, 0).m_terrain, nullptr);

    // No terrain indexes: the river and road entries are not applied either.
    const ZRMap unapplied = readMap(R"({"tileMap": {"width": 1, "height": 1, "depth": 1},)"
                                    R"( "packedTileMap": {"rivers": [{"type": "Lava", "tiles": [{}], "views": [300]}]}})");
    // The river names tile 0, 0, 0, but without terrain indexes the packed map is not unpacked, so
    // the tile keeps its default river type.
    EXPECT_EQ(unapplied.m_tileMap.get(0, 0, 0).m_riverType, RiverType::None);
    // The packed entries themselves are still stored, and so can be written back. The view 300
    // wraps to 8 bits: 300 - 256 = 44.
    EXPECT_EQ(unapplied.m_packedTileMap.m_rivers.at(0).m_views, std::vector<uint8_t>{44});

    // A packed map of the writer's own making comes out with its four river and three road entries.
    ZRMap packed                            = readMap(R"({"tileMap": {"width": 1, "height": 1, "depth": 1}})");
    // The tile is changed directly, which does not update the packed layers. They have to be
    // rebuilt with packFromMap before the map is written, because the document stores tiles only
    // in packed form.
    packed.m_tileMap.get(0, 0, 0).m_terrain = &grass;
    packed.m_packedTileMap.packFromMap(packed.m_tileMap);
    PropertyTree tree;
    packed.toJson(tree);
    // The river and road entries are there for each type even though no tile uses them, and their
    // empty lists are left out. The per-tile layers keep their zeros, as they need one value for
    // each tile.
    EXPECT_EQ(Kestrum::writeJsonToBuffer(tree["packedTileMap"], false),
        R"({"coastal":[0],"rivers":[{"type":"Water"},{"type":"Ice"},{"type":"Mud"},{"type":"Lava"}],)"
        R"("roads":[{"type":"Dirt"},{"type":"Gravel"},{"type":"Cobblestone"}],"terrainFlipHor":[0],"terrainFlipVert":[0],)"
        R"("terrains":["terrain.grass"],"tileTerrianIndexes":[0],"tileViews":[0]})");
}

TEST_F(MapDocumentTest, FailedReadLeavesTheMapAsItWas)
{
    struct Case {
        std::string input;
        std::string error;
    };
    // Each error begins with the path to the value that failed, with indexes counted from 0. The
    // first monster case has a new name and a valid monster ahead of the bad link, so it would
    // show a map that was filled in while reading. The tile map cases are just past a limit or
    // well beyond it: width may be 0 to 252 and depth 0 to 2.
    const std::vector<Case> cases{
        {R"([])", "Invalid variant access, map expected"},
        {R"({"name": "New", "objects": {"monsters": [{"id": "unit.pike"}, {"count": 2, "id": "unit.none"}]}})",
            "objects.monsters[1].id: Invalid object key 'unit.none' in the link."},
        {R"({"towns": [{}, {}, {"events": [{}, {"name": []}]}]})",
            "towns[2].events[1].name: Invalid variant access, scalar expected"},
        {R"({"rumors": [{}, 3]})", "rumors[1]: Invalid variant access, map expected"},
        {R"({"objects": []})", "objects: Invalid variant access, map expected"},
        {R"({"players": {"blue": {}}})", "players: Invalid object key 'blue' in the link."},
        {R"({"config": {"hotaVersion": 1}})", "config: Invalid variant access, map expected"},
        {R"({"tileMap": {"width": 300, "height": 1, "depth": 1}})", "tileMap: tile map width 300 is outside 0 .. 252"},
        {R"({"tileMap": {"width": 1, "height": 1, "depth": -1}})", "tileMap: tile map depth -1 is outside 0 .. 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A fresh, fully populated map for each case, so that a reset to defaults would show as
        // clearly as a half-finished read.
        ZRMap map  = readMap(s_fullDocument);
        auto  fail = failedRead(map, c.input);
        EXPECT_EQ(fail.error, c.error);
        EXPECT_EQ(fail.after, fail.before);
        // Checked apart from the text, because the document writes the sizes and packed layers but
        // not the unpacked tiles.
        EXPECT_EQ(map.m_tileMap.m_tiles.size(), 2u);
    }

    // Malformed packed layers are refused before any tile changes.
    const std::vector<std::string> malformed{
        R"({"tileMap": {"width": 2, "height": 1, "depth": 1}, "packedTileMap": {"terrains": ["terrain.grass"],)"
        R"( "tileTerrianIndexes": [0]}})",
        R"({"tileMap": {"width": 1, "height": 1, "depth": 1}, "packedTileMap": {"terrains": ["terrain.grass"],)"
        R"( "tileTerrianIndexes": [1], "tileViews": [0], "terrainFlipHor": [0], "terrainFlipVert": [0], "coastal": [0]}})",
        R"({"tileMap": {"width": 1, "height": 1, "depth": 1}, "packedTileMap": {"terrains": ["terrain.grass"],)"
        R"( "tileTerrianIndexes": [0], "tileViews": [0], "terrainFlipHor": [0], "terrainFlipVert": [0], "coastal": [0],)"
        R"( "roads": [{"type": "Dirt", "tiles": [{"x": 5}], "views": [0], "flipHor": [0], "flipVert": [0]}]}})",
    };
    // The inputs fail in different ways: one terrain index for two tiles, index 1 into a list of
    // one terrain, and a road tile at x = 5 on a map one tile wide.
    for (const std::string& input : malformed) {
        SCOPED_TRACE(input);
        ZRMap map  = readMap(s_fullDocument);
        auto  fail = failedRead(map, input);
        // Only requires that there is an error; the wording for malformed layers is left open
        // here.
        EXPECT_NE(fail.error, "");
        EXPECT_EQ(fail.after, fail.before);
    }
}

}

// "template" is read with its base zones resolved and left out, and is never written back.
TEST_F(MapDocumentTest, TemplateSectionReadWithInheritanceNotWritten)
{
    const ZRMap map = readMap(R"({"format": "SOD", "template": {"zones": {
        "base": {"maxHeat": 7}, "z": {"isNormal": true, "base": "base"}, "y": {"isNormal": true}}}})");
    // Three zones go in and two remain. "base" is not marked normal and serves only as a source of
    // values, so it is dropped once "z" has taken maxHeat 7 from it. "y" names no base and keeps
    // the default.
    ASSERT_EQ(map.m_rngTemplate.m_zones.size(), 2u);
    EXPECT_EQ(map.m_rngTemplate.m_zones.at("z").m_maxHeat, 7);
    EXPECT_EQ(map.m_rngTemplate.m_zones.at("y").m_maxHeat, ZRRngZone{}.m_maxHeat);
    EXPECT_EQ(writeText(map).find("template"), std::string::npos);

    // The database is set by hand because this map is not made by readMap. An unknown base zone
    // must fail with its name in the message and leave the map unchanged.
    ZRMap failed;
    failed.m_database = &db;
    const auto f      = failedRead(failed, R"({"template": {"zones": {"z": {"isNormal": true, "base": "nope"}}}})");
    EXPECT_NE(f.error.find("nope"), std::string::npos) << f.error;
    EXPECT_EQ(f.before, f.after);
}
