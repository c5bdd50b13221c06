// A sample of the shipped random-map templates generates on sod_base, and on hota_base as HotA
// maps, and the maps save as h3m and load back with the same objects; Ring's pandora boxes of
// spells hold every allowed spell of their kind. The whole sweep over the templates, seeds, sizes
// and levels is scripts/rmg-template-sweep.py.

#include "ShippedTemplate.hpp"

#include "ContentDatabase.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibrarySpell.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Objects per list of a saved native map, towns and heroes included.
std::map<std::string, size_t> objectCounts(const std::string& json)
{
    const Kestrum::PropertyTree   doc = Kestrum::readJsonFromBuffer(json);
    std::map<std::string, size_t> counts;
    if (doc.contains("objects"))
        for (const auto& [list, objects] : doc["objects"].getMap())
            counts[list] = objects.getList().size();
    for (const char* list : {"towns", "wanderingHeroes"})
        if (doc.contains(list))
            counts[list] = doc[list].getList().size();
    return counts;
}

// The spells of the boxes of spells of a saved native map, by the box's position.
std::map<std::string, std::set<std::string>> boxSpells(const Kestrum::PropertyTree& map)
{
    std::map<std::string, std::set<std::string>> result;
    if (!map.contains("objects") || !map["objects"].contains("pandoras"))
        return result;
    for (const auto& box : map["objects"]["pandoras"].getList()) {
        if (!box["reward"].contains("spells"))
            continue;
        std::set<std::string>& spells = result[Kestrum::writeJsonToBuffer(box["pos"], false)];
        for (const auto& spell : box["reward"]["spells"]["onlySpells"].getList())
            spells.insert(spell.getScalar().toString());
    }
    return result;
}

// The spells a box of the kind holds on a land map: every teachable spell of its level or school
// (a spell of every school is in each school's box), or all of them.
std::set<std::string> allowedSpells(const std::string& kind)
{
    static const std::map<std::string, Core::MagicSchool> schools{{"air", Core::MagicSchool::Air},
        {"earth", Core::MagicSchool::Earth}, {"fire", Core::MagicSchool::Fire}, {"water", Core::MagicSchool::Water}};
    std::set<std::string>                                 result;
    for (const Core::LibrarySpell* spell : contentDatabase("sod_base")->spells()->records()) {
        if (!spell->isTeachable || spell->isWaterContent || !spell->isEnabledByDefault)
            continue;
        const auto school = schools.find(kind);
        const bool ofKind = kind == "60"
            || (school != schools.end() && (spell->school == school->second || spell->school == Core::MagicSchool::Any))
            || kind == "level" + std::to_string(spell->level);
        if (ofKind)
            result.insert(spell->id);
    }
    return result;
}

}

TEST(ContentTemplates, SpellBoxesHoldEveryAllowedSpellOfTheirKind)
{
    // Ring's treasure zones draw boxes of spells of every level and school: the first seeds that
    // make some.
    ShippedTemplateRun run(shippedTemplate("ring"), 144, 8, 173);
    size_t             boxes = 0;
    for (uint64_t seed = 1; seed <= 20 && boxes < 2; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string generated;
        ASSERT_NO_THROW(generated = run.generate(seed, true)) << run.log.str().substr(0, 2000);
        const Kestrum::PropertyTree map    = Kestrum::readJsonFromBuffer(generated);
        const auto                  spells = boxSpells(map);
        if (spells.empty())
            continue;
        for (const auto& box : map["objects"]["pandoras"].getList()) {
            const std::string key = box["key"].getScalar().toString();
            if (!box["reward"].contains("spells"))
                continue;
            EXPECT_EQ(spells.at(Kestrum::writeJsonToBuffer(box["pos"], false)), allowedSpells(key.substr(key.rfind('_') + 1)))
                << key;
        }
        boxes += spells.size();

        // The h3m keeps them.
        MapConverter::Settings back;
        back.m_inputs.m_h3m.m_binary = run.h3mPath;
        back.m_outputs.m_zrMap       = run.dir / "back.json";
        run.converter.setSettings(back);
        ASSERT_NO_THROW(run.converter.run(MapConverter::Task::H3MToZRMap, 0)) << run.log.str();
        EXPECT_EQ(boxSpells(Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(run.dir / "back.json"))), spells);
    }
    EXPECT_GE(boxes, 2u);
}

TEST(ContentTemplates, SampleGeneratesAndLoadsBackFromTheH3m)
{
    const struct {
        const char* key;
        int64_t     side;
        uint64_t    seed;
    } cases[] = {{"2sm4d_3", 144, 1}, {"2sm4d_3", 144, 2}, {"jebus_cross", 144, 1}, {"2sm2h", 72, 1}, {"4mm2h", 72, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplate(c.key), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed, true)) << run.log.str();
        const auto counts = objectCounts(generated);
        EXPECT_GT(counts.at("towns"), 0u);
        EXPECT_EQ(counts.count("unknownObjects"), 0u);
        ASSERT_TRUE(std::filesystem::is_regular_file(run.h3mPath));

        // The h3m converted back to a native map holds the generated objects.
        MapConverter::Settings back;
        back.m_inputs.m_h3m.m_binary = run.h3mPath;
        back.m_outputs.m_zrMap       = run.dir / "back.json";
        run.converter.setSettings(back);
        ASSERT_NO_THROW(run.converter.run(MapConverter::Task::H3MToZRMap, 0)) << run.log.str();
        EXPECT_EQ(objectCounts(Kestrum::readFileIntoBuffer(run.dir / "back.json")), counts);
    }
}

// The template's format picks the database: HOTA3 below HotA version 5 is hota_base. Red plays the
// Cove, so its towns and heroes stand on HotA templates; the h3m reads back as the same HotA map.
TEST(ContentTemplates, HotaSampleSavesAsAHotaH3mAndLoadsBack)
{
    const struct {
        const char* key;
        int64_t     side;
        uint64_t    seed;
        int64_t     hotaVer1;
    } cases[] = {{"2sm4d_3", 144, 1, 3}, {"jebus_cross", 144, 1, 1}, {"2sm2h", 72, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.side) + " seed " + std::to_string(c.seed) + " HotA version "
            + std::to_string(c.hotaVer1));
        Kestrum::PropertyTree doc            = shippedTemplate(c.key);
        doc["format"]                        = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(std::string("HOTA3")));
        doc["config"]["hotaVersion"]["ver1"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(c.hotaVer1));
        ShippedTemplateRun run(doc, c.side);
        Kestrum::writeFileFromBuffer(run.settingsPath,
            R"({"players": {"sod.player.red": {"enabled": true, "team": 0, "faction": "hota.faction.cove"},)"
            R"( "sod.player.blue": {"enabled": true, "team": 1}}, "mapSize": )"
                + std::to_string(c.side) + "}");
        std::string generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed, true)) << run.log.str();
        const auto counts = objectCounts(generated);
        EXPECT_EQ(counts.count("unknownObjects"), 0u);

        MapConverter::Settings back;
        back.m_inputs.m_h3m.m_binary = run.h3mPath;
        back.m_outputs.m_zrMap       = run.dir / "back.json";
        run.converter.setSettings(back);
        ASSERT_NO_THROW(run.converter.run(MapConverter::Task::H3MToZRMap, 0)) << run.log.str();
        const std::string text = Kestrum::readFileIntoBuffer(run.dir / "back.json");
        EXPECT_EQ(objectCounts(text), counts);
        const Kestrum::PropertyTree map = Kestrum::readJsonFromBuffer(text);
        EXPECT_EQ(map["format"].getScalar().toString(), "HOTA3");
        // The document leaves out a version of 0, its default.
        const bool hasVer1 =
            map.contains("config") && map["config"].contains("hotaVersion") && map["config"]["hotaVersion"].contains("ver1");
        EXPECT_EQ(hasVer1 ? map["config"]["hotaVersion"]["ver1"].getScalar().toInt() : 0, c.hotaVer1);

        // The database defs the h3m's templates resolve to: the Cove's town and hero templates.
        std::set<std::pair<int64_t, int64_t>> classes;
        for (const auto& def : map["objectDefs"].getList())
            if (def.contains("substituteFor"))
                classes.insert({def["objId"].getScalar().toInt(), def["subId"].getScalar().toInt()});
        EXPECT_TRUE(classes.contains({98, 9})) << "no Cove town";
        EXPECT_TRUE(classes.contains({34, 18}) || classes.contains({34, 19})) << "no Cove hero";
    }
}
