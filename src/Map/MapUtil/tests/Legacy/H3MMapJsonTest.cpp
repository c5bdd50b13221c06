/*
 * Checks the JSON form of a legacy map in both directions: which members are written, what a
 * missing, mistyped or out-of-range value becomes on reading, and which failures are reported with
 * which text. Small documents go through fromText, maps come back as trees through jsonOf, and
 * errorOf turns a failed read into its message for comparison. The last two tests start from whole
 * fixture maps: one damages a document and expects the binary writer to refuse it, the other pins
 * the text by length and hash.
 */
#include "Legacy/H3MMap.hpp"
#include "Legacy/H3MMapObjects.hpp"

#include "H3MMapFixtures.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Kestrum::PropertyTree;

namespace {

PropertyTree json(const std::string& text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// Writes into a fresh tree, so nothing left from an earlier write can hide a member that toJson
// leaves out.
PropertyTree jsonOf(const H3MMap& map)
{
    PropertyTree tree;
    map.toJson(tree);
    return tree;
}

// Reads into a default map, so a member missing from the text shows its default afterwards. The
// text needs an "objects" list, even an empty one, because a read without that key fails with
// "map::at".
H3MMap fromText(const std::string& text)
{
    H3MMap map;
    map.fromJson(json(text));
    return map;
}

// Gives "no error" when the read succeeds, so a document that wrongly passes shows up as a text
// mismatch in the caller's comparison.
std::string errorOf(const std::string& text)
{
    try {
        fromText(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}

TEST(H3MMapJson, FreshMapWritesOnlyTheAlwaysWrittenMembers)
{
    EXPECT_EQ(jsonOf(H3MMap()),
        json(
            R"({"codePage": "Windows-1252", "hotaVer": {"allowedDifficulties": [0, 0, 0, 0, 0]}, "players": [], "disposedHeroes": [], "rumors": [],
                 "tiles": {"tiles": []}, "objectDefs": [], "globalEvents": [], "objects": []})"));

    const H3MMap map = fromText(R"({"objects": []})");
    EXPECT_EQ(jsonOf(map), jsonOf(H3MMap()));
    EXPECT_EQ(map.m_hotaVer.m_allowedDifficulties, std::vector<uint8_t>(5, 0));
    EXPECT_TRUE(map.m_anyPlayers);
    // The features are set even when the document names neither format nor version; they are then
    // those of Invalid with 3.
    ASSERT_NE(map.m_features, nullptr);
    EXPECT_EQ(*map.m_features, MapFormatFeatures(MapFormat::Invalid, 3));

    // A missing hotaVer keeps the five zeros, but a present one without allowedDifficulties ends
    // up with an empty list.
    EXPECT_TRUE(fromText(R"({"hotaVer": {}, "objects": []})").m_hotaVer.m_allowedDifficulties.empty());
}

TEST(H3MMapJson, MemberCoercion)
{
    EXPECT_EQ(fromText(R"({"format": "HOTA3", "objects": []})").m_format, MapFormat::HOTA3);
    // Names match by exact case, and an unknown one gives Invalid instead of an error.
    EXPECT_EQ(fromText(R"({"format": "hota3", "objects": []})").m_format, MapFormat::Invalid);
    H3MMap unnamed;
    // A format value without a name is written as an empty string; the key is neither dropped nor
    // is the write refused.
    unnamed.m_format = static_cast<MapFormat>(33);
    EXPECT_EQ(jsonOf(unnamed)["format"], PropertyTree(Kestrum::PropertyTreeScalar(std::string())));

    // The integer is cut to its low 8 bits: 300 - 256 = 44, and -1 gives 255. A fraction is
    // truncated, true counts as 1, and a quoted number is not parsed, so "3" gives 0.
    const std::pair<const char*, int> difficulties[] = {{"300", 44}, {"-1", 255}, {"2.9", 2}, {"true", 1}, {"\"3\"", 0}};
    for (const auto& [value, expected] : difficulties)
        EXPECT_EQ(fromText(std::string(R"({"difficulty": )") + value + R"(, "objects": []})").m_difficulty, expected) << value;

    // -1 wraps to 4294967295 in the unsigned field. That is also the value toJson leaves out, so
    // the key is gone after a round trip.
    H3MMap limit = fromText(R"({"hotaVer": {"roundLimit": -1}, "objects": []})");
    EXPECT_EQ(limit.m_hotaVer.m_roundLimit, 4294967295u);
    limit.m_hotaVer.m_roundLimit = 4294967295u;
    limit.m_hotaVer.m_ver1       = 5;
    EXPECT_EQ(jsonOf(limit)["hotaVer"]["ver1"].getScalar().toInt(), 5);
    EXPECT_FALSE(jsonOf(limit)["hotaVer"].contains("roundLimit"));

    // A scalar of the wrong kind is tolerated and gives an empty text, while a list in place of a
    // scalar is an error.
    EXPECT_EQ(fromText(R"({"mapName": 5, "objects": []})").m_mapName, "");
    EXPECT_EQ(errorOf(R"({"mapName": [1], "objects": []})"), "Invalid variant access, scalar expected");
    // A map in place of a list reads as an empty list, but a list nested among the scalars fails
    // the whole read.
    EXPECT_TRUE(fromText(R"({"allowedHeroes": {"a": 1}, "objects": []})").m_allowedHeroes.empty());
    EXPECT_EQ(errorOf(R"({"allowedHeroes": [1, [2]], "objects": []})"), "Invalid variant access, scalar expected");
    EXPECT_EQ(errorOf(R"({"victoryCondition": 5, "objects": []})"), "Invalid variant access, map expected");
    EXPECT_EQ(fromText(R"({"victoryCondition": {}, "objects": []})").m_victoryCondition, H3MVictoryCondition());

    const H3MMap loss = fromText(R"({"lossCondition": {"type": "LOSSHERO"}, "objects": []})");
    EXPECT_EQ(loss.m_lossCondition, (H3MLossCondition{H3MLossCondition::Type::LOSSHERO, 0, {}}));
    EXPECT_EQ(jsonOf(loss)["lossCondition"], json(R"({"type": "LOSSHERO"})"));

    const H3MMap players = fromText(R"({"players": [{}, {"aiTactic": 2}], "objects": []})");
    ASSERT_EQ(players.m_players.size(), 2u);
    EXPECT_EQ(players.m_players[0], H3MPlayerInfo());
    EXPECT_EQ(players.m_players[1].m_aiTactic, H3MPlayerInfo::AiTactic::NONE);
    // heroesNames is written even when empty, so a default player is not quite an empty object.
    EXPECT_EQ(jsonOf(players)["players"].getList()[0], json(R"({"heroesNames": []})"));

    // Entries at their defaults become empty objects and are not skipped, so the later entries
    // keep their index.
    H3MMap events;
    events.m_globalEvents.resize(2);
    events.m_globalEvents[1].m_humanAffected = false;
    EXPECT_EQ(jsonOf(events)["globalEvents"], json(R"([{}, {"humanAffected": false}])"));
    events.m_disposedHeroes.resize(1);
    EXPECT_EQ(jsonOf(events)["disposedHeroes"], json(R"([{}])"));
}

TEST(H3MMapJson, HeroSettingsTilesAndDefs)
{
    const H3MMap map = fromText(R"({"tiles": {"size": -1, "tiles": [{"terType": 0, "coastal": true}, {}]},
        "customHeroData": [{"skills": [{"id": 5}], "artSet": {"mainSlots": [1, -1]}}, {}],
        "customHeroDataExt": [{}], "objectDefs": [{}], "objects": []})");
    ASSERT_EQ(map.m_tiles.m_tiles.size(), 2u);
    H3MTile expected;
    expected.m_terType = 0;
    expected.m_coastal = true;
    EXPECT_EQ(map.m_tiles.m_tiles[0], expected);
    // The default terrain is 255, not 0. That is why the first tile's 0 has to be written out
    // below, while the second tile shrinks to {}.
    EXPECT_EQ(map.m_tiles.m_tiles[1].m_terType, 255);
    EXPECT_EQ(map.m_customHeroData[0].m_skills, (std::vector<H3MSecSkill>{{5, 0}}));
    EXPECT_EQ(map.m_customHeroData[0].m_artSet.m_mainSlots, (std::vector<uint32_t>{1, 4294967295u}));
    EXPECT_EQ(map.m_customHeroData[1].m_sex, 255);
    EXPECT_EQ(map.m_customHeroDataExt[0], (H3MCustomHeroDataExt{1, 1}));

    const PropertyTree written = jsonOf(map);
    EXPECT_EQ(written["tiles"], json(R"({"size": -1, "tiles": [{"terType": 0, "coastal": true}, {}]})"));
    // The slot read from -1 comes back as 4294967295, because the slots are unsigned; the signed
    // tile size above stays -1.
    EXPECT_EQ(written["customHeroData"], json(R"([{"skills": [{"id": 5}], "artSet": {"mainSlots": [1, 4294967295]}}, {}])"));
    EXPECT_EQ(written["customHeroDataExt"], json(R"([{}])"));
    EXPECT_EQ(written["objectDefs"], json(R"([{}])"));

    EXPECT_EQ(errorOf(R"({"tiles": {"tiles": [3]}, "objects": []})"), "Invalid variant access, map expected");
    EXPECT_EQ(errorOf(R"({"customHeroData": [{"artSet": []}], "objects": []})"), "Invalid variant access, map expected");
    // Hero settings are left out when there are none, unlike lists such as players, which are
    // written even when empty.
    EXPECT_FALSE(jsonOf(H3MMap()).contains("customHeroData"));
}

TEST(H3MMapJson, Objects)
{
    H3MMap map;
    map.m_objectDefs.resize(2);
    map.m_objectDefs[1].m_id = 36; // grail
    H3MObject object;
    object.m_defnum = 1;
    object.m_impl   = createMapObject(36, 0);
    map.m_objects.push_back(object);
    object.m_pos = {3, 0, 1};
    map.m_objects.push_back(object);

    const PropertyTree tree = jsonOf(map);
    // pos is written even at the origin, as an empty object, because the reader requires the key.
    // Zero coordinates inside it are left out, so y appears in neither object.
    EXPECT_EQ(tree["objects"], json(R"([{"pos": {}, "defnum": 1, "impl": {"radius": 0}},
                                         {"pos": {"x": 3, "z": 1}, "defnum": 1, "impl": {"radius": 0}}])"));
    H3MMap read;
    read.fromJson(tree);
    ASSERT_EQ(read.m_objects.size(), 2u);
    EXPECT_EQ(read.m_objects[1].m_pos, (H3MPos{3, 0, 1}));
    // The object's JSON does not name its class: defnum 1 leads to the def with id 36, and that id
    // makes it a MapGrail.
    EXPECT_NE(dynamic_cast<MapGrail*>(read.m_objects[1].m_impl.get()), nullptr);

    const std::string defs = R"("objectDefs": [{}, {"id": 36}], )";
    EXPECT_EQ(errorOf("{}"), "map::at");
    EXPECT_EQ(errorOf(R"({"objects": {}})"), "Invalid variant access, list expected");
    // pos, defnum and impl are each required, and the first three documents leave out one in turn.
    // The fourth has them all, but its grail lacks the radius, which fails with a different text.
    EXPECT_EQ(errorOf("{" + defs + R"("objects": [{"defnum": 0, "impl": {}}]})"), "map::at");
    EXPECT_EQ(errorOf("{" + defs + R"("objects": [{"pos": {}, "impl": {}}]})"), "map::at");
    EXPECT_EQ(errorOf("{" + defs + R"("objects": [{"pos": {}, "defnum": 1}]})"), "map::at");
    EXPECT_EQ(errorOf("{" + defs + R"("objects": [{"pos": {}, "defnum": 1, "impl": {}}]})"), "invalid map<K, T> key");
    // Indexes beyond the defs, also those whose low 32 bits would name one.
    for (const char* defnum : {"2", "-1", "4294967296", "4294967297"}) {
        // Cut to 32 bits, 4294967296 would be 0 and 4294967297 would be 1, both valid with two
        // defs, so the range has to be checked before the number is narrowed.
        const std::string text = "{" + defs + R"("objects": [{"pos": {}, "defnum": )" + defnum + R"(, "impl": {}}]})";
        EXPECT_THROW(fromText(text), std::out_of_range) << defnum;
        EXPECT_NE(errorOf(text).find("Key 'objects[0].defnum'"), std::string::npos) << errorOf(text);
    }

    map.m_objects[0].m_impl.reset();
    PropertyTree out;
    try {
        map.toJson(out);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty object impl on write!");
    }
}

// fromJson accepts each of the damaged documents. The mismatch is found when the map is written in
// binary or passed to checkFeatures, so both of these have to refuse it.
TEST(H3MMapJson, DocumentThatDoesNotFitItsFormatIsNotWritten)
{
    const PropertyTree tree = jsonOf(fixtureMap(MapFormat::SOD, 3, 3));
    struct Case {
        const char* key;
        void (*change)(PropertyTree&);
    };
    const Case cases[] = {
        {"tiles.tiles", [](PropertyTree& t) { t["tiles"]["tiles"].getList().pop_back(); }},
        {"tiles.size", [](PropertyTree& t) { t["tiles"]["size"] = PropertyTree(Kestrum::PropertyTreeScalar(int64_t(0))); }},
        {"allowedHeroes", [](PropertyTree& t) { t["allowedHeroes"].getList().pop_back(); }},
        {"players[2].allowedFactionsBitmask",
            [](PropertyTree& t) { t["players"].getList()[2]["allowedFactionsBitmask"] = json("[1]"); }},
        {"objectDefs[0].visitMask", [](PropertyTree& t) { t["objectDefs"].getList()[0]["visitMask"] = json("[1, 0]"); }},
        {"objects[3].impl",
            [](PropertyTree& t) {
                // A garison of three slots.
                for (auto& object : t["objects"].getList()) {
                    if (object["impl"].contains("garison"))
                        object["impl"]["garison"]["stacks"] = json(R"([{}, {}, {}])");
                }
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case damages its own copy, so one change cannot hide or cause the failure of the
        // next.
        PropertyTree changed = tree;
        c.change(changed);
        H3MMap map;
        map.fromJson(changed);
        try {
            writeMap(map);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // The comparison uses the key up to its first '[': "objects[3].impl" looks for "Key
            // 'objects", so the index in the message is not checked. A key without a bracket is
            // compared whole, since substr with npos keeps all of it.
            const std::string prefix = std::string(c.key).substr(0, std::string(c.key).find('['));
            EXPECT_NE(std::string(e.what()).find("Key '" + prefix), std::string::npos) << e.what();
            EXPECT_THROW(map.checkFeatures(), std::exception);
        }
    }
}

// The compact JSON text of whole fixture maps stays byte for byte the same: its length and its
// 64-bit FNV-1a hash are pinned.
TEST(H3MMapJson, FixtureMapTextIsPinned)
{
    struct Case {
        const char* name;
        MapFormat   format;
        uint32_t    ver1;
        int32_t     size;
        size_t      length;
        uint64_t    hash;
    };
    const Case cases[] = {
        {"ROE", MapFormat::ROE, 3, 5, 49141, 3056568260612070319ULL},
        {"SOD", MapFormat::SOD, 3, 36, 297923, 14676856966964395514ULL},
        {"HOTA3v5", MapFormat::HOTA3, 5, 12, 98223, 8720576530234153850ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const H3MMap      map  = fixtureMap(c.format, c.ver1, c.size);
        const std::string text = Kestrum::writeJsonToBuffer(jsonOf(map), false);
        // The converter's text, written without the tree, is the same.
        EXPECT_EQ(map.toJsonText(), text);
        uint64_t hash = 14695981039346656037ULL;
        // FNV-1a combines the byte first and multiplies second, wrapping modulo 2^64. Without the
        // cast, bytes from 128 up could be sign-extended and change the upper bits of the hash.
        for (const char ch : text)
            hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        EXPECT_EQ(text.size(), c.length);
        EXPECT_EQ(hash, c.hash);
    }
}
