/*
 * Checks how random map templates and user settings travel between JSON and the model. A template
 * takes two steps in a fixed order: resolveZoneInheritance merges base zones into the zones that
 * use them, editing the tree in place, and readRngTemplate then fills a ZRRngTemplate from the
 * result. User settings go through ZRMap instead, and are also written back and filtered for
 * unreadable entries. Ids are compared with records of a shared fixture database by pointer. The
 * failure tests look at the message and also at the target, which has to keep its earlier
 * contents.
 */
#include "Json/RngTemplateJson.hpp"
#include "Model/ZRMap.hpp"

#include "FixtureDatabase.hpp"

#include "JsonUtils.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibraryTerrain.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarovia;
using Kestrum::PropertyTree;

namespace {

PropertyTree json(const std::string& text)
{
    return Kestrum::readJsonFromBuffer(text);
}

// Runs f and returns the message of what it throws, or an empty string if it returns normally.
// Tests can thus compare success and failure with one expression; exceptions not derived from
// std::exception pass through to the test framework.
template<class F>
std::string errorOf(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class RngTemplateJsonTest : public ::testing::Test {
protected:
    // Shared and not owned by the test, so it is neither changed nor deleted here.
    const Core::IGameDatabase* db = Testing::fixtureDatabase();

    MapJson::Reader reader() const { return {.fillMissing = true, .database = db}; }

    // Resolves and reads a template node given as JSON text.
    ZRRngTemplate read(const std::string& text) const
    {
        // A local copy that may be edited, because the inheritance step rewrites the tree. It has
        // to run before the read, or inherited values would be missing from the zones.
        PropertyTree node = json(text);
        MapJson::resolveZoneInheritance(node);
        ZRRngTemplate result;
        MapJson::readRngTemplate(reader(), node, result);
        return result;
    }

    // One normal zone "z" with the given members.
    ZRRngZone zone(const std::string& members) const
    {
        // The comma is added only when members follow, as {"isNormal": true, } would not be valid
        // JSON.
        const std::string comma = members.empty() ? "" : ", ";
        // "isNormal" must be present, since a zone without it counts as a base and is removed, and
        // at("z") would then throw. Returning by value copies the zone before the temporary
        // template is destroyed.
        return read(R"({"zones": {"z": {"isNormal": true)" + comma + members + "}}}").m_zones.at("z");
    }

    // Finds the record a test expects a link to point to. A missing id is reported here, because a
    // null result would otherwise compare equal to a link that was also left null.
    template<class T>
    const T* record(const std::string& id) const
    {
        const T* result = Core::containerOf<T>(*db)->find(id);
        EXPECT_NE(result, nullptr) << id;
        return result;
    }
};

}

TEST_F(RngTemplateJsonTest, ZoneInheritance)
{
    struct Case {
        const char*              name;
        const char*              zones;
        const char*              resolved; // the "zones" object after resolution, or nullptr when it fails
        // Texts that each have to occur somewhere in the error message; used only when resolved is
        // null.
        std::vector<const char*> errorParts;
    };
    // In the chain case z inherits from a, b, c and d. The nearest value wins, so maxHeat is 1
    // from a rather than 9 from d, while segmentAreaSize 4 comes all the way from d. In the null
    // case centerAvg {x 1, y 2} merged with {y null, z 1} gives {x 1, z 1}. The "base" key itself
    // stays in the resolved zone, and a zone counts as normal by having "isNormal", even when it
    // is false.
    const std::vector<Case> cases{
        {"a normal zone without a base is unchanged", R"({"z": {"isNormal": false, "maxHeat": 3}})",
            R"({"z": {"isNormal": false, "maxHeat": 3}})", {}},
        {"bases are removed", R"({"b": {"maxHeat": 3}, "c": {"base": "b"}})", R"({})", {}},
        {"a chain of any depth, in any name order",
            R"({"a": {"base": "b", "maxHeat": 1}, "b": {"base": "c", "zoneGuardPercent": 2}, "c": {"base": "d", "relativeSizeAvg": 3},
                "d": {"maxHeat": 9, "segmentAreaSize": 4}, "z": {"isNormal": true, "base": "a"}})",
            R"({"z": {"isNormal": true, "base": "a", "maxHeat": 1, "zoneGuardPercent": 2, "relativeSizeAvg": 3, "segmentAreaSize": 4}})",
            {}},
        {"null removes an inherited key, nested maps merge",
            R"({"b": {"maxHeat": 3, "centerAvg": {"x": 1, "y": 2}}, "z": {"isNormal": true, "base": "b", "maxHeat": null,
                "centerAvg": {"y": null, "z": 1}}})",
            R"({"z": {"isNormal": true, "base": "b", "centerAvg": {"x": 1, "z": 1}}})", {}},
        {"two zones share a base",
            R"({"b": {"maxHeat": 3}, "y": {"isNormal": true, "base": "b"}, "z": {"isNormal": true, "base": "b", "maxHeat": 4}})",
            R"({"y": {"isNormal": true, "base": "b", "maxHeat": 3}, "z": {"isNormal": true, "base": "b", "maxHeat": 4}})", {}},
        {"a missing base", R"({"z": {"isNormal": true, "base": "nope"}})", nullptr, {"'z'", "'nope'", "does not exist"}},
        {"a base naming a missing base, even unused", R"({"b": {"base": "nope"}})", nullptr, {"'b'", "'nope'"}},
        {"a cycle", R"({"a": {"base": "b"}, "b": {"base": "c"}, "c": {"base": "a"}, "z": {"isNormal": true, "base": "b"}})",
            nullptr, {"cycle", "'a' -> 'b' -> 'c' -> 'a'"}},
        {"a base naming itself", R"({"a": {"base": "a"}})", nullptr, {"cycle", "'a' -> 'a'"}},
        {"a normal zone naming a normal zone", R"({"y": {"isNormal": true}, "z": {"isNormal": true, "base": "y"}})", nullptr,
            {"'z'", "normal zone 'y'"}},
        {"a base naming a normal zone", R"({"b": {"base": "y"}, "y": {"isNormal": true}})", nullptr, {"'b'", "normal zone 'y'"}},
        {"a base that is not a name", R"({"z": {"isNormal": true, "base": ["b"]}})", nullptr, {"scalar expected"}},
    };
    for (const Case& c : cases) {
        PropertyTree node;
        node["zones"]           = json(c.zones);
        // The lambda captures the node by reference, so the comparison below sees the tree as
        // resolution left it.
        const std::string error = errorOf([&] { MapJson::resolveZoneInheritance(node); });
        if (c.resolved) {
            EXPECT_EQ(error, "") << c.name;
            // Compares the complete object, so a base that was left behind fails just like a wrong
            // value.
            EXPECT_EQ(node["zones"], json(c.resolved)) << c.name;
        } else {
            // Also catches a call that did not throw: the message is then empty and none of the
            // parts can be found in it.
            for (const char* part : c.errorParts)
                EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
        }
    }

    // Covers a missing "zones", a "zones" that is a scalar, and a tree that is no map at all. Each
    // round works on a copy, since the elements of an initializer list are const and resolution
    // needs a tree it can edit.
    for (PropertyTree node : {json(R"({})"), json(R"({"zones": 5})"), PropertyTree()}) {
        const PropertyTree before = node;
        EXPECT_EQ(errorOf([&] { MapJson::resolveZoneInheritance(node); }), "Invalid variant access, map expected") << before;
    }
}

TEST_F(RngTemplateJsonTest, ReadsEveryMember)
{
    // Almost each number is used once, so a value that lands in the wrong member is noticed. Some
    // members are left out on purpose to show their defaults beside given values, and "base"
    // supplies maxHeat and the enabled mines.
    const ZRRngTemplate tpl = read(R"({
        "zones": {
            "base": {"maxHeat": 7, "generators": {"mines": {"isEnabled": true}}},
            "z": {"isNormal": true, "base": "base",
                "player": "sod.player.red", "mainTownFaction": "sod.faction.castle", "rewardsFaction": "sod.faction.neutral",
                "dwellingFaction": "sod.faction.castle", "terrain": "sod.terrain.grass",
                "allowedTerrains": ["sod.terrain.dirt", "sod.terrain.grass"],
                "towns": {"t1": {"town": {"factionId": "sod.faction.castle", "hasFort": true}, "playerControlled": true,
                    "useZoneFaction": true, "tilesToTarget": 4, "closeToConnection": "c1", "excludeFactionZones": ["y", "x", "y"]}},
                "centerAvg": {"x": 10, "y": 20, "z": 1}, "centerDispersion": {"x": 2, "y": 3},
                "relativeSizeAvg": 150, "relativeSizeDispersion": 20, "zoneGuardPercent": 80, "zoneGuardDispersion": 6,
                "maxRoadLevel": "Gravel", "excludeFactionZones": ["q"],
                "scoreTargets": {"g1": {"score": {"Gold": {"target": 500}, "Army": {"target": 1, "minSingle": 2, "maxSingle": 3,
                    "maxGroup": 4, "maxRemain": 5, "consumeRemain": true, "wholeUnit": 9}}, "isEnabled": true, "guardThreshold": 6,
                    "guardMinToGroup": 7, "guardGroupLimit": 8, "preferredHeats": [2, 5], "placementOrder": 3,
                    "objectType": "RoadScatter", "generatorsInclude": ["banks"], "generatorsExclude": ["mines"],
                    "objectIdInclude": ["a"], "objectIdExclude": ["b"], "openPandoras": true, "wholeUnit": 18, "perZone": true}},
                "generators": {
                    "banks": {"isEnabled": true, "maxUniqueFactions": 2, "records": {"r": {"id": "sod.mapBank.crypt"}}},
                    "artifacts": {"records": {"r": {"frequency": 5, "pool": {"all": true}, "filter": {"only": ["sod.artifact.centaurAxe"]}}}},
                    "resources": {"records": {"r": {"amounts": [1, 4294967298], "resource": "gold", "frequency": 6, "guard": 7}}},
                    "pandoras": {"records": {"r": {"reward": {"exp": 1000}, "frequency": 8, "guard": 9}}},
                    "shrines": {"records": {"r": {"filter": {"levels": [1, 2]}, "frequency": 10}}},
                    "scrolls": {"records": {"r": {"visualLevel": 4, "guard": 11}}},
                    "dwellings": {"records": {"r": {"level": 2, "factionValues": {"sod.faction.castle": 3, "": 4}}}},
                    "visitables": {"records": {"r": {"id": "sod.visitable.witchHut", "enabled": false}}},
                    "mines": {"records": {"r": {"resourceId": "sod.resource.wood"}}},
                    "skillHuts": {"isEnabled": true, "guard": 12, "value": 19}},
                "guardThreshold": 13, "guardMinToGroup": 14, "guardGroupLimit": 15, "guardMinStrength": 17,
                "segmentAreaSize": 16}},
        "connections": {"c1": {"from": "z", "to": "y", "paths": {"p1": {"road": "Towns", "mirrorGuard": "p2", "guard": 5000000000,
            "radius": 3}, "p2": {}, "p3": {"road": "towns"}}}},
        "roughTilePercentage": 20, "rotationDegreeDispersion": 45, "allowFlip": true,
        "stdSkillsWarrior": [{"skillId": "sod.skill.logistics", "level": 2}],
        "stdSkillsMage": [{"skillId": "sod.skill.wisdom", "level": 1}, {"skillId": "sod.skill.logistics", "level": 3}]
    })");

    // Two zones go in and one comes out, because "base" has no "isNormal" and is removed after
    // merging. The ASSERT guards the at("z") below.
    ASSERT_EQ(tpl.m_zones.size(), 1u);
    const ZRRngZone& z = tpl.m_zones.at("z");
    EXPECT_EQ(z.m_player, record<Core::LibraryPlayer>("sod.player.red"));
    EXPECT_EQ(z.m_mainTownFaction, record<Core::LibraryFaction>("sod.faction.castle"));
    EXPECT_EQ(z.m_rewardsFaction, record<Core::LibraryFaction>("sod.faction.neutral"));
    EXPECT_EQ(z.m_dwellingFaction, record<Core::LibraryFaction>("sod.faction.castle"));
    EXPECT_EQ(z.m_terrain, record<Core::LibraryTerrain>("sod.terrain.grass"));
    // Terrains are kept in the order of the text, dirt before grass, not sorted by id.
    EXPECT_EQ(z.m_allowedTerrains,
        (std::vector<Core::LibraryTerrainConstPtr>{
            record<Core::LibraryTerrain>("sod.terrain.dirt"), record<Core::LibraryTerrain>("sod.terrain.grass")}));
    ASSERT_EQ(z.m_towns.size(), 1u);
    const ZRRngZoneTown& town = z.m_towns.at("t1");
    EXPECT_EQ(town.m_town.m_factionId, record<Core::LibraryFaction>("sod.faction.castle"));
    EXPECT_TRUE(town.m_town.m_hasFort);
    EXPECT_TRUE(town.m_playerControlled);
    EXPECT_TRUE(town.m_useZoneFaction);
    EXPECT_EQ(town.m_tilesToTarget, 4);
    EXPECT_EQ(town.m_closeToConnection, "c1");
    // The text lists "y", "x", "y"; a set keeps one of each and ignores their order.
    EXPECT_EQ(town.m_excludeFactionZones, (std::set<std::string>{"x", "y"}));
    EXPECT_EQ(z.m_centerAvg, ZRPos(10, 20, 1));
    // The text gives only x and y; the missing z reads as 0.
    EXPECT_EQ(z.m_centerDispersion, ZRPos(2, 3, 0));
    EXPECT_EQ(z.m_relativeSizeAvg, 150);
    EXPECT_EQ(z.m_relativeSizeDispersion, 20);
    EXPECT_EQ(z.m_zoneGuardPercent, 80);
    EXPECT_EQ(z.m_zoneGuardDispersion, 6);
    EXPECT_EQ(z.m_maxHeat, 7); // from the base
    EXPECT_EQ(z.m_maxRoadLevel, RoadType::Gravel);
    EXPECT_EQ(z.m_excludeFactionZones, (std::set<std::string>{"q"}));
    EXPECT_EQ(z.m_guardThreshold, 13);
    EXPECT_EQ(z.m_guardMinToGroup, 14);
    EXPECT_EQ(z.m_guardGroupLimit, 15);
    EXPECT_EQ(z.m_guardMinStrength, 17);
    EXPECT_EQ(z.m_segmentAreaSize, 16);
    EXPECT_TRUE(z.m_isNormal);

    ASSERT_EQ(z.m_scoreTargets.size(), 1u);
    const ZRScoreSettings& s = z.m_scoreTargets.at("g1");
    ASSERT_EQ(s.m_score.size(), 2u);
    // Only the target is given, so the rest shows the defaults: -1 for the four limits, false for
    // consumeRemain and 0 for wholeUnit.
    EXPECT_EQ(s.m_score.at(Core::ScoreAttr::Gold), (ZRScoreSettings::AttrSettings{500, -1, -1, -1, -1, false, 0}));
    // The braces follow the declaration order of AttrSettings, so reordering its members would
    // change what these numbers mean.
    EXPECT_EQ(s.m_score.at(Core::ScoreAttr::Army), (ZRScoreSettings::AttrSettings{1, 2, 3, 4, 5, true, 9}));
    EXPECT_TRUE(s.m_isEnabled);
    EXPECT_EQ(s.m_guardThreshold, 6);
    EXPECT_EQ(s.m_guardMinToGroup, 7);
    EXPECT_EQ(s.m_guardGroupLimit, 8);
    EXPECT_EQ(s.m_preferredHeats, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(s.m_placementOrder, 3);
    EXPECT_EQ(s.m_objectType, ZRScoreSettings::ObjectType::RoadScatter);
    EXPECT_EQ(s.m_generatorsInclude, (std::set<std::string>{"banks"}));
    EXPECT_EQ(s.m_generatorsExclude, (std::set<std::string>{"mines"}));
    EXPECT_EQ(s.m_objectIdInclude, (std::set<std::string>{"a"}));
    EXPECT_EQ(s.m_objectIdExclude, (std::set<std::string>{"b"}));
    EXPECT_TRUE(s.m_openPandoras);
    // This is the setting of the whole target, 18, separate from the 9 that belongs to the Army
    // attribute above.
    EXPECT_EQ(s.m_wholeUnit, 18);
    EXPECT_TRUE(s.m_perZone);

    const ZRRngZone::Generators& g = z.m_generators;
    EXPECT_TRUE(g.m_banks.m_isEnabled);
    EXPECT_EQ(g.m_banks.m_maxUniqueFactions, 2);
    const RecordBank& bank = g.m_banks.m_records.at("r");
    EXPECT_EQ(bank.m_id, record<Core::LibraryMapBank>("sod.mapBank.crypt"));
    // A bank that names only its id gets -1 for frequency and guard, and is enabled. Other record
    // types have other defaults, as the checks below show.
    EXPECT_EQ(bank.m_frequency, -1);
    EXPECT_EQ(bank.m_guard, -1);
    EXPECT_TRUE(bank.m_enabled);
    const RecordArtifact& art = g.m_artifacts.m_records.at("r");
    // Having records does not switch a generator on: "artifacts" lists one but gives no
    // "isEnabled".
    EXPECT_FALSE(g.m_artifacts.m_isEnabled);
    EXPECT_EQ(art.m_frequency, 5);
    EXPECT_TRUE(art.m_pool.all);
    EXPECT_EQ(
        art.m_filter.only, (std::vector<const Core::LibraryArtifact*>{record<Core::LibraryArtifact>("sod.artifact.centaurAxe")}));
    const RecordResourcePile& pile = g.m_resources.m_records.at("r");
    // 4294967298 is 2 to the power of 32 plus 2, so its low 32 bits are 2.
    EXPECT_EQ(pile.m_amounts, (std::vector<int32_t>{1, 2})); // truncated to 32 bits
    EXPECT_EQ(pile.m_resource, record<Core::LibraryResource>("gold"));
    EXPECT_EQ(pile.m_frequency, 6);
    EXPECT_EQ(pile.m_guard, 7);
    const RecordPandora& pandora = g.m_pandoras.m_records.at("r");
    EXPECT_EQ(pandora.m_reward.exp, 1000);
    EXPECT_EQ(pandora.m_frequency, 8);
    EXPECT_EQ(pandora.m_guard, 9);
    const RecordSpellShrine& shrine = g.m_shrines.m_records.at("r");
    EXPECT_EQ(shrine.m_filter.levels, (std::vector<int>{1, 2}));
    // The shrine text leaves out "visualLevel", which therefore has its default of 1.
    EXPECT_EQ(shrine.m_visualLevel, 1);
    EXPECT_EQ(shrine.m_frequency, 10);
    EXPECT_EQ(shrine.m_guard, -1);
    const RecordSpellScroll& scroll = g.m_scrolls.m_records.at("r"); // "visualLevel" is no key of a scroll
    // The unknown key causes no error, and the frequency that was not given falls back to 1000.
    EXPECT_EQ(scroll.m_frequency, 1000);
    EXPECT_EQ(scroll.m_guard, 11);
    const RecordDwelling& dwelling = g.m_dwellings.m_records.at("r");
    EXPECT_EQ(dwelling.m_level, 2);
    EXPECT_EQ(dwelling.m_value, 2000);
    EXPECT_EQ(dwelling.m_guard, -1);
    // The empty faction id becomes a null key, next to the entry for a real faction.
    EXPECT_EQ(dwelling.m_factionValues,
        (std::map<Core::LibraryFactionConstPtr, int32_t>{{record<Core::LibraryFaction>("sod.faction.castle"), 3}, {nullptr, 4}}));
    const RecordVisitable& visitable = g.m_visitables.m_records.at("r");
    EXPECT_EQ(visitable.m_id, record<Core::LibraryMapVisitable>("sod.visitable.witchHut"));
    // Compare the bank above: a visitable without these keys has frequency 1000 and guard 0, not
    // -1 for both.
    EXPECT_EQ(visitable.m_frequency, 1000);
    EXPECT_EQ(visitable.m_guard, 0);
    EXPECT_FALSE(visitable.m_enabled);
    // The zone's "mines" is merged with the base's.
    EXPECT_TRUE(g.m_mines.m_isEnabled);
    // The record comes from the zone and the enabled flag from the base, so merging goes key by
    // key inside "mines" instead of replacing it.
    const RecordMine& mine = g.m_mines.m_records.at("r");
    EXPECT_EQ(mine.m_resourceId, record<Core::LibraryResource>("sod.resource.wood"));
    EXPECT_EQ(mine.m_frequency, 1000);
    EXPECT_EQ(mine.m_guard, 1000);
    EXPECT_EQ(mine.m_value, 500);
    EXPECT_EQ(mine.m_minZone, -1);
    EXPECT_EQ(mine.m_maxZone, -1);
    EXPECT_TRUE(g.m_skillHuts.m_isEnabled);
    EXPECT_EQ(g.m_skillHuts.m_frequency, 1000);
    EXPECT_EQ(g.m_skillHuts.m_guard, 12);
    EXPECT_EQ(g.m_skillHuts.m_value, 19);

    const ZRRngConnection& c = tpl.m_connections.at("c1");
    EXPECT_EQ(c.m_from, "z");
    EXPECT_EQ(c.m_to, "y");
    ASSERT_EQ(c.m_paths.size(), 3u);
    EXPECT_EQ(c.m_paths.at("p1").m_road, ZRRngConnectionPath::Road::Towns);
    EXPECT_EQ(c.m_paths.at("p1").m_mirrorGuard, "p2");
    // Larger than 32 bits and kept in full, unlike the pile amounts above. Narrowing this member
    // would break the check.
    EXPECT_EQ(c.m_paths.at("p1").m_guard, 5000000000);
    EXPECT_EQ(c.m_paths.at("p1").m_radius, 3);
    // An empty path has the road Exits and radius 7.
    EXPECT_EQ(c.m_paths.at("p2").m_road, ZRRngConnectionPath::Road::Exits);
    EXPECT_EQ(c.m_paths.at("p2").m_radius, 7);
    // A name that is not recognised, here "towns" in lower case, gives NoRoad, which is not what a
    // missing key gives.
    EXPECT_EQ(c.m_paths.at("p3").m_road, ZRRngConnectionPath::Road::NoRoad);

    EXPECT_EQ(tpl.m_roughTilePercentage, 20);
    EXPECT_EQ(tpl.m_rotationDegreeDispersion, 45);
    EXPECT_TRUE(tpl.m_allowFlip);
    const auto* logistics = record<Core::LibrarySecondarySkill>("sod.skill.logistics");
    const auto* wisdom    = record<Core::LibrarySecondarySkill>("sod.skill.wisdom");
    // The braces are the skill record and its level; the list keeps the order of the text, as the
    // two mage skills below show.
    EXPECT_EQ(tpl.m_stdSkillsWarrior, (std::vector<Core::HeroSkill>{{logistics, 2}}));
    EXPECT_EQ(tpl.m_stdSkillsMage, (std::vector<Core::HeroSkill>{{wisdom, 1}, {logistics, 3}}));
}

TEST_F(RngTemplateJsonTest, Defaults)
{
    // Even the smallest template needs "zones", since resolution refuses a tree without it.
    const ZRRngTemplate empty = read(R"({"zones": {}})");
    EXPECT_TRUE(empty.m_zones.empty());
    EXPECT_TRUE(empty.m_connections.empty());
    EXPECT_EQ(empty.m_roughTilePercentage, 12);

    // The zone holds nothing but "isNormal", so each value checked below is a default.
    const ZRRngZone z = zone("");
    EXPECT_EQ(z.m_player, nullptr);
    EXPECT_EQ(z.m_relativeSizeAvg, 100);
    EXPECT_EQ(z.m_zoneGuardDispersion, 5);
    EXPECT_EQ(z.m_maxHeat, 10);
    EXPECT_EQ(z.m_maxRoadLevel, RoadType::Cobblestone);
    EXPECT_EQ(z.m_segmentAreaSize, 250);
    EXPECT_FALSE(z.m_generators.m_banks.m_isEnabled);
    EXPECT_EQ(z.m_generators.m_banks.m_maxUniqueFactions, 100);
    EXPECT_TRUE(z.m_generators.m_mines.m_records.empty());
    EXPECT_FALSE(z.m_generators.m_skillHuts.m_isEnabled);
    EXPECT_EQ(z.m_generators.m_skillHuts.m_frequency, 1000);
    EXPECT_EQ(z.m_generators.m_skillHuts.m_guard, 3000);

    // Naming some generators must not disturb the others: "banks" given as {} and generators left
    // out altogether keep the same defaults as in the zone above.
    const ZRRngZone onlyMines = zone(R"("generators": {"mines": {"isEnabled": true}, "banks": {}})");
    EXPECT_TRUE(onlyMines.m_generators.m_mines.m_isEnabled);
    EXPECT_TRUE(onlyMines.m_generators.m_mines.m_records.empty());
    EXPECT_EQ(onlyMines.m_generators.m_banks.m_maxUniqueFactions, 100);
    EXPECT_FALSE(onlyMines.m_generators.m_artifacts.m_isEnabled);
    EXPECT_EQ(onlyMines.m_generators.m_skillHuts.m_guard, 3000);

    // Values of the wrong kind or with unknown names, which a template read tolerates. The zone
    // helper already puts "isNormal": true in front, so the false at the end is a second
    // occurrence of the key, and the later one wins.
    const ZRRngZone odd = zone(R"("maxRoadLevel": "Asphalt", "scoreTargets": {"g": {"preferredHeats": 3, "objectType": 1,
        "score": {"Gold": {}, "Shiny": {"target": 2}}}}, "isNormal": false)");
    // An unknown road name becomes Invalid here, while the user settings refuse the same name with
    // an error.
    EXPECT_EQ(odd.m_maxRoadLevel, RoadType::Invalid);
    EXPECT_FALSE(odd.m_isNormal);
    const ZRScoreSettings& s = odd.m_scoreTargets.at("g");
    // A single number where a list belongs gives an empty list, not a list with one element.
    EXPECT_TRUE(s.m_preferredHeats.empty());
    // The number 1 is not taken as an enumerator value, so the object type falls back to Segment.
    EXPECT_EQ(s.m_objectType, ZRScoreSettings::ObjectType::Segment);
    EXPECT_EQ(s.m_placementOrder, -2);
    EXPECT_EQ(s.m_guardThreshold, -1);
    // An empty object still creates the Gold entry, filled with defaults.
    EXPECT_EQ(s.m_score.at(Core::ScoreAttr::Gold), ZRScoreSettings::AttrSettings());
    // An unknown attribute is not dropped: "Shiny" is stored under Invalid together with its
    // target of 2.
    EXPECT_EQ(s.m_score.at(Core::ScoreAttr::Invalid).m_target, 2);

    const ZRRngZoneTown town = zone(R"("towns": {"t": {}})").m_towns.at("t");
    EXPECT_FALSE(town.m_playerControlled);
    EXPECT_EQ(town.m_tilesToTarget, -1);
    EXPECT_EQ(town.m_town.m_factionId, nullptr);
}

TEST_F(RngTemplateJsonTest, BadTemplatesFailAndChangeNothing)
{
    struct Case {
        const char* zone;
        const char* errorPart;
    };
    // Banks and visitables accept -1 as a frequency, so their cases use -2, whereas the other
    // generators already refuse -1. The value 4294967295 is reported as -1 because it is cut to 32
    // bits before the range check. The last four cases fail on an unknown id or a wrong JSON type
    // instead of a range.
    const std::vector<Case> cases{
        {R"("generators": {"banks": {"records": {"r": {"frequency": -2}}}})",
            R"(zone 'z', generator "banks" record 'r': "frequency" is -2)"},
        {R"("generators": {"visitables": {"records": {"r": {"frequency": -2}}}})", R"(generator "visitables" record 'r')"},
        {R"("generators": {"artifacts": {"records": {"r": {"frequency": -1}}}})", R"("artifacts" record 'r': "frequency" is -1)"},
        {R"("generators": {"resources": {"records": {"r": {"frequency": -1}}}})", R"("resources")"},
        {R"("generators": {"pandoras": {"records": {"r": {"frequency": -1}}}})", R"("pandoras")"},
        {R"("generators": {"shrines": {"records": {"r": {"frequency": -1}}}})", R"("shrines")"},
        {R"("generators": {"scrolls": {"records": {"r": {"frequency": -1}}}})", R"("scrolls")"},
        {R"("generators": {"dwellings": {"records": {"r": {"frequency": -1}}}})", R"("dwellings")"},
        {R"("generators": {"mines": {"records": {"r": {"frequency": -1}}}})", R"("mines")"},
        {R"("generators": {"skillHuts": {"frequency": -1}})", R"("skillHuts": "frequency" is -1)"},
        {R"("generators": {"mines": {"records": {"r": {"frequency": 4294967295}}}})", R"("frequency" is -1)"},
        {R"("centerDispersion": {"x": -1})", R"("centerDispersion.x" is -1)"},
        {R"("centerDispersion": {"y": -1})", R"("centerDispersion.y" is -1)"},
        {R"("relativeSizeDispersion": -5)", R"(zone 'z': "relativeSizeDispersion" is -5)"},
        {R"("zoneGuardDispersion": -1)", R"("zoneGuardDispersion" is -1)"},
        {R"("maxHeat": 0)", R"("maxHeat" is 0)"},
        {R"("maxHeat": 2000000)", R"("maxHeat" is 2000000)"},
        {R"("segmentAreaSize": 0)", R"("segmentAreaSize" is 0)"},
        {R"("terrain": "sod.terrain.lava")", "Invalid object key 'sod.terrain.lava' in the link."},
        {R"("generators": {"banks": {"records": {"r": {"id": "sod.mapBank.none"}}}})", "Invalid object key 'sod.mapBank.none'"},
        {R"("centerAvg": 5)", "Invalid variant access, map expected"},
        {R"("maxHeat": [1])", "Invalid variant access, scalar expected"},
    };
    for (const Case& c : cases) {
        // "allowFlip" is valid and differs from its default, so it reveals a read that changes the
        // target although a zone is refused.
        PropertyTree node = json(std::string(R"({"zones": {"z": {"isNormal": true, )") + c.zone + "}}, \"allowFlip\": true}");
        // Called outside errorOf, because these zones resolve without trouble and the expected
        // error has to come from the read.
        MapJson::resolveZoneInheritance(node);
        ZRRngTemplate tpl;
        // A zone that exists before the read. Afterwards it has to be the only one, so a "z" added
        // to it would make the count 2.
        tpl.m_zones["old"].m_maxHeat = 3;
        const std::string error      = errorOf([&] { MapJson::readRngTemplate(reader(), node, tpl); });
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.zone << ": " << error;
        EXPECT_EQ(tpl.m_zones.size(), 1u) << c.zone;
        EXPECT_FALSE(tpl.m_allowFlip) << c.zone;
    }

    // The values next to the refused ones are accepted.
    const ZRRngZone edge = zone(R"("centerDispersion": {"x": 0}, "maxHeat": 1, "segmentAreaSize": 1, "generators": {
        "banks": {"records": {"r": {"frequency": -1}}}, "visitables": {"records": {"r": {"frequency": -1}}},
        "mines": {"records": {"r": {"frequency": 0}}}, "skillHuts": {"frequency": 0}})");
    // Reaching this line is already part of the check, as a refused value would have thrown inside
    // zone(). The -1 is also stored as given, not replaced by the default of 1000.
    EXPECT_EQ(edge.m_generators.m_visitables.m_records.at("r").m_frequency, -1);
}

TEST_F(RngTemplateJsonTest, UserSettingsThroughTheMap)
{
    ZRMap map;
    // Has to be set before the settings are applied, since that call takes only the JSON and the
    // ids in it need a database to be looked up in.
    map.m_database = db;
    map.applyRngUserSettings(
        json(R"({"players": {"sod.player.red": {"faction": "sod.faction.castle", "startingHero": "sod.hero.orrin",
        "extraHero": "sod.hero.valeska", "startingHeroGen": "FixedStarting", "extraHeroGen": "RandomAnyFaction", "team": 1,
        "enabled": true}, "sod.player.blue": {"enabled": true, "startingHeroGen": "Nobody"}, "": {"team": 2}},
        "difficulty": {"minGoldPercent": 50}, "difficultyScale": 120, "defaultRoad": "Dirt", "innerRoad": "None",
        "borderRoad": "Gravel", "mapSize": 72, "hasUnderground": true})"));

    // A reference into the map, not a copy, so the checks after later apply calls see the current
    // state.
    const ZRRngUserSettings& us = map.m_rngTemplate.m_userSettings;
    ASSERT_EQ(us.m_players.size(), 3u);
    const ZRRngUserPlayerSettings& red = us.m_players.at(record<Core::LibraryPlayer>("sod.player.red"));
    EXPECT_EQ(red.m_faction, record<Core::LibraryFaction>("sod.faction.castle"));
    EXPECT_EQ(red.m_startingHero, record<Core::LibraryHero>("sod.hero.orrin"));
    EXPECT_EQ(red.m_extraHero, record<Core::LibraryHero>("sod.hero.valeska"));
    EXPECT_EQ(red.m_startingHeroGen, ZRRngHeroGeneration::FixedStarting);
    EXPECT_EQ(red.m_extraHeroGen, ZRRngHeroGeneration::RandomAnyFaction);
    EXPECT_EQ(red.m_team, 1);
    EXPECT_TRUE(red.m_enabled);
    const ZRRngUserPlayerSettings& blue = us.m_players.at(record<Core::LibraryPlayer>("sod.player.blue"));
    EXPECT_EQ(blue.m_faction, nullptr);
    // "Nobody" is not a known name and falls back to RandomStartingFaction, without an error.
    EXPECT_EQ(blue.m_startingHeroGen, ZRRngHeroGeneration::RandomStartingFaction);
    // For the extra hero the value is None when the key is missing.
    EXPECT_EQ(blue.m_extraHeroGen, ZRRngHeroGeneration::None);
    EXPECT_EQ(blue.m_team, -1);
    // The player with the empty id is stored under a null pointer.
    EXPECT_EQ(us.m_players.at(nullptr).m_team, 2);
    EXPECT_EQ(us.m_difficulty.m_minGoldPercent, 50);
    // Only minGoldPercent was given; the other percentages stay at 100.
    EXPECT_EQ(us.m_difficulty.m_maxGoldPercent, 100);
    EXPECT_EQ(us.m_difficulty.m_minGuardsPercent, 100);
    EXPECT_EQ(us.m_difficultyScale, 120);
    EXPECT_EQ(us.m_defaultRoad, RoadType::Dirt);
    EXPECT_EQ(us.m_innerRoad, RoadType::None);
    EXPECT_EQ(us.m_borderRoad, RoadType::Gravel);
    EXPECT_EQ(us.m_mapSize, 72);
    EXPECT_TRUE(us.m_hasUnderground);

    // Written and read back the settings are the same; the defaults write an empty object.
    PropertyTree written;
    // With defaults omitted the written tree is incomplete by design, so reading it back has to
    // restore the omitted values for the comparison to hold.
    MapJson::writeRngUserSettings({.resetNode = true, .omitDefaults = true}, us, written);
    ZRRngUserSettings back;
    MapJson::readRngUserSettings({.fillMissing = true, .database = db}, written, back);
    EXPECT_EQ(back, us);
    PropertyTree defaults;
    // Starting from a map makes the check below exact: writing pure defaults must leave a map
    // without keys.
    defaults.convertToMap();
    MapJson::writeRngUserSettings({.resetNode = true, .omitDefaults = true}, ZRRngUserSettings{}, defaults);
    EXPECT_TRUE(defaults.isMap() && defaults.getMap().empty());

    // Failures keep the settings as they were.
    const ZRRngUserSettings before = us;
    // Sizes 0 and 253 lie just outside the range of 1 to 252. Several texts pair a bad entry with
    // a valid "mapSize" of 10, so settings applied piece by piece would show as a size changed
    // from 72. Road names are strict here, and a number is refused as well.
    for (const char* text : {R"({"mapSize": 0})", R"({"mapSize": 253})", R"({"mapSize": -1})",
             R"({"players": {"sod.player.nobody": {}}, "mapSize": 10})", R"({"players": {"sod.player.red": 1}})",
             R"({"difficulty": [], "mapSize": 10})", R"({"innerRoad": "Asphalt"})", R"({"borderRoad": 2})"}) {
        EXPECT_NE(errorOf([&] { map.applyRngUserSettings(json(text)); }), "") << text;
        EXPECT_EQ(us, before) << text;
    }
    // The whole message is compared, so a change to its wording or its limits has to be made here
    // too.
    EXPECT_EQ(errorOf([&] { map.applyRngUserSettings(json(R"({"mapSize": 253})")); }),
        R"(Random map settings: "mapSize" is 253, expected 1 to 252)");
    EXPECT_EQ(errorOf([&] { map.applyRngUserSettings(json(R"({"defaultRoad": "Asphalt"})")); }),
        R"(Random map settings: "defaultRoad" is 'Asphalt', expected None, Dirt, Gravel or Cobblestone)");
    EXPECT_EQ(errorOf([&] { map.applyRngUserSettings(json(R"({"players": {"sod.player.nobody": {}}})")); }),
        "Invalid object key 'sod.player.nobody' in the link.");

    // "players" that is not an object leaves the players.
    map.applyRngUserSettings(json(R"({"players": 5})"));
    EXPECT_EQ(us.m_players.size(), 3u);
    // Leaving "mapSize" out resets it from 72 to the default 144. Applying settings therefore
    // replaces the earlier values, and only the players are kept in this case.
    EXPECT_EQ(us.m_mapSize, 144);
}

TEST_F(RngTemplateJsonTest, UnreadableUserSettingsAreDropped)
{
    // Mixes entries that cannot be resolved with good ones on the same levels, to show how much is
    // removed for each.
    PropertyTree settings = json(R"({"players": {"sod.player.nobody": {"enabled": true}, "sod.player.red": {"faction": "x",
        "startingHero": "sod.hero.orrin", "extraHero": "y", "team": 1}, "sod.player.blue": 7}, "defaultRoad": "Asphalt",
        "innerRoad": 2, "borderRoad": "Dirt", "mapSize": 300, "difficultyScale": 90})");
    // Messages for players come first, followed by those for the roads and the size. An unknown
    // player is reported once as a whole, although it has members of its own, while unknown ids
    // inside a known player are reported one by one.
    EXPECT_EQ(MapJson::dropUnreadableUserSettings(settings, *db),
        (std::vector<std::string>{"player 'sod.player.nobody' is not in the game database",
            "\"faction\" 'x' of player 'sod.player.red' is not in the game database",
            "\"extraHero\" 'y' of player 'sod.player.red' is not in the game database",
            "\"defaultRoad\" is not a road name (None, Dirt, Gravel or Cobblestone)",
            "\"innerRoad\" is not a road name (None, Dirt, Gravel or Cobblestone)", "\"mapSize\" is not a size from 1 to 252"}));
    // The tree is edited in place. The unknown player is gone entirely, "red" loses only its two
    // bad ids, and "blue" with the value 7 is neither removed nor reported, as it is not an object
    // with members to look up.
    EXPECT_EQ(settings, json(R"({"players": {"sod.player.red": {"startingHero": "sod.hero.orrin", "team": 1},
        "sod.player.blue": 7}, "borderRoad": "Dirt", "difficultyScale": 90})"));
    // What is left is kept as it is, and a second pass finds nothing.
    EXPECT_TRUE(MapJson::dropUnreadableUserSettings(settings, *db).empty());
    // A list in place of an object yields no messages and no exception.
    PropertyTree notAnObject = json("[1]");
    EXPECT_TRUE(MapJson::dropUnreadableUserSettings(notAnObject, *db).empty());
}

// Uses plain TEST, as the rescaling works on numbers alone and needs neither JSON nor the
// database.
TEST(RngTemplateRescale, LargeCoordinatesAreExact)
{
    ZRRngTemplate tpl;
    tpl.m_zones["a"].m_centerAvg = {20000000, -20000000, 0}; // a 32-bit product would overflow
    // Coordinates are multiplied by 144 and divided by 36, a factor of 4. The product 20000000 *
    // 144 is 2880000000, above the 32-bit limit of 2147483647, although the result of 80000000
    // fits.
    tpl.rescaleToSize(144, 36, 36);
    EXPECT_EQ(tpl.m_zones["a"].m_centerAvg, ZRPos(80000000, -80000000, 0));

    // 1 << 30 is 1073741824, which fits by itself but not after the factor of 144 used below.
    tpl.m_zones["b"].m_centerAvg = {1 << 30, 0, 0};
    const ZRPos before           = tpl.m_zones["a"].m_centerAvg;
    // Dividing by 1 leaves the full factor of 144, so the results are outside the 32-bit range and
    // the call throws instead of wrapping around.
    EXPECT_THROW(tpl.rescaleToSize(144, 1, 1), std::runtime_error);
    EXPECT_EQ(tpl.m_zones["a"].m_centerAvg, before); // nothing changes on a failure
}
