/*
 * Converts maps between the legacy record and the native map and checks that what goes in comes
 * back. One large native fixture fills the object lists, and small legacy maps with hand-placed
 * objects cover single rules. The usual path is legacy record to native map, to JSON text, to a
 * second native map and back to a legacy record, compared by field or by written bytes. Native
 * objects point at database records, so the maps compared must use the same database, set before
 * conversion or reading. Other tests call the value converters directly or check the exact message
 * of a refused conversion.
 */
#include "Legacy/H3MDefRegistry.hpp"
#include "Legacy/H3MToZRConverter.hpp"
#include "Legacy/ZRToH3MConverter.hpp"
#include "Legacy/H3MMapFixtures.hpp"
#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/LegacyMapBuilders.hpp"
#include "Legacy/LegacyText.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "H3MObjectBytes.hpp"

#include "ContentDatabase.hpp"
#include "FixtureDatabase.hpp"
#include "JsonUtils.hpp"
#include "TestUtils.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Zarovia;
using Zarovia::Testing::LogCapture;

namespace {

// The database is made on the first call and shared by the tests from then on, so record pointers
// can be compared directly. Loading runs inside a LogCapture of its own, as some tests compare
// captured log lines one by one.
const Core::IGameDatabase* db()
{
    static const Core::IGameDatabase* database = [] {
        LogCapture quiet;
        return Zarovia::Testing::fixtureDatabase();
    }();
    return database;
}

// Looks a record up by id. A missing one is reported with its id as a non-fatal failure and null
// is returned, so the test goes on; callers that dereference the result depend on the id being in
// the database.
template<class T>
const T* rec(const Core::IGameDatabase::ContainerInterface<T>* container, const std::string& id)
{
    const T* record = container->find(id);
    EXPECT_NE(record, nullptr) << id;
    return record;
}

Core::LibraryPlayerConstPtr player(const std::string& id)
{
    return rec(db()->players(), id);
}
Core::LibraryUnitConstPtr pikeman()
{
    return rec(db()->units(), "sod.unit.pikeman");
}
Core::LibraryResourceConstPtr wood()
{
    return rec(db()->resources(), "sod.resource.wood");
}
Core::LibraryResourceConstPtr gold()
{
    return rec(db()->resources(), "gold");
}
Core::LibraryArtifactConstPtr axe()
{
    return rec(db()->artifacts(), "sod.artifact.centaurAxe");
}
// A scroll is an artifact record of its own, with the spell's id inside its id. The value tests
// use it to show that the legacy form names the spell and not this record's plain number.
Core::LibraryArtifactConstPtr arrowScroll()
{
    return rec(db()->artifacts(), "sod.artifact.sod.spell.magicArrow");
}
Core::LibrarySpellConstPtr spell(const std::string& id)
{
    return rec(db()->spells(), id);
}
Core::LibrarySecondarySkillConstPtr wisdom()
{
    return rec(db()->secSkills(), "sod.skill.wisdom");
}
Core::LibraryMapVisitableConstPtr visitable(const std::string& id)
{
    return rec(db()->mapVisitables(), id);
}

// Makes an object of a list's type with the two fields the list objects here share. The order
// decides where the object lands among all objects of the legacy map, whatever list holds it.
template<class T>
T at(int x, int y, int order)
{
    T object;
    object.m_pos   = ZRPos(x, y, 0);
    object.m_order = order;
    return object;
}

template<class T>
T visitableAt(int x, int y, int order, const std::string& id)
{
    T object             = at<T>(x, y, order);
    object.m_visitableId = visitable(id);
    return object;
}

Core::AdventureSquad squadOf(std::vector<Core::AdventureStack> stacks)
{
    Core::AdventureSquad squad;
    squad.stacks = std::move(stacks);
    return squad;
}

// The three kinds of slot come from these arguments: a unit with a count, a null unit with count 0
// for an empty slot, and a null unit with r of 0 or more for a random stack of that level. The
// default of -1 means no random level.
Core::AdventureStack stack(Core::LibraryUnitConstPtr unit, int count, int r = -1)
{
    Core::AdventureStack s;
    s.library = unit;
    s.count   = count;
    s.r       = r;
    return s;
}

// Seven slots, as the legacy armies hold.
Core::AdventureSquad squad7(std::vector<Core::AdventureStack> stacks)
{
    // Pads with default stacks, which stand for empty slots. The conversion from the legacy form
    // gives back all seven slots, so a shorter squad in the fixture would not compare equal
    // afterwards. More than seven stacks would be cut here.
    stacks.resize(7);
    return squadOf(std::move(stacks));
}

// A SOD map of 8 x 8 tiles with one object in every list and every map-level list filled.
ZRMap makeNativeMap()
{
    // The values are chosen to survive the legacy form unchanged, since the round-trip test
    // compares them with what comes back. A field added here needs a value that the SOD format can
    // store, or that comparison fails.
    ZRMap map;
    map.m_database         = db();
    map.m_format           = MapFormat::SOD;
    map.m_name             = "Fixture";
    map.m_descr            = "Every object list";
    map.m_difficulty       = 2;
    map.m_tileMap.m_width  = 8;
    map.m_tileMap.m_height = 8;
    map.m_tileMap.m_depth  = 1;
    // The dimensions come first, then the tiles are sized from them; the loop and the get calls
    // below need the tiles to exist.
    map.m_tileMap.updateSize();
    for (auto& tile : map.m_tileMap.m_tiles)
        tile.m_terrain = rec(db()->terrains(), "sod.terrain.grass");
    // One tile of other terrain, one with a road and one with a river, at different places, so
    // that a mixed-up index or a lost tile field changes the comparison of the tiles.
    map.m_tileMap.get(7, 7, 0).m_terrain         = rec(db()->terrains(), "sod.terrain.water");
    map.m_tileMap.get(1, 1, 0).m_roadType        = RoadType::Gravel;
    map.m_tileMap.get(1, 1, 0).m_roadView.m_view = 4;
    map.m_tileMap.get(2, 1, 0).m_riverType       = RiverType::Ice;
    map.m_config.m_allowedDifficulties           = {1, 1, 1, 1, 1};
    map.m_config.m_levelLimit                    = 0;

    // Players outside the legacy ids 0 to 7 get no entry. The database holds such a record, None,
    // which the mine further down uses as its owner.
    for (const auto* p : db()->players()->records()) {
        if (p->legacyId < 0 || p->legacyId > 7)
            continue;
        ZRPlayer entry;
        entry.m_humanPossible = p->legacyId < 2;
        entry.m_aiPossible    = true;
        // The first legacy player alone gets a starting faction and a named hero, so the round
        // trip sees both a filled and an empty player entry.
        if (p->legacyId == 0) {
            entry.m_startingFactions = {rec(db()->factions(), "sod.faction.castle")};
            entry.m_heroesNames      = {{"Sir Orrin", rec(db()->heroes(), "sod.hero.orrin")}};
        }
        map.m_players[p] = entry;
    }
    map.m_victoryCondition.m_type                                        = ZRVictoryCondition::Type::ARTIFACT;
    map.m_victoryCondition.m_artID                                       = axe();
    map.m_lossCondition.m_type                                           = ZRLossCondition::Type::TIMEEXPIRES;
    map.m_lossCondition.m_days                                           = 30;
    map.m_rumors                                                         = {{"r1", "A rumor"}};
    map.m_disabledHeroes.m_data[rec(db()->heroes(), "sod.hero.valeska")] = true;
    map.m_disabledSpells.m_data[spell("sod.spell.haste")]                = true;
    map.m_placeholderHeroes                                              = {rec(db()->heroes(), "sod.hero.orrin")};
    map.m_disposedHeroes = {{rec(db()->heroes(), "sod.hero.valeska"), 3, "Val", {player("sod.player.blue")}}};
    {
        ZRHeroData custom;
        // The flag goes with the value: native hero data says separately whether experience, army,
        // skills, spells and the like are set or left at their defaults.
        custom.m_hasExp               = true;
        custom.m_army.hero.library    = rec(db()->heroes(), "sod.hero.valeska");
        custom.m_army.hero.experience = 1000;
        map.m_customHeroes.push_back(custom);
    }
    // One entry of the 156 differs from the default, so a shift in the list would show when the
    // whole list is compared.
    map.m_customHeroDataExt.resize(156);
    map.m_customHeroDataExt[3] = {5, 6};
    {
        ZRGlobalMapEvent event;
        event.m_name           = "Event";
        event.m_resources.data = {{gold(), 500}};
        event.m_players        = {player("sod.player.red")};
        event.m_firstOccurence = 3;
        map.m_globalEvents.push_back(event);
    }

    // A running number across all the lists. It gives the 29 objects the orders 0 to 28 in the
    // sequence in which they are made here, and other tests rely on it: the scroll at (3, 0), for
    // instance, has order 5.
    int   order   = 0;
    auto& objects = map.m_objects;
    {
        ZRTown town               = at<ZRTown>(3, 3, order++);
        town.m_player             = player("sod.player.red");
        town.m_isMain             = true;
        town.m_factionId          = rec(db()->factions(), "sod.faction.castle");
        town.m_hasGarison         = true;
        town.m_garison            = squad7({stack(pikeman(), 10)});
        town.m_hasCustomBuildings = true;
        town.m_buildings          = {rec(db()->buildings(), "sod.building.townHall")};
        town.m_possibleSpells.assign(9, 0);
        town.m_name    = "Castle";
        town.m_hasName = true;
        ZRTownEvent event;
        event.m_name           = "Town event";
        event.m_resources.data = {{wood(), 4}};
        event.m_players        = 1;
        town.m_events.push_back(event);
        map.m_towns.push_back(town);
    }
    {
        ZRHero hero                        = at<ZRHero>(2, 2, order++);
        hero.m_player                      = player("sod.player.red");
        hero.m_isMain                      = true;
        ZRHeroData& data                   = hero.m_data;
        data.m_army.hero.library           = rec(db()->heroes(), "sod.hero.orrin");
        data.m_hasArmy                     = true;
        // Holds a unit, an empty slot and a random stack of level 2 side by side, then four padded
        // slots, so one army covers the three kinds of slot.
        data.m_army.squad                  = squad7({stack(pikeman(), 12), stack(nullptr, 0), stack(nullptr, 4, 2)});
        data.m_hasSecSkills                = true;
        data.m_army.hero.secSkills         = {{wisdom(), 1}};
        data.m_hasSpells                   = true;
        data.m_army.hero.spellbook         = {spell("sod.spell.magicArrow")};
        data.m_hasArts                     = true;
        data.m_army.hero.artifactsOn       = {{Core::ArtifactSlotType::Sword, axe()}};
        data.m_army.hero.hasSpellBook      = true;
        data.m_hasPrimSkills               = true;
        data.m_army.hero.primary.ad.attack = 3;
        data.m_hasName                     = true;
        data.m_name                        = "Orrin";
        map.m_wanderingHeroes.push_back(hero);
    }
    {
        ZRResource r = at<ZRResource>(0, 0, order++);
        r.m_id       = gold();
        r.m_amount   = 500;
        objects.m_resources.push_back(r);
        ZRRandomResource rr = at<ZRRandomResource>(1, 0, order++);
        rr.m_amount         = 3;
        objects.m_resourcesRandom.push_back(rr);
    }
    {
        ZRArtifact a = at<ZRArtifact>(2, 0, order++);
        a.m_id       = axe();
        objects.m_artifacts.push_back(a);
        ZRArtifact s = at<ZRArtifact>(3, 0, order++);
        s.m_id       = arrowScroll();
        objects.m_artifacts.push_back(s);
        ZRRandomArtifact ra = at<ZRRandomArtifact>(4, 0, order++);
        ra.m_type           = ZRRandomArtifact::Type::Any;
        objects.m_artifactsRandom.push_back(ra);
    }
    {
        ZRMonster m = at<ZRMonster>(4, 5, order++);
        m.m_id      = pikeman();
        m.m_count   = 20;
        objects.m_monsters.push_back(m);
        ZRMonster r       = at<ZRMonster>(5, 5, order++);
        // A random monster has a level in place of a unit id, so m_id stays unset. Its exact
        // aggression and split values make it differ from the plain monster above in each of these
        // fields.
        r.m_randomLevel   = 1;
        r.m_count         = 7;
        r.m_aggressionMin = r.m_aggressionMax = 6;
        r.m_splitStackType                    = ZRMonster::SplitStackType::Exact;
        r.m_splitStackExact                   = 3;
        objects.m_monsters.push_back(r);
    }
    {
        ZRDwelling d = at<ZRDwelling>(5, 0, order++);
        d.m_id       = rec(db()->dwellings(), "sod.dwelling.pikeman");
        d.m_player   = player("sod.player.blue");
        objects.m_dwellings.push_back(d);
        ZRRandomDwelling rd = at<ZRRandomDwelling>(6, 0, order++);
        // A random dwelling is identified by an object def, unlike the ordinary dwelling above,
        // which points at a dwelling record.
        rd.m_id             = rec(db()->objectDefs(), "avxrdw00");
        rd.m_player         = player("sod.player.red");
        rd.m_minLevel       = 1;
        rd.m_maxLevel       = 3;
        objects.m_randomDwellings.push_back(rd);
        ZRMine mine   = at<ZRMine>(0, 1, order++);
        mine.m_id     = wood();
        // The mine without an owner points at the None record and not at null, because the
        // conversion from the legacy form gives a player record for an unowned mine too.
        mine.m_player = player("None");
        objects.m_mines.push_back(mine);
        ZRAbandonedMine am = visitableAt<ZRAbandonedMine>(3, 1, order++, "sod.visitable.abandonedMine");
        am.m_resources     = {wood()};
        objects.m_abandonedMines.push_back(am);
    }
    {
        ZRBank bank          = at<ZRBank>(4, 1, order++);
        bank.m_id            = rec(db()->mapBanks(), "sod.mapBank.crypt");
        bank.m_guardsVariant = 0;
        bank.m_artifacts     = {axe()};
        objects.m_banks.push_back(bank);
        ZRObstacle tree = at<ZRObstacle>(5, 1, order++);
        tree.m_id       = rec(db()->mapObstacles(), "sod.obstacle.tree1");
        objects.m_obstacles.push_back(tree);
    }
    {
        ZRVisitable chest    = visitableAt<ZRVisitable>(6, 1, order++, "sod.visitable.chest");
        chest.m_customChoice = 0;
        // The reward's artifact entry is added empty and then narrowed to a single allowed
        // artifact, which makes the chest's content fixed.
        chest.m_reward.artifacts.push_back({});
        chest.m_reward.artifacts.back().only = {axe()};
        objects.m_visitables.push_back(chest);
        ZRControlledVisitable light = visitableAt<ZRControlledVisitable>(0, 2, order++, "sod.visitable.lighthouse");
        light.m_player              = player("sod.player.blue");
        objects.m_controlledVisitables.push_back(light);
        ZRShrine shrine   = at<ZRShrine>(1, 2, order++);
        shrine.m_fixedDef = rec(db()->objectDefs(), "avxshrn0"); // a def without a visitable record
        shrine.m_spellId  = spell("sod.spell.magicArrow");
        objects.m_shrines.push_back(shrine);
        ZRSkillHut hut = visitableAt<ZRSkillHut>(3, 2, order++, "sod.visitable.witchHut");
        hut.m_skillIds = {wisdom()};
        objects.m_skillHuts.push_back(hut);
        ZRScholar scholar = visitableAt<ZRScholar>(4, 2, order++, "sod.visitable.scholar");
        scholar.m_type    = ZRScholar::Type::Secondary;
        scholar.m_skillId = wisdom();
        objects.m_scholars.push_back(scholar);
        ZRQuestHut        seer = visitableAt<ZRQuestHut>(5, 2, order++, "sod.visitable.seerHut");
        ZRQuestWithReward entry;
        entry.m_quest.m_type           = ZRQuest::Type::GetHeroLevel;
        entry.m_quest.m_level          = 5;
        entry.m_quest.m_firstVisitText = "Come back at level 5";
        entry.m_reward.exp             = 500;
        seer.m_questsOneTime           = {entry};
        objects.m_questHuts.push_back(seer);
        ZRQuestGuard guard            = visitableAt<ZRQuestGuard>(6, 2, order++, "sod.visitable.questGuard");
        guard.m_quest.m_type          = ZRQuest::Type::KillCreature;
        guard.m_quest.m_targetQuestId = 77;
        objects.m_questGuards.push_back(guard);
    }
    {
        ZRPandora box               = at<ZRPandora>(0, 4, order++);
        box.m_reward.exp            = 100;
        box.m_reward.resources.data = {{wood(), 2}};
        objects.m_pandoras.push_back(box);
        ZRLocalEvent event                   = at<ZRLocalEvent>(1, 4, order++);
        event.m_players                      = {player("sod.player.red")};
        event.m_message.m_hasMessage         = true;
        event.m_message.m_message            = "Hi";
        event.m_message.m_guards.m_hasGuards = true;
        event.m_message.m_guards.m_creatures = squad7({stack(pikeman(), 3)});
        objects.m_localEvents.push_back(event);
        ZRSign sign = visitableAt<ZRSign>(2, 4, order++, "sod.visitable.sign");
        sign.m_text = "Turn back";
        objects.m_signs.push_back(sign);
        ZRGarison garrison = visitableAt<ZRGarison>(3, 4, order++, "sod.visitable.garrison");
        garrison.m_player  = player("sod.player.red");
        garrison.m_garison = squad7({stack(pikeman(), 8)});
        objects.m_garisons.push_back(garrison);
        ZRHeroPlaceholder ph = at<ZRHeroPlaceholder>(4, 4, order++);
        ph.m_player          = player("sod.player.blue");
        ph.m_powerRank       = 1;
        objects.m_heroPlaceholders.push_back(ph);
        ZRGrail grail  = at<ZRGrail>(5, 4, order++);
        grail.m_radius = 3;
        objects.m_grails.push_back(grail);
        ZRUnknownObject unknown = at<ZRUnknownObject>(6, 4, order++);
        // Just a def name: no native kind claims this object. It returns through the def alone and
        // causes the warning that the round-trip test expects in the log.
        unknown.m_defId         = "avxdeco0";
        objects.m_unknownObjects.push_back(unknown);
    }
    return map;
}

// The legacy form always gives forced def indexes; the rest of each object must come back.
template<class T>
std::vector<T> withoutForcedIndex(std::vector<T> list)
{
    // Resets the index to -1, the value for no forced def, which the fixture's objects have. The
    // list is taken by value, so the converted map keeps its indexes for the checks that follow.
    for (auto& object : list)
        object.m_defIndex.forcedIndex = -1;
    return list;
}

// Relies on variables named back and orig in the calling test, and adds the list's name to the
// message, as the compared values alone would not tell which list differs.
#define EXPECT_LIST_BACK(member) EXPECT_EQ(withoutForcedIndex(back.m_objects.member), orig.m_objects.member) << #member

// Compares two records through their base pointers by trying the types of the pack in turn. The
// exact dynamic types must agree first, and a null on either side, or on both, counts as
// different. The pack has to name the record types that the compared maps hold, since the
// comparison itself happens in the branch of the matching type.
template<class... Ts>
bool sameRecord(const IMapObject* a, const IMapObject* b)
{
    if (!a || !b || typeid(*a) != typeid(*b))
        return false;
    bool result = true;
    (
        [&] {
            // The cast alone would also accept a class derived from the tried type and compare
            // just the base part. The typeid test leaves the one branch whose equality operator
            // covers the whole record.
            if (auto* x = dynamic_cast<const Ts*>(a); x && typeid(*a) == typeid(Ts))
                result = *x == *dynamic_cast<const Ts*>(b);
        }(),
        ...);
    return result;
}

// Compares order, position and def number, then the records behind the pointers by value.
// Comparing the shared pointers themselves would fail for two separate conversions of the same
// map.
bool sameObject(const H3MObject& a, const H3MObject& b)
{
    return a.m_order == b.m_order && a.m_pos == b.m_pos && a.m_defnum == b.m_defnum
        && sameRecord<MapObjectSimple, MapObjectWithOwner, MapHeroPlaceholder, MapObjectCreatureBank, MapHero, MapTown,
            MapMonster, MapResource, MapArtifact, MapSeerHut, MapShrine, MapScholar, MapWitchHut, MapPandora, MapGarison,
            MapSignBottle, MapEvent, MapDwelling, MapQuestGuard, MapGrail, MapAbandonedMine, MapVisitableWithReward>(
            a.m_impl.get(), b.m_impl.get());
}

}

TEST(LegacyMapConversion, NativeMapComesBackThroughTheLegacyRecord)
{
    const ZRMap orig = makeNativeMap();
    H3MMap      legacy;
    convertZRToH3M(orig, legacy);
    // One legacy object for each native one: the fixture hands out 29 orders, the town and the
    // hero included.
    ASSERT_EQ(legacy.m_objects.size(), 29u);

    LogCapture log;
    ZRMap      back;
    // The conversion turns legacy numbers into pointers to database records, so the target map
    // needs its database first, and the same one as the source map for the comparisons below.
    back.m_database = db();
    convertH3MToZR(legacy, back);
    // Writes a list as the log line shows it, so list(3, 1) gives [1, 1, 1]. The expected warning
    // holds two masks of 48 cells and two terrain lists of 10 entries.
    auto list = [](int n, int value) {
        std::string text = "[";
        for (int i = 0; i < n; ++i)
            text += (i ? ", " : "") + std::to_string(value);
        return text + "]";
    };
    // The witch hut's file name is not its database id; it resolves by its object class instead.
    EXPECT_EQ(log.upTo(5),
        (std::vector<Zarovia::Testing::LogLine>{{5, "not good id (no match in ZR database): avxwitch"},
            {4,
                "unknown def:\"avxdeco0\"      : [ \"avxdeco0\"      , " + list(48, 1) + ", " + list(48, 0) + ", " + list(10, 0)
                    + ", " + list(10, 0) + ", 222, 0, 1, 255],"}}));

    // From here on the map-level fields are compared one at a time and not as a whole map, because
    // the converted map also gains defs of its own and forced indexes, which the source does not
    // have.
    EXPECT_EQ(back.m_format, orig.m_format);
    EXPECT_EQ(back.m_name, orig.m_name);
    EXPECT_EQ(back.m_descr, orig.m_descr);
    EXPECT_EQ(back.m_difficulty, orig.m_difficulty);
    EXPECT_EQ(back.m_config, orig.m_config);
    EXPECT_EQ(back.m_players, orig.m_players);
    EXPECT_EQ(back.m_victoryCondition, orig.m_victoryCondition);
    EXPECT_EQ(back.m_lossCondition, orig.m_lossCondition);
    EXPECT_EQ(back.m_rumors, orig.m_rumors);
    EXPECT_EQ(back.m_disabledHeroes, orig.m_disabledHeroes);
    EXPECT_EQ(back.m_disabledSpells, orig.m_disabledSpells);
    EXPECT_EQ(back.m_disabledArtifacts, orig.m_disabledArtifacts);
    EXPECT_EQ(back.m_disabledSkills, orig.m_disabledSkills);
    EXPECT_EQ(back.m_placeholderHeroes, orig.m_placeholderHeroes);
    EXPECT_EQ(back.m_disposedHeroes, orig.m_disposedHeroes);
    EXPECT_EQ(back.m_globalEvents, orig.m_globalEvents);
    EXPECT_EQ(back.m_customHeroDataExt, orig.m_customHeroDataExt);
    EXPECT_EQ(back.m_tileMap.m_tiles, orig.m_tileMap.m_tiles);
    ASSERT_EQ(back.m_customHeroes.size(), 1u);
    EXPECT_EQ(back.m_customHeroes[0].m_army.hero.library, orig.m_customHeroes[0].m_army.hero.library);
    EXPECT_EQ(back.m_customHeroes[0].m_army.hero.experience, 1000);

    ASSERT_EQ(back.m_towns.size(), 1u);
    // The town is compared by field, as its forced def index differs from the source's; that index
    // is checked separately further down.
    const ZRTown& town = back.m_towns[0];
    EXPECT_EQ(town.m_pos, orig.m_towns[0].m_pos);
    EXPECT_TRUE(town.m_isMain);
    EXPECT_EQ(town.m_factionId, orig.m_towns[0].m_factionId);
    EXPECT_EQ(town.m_garison, orig.m_towns[0].m_garison);
    EXPECT_EQ(town.m_buildings, orig.m_towns[0].m_buildings);
    EXPECT_EQ(town.m_events, orig.m_towns[0].m_events);
    EXPECT_EQ(town.m_name, "Castle");

    ASSERT_EQ(back.m_wanderingHeroes.size(), 1u);
    const ZRHero& hero     = back.m_wanderingHeroes[0];
    const ZRHero& origHero = orig.m_wanderingHeroes[0];
    EXPECT_EQ(hero.m_pos, origHero.m_pos);
    EXPECT_TRUE(hero.m_isMain);
    EXPECT_EQ(hero.m_player, origHero.m_player);
    // The squad comparison includes the empty slot and the random stack, so it also covers the
    // coding of random levels as negative unit ids.
    EXPECT_EQ(hero.m_data.m_army.squad, origHero.m_data.m_army.squad);
    EXPECT_EQ(hero.m_data.m_army.hero.library, origHero.m_data.m_army.hero.library);
    EXPECT_EQ(hero.m_data.m_army.hero.secSkills, origHero.m_data.m_army.hero.secSkills);
    EXPECT_EQ(hero.m_data.m_army.hero.spellbook, origHero.m_data.m_army.hero.spellbook);
    EXPECT_EQ(hero.m_data.m_army.hero.artifactsOn, origHero.m_data.m_army.hero.artifactsOn);
    EXPECT_EQ(hero.m_data.m_army.hero.hasSpellBook, true);
    EXPECT_EQ(hero.m_data.m_army.hero.primary, origHero.m_data.m_army.hero.primary);
    EXPECT_EQ(hero.m_data.m_name, "Orrin");

    EXPECT_LIST_BACK(m_resources);
    EXPECT_LIST_BACK(m_resourcesRandom);
    EXPECT_LIST_BACK(m_artifacts);
    EXPECT_LIST_BACK(m_artifactsRandom);
    EXPECT_LIST_BACK(m_monsters);
    EXPECT_LIST_BACK(m_dwellings);
    EXPECT_LIST_BACK(m_randomDwellings);
    EXPECT_LIST_BACK(m_banks);
    EXPECT_LIST_BACK(m_obstacles);
    EXPECT_LIST_BACK(m_visitables);
    EXPECT_LIST_BACK(m_controlledVisitables);
    EXPECT_LIST_BACK(m_mines);
    EXPECT_LIST_BACK(m_abandonedMines);
    EXPECT_LIST_BACK(m_pandoras);
    EXPECT_LIST_BACK(m_shrines);
    EXPECT_LIST_BACK(m_skillHuts);
    EXPECT_LIST_BACK(m_scholars);
    EXPECT_LIST_BACK(m_questHuts);
    EXPECT_LIST_BACK(m_questGuards);
    EXPECT_LIST_BACK(m_localEvents);
    EXPECT_LIST_BACK(m_signs);
    EXPECT_LIST_BACK(m_garisons);
    EXPECT_LIST_BACK(m_grails);
    EXPECT_LIST_BACK(m_unknownObjects);
    // The placeholder is not compared as a whole list like the others; the count and the owner are
    // what is checked here.
    ASSERT_EQ(back.m_objects.m_heroPlaceholders.size(), 1u);
    EXPECT_EQ(back.m_objects.m_heroPlaceholders[0].m_player, player("sod.player.blue"));

    // What the legacy form cannot hold: the map gets one own def per legacy def, each standing
    // for the database def it came from, and every object a forced index into that list.
    ASSERT_EQ(back.m_objectDefs.size(), legacy.m_objectDefs.size());
    // The town has order 0 and its def is the first in the list, so entry 0 stands for the castle
    // def and the town's forced index is 0.
    EXPECT_EQ(back.m_objectDefs[0].substituteFor, rec(db()->objectDefs(), "avccast0"));
    EXPECT_EQ(back.m_towns[0].m_defIndex.forcedIndex, 0);

    // Back to the legacy record: every object and def as before, byte for byte the same order.
    H3MMap again;
    // The second conversion works from forced indexes where the first one had to choose defs by
    // itself. Equal def lists and def numbers show that both ways lead to the same legacy map.
    convertZRToH3M(back, again);
    EXPECT_EQ(again.m_objectDefs, legacy.m_objectDefs);
    ASSERT_EQ(again.m_objects.size(), legacy.m_objects.size());
    for (size_t i = 0; i < legacy.m_objects.size(); ++i)
        EXPECT_TRUE(sameObject(again.m_objects[i], legacy.m_objects[i])) << "object " << i;
    EXPECT_EQ(again.m_players, legacy.m_players);
    EXPECT_EQ(again.m_tiles, legacy.m_tiles);
    EXPECT_EQ(again.m_allowedHeroes, legacy.m_allowedHeroes);
    EXPECT_EQ(again.m_allowedSpells, legacy.m_allowedSpells);
    EXPECT_EQ(again.m_customHeroData, legacy.m_customHeroData);
    EXPECT_EQ(again.m_globalEvents, legacy.m_globalEvents);
}

namespace {

// A four-by-four record (SOD unless told) with its player list, for objects placed by hand.
H3MMap makeLegacyMap(MapFormat format = MapFormat::SOD, uint32_t ver1 = 3)
{
    // The ver1 default of 3 is stored whatever the format. Tests that need another version, such
    // as the AB hero or the edition tables, pass it along with the format.
    return Testing::smallLegacyMap(format, ver1, 4);
}

H3MObjectDef legacyDef(const std::string& file, uint32_t id, uint32_t subid, uint8_t type, std::vector<uint8_t> soft = {})
{
    return Testing::legacyObjectDef(file, id, subid, type, std::move(soft));
}

// A map's own def that no database def stands for.
Core::LibraryObjectDef legacyNative(const std::string& id, int32_t objId, int32_t subId)
{
    Core::LibraryObjectDef def;
    def.id      = id;
    def.defFile = id;
    def.objId   = objId;
    def.subId   = subId;
    return def;
}

void addObject(H3MMap& map, H3MPos pos, uint32_t defnum, std::shared_ptr<IMapObject> record)
{
    Testing::addLegacyObject(map, pos, defnum, std::move(record));
}

// Runs the callable and gives the message of its exception, or an empty text when it throws none.
// Comparing the result with an empty text therefore asserts success, and comparing it with a
// message asserts both the failure and its wording.
template<class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}

TEST(LegacyValueConversion, ArtifactIds)
{
    // All bits set means no artifact and a small number is a plain legacy id. A scroll is written
    // as the spell's legacy id in the upper 16 bits with 1 below: spell 15 gives 15 * 65536 + 1 =
    // 983041, and spell 17 gives 1114113. An id that leads to no record throws, so a lookup by
    // mistake cannot pass for an empty slot.
    const H3MToZRConverter in(db());
    EXPECT_EQ(in.findArtifact(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(in.findArtifact(7), axe());
    EXPECT_EQ(in.findArtifact(15u << 16 | 1u), arrowScroll()); // scroll of the spell with legacy id 15
    EXPECT_NE(
        errorOf([&] { in.findArtifact(65535); }).find("Artifact legacy id 65535 is not in the database"), std::string::npos);
    EXPECT_NE(errorOf([&] { in.findArtifact(99u << 16 | 1u); }).find("has no scroll"), std::string::npos);

    // Records made on the spot, outside the database: writing a scroll's id needs nothing but the
    // record and its spell. The artifact's own legacy id, 300, is ignored there because
    // scrollSpell is set.
    Core::LibrarySpell    spell17;
    Core::LibraryArtifact scroll17;
    spell17.legacyId     = 17;
    scroll17.legacyId    = 300;
    scroll17.scrollSpell = &spell17;
    EXPECT_EQ(ZRToH3MConverter::legacyArtifactId(&scroll17), 1114113u);
    EXPECT_EQ(ZRToH3MConverter::legacyArtifactId(arrowScroll()), 983041u);
    EXPECT_EQ(ZRToH3MConverter::legacyArtifactId(nullptr), 0xFFFFFFFFu);

    // A hero's artifact set stores the plain legacy id, without the scroll form.
    Core::AdventureHero hero;
    // The same scroll, put in a Misc slot, must come out as 300 in main slot 8. The bag gets 70
    // artifacts and the legacy set keeps 64 of them. The book and the fifth misc slot were not
    // filled, so they hold the value for none.
    hero.artifactsOn[Core::ArtifactSlotType::Misc] = &scroll17;
    hero.artifactsBagList.assign(70, axe());
    H3MArtSet set;
    ZRToH3MConverter(db()).convertArtifactSet(hero, set);
    EXPECT_EQ(set.m_mainSlots[8], 300u);
    EXPECT_EQ(set.m_bagSlots.size(), 64u);
    EXPECT_EQ(set.m_book, 0xFFFFFFFFu);
    EXPECT_EQ(set.m_misc5, 0xFFFFFFFFu);
}

TEST(LegacyValueConversion, Squads)
{
    const H3MToZRConverter in(db());
    struct Case {
        H3MStack stack;
        int      count;
        int      r;
        bool     hasUnit;
    };
    // Read as a signed number, an id of -2 or below is a random stack of level -2 - id: -2 gives
    // level 0 and -20 gives level 18. The id -1 is an empty slot whose count of 10 is dropped. A
    // count of 0 empties the slot even when the id is a real unit, while unit id 0 is an ordinary
    // unit.
    const Case cases[] = {
        {{0xFFFFFFFEu, 10}, 10, 0, false},  // -2: random level 0
        {{0xFFFFFFECu, 10}, 10, 18, false}, // -20
        {{0xFFFFFFFFu, 10}, 0, -1, false},
        {{7, 0}, 0, -1, false},
        {{0, 5}, 5, -1, true},
    };
    for (const Case& c : cases) {
        const Core::AdventureSquad squad = in.convertSquad({c.stack});
        ASSERT_EQ(squad.stacks.size(), 1u);
        EXPECT_EQ(squad.stacks[0].count, c.count) << c.stack.m_id;
        EXPECT_EQ(squad.stacks[0].r, c.r) << c.stack.m_id;
        EXPECT_EQ(squad.stacks[0].library != nullptr, c.hasUnit) << c.stack.m_id;
    }
    EXPECT_NE(errorOf([&] {
        in.convertSquad({{9999, 1}});
    }).find("Unit legacy id 9999 is not in the database"),
        std::string::npos);

    const ZRToH3MConverter out(db());
    H3MStackSet            army;
    // The army is sized by the caller, and the conversion fills it from the squad. Two stacks into
    // seven slots leave the rest empty, with an id of all bits set and count 0. Random level 3 is
    // written as -2 - 3 = -5, which is 0xFFFFFFFB. An eighth stack has no slot to go to and
    // throws.
    army.m_stacks.resize(7);
    out.convertSquad(squadOf({stack(nullptr, 0), stack(nullptr, 10, 3)}), army);
    std::vector<H3MStack> expected(7, H3MStack{0xFFFFFFFFu, 0});
    expected[1] = {0xFFFFFFFBu, 10};
    EXPECT_EQ(army.m_stacks, expected);
    EXPECT_THROW(out.convertSquad(squadOf(std::vector<Core::AdventureStack>(8, stack(pikeman(), 1))), army), std::out_of_range);
}

TEST(LegacyValueConversion, ResourcesAndTheTwoResourceFields)
{
    const ZRToH3MConverter out(db());
    Core::ResourceAmount   amounts;
    // The legacy form is a plain list indexed by the resource's legacy id, with wood at 0 and gold
    // at 6, and zeros for the resources that the native amounts do not mention.
    amounts.data = {{gold(), 1000}, {wood(), 5}};
    EXPECT_EQ(out.convertResourceSet(amounts), (std::vector<uint32_t>{5, 0, 0, 0, 0, 0, 1000}));

    // A resource beyond the seven legacy entries is named.
    Core::LibraryResource crystal;
    crystal.id             = "test.resource.crystal";
    crystal.legacyId       = 9;
    // The map is keyed by the record's address, so this local record works like one from the
    // database. Its legacy id of 9 has no place in a list of seven, and the error names the
    // record.
    amounts.data[&crystal] = 1;
    EXPECT_EQ(errorOf([&] { out.convertResourceSet(amounts); }),
        "Record 'test.resource.crystal' has legacy id 9, outside the 7 entries of the resource amounts");

    // Two resources: gold goes first; a zero amount does not count; a third positive one fails.
    ZRVisitable visitable;
    // The legacy record has two resource fields, each an id with an amount. Gold, id 6, goes into
    // the first even though wood is listed ahead of it here, and wood, id 0, takes the second.
    visitable.m_reward.resources.data = {{wood(), 100}, {gold(), 1000}};
    MapVisitableWithReward record({0, 5});
    out.convertVisitableRewards(visitable, record);
    EXPECT_EQ(record.m_resourceId1, 6);
    EXPECT_EQ(record.m_resourceAmount1, 1000u);
    EXPECT_EQ(record.m_resourceId2, 0);
    EXPECT_EQ(record.m_resourceAmount2, 100u);
    // With the id moved into range, the same record tests the limit of two. An amount of 0 takes
    // no field, so three listed resources still pass; raising it to 2 makes a third real entry and
    // the conversion throws.
    crystal.legacyId                  = 3;
    visitable.m_reward.resources.data = {{wood(), 100}, {gold(), 1000}, {&crystal, 0}};
    EXPECT_NO_THROW(out.convertVisitableRewards(visitable, record));
    visitable.m_reward.resources.data[&crystal] = 2;
    EXPECT_EQ(errorOf([&] { out.convertVisitableRewards(visitable, record); }),
        "convertVisitableRewards: this field support max 2 resources");

    // Legacy amounts of an id the database does not have are an error, not a lost amount.
    const H3MToZRConverter in(db());
    // Zero amounts leave no entries behind, so an empty legacy list and an empty native one mean
    // the same. A positive amount at index 3, for which the fixture database has no resource,
    // throws.
    EXPECT_TRUE(in.convertResourceSet({0, 0, 0, 0, 0, 0, 0}).data.empty());
    EXPECT_NE(errorOf([&] {
        in.convertResourceSet({0, 0, 0, 7});
    }).find("Resource legacy id 3 has no database record"),
        std::string::npos);
}

TEST(LegacyValueConversion, SeerRewards)
{
    using Kind = H3MSeerHutEntry::RewardType;
    const ZRToH3MConverter out(db());
    struct Case {
        Core::Reward reward;
        Kind         kind;
        uint32_t     rID;
        uint32_t     rVal;
    };
    // A seer's legacy entry holds one reward: a kind, an id and a value. From a native reward with
    // several parts one is chosen, and units or a primary skill win over experience, so the 500
    // points are left out. Of two resources the one with the higher legacy id stays, here gold, 6,
    // with 300, and not wood with 5.
    Core::Reward expAndUnit;
    expAndUnit.exp   = 500;
    expAndUnit.units = {{pikeman(), 4}};
    Core::Reward expAndAttack;
    expAndAttack.exp            = 500;
    expAndAttack.stat.ad.attack = 2;
    Core::Reward twoResources;
    twoResources.resources.data = {{gold(), 300}, {wood(), 5}};
    const Case cases[]          = {
                 {Core::Reward{}, Kind::NOTHING, 0, 0}, {expAndUnit, Kind::CREATURE, 0, 4}, {expAndAttack, Kind::PRIMARY_SKILL, 0, 2},
                 {twoResources, Kind::RESOURCES, 6, 300}, // the highest legacy id stays
    };
    for (const Case& c : cases) {
        H3MSeerHutEntry entry;
        out.convertSeerReward(c.reward, entry);
        EXPECT_EQ(entry.m_reward, c.kind);
        EXPECT_EQ(entry.m_rID, c.rID);
        EXPECT_EQ(entry.m_rVal, c.rVal);
    }
    // A restriction on the spells has no counterpart in the legacy entry, so the conversion throws
    // instead of dropping it.
    Core::Reward teachable;
    teachable.spells.teachableOnly = true;
    H3MSeerHutEntry entry;
    EXPECT_THROW(out.convertSeerReward(teachable, entry), std::runtime_error);

    const H3MToZRConverter in(db());
    // Two ids out of range are treated differently on reading: the primary skill number 4 gives an
    // empty reward without an error, while resource number 9 throws.
    entry          = {};
    entry.m_reward = Kind::PRIMARY_SKILL;
    entry.m_rID    = 4;
    entry.m_rVal   = 3;
    EXPECT_EQ(in.convertSeerReward(entry), Core::Reward{});
    entry.m_reward = Kind::RESOURCES;
    entry.m_rID    = 9;
    EXPECT_THROW(in.convertSeerReward(entry), std::out_of_range);
}

TEST(LegacyMapConversion, DefResolutionBranches)
{
    const Core::LibraryObjectDef* axeDef = rec(db()->objectDefs(), "ava0007");
    H3MMap                        map    = makeLegacyMap();
    // Four defs, one for each way of finding the database def that a map's def stands for: by file
    // name, by class with matching terrains, by class alone, and not at all. No object uses the
    // second and third, which shows that defs are resolved whether or not they are used.
    map.m_objectDefs                     = {
                            legacyDef("AVA0007.def", 5, 7, 1),                     // id and type match
                            legacyDef("zzart.def", 5, 7, 1, axeDef->terrainsSoft), // by object class and soft terrains
                            legacyDef("zzwood", 79, 0, 1, {1}),                    // by object class, first entry
                            legacyDef("avwitch.DEF", 250, 0, 9),                   // known id of another type, no class entry
    };
    // The objects use the last def and the first. Their place in the list becomes the native
    // order, 0 and 1, although they end up in two different native lists.
    addObject(map, {1, 1, 0}, 3, std::make_shared<MapObjectSimple>());
    addObject(map, {2, 1, 0}, 0, std::make_shared<MapArtifact>());

    LogCapture log;
    ZRMap      native;
    native.m_database = db();
    convertH3MToZR(map, native);
    // The lines come in the order of the defs. The first def logs nothing, the second one line for
    // its unknown name, and the third adds the database def that was taken for it. The fourth
    // reports its unknown name, the dropped reference and then the whole def.
    EXPECT_EQ(log.upTo(5),
        (std::vector<Zarovia::Testing::LogLine>{
            {5, "not good id (no match in ZR database): zzart"},
            {5, "not good id (no match in ZR database): zzwood"},
            {4, "no record found for type=1, id=79, subId=0, taking avtwood0 from DB"},
            {5, "not good id (no match in ZR database): avwitch"},
            {4, "Def is corrupted/used for decoration, making database reference null:9 sub:0"},
            {4, "unknown def:\"avwitch\"       : [ \"avwitch.DEF\"   , [], [], [], [], 250, 0, 9, 0],"},
        }));
    ASSERT_EQ(native.m_objectDefs.size(), 4u);
    // The id is the file name in lower case without its ending, while defFile keeps the map's own
    // spelling. Writing the map back depends on that spelling.
    EXPECT_EQ(native.m_objectDefs[0].id, "ava0007");
    EXPECT_EQ(native.m_objectDefs[0].defFile, "AVA0007");
    EXPECT_EQ(native.m_objectDefs[0].substituteFor, axeDef);
    EXPECT_EQ(native.m_objectDefs[1].substituteFor, axeDef);
    EXPECT_EQ(native.m_objectDefs[2].substituteFor, wood()->objectDefs.m.at(""));
    EXPECT_EQ(native.m_objectDefs[3].substituteFor, nullptr);
    ASSERT_EQ(native.m_objects.m_unknownObjects.size(), 1u);
    EXPECT_EQ(native.m_objects.m_unknownObjects[0].m_order, 0);
    EXPECT_EQ(native.m_objects.m_unknownObjects[0].m_defIndex.forcedIndex, 3);
    ASSERT_EQ(native.m_objects.m_artifacts.size(), 1u);
    EXPECT_EQ(native.m_objects.m_artifacts[0].m_order, 1);
    EXPECT_EQ(native.m_objects.m_artifacts[0].m_id, axe());

    // Back again: the unknown object keeps its def, the artifact its own.
    H3MMap again;
    // Forced indexes lead both objects back to their defs, 3 and 0. The two unused defs are
    // written as well, and the last file name keeps its ending in capitals.
    convertZRToH3M(native, again);
    ASSERT_EQ(again.m_objects.size(), 2u);
    EXPECT_EQ(again.m_objects[0].m_defnum, 3u);
    EXPECT_EQ(again.m_objects[1].m_defnum, 0u);
    EXPECT_EQ(again.m_objectDefs.size(), 4u);
    EXPECT_EQ(again.m_objectDefs[3].m_animationFile, "avwitch.DEF");
}

TEST(LegacyMapConversion, BadIdsAndIndexesAreErrors)
{
    // A unit id the database does not have, reported with the object's position.
    H3MMap map       = makeLegacyMap();
    // For the monster class 54 the def's subclass is the unit's legacy id, so the bad id 9999 sits
    // in the def while the error is reported for the object that uses it.
    map.m_objectDefs = {legacyDef("avwpike.def", 54, 9999, 1)};
    addObject(map, {1, 2, 0}, 0, std::make_shared<MapMonster>());
    ZRMap native;
    native.m_database = db();
    {
        LogCapture quiet;
        EXPECT_EQ(errorOf([&] {
            convertH3MToZR(map, native);
        }).rfind("Object 0 (monster) at (1, 2, 0): Unit legacy id 9999 is not in the database", 0),
            0u);
        // One def exists, so 0 is the last valid number. Without a def the object's kind cannot be
        // told, and this message gives just its index and position.
        map.m_objects[0].m_defnum = 4;
        EXPECT_EQ(errorOf([&] { convertH3MToZR(map, native); }), "Object 0 at (1, 2, 0): def number 4 is beyond the 1 defs");
    }

    // A forced def index past the map's defs, and a spell the legacy flags cannot hold.
    ZRMap src                                           = makeNativeMap();
    src.m_objects.m_obstacles[0].m_defIndex.forcedIndex = 50;
    H3MMap legacy;
    EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }),
        "Obstacle at (5, 1, 0): forced def index 50 is beyond the 14 defs of the map");
    // The native map is made anew for each fault, so that the expected message belongs to the one
    // thing changed and not to an earlier change.
    src = makeNativeMap();
    // The legacy hero stores its spells as a list of 70 flags indexed by legacy id. A spell with
    // id 300 has no flag there, and the error names the hero's position, the spell and the limit.
    src.m_wanderingHeroes[0].m_data.m_army.hero.spellbook.insert(spell("sod.spell.massBless"));
    EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }),
        "Hero at (2, 2, 0): Record 'sod.spell.massBless' has legacy id 300, outside the 70 entries of the hero's spell flags");
    // A legacy id one byte cannot hold is not cut to its low byte.
    src                                                 = makeNativeMap();
    // Cut to its low byte, 300 would become 44 and name some other hero, which is why the
    // conversion has to throw.
    src.m_wanderingHeroes[0].m_data.m_army.hero.library = rec(db()->heroes(), "sod.hero.ember");
    EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }),
        "Hero at (2, 2, 0): The hero: record 'sod.hero.ember' has legacy id 300, which one byte cannot hold");
    src                    = makeNativeMap();
    // A legacy map stores one size for both directions, so the 8 by 9 map is refused before any
    // object is looked at.
    src.m_tileMap.m_height = 9;
    EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }),
        "src.m_tileMap.m_width == src.m_tileMap.m_height && src.m_tileMap.m_width > 0 - violated, invalid ZR map provided.");
}

namespace {

// A map of one monster that holds the artifact `artId`, read back from its bytes; the bytes must come
// back whole.
H3MMap monsterWithArtifact(MapFormat format, uint32_t artId)
{
    H3MMap       map = makeLegacyMap(format);
    H3MObjectDef def = legacyDef("avwpike.def", 54, 0, 1);
    // legacyDef leaves the masks and terrain lists empty. This map is written to bytes and read
    // again, so they are given the sizes of the stored form, 48 cells for each mask and 10
    // terrains for each list.
    def.m_blockMask.assign(48, 0);
    def.m_visitMask.assign(48, 0);
    def.m_terrainsHard.assign(10, 0);
    def.m_terrainsSoft.assign(10, 0);
    map.m_objectDefs = {def};
    auto monster     = std::make_shared<MapMonster>();
    // The record's lists are sized for the map's features before its fields are set, as the writer
    // expects them in the shape of the format.
    monster->prepareArrays(*map.m_features);
    monster->m_count      = 5;
    monster->m_hasMessage = true;
    monster->m_message    = "Take it";
    monster->m_artID      = artId;
    addObject(map, {3, 1, 0}, 0, monster);
    // The caller gets the map that was read, not the one built, so it sees the artifact id as the
    // reader of that format returns it. Writing that map again must give the same bytes, which
    // shows that the reader's widening of the id loses nothing.
    const std::vector<uint8_t> bytes = Testing::writeMap(map);

    H3MMap read;
    Testing::readMap(read, bytes);
    EXPECT_EQ(read.m_objects.size(), 1u);
    EXPECT_EQ(Testing::writeMap(read), bytes);
    return read;
}

}

// A monster's reward artifact stored as 0xFF87 reads, as every 2-byte id, sign-extended: the scroll
// form of spell 65535, which no database has. The map keeps the value through its binary form;
// converting it stops at that object and names it.
TEST(LegacyMapConversion, ArtifactIdOfNoScrollIsKeptAndNamed)
{
    const H3MMap read = monsterWithArtifact(MapFormat::SOD, 0xFF87);
    ASSERT_EQ(read.m_objects.size(), 1u);
    // The reader widens FF87 to 0xFFFFFF87, which is 4294967175. Its upper half, 0xFFFF, is taken
    // for the spell, hence the spell id 65535 in the message below.
    EXPECT_EQ(dynamic_cast<const MapMonster&>(*read.m_objects[0].m_impl).m_artID, 0xFFFFFF87u);

    ZRMap native;
    native.m_database = db();
    LogCapture quiet;
    EXPECT_EQ(errorOf([&] { convertH3MToZR(read, native); }),
        "Object 0 (monster) at (3, 1, 0): Artifact id 4294967175 (0xffffff87) is a spell scroll of spell legacy id 65535, "
        "which has no scroll in the database");
}

// RoE stores an artifact id in one byte: 0x87 is artifact 135, not a scroll.
TEST(LegacyMapConversion, OneByteArtifactIdsOfRoeAreArtifacts)
{
    const H3MMap read = monsterWithArtifact(MapFormat::ROE, 135);
    ASSERT_EQ(read.m_objects.size(), 1u);
    EXPECT_EQ(dynamic_cast<const MapMonster&>(*read.m_objects[0].m_impl).m_artID, 135u);

    ZRMap native;
    // Uses the shipped database, where artifact 135 has to be found. An empty message means that
    // the one-byte id went through the conversion as a plain artifact.
    native.m_database = Testing::contentDatabase("sod_base");
    LogCapture quiet;
    EXPECT_EQ(errorOf([&] { convertH3MToZR(read, native); }), "");
}

TEST(LegacyMapConversion, ObjectsSortByOrderInPlacementOrder)
{
    ZRMap src              = makeNativeMap();
    // The town had order 0, so moving it to 100 shows that the final sequence follows the order
    // field and not the sequence in which the lists are converted.
    src.m_towns[0].m_order = 100;
    for (auto& tree : src.m_objects.m_obstacles)
        tree.m_order = 5;
    ZRObstacle second = src.m_objects.m_obstacles[0];
    second.m_pos      = ZRPos(6, 6, 0);
    src.m_objects.m_obstacles.push_back(second);
    src.m_objects.m_resources[0].m_order = 5;

    // Two conversions of the same map must agree object by object; an unstable sort could place
    // objects of equal order differently.
    H3MMap first, again;
    convertZRToH3M(src, first);
    convertZRToH3M(src, again);
    ASSERT_EQ(first.m_objects.size(), again.m_objects.size());
    for (size_t i = 0; i < first.m_objects.size(); ++i)
        EXPECT_TRUE(sameObject(first.m_objects[i], again.m_objects[i])) << i;
    EXPECT_TRUE(std::is_sorted(first.m_objects.begin(), first.m_objects.end(),
        [](const H3MObject& a, const H3MObject& b) { return a.m_order < b.m_order; }));
    EXPECT_EQ(first.m_objects.back().m_order, 100);
    // Equal orders keep the placement order: resources, artifacts, then obstacles in list order.
    std::vector<H3MPos> fives;
    // Four objects share order 5: the resource at (0, 0), the two trees, and the scroll at (3, 0),
    // which had that order from the start. The positions tell them apart and show that the sort
    // keeps their sequence.
    for (const H3MObject& object : first.m_objects)
        if (object.m_order == 5)
            fives.push_back(object.m_pos);
    EXPECT_EQ(fives, (std::vector<H3MPos>{{0, 0, 0}, {3, 0, 0}, {5, 1, 0}, {6, 6, 0}}));
}

TEST(ObjectDefRegistry, LegacyNamesAndMasks)
{
    ObjectDefRegistry      registry(db());
    Core::LibraryObjectDef own = *rec(db()->objectDefs(), "avltree1");
    own.defFile                = "OwnTree";
    own.substituteFor          = rec(db()->objectDefs(), "avltree1");
    // The map's own def becomes entry 0 of the registry. As it stands in for avltree1, adding that
    // database def later returns 0 and makes no second entry.
    registry.initFromMapDefs({own});
    EXPECT_EQ(registry.makeLegacyDef(own).m_animationFile, "OwnTree.def");
    own.defFile = "TREE.DEF";
    EXPECT_EQ(registry.makeLegacyDef(own).m_animationFile, "TREE.DEF");
    EXPECT_EQ(registry.add(rec(db()->objectDefs(), "avltree1")), 0);
    // A name is matched without regard to case, with or without its .def ending, so both calls
    // give entry 1. With the ending in capitals the same name is refused.
    EXPECT_EQ(registry.addByName("AvWitch.def"), 1);
    EXPECT_EQ(registry.addByName("avwitch"), 1);
    EXPECT_THROW(registry.addByName("avwitch.DEF"), std::runtime_error);
    EXPECT_EQ(registry.takeLegacyDefs()[1].m_terrainsSoft.size(), db()->terrains()->legacyOrderedRecords().size());

    // Shift by the largest visitable column; a short visit map counts its missing cells as empty.
    H3MMap                 map;
    ObjectDefRegistry      defs(db());
    Core::LibraryObjectDef wide;
    // The 48 cells are rows of 8. Cell 1 is column 1 of the first row and cell 10 is column 2 of
    // the second, so the largest visitable column is 2 and the object at x 10 is stored at 12. The
    // short map has one cell, in column 0, so its object stays at 10.
    wide.visitMap.assign(48, 0);
    wide.visitMap[1]  = 1;
    wide.visitMap[10] = 1;
    Core::LibraryObjectDef shortMap;
    shortMap.visitMap = {1};
    defs.initFromMapDefs({wide, shortMap});
    ObjectPlacer placer(&map, &defs);
    ZRObstacle   object;
    object.m_pos                  = ZRPos(10, 3, 0);
    object.m_defIndex.forcedIndex = 0;
    placer.place(object, std::make_unique<MapObjectSimple>(), {}, true);
    object.m_defIndex.forcedIndex = 1;
    placer.place(object, std::make_unique<MapObjectSimple>(), {}, true);
    EXPECT_EQ(map.m_objects[0].m_pos.m_x, 12);
    EXPECT_EQ(map.m_objects[1].m_pos.m_x, 10);
}

namespace {

// The legacy record through the native map and the text of its document, back to a legacy record.
H3MMap throughTheDocument(const H3MMap& legacy, const Core::IGameDatabase* database = db())
{
    // The path that most tests below take. The database argument serves both native maps, and a
    // caller that uses the shipped database has to pass it, since the document's ids must be found
    // again on reading.
    ZRMap native;
    native.m_database = database;
    {
        LogCapture quiet;
        convertH3MToZR(legacy, native);
    }
    Kestrum::PropertyTree tree;
    // The tiles are packed before the document is made, because toJson is const-like in use here
    // and the packed form has to match the converted tiles first.
    native.m_packedTileMap.packFromMap(native.m_tileMap);
    native.toJson(tree);
    ZRMap read;
    read.m_database = database;
    // Goes through JSON text and not just the tree, so a value that the text form would change or
    // lose is caught as well.
    read.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
    H3MMap back;
    convertZRToH3M(read, back);
    return back;
}

}

// What a legacy map stores that the native records do not hold comes back through the native map
// and its document as stored: the list counts its HotA layout stores (0 and above 65,536 among
// them, where the format gives others), the flags of entries the database has no record for, a
// team count its teams do not give and a short trailer that is not zero.
TEST(LegacyMapConversion, WhatTheRecordsDoNotHoldComesBackThroughTheDocument)
{
    // The size of the database's id-ordered list is the limit between entries that may have a
    // record and entries that cannot. The second case goes beyond it on purpose.
    const size_t heroes = db()->heroes()->legacyOrderedRecords().size();
    const size_t skills = db()->secSkills()->legacyOrderedRecords().size();
    const struct Case {
        const char* name;
        size_t      heroes, artifacts, settings;
    } cases[] = {
        {"no entries", 0, 0, 0},
        {"past the database", heroes + 5, 70000, heroes + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H3MMap legacy = makeLegacyMap(MapFormat::HOTA3, 3);
        legacy.m_allowedHeroes.assign(c.heroes, 1);
        // Entries past the database alternate between 0 and 1 and do not share one value, so a
        // restored list with the right length but the wrong flags still fails. With no entries the
        // loop does not run.
        for (size_t i = heroes; i < c.heroes; i += 2)
            legacy.m_allowedHeroes[i] = 0;
        legacy.m_allowedArtifacts.assign(c.artifacts, 1);
        for (size_t i = 60000; i < c.artifacts; i += 7)
            legacy.m_allowedArtifacts[i] = 0;
        legacy.m_customHeroData.resize(c.settings);
        legacy.m_customHeroDataExt.resize(c.settings);
        // A skill of the HotA list that the database has no record for.
        ASSERT_LT(skills, legacy.m_allowedSecSkills.size());
        legacy.m_allowedSecSkills.back() = 0;
        // The teams set here are the players' own indexes and do not lead to a count of 7, so the
        // count has to be carried as a value of its own.
        legacy.m_teamCount               = 7;
        for (size_t i = 0; i < legacy.m_players.size(); ++i)
            legacy.m_players[i].m_team = static_cast<uint8_t>(i);
        // The 8 bytes present and the 116 missing add up to the trailer's 124, the sum that the
        // document check in a later test insists on.
        legacy.m_missingTrailerBytes = 116;
        legacy.m_trailer             = {0x4f, 0x28, 0x01, 0x00, 0x7a, 0x50, 0x02, 0x00};

        const H3MMap back = throughTheDocument(legacy);
        EXPECT_EQ(back.m_allowedHeroes, legacy.m_allowedHeroes);
        EXPECT_EQ(back.m_allowedArtifacts, legacy.m_allowedArtifacts);
        EXPECT_EQ(back.m_allowedSecSkills, legacy.m_allowedSecSkills);
        EXPECT_EQ(back.m_customHeroData.size(), c.settings);
        EXPECT_EQ(back.m_teamCount, 7);
        EXPECT_EQ(back.m_missingTrailerBytes, 116);
        EXPECT_EQ(back.m_trailer, legacy.m_trailer);
        // The sizes of the written maps are compared on top of the fields, which would reveal a
        // list stored with another count that no check above looks at.
        EXPECT_EQ(Testing::writeMap(back).size(), Testing::writeMap(legacy).size());
    }
    // A map of the format's counts, every flag set, its teams from its players: the document holds
    // none of it.
    H3MMap plain = makeLegacyMap(MapFormat::HOTA3, 3);
    // With all flags set there is nothing to record, so the native config must stay at its
    // defaults. A count of -1 there means the format's own count.
    for (auto* list : {&plain.m_allowedHeroes, &plain.m_allowedArtifacts, &plain.m_allowedSpells, &plain.m_allowedSecSkills})
        std::fill(list->begin(), list->end(), uint8_t(1));
    ZRMap native;
    native.m_database = db();
    {
        LogCapture quiet;
        convertH3MToZR(plain, native);
    }
    const ZRMap::Config& config = native.m_config;
    EXPECT_EQ(config.m_allowedHeroesCount, -1);
    EXPECT_EQ(config.m_allowedArtifactsCount, -1);
    EXPECT_EQ(config.m_heroSettingsCount, -1);
    // The five texts are joined so that a single comparison with an empty text covers them all.
    EXPECT_EQ(config.m_allowedHeroesUnrecorded + config.m_allowedArtifactsUnrecorded + config.m_heroSettingsUnrecorded
            + config.m_allowedSpellsUnrecorded + config.m_allowedSkillsUnrecorded,
        "");
    EXPECT_EQ(config.m_teamCount, -1);
    EXPECT_EQ(config.m_missingTrailerBytes, 0);
    EXPECT_TRUE(config.m_trailer.empty());
}

// A document's legacy lists are checked before the legacy map is sized: counts the format cannot
// store, flags that do not fit the list, settings of heroes without a record, a team count past a
// byte. Counts without their flags, as earlier writers stored them, are taken up to 65,536.
TEST(LegacyMapConversion, LegacyListsOfTheDocumentAreChecked)
{
    // Legacy ids and records of each list.
    const auto count = [](const auto& records) {
        // The list is indexed by legacy id and has null entries where no record has that id. An id
        // within the list can therefore still lack a record and need a flag, which is why the test
        // works with both the size and the number of records.
        return size_t(std::count_if(records.begin(), records.end(), [](const auto* record) { return record != nullptr; }));
    };
    const size_t heroes      = db()->heroes()->legacyOrderedRecords().size();
    const size_t heroRecords = count(db()->heroes()->legacyOrderedRecords());
    const size_t artifacts   = count(db()->artifacts()->legacyOrderedRecords());
    using Change             = std::function<void(ZRMap::Config&)>;
    // Each case changes one thing in a config that otherwise converts, and gives the full message
    // or an empty text for success. The limits are tested from both sides: 4294967296 is the first
    // count that 32 bits cannot hold, and without flags 65536 entries pass while 70000 do not.
    const struct Case {
        Change      change;
        std::string error;
    } cases[] = {
        {[](auto& c) { c.m_allowedArtifactsCount = -2; },
            "The map's allowedArtifactsCount is -2, the legacy map stores 0 to 4294967295"},
        {[](auto& c) { c.m_allowedHeroesCount = 1ll << 32; },
            "The map's allowedHeroesCount is 4294967296, the legacy map stores 0 to 4294967295"},
        {[](auto& c) { c.m_allowedArtifactsCount = 70000; },
            "The map's allowedArtifactsCount is 70000: its " + std::to_string(70000 - artifacts)
                + " entries without a database record need their flags in allowedArtifactsUnrecorded"},
        {[&](auto& c) {
             // A list of heroes + 2 entries needs heroes + 2 - heroRecords flags, and the text
             // supplied is one flag too long.
             c.m_allowedHeroesCount      = int64_t(heroes + 2);
             c.m_allowedHeroesUnrecorded = std::string(heroes + 3 - heroRecords, '1');
         },
            "The map's allowedHeroesUnrecorded holds " + std::to_string(heroes + 3 - heroRecords) + " flags, the list of "
                + std::to_string(heroes + 2) + " entries has " + std::to_string(heroes + 2 - heroRecords)
                + " without a database record"},
        {[&](auto& c) { c.m_allowedHeroesCount = int64_t(heroes + 2), c.m_allowedHeroesUnrecorded = "1x"; },
            "The map's allowedHeroesUnrecorded holds other characters than 0 and 1"},
        {[&](auto& c) {
             // The number of flags is right this time, but they are all 1. Settings switched on
             // for a hero without a record have no data to write, so the flags are refused.
             c.m_heroSettingsCount      = int64_t(heroes + 1);
             c.m_heroSettingsUnrecorded = std::string(heroes + 1 - heroRecords, '1');
         },
            "The map's heroSettingsUnrecorded enables hero settings without a database record"},
        {[](auto& c) { c.m_teamCount = 256; }, "The map's teamCount is 256, the legacy map stores 0 to 255"},
        {[](auto& c) {
             // 2 bytes present and 120 missing make 122, not the 124 of a whole trailer.
             c.m_missingTrailerBytes = 120, c.m_trailer = {1, 2};
         },
            "The map's trailer holds 2 bytes and lacks 120 of the 124"},
        {[](auto& c) { c.m_missingTrailerBytes = 125; }, "The map's trailer holds 0 bytes and lacks 125 of the 124"},
        {[](auto& c) { c.m_allowedArtifactsCount = 65536; }, ""},
        {[](auto& c) { c.m_allowedArtifactsCount = 0, c.m_allowedHeroesCount = 0; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ZRMap src                         = makeNativeMap();
        // The checked counts belong to the HotA layout, so the SOD fixture is switched to that
        // format and version before the case changes it.
        src.m_format                      = MapFormat::HOTA3;
        src.m_config.m_hotaVersion.m_ver1 = 3;
        c.change(src.m_config);
        H3MMap legacy;
        EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }), c.error);
    }
}

// With teams in use every legacy player has a team below the count, listed or not, so the map
// converts back and forth to the same teams.
TEST(LegacyMapConversion, TeamsOfPlayersTheMapDoesNotList)
{
    ZRMap src = makeNativeMap();
    // Leaves the players with legacy ids 0 and 1 in the map. The erase call returns the next
    // position, which keeps the iterator valid while entries are removed.
    for (auto it = src.m_players.begin(); it != src.m_players.end();)
        it = it->first->legacyId > 1 ? src.m_players.erase(it) : std::next(it);
    // The highest team is 1, so the count must be 2. The players removed above still have entries
    // in the legacy list, and these too need a team number below 2.
    src.m_players.begin()->second.m_team = 1;

    H3MMap legacy;
    convertZRToH3M(src, legacy);
    EXPECT_EQ(legacy.m_teamCount, 2);
    for (const auto& player : legacy.m_players)
        EXPECT_LT(player.m_team, legacy.m_teamCount);

    ZRMap back;
    back.m_database = db();
    {
        LogCapture quiet;
        convertH3MToZR(legacy, back);
    }
    H3MMap again;
    convertZRToH3M(back, again);
    for (size_t i = 0; i < legacy.m_players.size(); ++i)
        EXPECT_EQ(again.m_players[i].m_team, legacy.m_players[i].m_team) << i;
    EXPECT_EQ(again.m_teamCount, legacy.m_teamCount);

    // Without teams every entry keeps 255.
    src.m_players.begin()->second.m_team = -1;
    // A team of -1 means that the player has none. With no team left the count is 0, and the
    // legacy entries hold 255 in place of a number.
    H3MMap none;
    convertZRToH3M(src, none);
    EXPECT_EQ(none.m_teamCount, 0);
    for (const auto& player : none.m_players)
        EXPECT_EQ(player.m_team, 255);
}

// An object whose def the database lacks is kept with its legacy data: every HotA body of the
// body table comes back byte for byte through the native map and its JSON text.
TEST(LegacyMapConversion, ObjectsOfDefsTheDatabaseLacksKeepTheirData)
{
    using Zarovia::Testing::BodyCase;
    size_t kept = 0;
    for (const BodyCase& c : Zarovia::Testing::bodyCases()) {
        // The comparison relies on the formats being declared in the order of their editions. An
        // empty body has no data to keep and is left out.
        if (c.edition->format < MapFormat::HOTA1 || c.body.size() == 0)
            continue;
        SCOPED_TRACE(c.name + " " + c.edition->name);
        H3MMap legacy = makeLegacyMap(c.edition->format, static_cast<uint32_t>(c.edition->ver1));
        // A subclass that no database def has, where the class alone picks the body's layout.
        const bool     layoutBySubclass        = std::set<int>{53, 145, 146, 212, 220}.count(c.objectClass) > 0;
        const uint32_t subclass                = layoutBySubclass ? static_cast<uint32_t>(c.objectSubclass) : 250u;
        // The file name is in no database, and subclass 250 keeps the class lookup from finding a
        // def. For the classes in the set the subclass decides how the body is read, so there the
        // real one has to stay.
        legacy.m_objectDefs                    = {legacyDef("zzhota.def", static_cast<uint32_t>(c.objectClass), subclass, 7)};
        std::shared_ptr<IMapObject>     record = createMapObject(c.objectClass, c.objectSubclass);
        // The hand-made body is read with the features of its own edition, which gives the legacy
        // map a record just as a file would.
        Zarovia::Testing::StreamFixture body(*c.edition, c.body.m_bytes);
        record->readBinary(body.stream());
        addObject(legacy, {2, 3, 0}, 0, record);

        ZRMap native;
        native.m_database = db();
        {
            LogCapture quiet;
            convertH3MToZR(legacy, native);
        }
        // With no known def the object lands in the list of unknown objects, and its body travels
        // with it as legacy data.
        ASSERT_EQ(native.m_objects.m_unknownObjects.size(), 1u);
        EXPECT_FALSE(native.m_objects.m_unknownObjects[0].m_legacyData.isNull());

        Kestrum::PropertyTree tree;
        native.m_packedTileMap.packFromMap(native.m_tileMap);
        native.toJson(tree);
        ZRMap read;
        read.m_database = db();
        read.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, true)));

        H3MMap back;
        convertZRToH3M(read, back);
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(back.m_objects[0].m_pos, (H3MPos{2, 3, 0}));
        EXPECT_EQ(back.m_objectDefs, legacy.m_objectDefs);
        // Written with the same edition again, the record must give the bytes of the table
        // exactly, counts in empty army slots included.
        EXPECT_EQ(Zarovia::Testing::written(*back.m_objects[0].m_impl, *c.edition), c.body.m_bytes);
        ++kept;
    }
    // Guards the skips above: should the filter or the table change so that hardly a case runs,
    // the test fails instead of passing with nothing checked.
    EXPECT_GT(kept, 30u);

    // Without its data such an object is refused before anything is written, naming it.
    ZRMap                  src  = makeNativeMap();
    Core::LibraryObjectDef seer = legacyNative("zzseer", 83, 3);
    src.m_objectDefs.push_back(seer);
    // Points the fixture's unknown object at the new def, by name and by index. The def's class 83
    // has a body, but this object carries no legacy data, so there is nothing to write for it.
    ZRUnknownObject& unknown       = src.m_objects.m_unknownObjects.back();
    unknown.m_defId                = "zzseer";
    unknown.m_defIndex.forcedIndex = static_cast<int32_t>(src.m_objectDefs.size() - 1);
    H3MMap legacy;
    EXPECT_EQ(errorOf([&] { convertZRToH3M(src, legacy); }),
        "Unknown object at (6, 4, 0): the def 'zzseer' (object class 83, subclass 3) needs object data that the native map "
        "does not hold");
}

namespace {

// The body as the native form keeps it: an empty army slot (the id left out as the default, or all
// bits set) keeps no count, in every edition.
void clearEmptySlotCounts(Kestrum::PropertyTree& tree)
{
    // Walks the whole tree, because armies can sit at any depth of a record's JSON. The seventh
    // slot of a hand-made army, for example, has an id of all bits set and count 16; the count
    // becomes 0 here. Lists under other keys are walked but not changed themselves.
    if (tree.isMap()) {
        for (auto& [key, child] : tree.getMap()) {
            if (key == "stacks" && child.isList()) {
                for (auto& stack : child.getList()) {
                    const bool empty = !stack.contains("id") || stack["id"].getScalar().toInt() == 0xFFFFFFFFll;
                    if (stack.isMap() && empty && stack.contains("count"))
                        stack["count"] = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(int64_t(0)));
                }
            }
            clearEmptySlotCounts(child);
        }
    } else if (tree.isList()) {
        for (auto& child : tree.getList())
            clearEmptySlotCounts(child);
    }
}

}

// The HotA bodies of the body table on the defs the shipped HotA databases hold for their class:
// each goes through its native kind and comes back byte for byte.
TEST(LegacyMapConversion, HotaBodiesOfKnownKindsComeBack)
{
    using Zarovia::Testing::BodyCase;
    // Failures are collected and compared with an empty list at the end, so one run names all the
    // bodies that differ.
    std::vector<std::string> failed;
    size_t                   converted = 0;
    for (const BodyCase& c : Zarovia::Testing::bodyCases()) {
        if (c.edition->format < MapFormat::HOTA1)
            continue;
        // An edition with ver1 of 5 or more is checked against the factory database and the others
        // against the base one, as the defs are looked up in the content of that edition.
        const Core::IGameDatabase* database =
            Zarovia::Testing::contentDatabase(c.edition->ver1 >= 5 ? "hota_factory" : "hota_base");
        const Core::LibraryObjectDef* known = nullptr;
        // The first def with the class and subclass is kept; the test on known stops later ones
        // from replacing it. A case without such a def is skipped.
        for (const Core::LibraryObjectDef* def : database->objectDefs()->records())
            if (!known && def->objId == c.objectClass && def->subId == c.objectSubclass)
                known = def;
        if (!known)
            continue;
        const std::string name                 = c.name + " " + c.edition->name + " on " + known->id;
        H3MMap            legacy               = makeLegacyMap(c.edition->format, static_cast<uint32_t>(c.edition->ver1));
        legacy.m_objectDefs                    = {legacyDef(known->defFile + ".def", static_cast<uint32_t>(c.objectClass),
                               static_cast<uint32_t>(c.objectSubclass), static_cast<uint8_t>(known->type), known->terrainsSoft)};
        std::shared_ptr<IMapObject>     record = createMapObject(c.objectClass, c.objectSubclass);
        Zarovia::Testing::StreamFixture body(*c.edition, c.body.m_bytes);
        record->readBinary(body.stream());
        // The record is put through its own JSON form with the counts of empty slots cleared, and
        // the expected bytes are written from the result. Comparing with the raw table bytes would
        // fail for armies whose empty slot has a count, since the native squad does not keep it.
        Kestrum::PropertyTree kept;
        record->toJson(kept);
        clearEmptySlotCounts(kept);
        record->fromJson(kept);
        const std::vector<uint8_t> expected = Zarovia::Testing::written(*record, *c.edition);
        addObject(legacy, {2, 3, 0}, 0, record);

        ZRMap native;
        native.m_database = database;
        try {
            LogCapture quiet;
            convertH3MToZR(legacy, native);
        } catch (const std::out_of_range& e) {
            // An id past the shipped database's records (the table's artifact 165) is the database's matter.
            EXPECT_THAT(e.what(), ::testing::HasSubstr("is not in the database")) << name;
            continue;
        }
        H3MMap back;
        try {
            convertZRToH3M(native, back);
            const std::vector<uint8_t> out = Zarovia::Testing::written(*back.m_objects.at(0).m_impl, *c.edition);
            if (out != expected) {
                // Finds the first byte that differs, or the end of the shorter result, so that the
                // message points to the field in question.
                size_t at = 0;
                while (at < out.size() && at < expected.size() && out[at] == expected[at])
                    ++at;
                failed.push_back(name + ": differs from byte " + std::to_string(at) + " of " + std::to_string(expected.size()));
            }
        } catch (const std::exception& e) {
            failed.push_back(name + ": " + e.what());
        }
        // Counts the cases that reached the comparison, failed ones included. Those skipped for a
        // missing def or record do not count towards the minimum checked below.
        ++converted;
    }
    EXPECT_EQ(failed, std::vector<std::string>{});
    EXPECT_GT(converted, 20u);
}

namespace {

const Core::IGameDatabase* sodContent()
{
    // Made once, like the fixture database, but from the shipped content. The tests below need its
    // defs and heroes, and maps converted with it must also be read back with it, as record
    // pointers of the two databases differ.
    static const Core::IGameDatabase* database = [] {
        LogCapture quiet;
        return Zarovia::Testing::contentDatabase("sod_base");
    }();
    return database;
}

// The shipped database's def of an object class, as a map's own def of that file names it.
H3MObjectDef contentLegacyDef(int32_t objId, int32_t subId = -1)
{
    return Testing::databaseLegacyDef(*sodContent(), objId, subId);
}

// A hero of the shipped database whose class has this id.
Core::LibraryHeroConstPtr heroOfClass(const std::string& classId)
{
    for (const Core::LibraryHero* hero : sodContent()->heroes()->legacyOrderedRecords()) {
        // The list is indexed by legacy id and can have null entries, and a hero without a faction
        // has no class to compare.
        if (!hero || !hero->factionId)
            continue;
        // A faction has two hero classes, and the hero's isWarrior flag tells which of them is its
        // own.
        const auto& heroClass = hero->isWarrior ? hero->factionId->warriorClass : hero->factionId->mageClass;
        if (heroClass.id == classId)
            return hero;
    }
    // Reports a non-fatal failure and returns null; a caller that reads the hero afterwards has to
    // check the result first.
    ADD_FAILURE() << "no hero of class " << classId;
    return nullptr;
}

std::shared_ptr<MapHero> legacyHero(const H3MMap& map, Core::LibraryHeroConstPtr hero)
{
    auto record = std::make_shared<MapHero>();
    // Sizes the lists by the map's features, so the map must have its format set before a hero is
    // made for it. The hero then belongs to player 0.
    record->prepareArrays(*map.m_features);
    record->m_subID       = static_cast<uint8_t>(hero->legacyId);
    record->m_playerOwner = 0;
    return record;
}

ZRMap toNative(const H3MMap& legacy)
{
    ZRMap native;
    native.m_database = sodContent();
    LogCapture quiet;
    convertH3MToZR(legacy, native);
    return native;
}

}

// The AB hero's one spell byte comes back through the native map and its document: 254 the
// default spells, 255 none, a spell the database has, ids it lacks (also past the format's 70).
TEST(LegacyMapConversion, TheAbHeroSpellByteComesBack)
{
    const Core::LibraryHeroConstPtr orrin = heroOfClass("sod.class.knight");
    // The spell byte has three meanings. 254 leaves the default spells, so the native hero has no
    // spell list of its own. 255 is a list that is set but empty. Other values name one spell:
    // 0x0f is spell 15 and 0x3e is spell 62. The ids 75 and 200 have no record, so the book stays
    // empty and the number is kept beside it.
    const struct {
        uint8_t     byte;
        bool        hasSpells;
        const char* spell; // the spell book's one spell
        int32_t     legacySpellId;
    } cases[] = {{254, false, nullptr, -1}, {255, true, nullptr, -1}, {0x0f, true, "sod.spell.magic_arrow", -1},
        {0x3e, true, "sod.spell.blind", -1}, {75, true, nullptr, 75}, {200, true, nullptr, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        H3MMap legacy       = makeLegacyMap(MapFormat::AB, 0);
        legacy.m_objectDefs = {contentLegacyDef(34)};
        auto hero           = legacyHero(legacy, orrin);
        {
            // The body as the AB reader takes it, the spell byte after the bio and sex.
            Zarovia::Testing::Bytes body;
            body.u32(0)
                .u8(0)
                .u8(static_cast<uint8_t>(orrin->legacyId))
                .u8(0)
                .u32(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(255)
                .u8(0)
                .u8(255);
            // The byte under test is the last value before 16 zero bytes that fill out the rest of
            // the body.
            body.u8(c.byte).zeros(16);
            Zarovia::Testing::StreamFixture stream(Zarovia::Testing::AB, body.m_bytes);
            hero->readBinary(stream.stream());
        }
        // The expected bytes are written from the record that was read, before any conversion, so
        // the comparison at the end measures the conversion and the document alone.
        const std::vector<uint8_t> expected = Zarovia::Testing::written(*hero, Zarovia::Testing::AB);
        addObject(legacy, {2, 1, 0}, 0, hero);

        const ZRMap native = toNative(legacy);
        ASSERT_EQ(native.m_wanderingHeroes.size(), 1u);
        const ZRHeroData& data = native.m_wanderingHeroes[0].m_data;
        EXPECT_EQ(data.m_hasSpells, c.hasSpells);
        EXPECT_EQ(data.m_legacySpellId, c.legacySpellId);
        const auto& book = data.m_army.hero.spellbook;
        if (c.spell)
            EXPECT_EQ(book, (std::set<Core::LibrarySpellConstPtr>{rec(sodContent()->spells(), c.spell)}));
        else
            EXPECT_TRUE(book.empty());

        // The native map above is for looking at the parts; this starts again from the legacy map
        // and adds the document, which must carry the kept spell number as well.
        const H3MMap back = throughTheDocument(legacy, sodContent());
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(Zarovia::Testing::written(*back.m_objects[0].m_impl, Zarovia::Testing::AB), expected);
    }
}

// A hero stands one column left of the position the format stores, whatever its def's cells say;
// on the last column that position is the map's width. A prison stands on its def's visit cell.
TEST(LegacyMapConversion, HeroesStandOneColumnLeftOfTheirPosition)
{
    const Core::LibraryHeroConstPtr hero = heroOfClass("sod.class.knight");
    H3MObjectDef                    bare = contentLegacyDef(34);
    bare.m_visitMask.assign(48, 0); // a map's hero def without a visitable cell
    // The maps are 4 tiles wide, with columns 0 to 3. A stored x of 4 is thus outside the map, yet
    // it is right for a hero on the last column, whose native x is 3. The prison is stored at 2
    // and stays at 2.
    const struct {
        const char*  name;
        H3MObjectDef def;
        int          objId;
        uint8_t      x;
        int32_t      nativeX;
    } cases[] = {
        {"hero on the last column", contentLegacyDef(34), 34, 4, 3},
        {"hero def without a visit cell", bare, 34, 4, 3},
        {"random hero", contentLegacyDef(70), 70, 2, 1},
        {"prison", contentLegacyDef(62, 0), 62, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H3MMap legacy       = makeLegacyMap();
        legacy.m_objectDefs = {c.def};
        auto record         = legacyHero(legacy, hero);
        // A prison's hero belongs to nobody, so the owner 0 set by legacyHero is replaced by 255.
        if (c.objId == 62)
            record->m_playerOwner = 255;
        addObject(legacy, {c.x, 1, 0}, 0, record);
        const ZRMap native = toNative(legacy);
        ASSERT_EQ(native.m_wanderingHeroes.size(), 1u);
        EXPECT_EQ(native.m_wanderingHeroes[0].m_pos, ZRPos(c.nativeX, 1, 0));
        const H3MMap back = throughTheDocument(legacy, sodContent());
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(back.m_objects[0].m_pos, (H3MPos{c.x, 1, 0}));
        EXPECT_EQ(back.m_objectDefs, legacy.m_objectDefs);
    }
    // A native hero without a def of the map is stored one column right of its tile.
    ZRMap native                                       = toNative([&] {
        H3MMap legacy       = makeLegacyMap();
        legacy.m_objectDefs = {contentLegacyDef(34)};
        addObject(legacy, {4, 1, 0}, 0, legacyHero(legacy, hero));
        return legacy;
    }());
    // Without a forced index the conversion has to choose a def by itself. The native x of 3 must
    // still be written as 4.
    native.m_wanderingHeroes[0].m_defIndex.forcedIndex = -1;
    H3MMap back;
    convertZRToH3M(native, back);
    EXPECT_EQ(back.m_objects.at(0).m_pos, (H3MPos{4, 1, 0}));
}

// A hero on a boat whose class has no boat sprite in the content keeps the def the map draws it
// with; without a def of the map the class is named.
TEST(LegacyMapConversion, HeroesOnBoatsKeepTheMapsDef)
{
    // Four classes for which the shipped content has no boat picture. The whole map is turned to
    // water, so that the hero stands on a boat wherever it is placed.
    for (const char* classId : {"sod.class.alchemist", "sod.class.heretic", "sod.class.overlord", "sod.class.planeswalker"}) {
        SCOPED_TRACE(classId);
        const Core::LibraryHeroConstPtr hero = heroOfClass(classId);
        ASSERT_TRUE(hero);
        H3MMap legacy = makeLegacyMap();
        for (auto& tile : legacy.m_tiles.m_tiles)
            tile.m_terType = static_cast<uint8_t>(rec(sodContent()->terrains(), "sod.terrain.water")->legacyId);
        H3MObjectDef boat    = contentLegacyDef(34);
        // The def keeps the class and subclass of a hero on land and changes its file name, as a
        // map with its own drawing does.
        boat.m_animationFile = "AB04_.def";
        legacy.m_objectDefs  = {boat};
        addObject(legacy, {3, 2, 0}, 0, legacyHero(legacy, hero));

        ZRMap native = toNative(legacy);
        ASSERT_EQ(native.m_wanderingHeroes.size(), 1u);
        // An empty result confirms that the content really offers no def for this hero on a boat.
        // The def that comes back below can then be no other than the map's own.
        EXPECT_EQ(native.m_wanderingHeroes[0].findDefId(true), "");
        const H3MMap back = throughTheDocument(legacy, sodContent());
        EXPECT_EQ(back.m_objectDefs, legacy.m_objectDefs);
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(back.m_objects[0].m_pos, (H3MPos{3, 2, 0}));

        // Taking away the forced index removes the last source of a picture, and the conversion
        // has to name the class instead of choosing some other def.
        native.m_wanderingHeroes[0].m_defIndex.forcedIndex = -1;
        H3MMap written;
        EXPECT_THAT(errorOf([&] { convertZRToH3M(native, written); }),
            ::testing::HasSubstr(std::string("its class '") + classId + "' has no adventure-map sprite on a boat"));
    }
}

// A hero placeholder keeps what its format stores: no army and no artifacts where the format has
// none, the army where it has one.
TEST(LegacyMapConversion, HeroPlaceholdersKeepWhatTheirFormatStores)
{
    using Zarovia::Testing::Edition;
    // Three editions, so that formats with and without an army in the placeholder are both
    // reached. The features decide which of the two applies, not a list of editions in the test.
    for (const Edition* edition : {&Zarovia::Testing::SOD, &Zarovia::Testing::HOTA3, &Zarovia::Testing::FACTORY}) {
        SCOPED_TRACE(edition->name);
        H3MMap legacy            = makeLegacyMap(edition->format, static_cast<uint32_t>(edition->ver1));
        legacy.m_objectDefs      = {contentLegacyDef(214)};
        auto placeholder         = std::make_shared<MapHeroPlaceholder>();
        placeholder->m_owner     = 1;
        placeholder->m_hero      = 255;
        placeholder->m_powerRank = 2;
        const bool army          = legacy.m_features->m_placeholderArmy;
        // The army is filled in just where the format stores one. It has seven slots, with 12
        // pikemen in the first and empty ones behind.
        if (army) {
            placeholder->m_hasArmy = 1;
            placeholder->m_garison.m_stacks.assign(7, {0xFFFFFFFFu, 0});
            placeholder->m_garison.m_stacks[0] = {static_cast<uint32_t>(pikeman()->legacyId), 12};
        }
        // Taken before the conversion as the reference, and written with the same edition as the
        // result at the end.
        const std::vector<uint8_t> expected = Zarovia::Testing::written(*placeholder, *edition);
        addObject(legacy, {2, 2, 0}, 0, placeholder);

        const H3MMap back = throughTheDocument(legacy, sodContent());
        ASSERT_EQ(back.m_objects.size(), 1u);
        const auto* out = dynamic_cast<const MapHeroPlaceholder*>(back.m_objects[0].m_impl.get());
        ASSERT_TRUE(out);
        EXPECT_EQ(out->m_garison.m_stacks.size(), army ? 7u : 0u);
        EXPECT_EQ(Zarovia::Testing::written(*out, *edition), expected);
        Kestrum::PropertyTree tree;
        out->toJson(tree);
        // The JSON form must leave the key out where the format has no army, and an empty list
        // under it would not do.
        EXPECT_EQ(tree.contains("garison"), army);
    }
}

// A creature bank drawn with a def the content gives another object is the bank of its class and
// subclass, and keeps the map's def.
TEST(LegacyMapConversion, BanksDrawnWithADefOfTheirOwnKeepIt)
{
    for (const char* picture : {"avxmapu0", "avxtvrn0"}) {
        SCOPED_TRACE(picture);
        const Core::LibraryObjectDef* other = rec(sodContent()->objectDefs(), picture);
        ASSERT_TRUE(other);
        // The def keeps the class 16 and subclass 0 of a creature bank, but takes its picture and
        // type from another object. A lookup by file name alone would therefore lead to the wrong
        // kind of object.
        H3MObjectDef def    = contentLegacyDef(16, 0);
        def.m_animationFile = other->defFile + ".def";
        def.m_type          = static_cast<uint8_t>(other->type);
        H3MMap legacy       = makeLegacyMap();
        legacy.m_objectDefs = {def};
        auto bank           = std::make_shared<MapObjectCreatureBank>();
        addObject(legacy, {3, 3, 0}, 0, bank);

        const ZRMap native = toNative(legacy);
        ASSERT_EQ(native.m_objects.m_banks.size(), 1u);
        const ZRBank& out = native.m_objects.m_banks[0];
        // The bank's def index has to lead to a def of class 16, although the picture's own def in
        // the content belongs to another class.
        EXPECT_EQ(out.m_id->objectDefs.get(out.m_defIndex)->objId, 16);
        const H3MMap back = throughTheDocument(legacy, sodContent());
        EXPECT_EQ(back.m_objectDefs, legacy.m_objectDefs);
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(Zarovia::Testing::written(*back.m_objects[0].m_impl, Zarovia::Testing::SOD),
            Zarovia::Testing::written(*bank, Zarovia::Testing::SOD));
    }
}

// What real maps hold that the native form lost comes back through the native map and its
// document byte for byte: RoE heroes of a negative experience (the value is the hero's, -1 the
// default), a gold mine on a def of its own whose owner byte names no player (no owner for the
// game, the byte kept) and a class 220 mine drawn with the cartographer's def (the mine of its
// subclass's resource, the map's def kept).
TEST(LegacyMapConversion, WhatRealMapsHoldComesBackWhole)
{
    const Core::IGameDatabase& content = *sodContent();
    for (const H3MMap& made : {Testing::roeHeroesMap(content), Testing::wogMinesMap(content)}) {
        SCOPED_TRACE(static_cast<int>(made.m_format));
        // The map is written and read before it is converted, so the values have passed through
        // the widths and signs of the format. The same bytes are the reference at the end.
        const std::vector<uint8_t> bytes = Testing::writeMap(made);
        H3MMap                     legacy;
        Testing::readMap(legacy, bytes);
        const ZRMap native = toNative(legacy);
        if (made.m_format == MapFormat::ROE) {
            const std::vector<int32_t>& experiences = Testing::roeHeroExperiences();
            ASSERT_EQ(native.m_wanderingHeroes.size(), experiences.size());
            for (size_t i = 0; i < experiences.size(); ++i) {
                const ZRHeroData& data = native.m_wanderingHeroes[i].m_data;
                // An experience of -1 is the default: the flag is off and the native value stays
                // 0. The other negative values count as set and are kept with their sign.
                EXPECT_EQ(data.m_hasExp, experiences[i] != -1) << experiences[i];
                EXPECT_EQ(data.m_army.hero.experience, data.m_hasExp ? experiences[i] : 0);
            }
        } else {
            const auto& mines = native.m_objects.m_mines;
            ASSERT_EQ(mines.size(), 2u);
            // The owner byte 28 is kept beside a player record with legacy id 255, which stands
            // for no owner. The second mine's byte names player 1, so nothing is kept and the
            // field is -1. Its resource, number 2, comes from the subclass of class 220 and not
            // from its picture.
            EXPECT_EQ(mines[0].m_legacyOwner, 28);
            EXPECT_EQ(mines[0].m_player->legacyId, 255);
            EXPECT_EQ(mines[0].m_id, content.resources()->legacyOrderedRecords().at(6));
            EXPECT_EQ(mines[1].m_legacyOwner, -1);
            EXPECT_EQ(mines[1].m_player->legacyId, 1);
            EXPECT_EQ(mines[1].m_id, content.resources()->legacyOrderedRecords().at(2));
        }
        EXPECT_EQ(Testing::writeMap(throughTheDocument(legacy, &content)), bytes);
    }
}

// Every object of an owner byte keeps one that names no player of the database, and takes the
// player of one that does; a player given to the native object wins over the kept byte, and a
// kept byte past 255 is named.
TEST(LegacyMapConversion, OwnerBytesOfNoPlayerAreKept)
{
    // The last column is the byte that must be kept, or -1 when there is nothing to keep. Owner 7
    // is the last player and 8 the first number that names none. The value 255 is the ordinary way
    // to say no owner, so it is not kept either.
    const struct {
        int32_t objId;
        int32_t subId;
        uint8_t owner;
        int32_t kept;
    } cases[] = {{53, 6, 28, 28}, {53, 0, 8, 8}, {17, -1, 200, 200}, {42, -1, 28, 28}, {87, -1, 254, 254}, {53, 6, 7, -1},
        {17, -1, 0, -1}, {42, -1, 255, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.objId) + " owner " + std::to_string(c.owner));
        H3MMap legacy       = makeLegacyMap(MapFormat::SOD);
        legacy.m_objectDefs = {contentLegacyDef(c.objId, c.subId)};
        auto record         = std::make_shared<MapObjectWithOwner>();
        record->m_owner     = c.owner;
        addObject(legacy, {2, 2, 0}, 0, record);

        const ZRMap                 native = toNative(legacy);
        // Starts at -2, which no case expects. If the object landed in none of the three lists
        // below, the comparison would fail.
        int32_t                     kept   = -2;
        Core::LibraryPlayerConstPtr owner  = nullptr;
        for (const auto& object : native.m_objects.m_mines)
            kept = object.m_legacyOwner, owner = object.m_player;
        for (const auto& object : native.m_objects.m_dwellings)
            kept = object.m_legacyOwner, owner = object.m_player;
        for (const auto& object : native.m_objects.m_controlledVisitables)
            kept = object.m_legacyOwner, owner = object.m_player;
        EXPECT_EQ(kept, c.kept);
        ASSERT_TRUE(owner);
        // A byte that names a player gives that player, and a kept byte gives the record with
        // legacy id 255. The case of owner 255 reaches the same record by the first way.
        EXPECT_EQ(owner->legacyId, c.kept < 0 ? c.owner : 255);

        const H3MMap back = throughTheDocument(legacy, sodContent());
        ASSERT_EQ(back.m_objects.size(), 1u);
        EXPECT_EQ(dynamic_cast<const MapObjectWithOwner&>(*back.m_objects[0].m_impl).m_owner, c.owner);
    }

    H3MMap legacy       = makeLegacyMap(MapFormat::SOD);
    legacy.m_objectDefs = {contentLegacyDef(53, 6)};
    auto record         = std::make_shared<MapObjectWithOwner>();
    record->m_owner     = 28;
    addObject(legacy, {2, 2, 0}, 0, record);
    ZRMap      native = toNative(legacy);
    ZRMine&    mine   = native.m_objects.m_mines.at(0);
    const auto none   = mine.m_player;
    // The mine still has 28 as its kept byte when it is given to player 1. The player must be
    // written, or a change of owner in the native map would have no effect.
    mine.m_player     = sodContent()->players()->legacyOrderedRecords().at(1);
    H3MMap back;
    convertZRToH3M(native, back);
    EXPECT_EQ(dynamic_cast<const MapObjectWithOwner&>(*back.m_objects.at(0).m_impl).m_owner, 1);
    // With the owner taken away again the kept value counts once more, and 300 does not fit one
    // byte.
    mine.m_player      = none;
    mine.m_legacyOwner = 300;
    EXPECT_EQ(
        errorOf([&] { convertZRToH3M(native, back); }), "Mine at (2, 2, 0): the legacy owner 300 does not fit the owner byte");
}

namespace {

Kestrum::PropertyTree reparsed(const Kestrum::PropertyTree& document)
{
    return Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(document, false));
}

Kestrum::PropertyTree nativeDocument(ZRMap& map)
{
    // Packing changes the map, which is why the parameter is not const. It comes before toJson so
    // that the document has the current tiles.
    map.m_packedTileMap.packFromMap(map.m_tileMap);
    Kestrum::PropertyTree document;
    map.toJson(document);
    return document;
}

// The legacy map bytes that the native map gives, as SaveH3M writes them.
std::vector<uint8_t> writtenOfMap(const ZRMap& map)
{
    H3MMap record;
    convertZRToH3M(map, record);
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    Kestrum::ByteOrderDataStream stream(buffer);
    // Both the native map and its legacy record go in, so an error about a text can give the key
    // of the native document, such as name, where the legacy document's key would be mapName.
    writeLegacyRecordOfMap(map, record, stream);
    return std::vector<uint8_t>(holder.data(), holder.data() + buffer.writeOffset());
}

ZRMap readNative(const Kestrum::PropertyTree& document, const Core::IGameDatabase* database = db())
{
    ZRMap map;
    map.m_database = database;
    map.fromJson(reparsed(document));
    return map;
}

}

// Our documents keep their texts: an h3m JSON and a native map of UTF-8 texts read and save them
// unchanged, with the code page recorded and without it, as the last release wrote the documents of
// a Western map (no code page is Windows-1252); their legacy bytes come back. A text the code page
// does not hold is refused when the map is written, named by the document's own key.
TEST(LegacyMapConversion, OurDocumentsKeepTheirTexts)
{
    // The first five texts fit Windows-1252, which is also what a document without a code page is
    // taken for. The Cyrillic one does not, so it is the case in which leaving out the code page
    // matters.
    const struct {
        const char* text;
        CodePage    codePage;
    } cases[] = {
        {"«« Bienvenue »»", CodePage::Windows1252},
        {"Here´s a small loan", CodePage::Windows1252},
        {"Nº 5", CodePage::Windows1252},
        {"La col·lecció", CodePage::Windows1252},
        {"Jörgen, S¤#t!!! =Þ", CodePage::Windows1252},
        {"Ти з нами?", CodePage::Windows1251},
    };
    for (const auto& c : cases) {
        H3MMap legacy     = makeLegacyMap();
        legacy.m_codePage = c.codePage;
        legacy.m_mapName  = c.text;
        legacy.m_rumors.push_back({std::string("Rumor"), std::string(c.text)});
        const std::vector<uint8_t> bytes = Testing::writeMap(legacy);
        for (const bool recorded : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (recorded ? ", code page recorded" : ", no code page"));
            // The code page that the reader must arrive at: the recorded one, or Windows-1252 when
            // the key has been removed.
            const CodePage    read = recorded ? c.codePage : CodePage::Windows1252;
            const std::string name(codePageName(read));

            Kestrum::PropertyTree h3mDocument;
            legacy.toJson(h3mDocument);
            ZRMap native;
            native.m_database = db();
            {
                LogCapture quiet;
                convertH3MToZR(legacy, native);
            }
            Kestrum::PropertyTree nativeDoc = nativeDocument(native);
            EXPECT_EQ(nativeDoc["codePage"].getScalar().toString(), std::string(codePageName(c.codePage)));
            if (!recorded) {
                h3mDocument.getMap().erase("codePage");
                nativeDoc.getMap().erase("codePage");
            }

            H3MMap fromH3mDocument;
            fromH3mDocument.fromJson(reparsed(h3mDocument));
            EXPECT_EQ(fromH3mDocument.m_mapName, c.text);
            EXPECT_EQ(fromH3mDocument.m_rumors.back().m_text, c.text);
            EXPECT_EQ(fromH3mDocument.m_codePage, read);
            Kestrum::PropertyTree h3mAgain;
            fromH3mDocument.toJson(h3mAgain);
            EXPECT_EQ(h3mAgain["mapName"].getScalar().toString(), c.text);
            EXPECT_EQ(h3mAgain["codePage"].getScalar().toString(), name);

            ZRMap                 fromNativeDoc = readNative(nativeDoc);
            Kestrum::PropertyTree nativeAgain   = nativeDocument(fromNativeDoc);
            EXPECT_EQ(nativeAgain["name"].getScalar().toString(), c.text);
            EXPECT_EQ(nativeAgain["codePage"].getScalar().toString(), name);
            EXPECT_EQ(Testing::textAtKey(nativeAgain, "rumors[0].text"), c.text);

            // Equal bytes can be expected just where the code page read is the one the map was
            // written with. Otherwise the text itself is still intact, but its first letter,
            // U+0422, has no place in Windows-1252 and both writers refuse it, each by its own
            // document's key.
            if (read == c.codePage) {
                EXPECT_EQ(Testing::writeMap(fromH3mDocument), bytes);
                EXPECT_EQ(writtenOfMap(fromNativeDoc), bytes);
            } else {
                EXPECT_THAT(errorOf([&] { Testing::writeMap(fromH3mDocument); }),
                    ::testing::StartsWith("Key 'mapName': The text \"" + std::string(c.text) + "\" holds the character U+0422"));
                EXPECT_THAT(errorOf([&] { writtenOfMap(fromNativeDoc); }),
                    ::testing::StartsWith("Key 'name': The text \"" + std::string(c.text) + "\" holds the character U+0422"));
            }
        }
    }
}

// A text of a native map that its code page cannot hold is refused when the map is written as a
// legacy map, named by the native document's key of it, wherever it stands: each text of a real
// map's native document in turn, edited as a user does.
TEST(LegacyMapConversion, NativeTextsAreRefusedByTheirOwnKeys)
{
    H3MMap legacy;
    Testing::readMap(legacy, Testing::unpackedTestMap("dydzio__SoD_Hanger_cp1251.h3m"), std::nullopt, true);
    ASSERT_EQ(legacy.m_codePage, CodePage::Windows1251);
    ZRMap                       native   = toNative(legacy);
    const Kestrum::PropertyTree document = nativeDocument(native);
    const std::string           written  = Kestrum::writeJsonToBuffer(document, false);
    // Gives the text as it stands in the document, with quotes and escapes. Searching for that
    // form matches a whole JSON string and not a part of a longer one.
    const auto                  quoted   = [](const std::string& text) {
        return Kestrum::writeJsonToBuffer(Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(text)), false);
    };

    // The texts of the document's text keys that stand once in it.
    std::vector<std::string>                                texts;
    // Held in a std::function because the lambda calls itself for the children of lists and maps.
    const std::function<void(const Kestrum::PropertyTree&)> gather = [&](const Kestrum::PropertyTree& node) {
        if (node.isList()) {
            for (const Kestrum::PropertyTree& child : node.getList())
                gather(child);
        } else if (node.isMap()) {
            for (const auto& [key, child] : node.getMap()) {
                static const std::set<std::string> s_textKeys{"name", "descr", "text", "message", "bio", "firstVisitText",
                    "nextVisitText", "completedText", "mainCustomHeroName"};
                if (s_textKeys.contains(key) && child.isScalar() && !child.getScalar().toString().empty()) {
                    const std::string text = quoted(child.getScalar().toString());
                    // The first and last occurrence coincide when the text stands once in the
                    // document. A text that occurs twice could be replaced at another key than the
                    // one found here.
                    if (written.find(text) == written.rfind(text))
                        texts.push_back(child.getScalar().toString());
                }
                gather(child);
            }
        }
    };
    gather(document);
    // The map must supply enough texts for the loop below to mean something.
    ASSERT_GT(texts.size(), 5u);

    std::set<std::string> keys;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string edited = written;
        // The edit is made in the JSON text, as with an editor, and adds a character that the
        // map's code page lacks. Just this one text differs from a document that can be written.
        edited.replace(edited.find(quoted(text)), quoted(text).size(), quoted(text + " 魔"));
        const Kestrum::PropertyTree editedDocument = Kestrum::readJsonFromBuffer(edited);
        const ZRMap                 map            = readNative(editedDocument, sodContent());
        const std::string           what           = errorOf([&] { writtenOfMap(map); });
        ASSERT_THAT(what, ::testing::StartsWith("Key '"));
        // The message starts with Key and a quote, five characters, and the key ends before the
        // next quote followed by a colon. For a key called name that quote is at position 9, and 9
        // - 5 gives its four letters.
        const std::string key = what.substr(5, what.find("': ") - 5);
        // Following the reported key through the edited document must lead to the changed text,
        // which proves that the path is right and not merely present.
        EXPECT_EQ(Testing::textAtKey(editedDocument, key), text + " 魔") << key;
        EXPECT_THAT(what, ::testing::HasSubstr("holds the character U+9B54, which the code page Windows-1251 cannot hold"));
        keys.insert(key);
    }
    EXPECT_TRUE(keys.contains("name"));
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("objects."); }));
    // As many different keys as texts: no two texts were reported under the same key.
    EXPECT_EQ(keys.size(), texts.size());
}

// A native map that a version before UTF-8 wrote holds the raw bytes of the legacy map's texts and
// records no code page: it reads as this version's document of the map, the code page found.
TEST(LegacyMapConversion, RawNativeMapsOfEarlierVersionsRead)
{
    for (const char* file : {"dydzio__SoD_Empire_of_the_World_II_cp1252.h3m", "dydzio__SoD_Hanger_cp1251.h3m"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = Testing::unpackedTestMap(file);
        H3MMap                     decoded, raw;
        Testing::readMap(decoded, bytes, std::nullopt, true);
        // The same bytes are read twice, first with the texts decoded and then with their raw
        // bytes left as they are. The raw map, stripped of its code page, plays the part of the
        // old document.
        Testing::readMap(raw, bytes, std::nullopt, false);
        ZRMap                 now = toNative(decoded), earlier = toNative(raw);
        Kestrum::PropertyTree old = nativeDocument(earlier);
        old.getMap().erase("codePage");
        // Makes sure that the old document really holds bytes that are not UTF-8; otherwise the
        // test would pass without using the detection of the code page.
        ASSERT_FALSE(Zarovia::isUtf8Text(Kestrum::writeJsonToBuffer(old, false)));
        ZRMap read = readNative(old, sodContent());
        // Whole documents are compared, so the recorded code page and all the texts have to agree
        // with those of the decoded map.
        EXPECT_EQ(nativeDocument(read), nativeDocument(now));
    }
}
