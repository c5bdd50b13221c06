/*
 * Checks how user settings for the random map generator are read from a property tree, how a
 * template and its tile map are rescaled to the chosen size, and which def name a hero object
 * gets. The fixture registers in-memory records in a fake database, so keys in the settings
 * resolve to pointers the tests can compare. Applying settings stores the map size that the later
 * rescale reads, which fixes the order of the two calls. The hero test builds its own records and
 * passes them by pointer, without a database.
 */
#include "Model/ZRMap.hpp"

#include "FakeGameDatabase.hpp"

#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

using namespace Zarovia;
using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

namespace {

// The database is given the addresses of the record members and the map the address of the
// database, so they must outlive the map's use of them. Declaring the map last makes it the first
// to be destroyed.
struct RngSettingsFixture : ::testing::Test {
    Testing::FakeGameDatabase db;
    Core::LibraryPlayer       red, blue;
    Core::LibraryFaction      castle;
    Core::LibraryHero         hero;
    ZRMap                     map;

    RngSettingsFixture()
    {
        red.id  = "red"; // player entries are ordered by id
        blue.id = "blue";
        db.container<Core::LibraryPlayer>().add("red", &red);
        db.container<Core::LibraryPlayer>().add("blue", &blue);
        db.container<Core::LibraryFaction>().add("castle", &castle);
        db.container<Core::LibraryHero>().add("orrin", &hero);
        // Keys such as castle and orrin are resolved through this pointer, so it has to be set
        // before settings are applied.
        map.m_database = &db;
    }

    // Subscripting creates the zone on first use; a second call with the same name overwrites both
    // positions instead of adding a zone.
    ZRRngZone& zone(const std::string& name, ZRPos center, ZRPos dispersion)
    {
        ZRRngZone& z         = map.m_rngTemplate.m_zones[name];
        z.m_centerAvg        = center;
        z.m_centerDispersion = dispersion;
        return z;
    }
};

}

TEST_F(RngSettingsFixture, EmptySettingsResetEverything)
{
    // Fields are moved off their defaults first, for example the map size to 36 where the default
    // is 144, so a value left behind by the call breaks the comparison below.
    ZRRngUserSettings& us            = map.m_rngTemplate.m_userSettings;
    us.m_players[&red].m_team        = 1;
    us.m_difficulty.m_maxGoldPercent = 50;
    us.m_defaultRoad                 = RoadType::None;
    us.m_innerRoad                   = RoadType::None;
    us.m_borderRoad                  = RoadType::None;
    us.m_difficultyScale             = 10;
    us.m_mapSize                     = 36;
    us.m_hasUnderground              = true;

    // The root must be a map even when it holds nothing; BadSettings shows that a scalar in its
    // place throws.
    map.applyRngUserSettings(PropertyTree(Kestrum::PropertyTreeMap{}));
    EXPECT_EQ(us, ZRRngUserSettings());
    // Equality with a fresh object would still hold if a default changed, so some defaults are
    // also pinned by value.
    EXPECT_EQ(us.m_defaultRoad, RoadType::Cobblestone);
    EXPECT_EQ(us.m_innerRoad, RoadType::Gravel);
    EXPECT_EQ(us.m_borderRoad, RoadType::Dirt);
    EXPECT_EQ(us.m_difficulty.m_minGuardsPercent, 100);
}

// A tree without players clears the player map, as the previous test shows. With players present,
// a listed player is rebuilt from defaults and an unlisted one is kept: red loses team 4 and gets
// -1, blue keeps 3.
TEST_F(RngSettingsFixture, PresentKeysAreReadAndPlayersMerge)
{
    ZRRngUserSettings& us      = map.m_rngTemplate.m_userSettings;
    us.m_players[&blue].m_team = 3;
    us.m_players[&red].m_team  = 4;

    PropertyTree settings;
    settings["players"]["red"]["faction"]      = PropertyTree(PropertyTreeScalar("castle"));
    settings["players"]["red"]["startingHero"] = PropertyTree(PropertyTreeScalar("orrin"));
    settings["players"]["red"]["extraHeroGen"] = PropertyTree(PropertyTreeScalar("FixedAny"));
    settings["players"]["red"]["enabled"]      = PropertyTree(PropertyTreeScalar(true));
    settings["players"][""]["team"]            = PropertyTree(PropertyTreeScalar(int64_t(2)));
    settings["difficulty"]["maxArmyPercent"]   = PropertyTree(PropertyTreeScalar(int64_t(150)));
    settings["innerRoad"]                      = PropertyTree(PropertyTreeScalar("Dirt"));
    settings["borderRoad"]                     = PropertyTree(PropertyTreeScalar("None"));
    settings["hasUnderground"]                 = PropertyTree(PropertyTreeScalar(true));
    map.applyRngUserSettings(settings);

    // Blue is kept, red is rewritten, and the third entry is the one under the null player.
    ASSERT_EQ(us.m_players.size(), 3u);
    const ZRRngUserPlayerSettings& r = us.m_players.at(&red);
    EXPECT_EQ(r.m_faction, &castle);
    EXPECT_EQ(r.m_startingHero, &hero);
    // Naming a starting hero does not switch its generation mode; the tree sets only the extra
    // hero's mode, so this one keeps its default.
    EXPECT_EQ(r.m_startingHeroGen, ZRRngHeroGeneration::RandomStartingFaction);
    EXPECT_EQ(r.m_extraHeroGen, ZRRngHeroGeneration::FixedAny);
    EXPECT_EQ(r.m_team, -1); // the entry starts from the default, not from the old one
    EXPECT_TRUE(r.m_enabled);
    EXPECT_EQ(us.m_players.at(&blue).m_team, 3);
    EXPECT_EQ(us.m_players.at(nullptr).m_team, 2);
    EXPECT_EQ(us.m_difficulty.m_maxArmyPercent, 150);
    // Only the maximum was given, and the two bounds are filled independently, so the minimum
    // stays at 100.
    EXPECT_EQ(us.m_difficulty.m_minArmyPercent, 100);
    EXPECT_EQ(us.m_innerRoad, RoadType::Dirt);
    EXPECT_EQ(us.m_borderRoad, RoadType::None);
    EXPECT_TRUE(us.m_hasUnderground);
    EXPECT_EQ(us.m_mapSize, 144);
}

TEST_F(RngSettingsFixture, BadSettings)
{
    PropertyTree notMap(PropertyTreeScalar(int64_t(1)));
    EXPECT_THROW(map.applyRngUserSettings(notMap), std::runtime_error);

    PropertyTree unknownFaction;
    // The fixture registers castle as its only faction, so this key cannot be resolved.
    unknownFaction["players"]["red"]["faction"] = PropertyTree(PropertyTreeScalar("tower"));
    // The message is part of the contract, hence a catch block instead of EXPECT_THROW. FAIL
    // returns from the test without throwing, so it cannot end up in the handler.
    try {
        map.applyRngUserSettings(unknownFaction);
        FAIL() << "expected a link error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid object key 'tower' in the link.");
    }
}

TEST_F(RngSettingsFixture, RescaleToUserSize)
{
    map.m_tileMap.m_width  = 36;
    map.m_tileMap.m_height = 36;
    map.m_tileMap.m_depth  = 2;
    // Going from 36 to 72 doubles x and y, so 5 becomes 10 and -5 becomes -10. The level in z is
    // not scaled. Zone b sits at x = 36, equal to the width, and must land on 72.
    zone("a", {5, 7, 1}, {3, -5, 1});
    zone("b", {36, 0, 0}, {0, 18, 0});

    PropertyTree settings;
    settings["mapSize"] = PropertyTree(PropertyTreeScalar(int64_t(72)));
    // Stores 72 as the user size. Without this call the rescale would use the default of 144 and
    // multiply by 4.
    map.applyRngUserSettings(settings);
    map.rescaleToUserSize();

    const auto& zones = map.m_rngTemplate.m_zones;
    EXPECT_EQ(zones.at("a").m_centerAvg, ZRPos(10, 14, 1));
    EXPECT_EQ(zones.at("a").m_centerDispersion, ZRPos(6, -10, 1));
    EXPECT_EQ(zones.at("b").m_centerAvg, ZRPos(72, 0, 0));
    EXPECT_EQ(zones.at("b").m_centerDispersion, ZRPos(0, 36, 0));
    EXPECT_EQ(map.m_tileMap.m_width, 72);
    EXPECT_EQ(map.m_tileMap.m_height, 72);
    EXPECT_EQ(map.m_tileMap.m_depth, 2);

    // Truncation toward zero, with different widths and heights.
    ZRRngTemplate tpl;
    tpl.m_zones["z"].m_centerAvg        = {7, 7, 0};
    tpl.m_zones["z"].m_centerDispersion = {-7, 7, 0};
    // Looks the entry up by name on each call and creates it on first use, so the checks read the
    // values as they are after a rescale.
    auto score                          = [&]() -> std::map<Core::ScoreAttr, ZRScoreSettings::AttrSettings>& {
        return tpl.m_zones["z"].m_scoreTargets["band"].m_score;
    };
    score()[Core::ScoreAttr::Gold]     = {.m_target = 1000, .m_minSingle = 300, .m_maxSingle = 900, .m_maxRemain = 100};
    score()[Core::ScoreAttr::Resource] = {.m_target = 7, .m_maxRemain = -1};
    // A zone's mines and their piles are counted per zone: their targets stay.
    auto mines        = [&]() -> ZRScoreSettings& { return tpl.m_zones["z"].m_scoreTargets["mines"]; };
    mines().m_perZone = true;
    mines().m_score[Core::ScoreAttr::ResourceGen] = {.m_target = 1000, .m_maxRemain = 1000};
    // The arguments are the new side, then the old width and height. For x, 7 * 50 / 36 is 9.7 and
    // gives 9; for y, 7 * 50 / 20 is 17.5 and gives 17.
    tpl.rescaleToSize(50, 36, 20);
    EXPECT_EQ(mines().m_score[Core::ScoreAttr::ResourceGen].m_target, 1000);
    EXPECT_EQ(mines().m_score[Core::ScoreAttr::ResourceGen].m_maxRemain, 1000);
    EXPECT_EQ(tpl.m_zones["z"].m_centerAvg, ZRPos(9, 17, 0));
    // Rounding down would turn -9.7 into -10; truncation keeps the dispersion symmetric around
    // zero.
    EXPECT_EQ(tpl.m_zones["z"].m_centerDispersion, ZRPos(-9, 17, 0));
    // Score targets grow with the area (2500 / 720 of it); single bounds and "no limit" stay.
    EXPECT_EQ(score()[Core::ScoreAttr::Gold].m_target, 3472);
    // The old area is 36 * 20 = 720, so 100 * 2500 / 720 is 347.2, cut to 347. The target of 1000
    // becomes 3472 in the same way.
    EXPECT_EQ(score()[Core::ScoreAttr::Gold].m_maxRemain, 347);
    EXPECT_EQ(score()[Core::ScoreAttr::Gold].m_minSingle, 300);
    EXPECT_EQ(score()[Core::ScoreAttr::Gold].m_maxSingle, 900);
    EXPECT_EQ(score()[Core::ScoreAttr::Resource].m_target, 24);
    // Scaled like the others, -1 would become -3 and lose its meaning.
    EXPECT_EQ(score()[Core::ScoreAttr::Resource].m_maxRemain, -1);
    // A score that would overflow refuses the rescale and changes nothing.
    score()[Core::ScoreAttr::Resource].m_target = INT64_MAX / 100;
    // The area grows from 2500 to 63504. Multiplying INT64_MAX / 100 by 63504 leaves the 64-bit
    // range even though the quotient by 2500 would fit again, so a target can be refused before
    // its final value is too large.
    EXPECT_THROW(tpl.rescaleToSize(252, 50, 50), std::runtime_error);
    // Gold is not the attribute that fails; had values been written while others were still being
    // checked, it could have grown already.
    EXPECT_EQ(score()[Core::ScoreAttr::Gold].m_target, 3472);

    // Without zones only the tile map changes; the default size is 144.
    ZRMap empty;
    empty.m_tileMap.m_width  = 10;
    empty.m_tileMap.m_height = 20;
    empty.rescaleToUserSize();
    // One size serves both sides, so a 10 by 20 map becomes square.
    EXPECT_EQ(empty.m_tileMap.m_width, 144);
    EXPECT_EQ(empty.m_tileMap.m_height, 144);
}

TEST_F(RngSettingsFixture, RescaleRefusesBadSizesAndChangesNothing)
{
    struct Case {
        int32_t width, height, size;
    };
    // A zero width or height would be a divisor, a size of 0 or -4 gives no usable map, and 253 is
    // one above the largest side of 252.
    for (const Case c :
        {Case{0, 36, 72}, Case{36, 0, 72}, Case{36, 36, 0}, Case{36, 36, -4}, Case{36, 36, 253}, Case{-1, 36, 72}}) {
        ZRMap m;
        m.m_tileMap.m_width                      = c.width;
        m.m_tileMap.m_height                     = c.height;
        m.m_rngTemplate.m_userSettings.m_mapSize = c.size;
        // A zone away from the origin reveals a rescale that moves zones before it checks the
        // sizes.
        m.m_rngTemplate.m_zones["a"].m_centerAvg = {5, 5, 0};
        EXPECT_THROW(m.rescaleToUserSize(), std::runtime_error) << c.width << " " << c.height << " " << c.size;
        EXPECT_EQ(m.m_tileMap.m_width, c.width);
        EXPECT_EQ(m.m_tileMap.m_height, c.height);
        EXPECT_EQ(m.m_rngTemplate.m_zones["a"].m_centerAvg, ZRPos(5, 5, 0));
    }
}

// Camp, prison and random heroes have fixed def names; otherwise the name comes from the hero's
// faction, through the class chosen by isWarrior and the sprite chosen by gender, or from the boat
// sprite on water.
TEST(ZRHero, DefId)
{
    Core::LibraryFaction faction;
    faction.warriorClass.pres.adventureSpriteMale   = "ah00_";
    faction.warriorClass.pres.adventureSpriteFemale = "ah00f";
    faction.warriorClass.pres.adventureSpriteBoat   = "ab01_";
    faction.mageClass.pres.adventureSpriteFemale    = "ah01f";
    Core::LibraryHero warrior, mage;
    warrior.factionId   = &faction;
    warrior.pres.gender = Core::LibraryHero::Presentation::Gender::Male;
    mage.factionId      = &faction;
    mage.isWarrior      = false;
    mage.pres.gender    = Core::LibraryHero::Presentation::Gender::Female;

    ZRHero hero;
    hero.m_isPrison = true;
    EXPECT_EQ(hero.getDefId(false), "avxprsn0");
    EXPECT_EQ(hero.getDefId(true), "avwtprsn");
    // The prison flag is still set here, so the camp takes precedence over it.
    hero.m_isCamp = true;
    EXPECT_EQ(hero.getDefId(true), "avxhcamp");
    hero            = ZRHero();
    hero.m_isRandom = true;
    EXPECT_EQ(hero.getDefId(true), "avxboat5");
    EXPECT_EQ(hero.getDefId(false), "ahrandom");

    hero                            = ZRHero();
    hero.m_data.m_army.hero.library = &warrior;
    // On land an e is appended, so ah00_ becomes ah00_e, while the boat sprite is returned as it
    // stands.
    EXPECT_EQ(hero.getDefId(false), "ah00_e");
    EXPECT_EQ(hero.getDefId(true), "ab01_");
    hero.m_data.m_army.hero.library = &mage;
    EXPECT_EQ(hero.getDefId(false), "ah01fe");

    // A class without a sprite (or without a boat sprite) names no def: the error says whose.
    mage.id              = "hota.hero.sample";
    faction.mageClass.id = "hota.class.artificer";
    hero.m_pos           = ZRPos(4, 5, 0);
    faction.mageClass.pres.adventureSpriteFemale.clear();
    // Returns an empty string when nothing is thrown, so a missing error fails the comparisons
    // below.
    auto error = [&hero](bool onWater) {
        try {
            hero.getDefId(onWater);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(error(false),
        "Hero 'hota.hero.sample' at (4, 5, 0): its class 'hota.class.artificer' has no adventure-map sprite,"
        " so the hero has no object def");
    // The mage class was given no boat sprite in this test, so the water case fails with its own
    // wording.
    EXPECT_NE(error(true).find("no adventure-map sprite on a boat"), std::string::npos);

    hero.m_data.m_army.hero.library = nullptr;
    EXPECT_THROW(hero.getDefId(false), std::runtime_error);
}
