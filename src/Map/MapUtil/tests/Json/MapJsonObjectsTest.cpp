// Map objects, heroes and towns: defaults, full round trips, enum fallbacks and key orders.

#include "Json/MapJsonFixture.hpp"

#include "Json/MapJsonFields.hpp"

#include "JsonUtils.hpp"

#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Registers seven records under the ids that the JSON texts below refer to, so links such as
// "vis.well" resolve to an object. The database is handed the addresses of members, which keeps
// the records alive for the whole test; locals of the constructor would leave dangling pointers.
class MapJsonObjectsTest : public MapJsonTest {
public:
    MapJsonObjectsTest()
    {
        // The ids come first because the add calls below use each one as the container key.
        well.id    = "vis.well";
        wellDef.id = "def.well";
        hut.id     = "dw.hut";
        crypt.id   = "bank.crypt";
        rock.id    = "obs.rock";
        castle.id  = "fac.castle";
        tavern.id  = "b.tavern";
        db.container<Core::LibraryMapVisitable>().add(well.id, &well);
        db.container<Core::LibraryObjectDef>().add(wellDef.id, &wellDef);
        db.container<Core::LibraryDwelling>().add(hut.id, &hut);
        db.container<Core::LibraryMapBank>().add(crypt.id, &crypt);
        db.container<Core::LibraryMapObstacle>().add(rock.id, &rock);
        db.container<Core::LibraryFaction>().add(castle.id, &castle);
        db.container<Core::LibraryBuilding>().add(tavern.id, &tavern);
    }

    // Reads "[element]" as a list of V, so each element starts from the kind's default.
    template<class V>
    V readElement(const PropertyTree& element) const
    {
        std::vector<V> list;
        MapJson::readList(filling(), L({element}), list);
        // An EXPECT does not end the function, so the return line handles an empty list itself;
        // calling front() on one would be undefined behaviour.
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? V() : list.front();
    }

    // {} reads the kind's defaults and writes back as {}; a fully populated element writes back
    // unchanged and reads back equal.
    template<class V>
    void expectKind(const std::string& populated)
    {
        // One test runs through all kinds, so the JSON text is attached to each failure to show
        // which kind it belongs to.
        SCOPED_TRACE(populated);
        const V empty = readElement<V>(M({}));
        // Compares the full written forms rather than the objects, since not each V has an
        // operator==. With s_full default members are written too, so a differing default shows up
        // as a differing key.
        EXPECT_EQ(write(empty, s_full), write(V(), s_full));
        EXPECT_EQ(write(empty), M({}));

        const PropertyTree json  = Kestrum::readJsonFromBuffer(populated);
        const V            value = readElement<V>(json);
        const PropertyTree out   = write(value);
        EXPECT_EQ(out, json);
        // The default write leaves out members equal to their default, so the key count matches
        // the field table only if the text gives each field a value other than its default. A
        // field added to a kind fails here until its text is extended.
        EXPECT_EQ(out.getMap().size(), std::tuple_size_v<std::remove_cvref_t<decltype(Kestrum::Reflection::fieldTable<V>)>>);
        const V back = readElement<V>(out);
        // Kinds without operator== skip this comparison and rely on the full written form compared
        // below.
        if constexpr (std::equality_comparable<V>)
            EXPECT_TRUE(back == value);
        EXPECT_EQ(write(back, s_full), write(value, s_full));
    }

    Core::LibraryMapVisitable well;
    Core::LibraryObjectDef    wellDef;
    Core::LibraryDwelling     hut;
    Core::LibraryMapBank      crypt;
    Core::LibraryMapObstacle  rock;
    Core::LibraryFaction      castle;
    Core::LibraryBuilding     tavern;
};

// The six members shared by the object kinds below, without outer braces so that obj can append a
// kind's own members.
const std::string common =
    R"("pos": {"x": 4, "y": 5, "z": 1}, "order": 3, "defIndex": {"v": "snow", "s": "alt", "f": 2}, "guard": 900,)"
    R"( "score": {"Army": 12}, "generationId": "g7")";
// Extends the common part with two links, which resolve to the well and wellDef records registered
// in the constructor.
const std::string visitable = common + R"(, "visitableId": "vis.well", "fixedDef": "def.well")";
const std::string message   = R"({"hasMessage": true, "message": "Guarded", "guards": {"hasGuards": true}})";
const std::string reward    = R"({"exp": 500, "mana": 7})";
const std::string squad     = R"({"stacks": [{"n": 4, "id": "unit.pike"}]})";
const std::string quest     = R"({"type": "GetHeroLevel", "level": 9, "firstVisitText": "Come back"})";

// Joins two member lists into one JSON object. Both must be non-empty, as the comma is always
// added: "a" and "b" give "{a, b}".
std::string obj(const std::string& base, const std::string& own)
{
    return "{" + base + ", " + own + "}";
}

TEST_F(MapJsonObjectsTest, EveryKindReadsDefaultsAndRoundTrips)
{
    // 4294967295 is the largest unsigned 32-bit value. It has to come back as the same number, not
    // as -1.
    expectKind<ZRResource>(obj(common, R"("amount": 4294967295, "id": "gold", "messageWithBattle": )" + message));
    expectKind<ZRRandomResource>(obj(common, R"("amount": 5, "messageWithBattle": )" + message));
    expectKind<ZRArtifact>(obj(common,
        R"("id": "art.axe", "messageWithBattle": )" + message + R"(, "pickupCondition1": 4294967295, "pickupCondition2": 255)"));
    expectKind<ZRRandomArtifact>(
        obj(common, R"("type": "Relic", "messageWithBattle": )" + message + R"(, "pickupCondition1": 1, "pickupCondition2": 2)"));
    expectKind<ZRPandora>(obj(common,
        R"("reward": )" + reward + R"(, "key": "k", "openPandora": true, "messageWithBattle": )" + message
            + R"(, "unknown1": 9)"));
    // The guardValue of 5000000000 does not fit in 32 bits, so this line also checks that the wide
    // field is neither cut on reading nor on writing.
    expectKind<ZRMonster>(obj(common,
        R"("id": "unit.pike", "count": 12, "randomLevel": 3, "aggressionMin": 2,)"
        R"( "aggressionMax": 9, "joinOnlyForMoney": true, "joinPercent": 50, "neverFlees": true,)"
        R"( "notGrowingTeam": true, "questIdentifier": 77, "guardValue": 5000000000,)"
        R"( "quantityMode": 1, "quantityByAiValue": 300, "aggressionExact": 10, "hasMessage": true, "reward": )"
            + reward + R"(, "message": "Grr", "upgradedStack": "Yes", "splitStackExact": 2, "splitStackType": "Exact")"));
    expectKind<ZRBank>(
        obj(common, R"("id": "bank.crypt", "upgradedStack": "No", "guardsVariant": 2, "artifacts": ["art.ring", "art.axe"])"));
    expectKind<ZRDwelling>(obj(common, R"("player": "red", "id": "dw.hut", "legacyOwner": 28)"));
    // Flags given as false here are ones that default to true; written as true they would be left
    // out and the key count in expectKind would be short.
    expectKind<ZRRandomDwelling>(obj(common,
        R"("player": "red", "id": "def.well", "hasFaction": false, "hasLevel": false,)"
        R"( "factionId": 3, "factionMask": 65535, "minLevel": 1, "maxLevel": 7)"));
    expectKind<ZRMine>(obj(common, R"("player": "red", "id": "ore", "legacyOwner": 28)"));
    expectKind<ZRAbandonedMine>(obj(visitable,
        R"("resources": ["ore", "gold"], "customGuards": true, "creatureId": 4294967295,)"
        R"( "countMin": 10, "countMax": 20)"));
    expectKind<ZRGarison>(obj(visitable, R"("player": "red", "garison": )" + squad + R"(, "removableUnits": false)"));
    expectKind<ZRHeroPlaceholder>(obj(common,
        R"("player": "red", "hero": 200, "powerRank": 2, "hasArmy": true, "garison": )" + squad
            + R"(, "bagSlots": ["art.ring"])"));
    expectKind<ZRObstacle>(obj(common, R"("id": "obs.rock")"));
    // legacyData is itself a structure with a quest list, so this covers a nested object whose
    // inner members are mostly left at their defaults.
    expectKind<ZRUnknownObject>(
        obj(common, R"("defId": "avxmystery", "legacyData": {"questsOneTime": [{"rID": 3, "quest": {"lastDay": 5}}]})"));
    expectKind<ZRGrail>(obj(common, R"("radius": 4)"));
    expectKind<ZRSign>(obj(visitable, R"("text": "Beware")"));
    // The zeros for "unknown1" and "unknown2" are deliberate values: they survive a write that
    // omits defaults, so the default of these fields is not 0.
    expectKind<ZRVisitable>(obj(visitable,
        R"("customChoice": 2, "creatureCount": 30, "reward": )" + reward
            + R"(, "artifactsForSale": ["art.ring"], "skillsToLearn": ["skill.wisdom"],)"
              R"( "unknown0": 1, "unknown1": 0, "unknown2": 0, "unknown3": 4, "unknown4": 5)"));
    expectKind<ZRControlledVisitable>(obj(visitable, R"("player": "red", "legacyOwner": 28)"));
    expectKind<ZRShrine>(obj(visitable, R"("spellId": "spell.bolt", "randomLevel": 2)"));
    expectKind<ZRScholar>(
        obj(visitable, R"("type": "Spell", "primaryType": "sp", "skillId": "skill.wisdom", "spellId": "spell.haste")"));
    expectKind<ZRSkillHut>(obj(visitable, R"("skillIds": ["skill.wisdom"], "unusedSkillBits": 224)"));
    expectKind<ZRQuestGuard>(obj(visitable, R"("quest": )" + quest));
    // The first recurring quest is {}, a plain default. It must keep its place in the list, since
    // dropping it would move the second quest to index 0.
    expectKind<ZRQuestHut>(obj(visitable,
        R"("questsOneTime": [{"reward": )" + reward + R"(, "quest": )" + quest + R"(}], "questsRecurring": [{}, {"quest": )"
            + quest + "}]"));
    expectKind<ZRLocalEvent>(obj(visitable,
        R"("message": )" + message + R"(, "reward": )" + reward
            + R"(, "players": ["red"], "computerActivate": true, "removeAfterVisit": true,)"
              R"( "humanActivate": false)"));
    // "buildings" occurs twice with different element types: record ids for the town itself, plain
    // numbers inside an event.
    expectKind<ZRTown>(obj(common,
        R"("player": "red", "isMain": true, "factionId": "fac.castle", "hasFort": true,)"
        R"( "questIdentifier": 4294967295, "spellResearch": false, "hasCustomBuildings": true,)"
        R"( "buildings": ["b.tavern"], "forbiddenBuildings": ["b.tavern"], "events": [{"name": "Fair",)"
        R"( "resources": "gold=100,", "players": 3, "humanAffected": false, "firstOccurence": 2,)"
        R"( "nextOccurence": 7, "buildings": [1, 2], "creaturesAmounts": [10, 700], "unknown4": 1}],)"
        R"( "somethingBuildingRelated": [1], "obligatorySpells": [2], "possibleSpells": [3],)"
        R"( "hasGarison": true, "hasName": true, "randomTown": true, "randomId": "def.well",)"
        R"( "alignment": 2, "groupedFormation": true, "name": "Highmarch", "garison": )"
            + squad + R"(, "garisonRmg": [{"levels": [1, 2], "value": 300}])"));
    // Spelled out without the common part, because a hero has only "pos", "order" and "defIndex"
    // of those six members; the other three would be lost on writing and break the round trip.
    expectKind<ZRHero>(R"({"pos": {"x": 1}, "order": 2, "defIndex": {"v": "w"}, "player": "red", "isMain": true,)"
                       R"( "data": {"hasName": true, "name": "Valeska"}, "patrolRadius": 3, "isRandom": true, "isPrison": true,)"
                       R"( "isCamp": true, "groupedFormation": true, "questIdentifier": 8, "unknown1": 0, "unknown2": 0})");
    expectKind<ZRCustomHeroDataExt>(R"({"unknown1": 2, "unknown2": 3})");
}

TEST_F(MapJsonObjectsTest, DocumentedDefaultsAndEnumFallbacks)
{
    // A position that is not given is -1 on all three axes, so it can be told apart from the valid
    // corner 0, 0, 0.
    EXPECT_EQ(readElement<ZRResource>(M({})).m_pos, (ZRPos{-1, -1, -1}));
    EXPECT_TRUE(readElement<ZRLocalEvent>(M({})).m_humanActivate);
    EXPECT_TRUE(readElement<ZRTown>(M({})).m_spellResearch);
    EXPECT_EQ(readElement<ZRMonster>(M({})).m_upgradedStack, ZRMonster::UpgradedStack::Random);

    // Enum names are case-sensitive, so "spell" does not match "Spell". An unknown name raises no
    // error, and the fallback depends on the enum: Random here, Invalid for the upgraded stack and
    // quest types.
    EXPECT_EQ(readElement<ZRScholar>(M({{"type", T("spell")}})).m_type, ZRScholar::Type::Random);
    EXPECT_EQ(readElement<ZRMonster>(M({{"upgradedStack", T("Maybe")}})).m_upgradedStack, ZRMonster::UpgradedStack::Invalid);
    // A number is not taken as an enumerator's value; 2 falls back just as an unknown name does.
    EXPECT_EQ(readElement<ZRBank>(M({{"upgradedStack", S(2)}})).m_upgradedStack, ZRBank::UpgradedStack::Invalid);
    // The fallback of this enum is the enumerator with value zero.
    EXPECT_EQ(readElement<ZRRandomArtifact>(M({{"type", T("relic")}})).m_type, ZRRandomArtifact::Type{});
    EXPECT_EQ(readElement<ZRQuestGuard>(M({{"quest", M({{"type", T("Nope")}})}})).m_quest.m_type, ZRQuest::Type::Invalid);
}

TEST_F(MapJsonObjectsTest, HeroKeepsOnlyThreeCommonMembers)
{
    // Keys outside the hero's field table are skipped without an error, so the inherited members
    // keep their initial values.
    const ZRHero hero = readElement<ZRHero>(M({{"guard", S(5)}, {"score", M({{"Army", S(3)}})}, {"generationId", T("g")}}));
    EXPECT_EQ(hero.m_guard, 0);
    EXPECT_TRUE(hero.m_score.empty());
    EXPECT_EQ(hero.m_generationId, "");

    ZRHero written;
    written.m_guard        = 4;
    written.m_generationId = "x";
    // The values set above are not in the field table either, so writing drops them and the result
    // looks like a default hero.
    EXPECT_EQ(write(written), M({}));
}

TEST_F(MapJsonObjectsTest, SeerHutWithOneDefaultQuestRoundTrips)
{
    // A list holding one default quest differs from the default empty list, so the key is written,
    // with {} as its element.
    const PropertyTree json = M({{"questsOneTime", L({M({})})}});
    const ZRQuestHut   hut  = readElement<ZRQuestHut>(json);
    ASSERT_EQ(hut.m_questsOneTime.size(), 1u);
    EXPECT_EQ(hut.m_questsOneTime[0], ZRQuestWithReward());
    EXPECT_EQ(write(hut), json);
}

TEST_F(MapJsonObjectsTest, TownKeysFollowTheStoredOrder)
{
    std::vector<std::string_view> keys;
    // The fold over the comma operator runs from left to right, so keys holds the fields in the
    // order of the table.
    std::apply([&](const auto&... field) { (keys.push_back(field.key), ...); }, Kestrum::Reflection::fieldTable<ZRTown>);
    const std::vector<std::string_view> expected{"pos", "order", "defIndex", "guard", "score", "generationId", "player", "isMain",
        "factionId", "hasFort", "questIdentifier", "spellResearch", "hasCustomBuildings", "buildings", "forbiddenBuildings",
        "events", "somethingBuildingRelated", "obligatorySpells", "possibleSpells", "hasGarison", "hasName", "randomTown",
        "randomId", "alignment", "groupedFormation", "name", "garison", "garisonRmg"};
    // Vector comparison is sensitive to order, so moving, renaming or adding a town field requires
    // the same change in the expected list.
    EXPECT_EQ(keys, expected);
}

TEST_F(MapJsonObjectsTest, ObjectsContainerHoldsEveryList)
{
    ZRMap::Objects objects;
    // Lists that the JSON does not name stay empty, and the write below leaves them out again.
    MapJson::readStruct(filling(), M({{"signs", L({M({{"text", T("Hi")}})})}, {"grails", L({M({})})}}), objects);
    ASSERT_EQ(objects.m_signs.size(), 1u);
    EXPECT_EQ(objects.m_signs[0].m_text, "Hi");
    EXPECT_EQ(objects.m_grails.size(), 1u);
    EXPECT_EQ(write(objects), M({{"signs", L({M({{"text", T("Hi")}})})}, {"grails", L({M({})})}}));
    // The full form writes empty lists as well, so the key count equals the number of lists.
    // Adding a list to Objects means raising this number.
    EXPECT_EQ(write(ZRMap::Objects(), s_full).getMap().size(), 25u);
}

}

namespace {

TEST_F(MapJsonObjectsTest, FailedListReadKeepsOnlyFinishedElements)
{
    std::vector<ZRArtifact> list;
    // The second element sets pickupCondition1 before its id fails to resolve, so it is already
    // half read when the error is thrown.
    const PropertyTree      json = L({M({{"id", T("art.axe")}}), M({{"pickupCondition1", S(2)}, {"id", T("art.none")}})});
    EXPECT_EQ(errorOf([&] { MapJson::readList(filling(), json, list); }), "Invalid object key 'art.none' in the link.");
    // The read is not undone as a whole: the finished first element stays, and the half-read
    // second one never enters the list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_id, &axe);
}

}

namespace {

TEST_F(MapJsonObjectsTest, PlayersKeyedByEmptyIdReadAsTheNullPlayer)
{
    std::map<const Core::LibraryPlayer*, ZRPlayer> players;
    // The empty key stands for the null player, "red" for the fixture's record, so both can be
    // keys of the same map.
    const PropertyTree                             json = M({{"", M({{"team", S(2)}})},
                                    {"red", M({{"aiTactic", T("BUILDER")}, {"heroesNames", L({M({{"name", T("V")}, {"hero", T("hero.valeska")}})})}})}});
    MapJson::readMap(filling(), json, players);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players.at(nullptr).m_team, 2);
    EXPECT_EQ(players.at(&red).m_aiTactic, ZRPlayer::AiTactic::BUILDER);
    EXPECT_EQ(players.at(&red).m_heroesNames, (std::vector<ZRPlayer::HeroName>{{"V", &valeska}}));
    PropertyTree out;
    // Writing turns the null pointer back into the empty key; otherwise the comparison with the
    // input would fail.
    MapJson::writeMap(s_omitting, players, out);
    EXPECT_EQ(out, json);
}

}
