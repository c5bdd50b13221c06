/*
 * Checks the JSON form of map objects in both directions. Objects are made by createMapObject from
 * a class and subclass number, or built directly as their concrete type, then written with toJson
 * into a PropertyTree or filled with fromJson. Written trees are mostly compared as text, with the
 * expected literal passed through the same reader and writer. The tests cover fresh objects,
 * bodies from the binary tables, number and enum conversion, resetting on read, and which
 * malformed input throws or is tolerated.
 */
#include "Legacy/H3MMapObjects.hpp"

#include "H3MObjectBytes.hpp"
#include "TreeBuilders.hpp"

#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Kestrum::PropertyTree;

namespace {

std::string text(const PropertyTree& tree)
{
    return Kestrum::writeJsonToBuffer(tree, false);
}

// Parsing the literal and writing it again removes layout differences, so expected JSON can be
// wrapped and spaced freely in the tests.
std::string canonical(const std::string& json)
{
    return text(Kestrum::readJsonFromBuffer(json));
}

// Starts from an empty node, so the result holds nothing but what the object itself wrote.
PropertyTree toJson(const IMapObject& object)
{
    PropertyTree node;
    object.toJson(node);
    return node;
}

// Compares two objects known only by their base, by trying each listed type until one is exactly
// the dynamic type of a. The static_casts run only after both typeid checks have passed. If a's
// class is not in the list, matched stays false and the objects count as different, so a forgotten
// class fails a test instead of passing unnoticed.
template<class... T>
bool equalAs(const IMapObject& a, const IMapObject& b)
{
    bool matched = false;
    bool equal   = false;
    auto check   = [&]<class U>() {
        if (!matched && typeid(a) == typeid(U)) {
            matched = true;
            equal   = typeid(b) == typeid(U) && static_cast<const U&>(a) == static_cast<const U&>(b);
        }
    };
    (check.template operator()<T>(), ...);
    return matched && equal;
}

// A new map object class has to be added to this list, or its round trip in
// BinaryBodiesSurviveTheJsonText will report a difference even for equal values.
bool sameObject(const IMapObject& a, const IMapObject& b)
{
    return equalAs<MapObjectSimple, MapObjectWithOwner, MapHeroPlaceholder, MapObjectCreatureBank, MapHero, MapTown, MapMonster,
        MapResource, MapArtifact, MapSeerHut, MapShrine, MapScholar, MapWitchHut, MapPandora, MapGarison, MapSignBottle, MapEvent,
        MapDwelling, MapQuestGuard, MapGrail, MapAbandonedMine, MapVisitableWithReward>(a, b);
}

// The reference form of dynamic_cast throws std::bad_cast when the factory returned another class,
// so a wrong type ends the test instead of being read as T.
template<class T>
T& as(IMapObject& object)
{
    return dynamic_cast<T&>(object);
}

}

TEST(MapObjectJson, FreshObjectsWriteTheirForms)
{
    struct Case {
        int         cls, sub;
        const char* json;
    };
    // Some classes leave out values that are still at their default and write an empty map, while
    // others write their fields even when zero, such as radius for class 36. Classes 93 and 5
    // share one form and differ only in isSpell, which depends on the class number.
    const Case cases[] = {
        {34, 0, R"({"secSkills": []})"},
        {77, 0, "{}"},
        {54, 0, "{}"},
        {33, 0, "{}"},
        {214, 0, "{}"},
        {53, 7, "{}"},
        {16, 0, "{}"},
        {26, 0, R"({"message": {"guards": {}}, "reward": {"creatures": {}, "secSkills": []}})"},
        {6, 0, R"({"message": {"guards": {}}, "reward": {"creatures": {}, "secSkills": []}})"},
        {79, 0, R"({"message": {"guards": {}}})"},
        {83, 0, R"({"questsOneTime": [], "questsRecurring": []})"},
        {215, 0, R"({"quest": {"6creatures": {}}})"},
        {113, 0, R"({"allowedSkills": []})"},
        {81, 0, R"({"bonusType": 255, "bonusId": 0})"},
        {36, 0, R"({"radius": 0})"},
        {88, 0, R"({"spell": 0})"},
        {17, 0, R"({"owner": 0})"},
        {216, 0, R"({"owner": 0, "factionId": 0, "factionMask": 0, "minLevel": 0, "maxLevel": 0})"},
        {93, 0, R"({"message": {"guards": {}}, "spellId": 0, "isSpell": true, "pickupCondition1": 0, "pickupCondition2": 0})"},
        {5, 0, R"({"message": {"guards": {}}, "spellId": 0, "isSpell": false, "pickupCondition1": 0, "pickupCondition2": 0})"},
        {22, 0,
            R"({"customIndex": 4294967295, "artId": 4294967295, "spellId": 4294967295, "unitCount": 0,
              "resourceId1": 0, "resourceAmount1": 0, "resourceId2": 0, "resourceAmount2": 0, "unknown0": 0,
              "unknown1": 1, "unknown2": 1, "unknown3": 0, "unknown4": 0, "artifactsForSale": [], "skillsToLearn": []})"},
    };
    for (const auto& c : cases) {
        // Adds the class number to a failure message, since the cases share one assertion.
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(text(toJson(*createMapObject(c.cls, c.sub))), canonical(c.json));
    }

    // A sign is written as a bare string instead of a map, so a fresh one gives an empty string
    // scalar.
    const PropertyTree sign = toJson(*createMapObject(59, 0));
    ASSERT_TRUE(sign.isScalar());
    EXPECT_EQ(sign.getScalar(), Kestrum::PropertyTreeScalar(std::string()));

    // A simple object leaves the node as it was given.
    PropertyTree given = M({{"x", S(1)}});
    createMapObject(145, 4)->toJson(given);
    EXPECT_EQ(given, M({{"x", S(1)}}));
    // Reading must also accept a default-constructed tree without throwing, unlike class 83 in
    // ReadFailures, which needs a map.
    createMapObject(145, 4)->fromJson(PropertyTree());
}

TEST(MapObjectJson, DirectFormsKeepTheOtherKeysOfTheNode)
{
    MapGrail grail;
    grail.m_radius     = 3;
    PropertyTree given = M({{"x", S(1)}});
    grail.toJson(given);
    EXPECT_EQ(given, M({{"radius", S(3)}, {"x", S(1)}}));
}

// Every body of the binary tables goes to JSON text and back into a fresh object of its class:
// the same value, and the same bytes.
TEST(MapObjectJson, BinaryBodiesSurviveTheJsonText)
{
    // Each body is read from bytes, written to JSON text, parsed and read into a second object.
    // Going through text and not just the tree also tests how numbers and strings survive the
    // writer and parser.
    for (const BodyCase& c : bodyCases()) {
        SCOPED_TRACE(c.name);
        auto          object = createMapObject(c.objectClass, c.objectSubclass);
        StreamFixture in(*c.edition, c.body.m_bytes);
        object->readBinary(in.stream());

        // Inside a document the object's node is the value of "impl".
        PropertyTree document;
        object->toJson(document["impl"]);
        const std::string json = text(document);
        auto              back = createMapObject(c.objectClass, c.objectSubclass);
        back->fromJson(Kestrum::readJsonFromBuffer(json)["impl"]);
        EXPECT_TRUE(sameObject(*object, *back)) << json;
        // Writing the copy for the same edition must reproduce the input bytes, which ties the
        // binary reader, the JSON form and the binary writer together.
        EXPECT_EQ(written(*back, *c.edition), c.body.m_bytes);
    }
}

TEST(MapObjectJson, ArmiesAndStacks)
{
    MapHero hero;
    hero.m_garison.m_stacks.resize(7);
    // Empty slots are written as {} and not skipped, because a stack's slot is known only from its
    // place in the list.
    EXPECT_EQ(text(toJson(hero)), canonical(R"({"garison": {"stacks": [{}, {}, {}, {}, {}, {}, {}]}, "secSkills": []})"));

    // Each field is left out on its own when it has its empty value: id 0xFFFFFFFF or count 0. So
    // {5, 0} gives only an id and {0xFFFFFFFF, 3} gives only a count.
    hero.m_garison.m_stacks[1] = {5, 0};
    hero.m_garison.m_stacks[2] = {0xFFFFFFFFu, 3};
    EXPECT_EQ(text(toJson(hero)),
        canonical(R"({"garison": {"stacks": [{}, {"id": 5}, {"count": 3}, {}, {}, {}, {}]}, "secSkills": []})"));

    // The tree keeps no slot count; widths are not stored.
    MapGarison garison;
    // The two list entries give exactly two stacks, with no padding to seven, and the {} entry
    // becomes the empty stack {0xFFFFFFFF, 0}.
    garison.fromJson(Kestrum::readJsonFromBuffer(R"({"garison": {"stacks": [{"id": 1, "count": 2}, {}]}})"));
    EXPECT_EQ(garison.m_garison, (H3MStackSet{{{1, 2}, {0xFFFFFFFFu, 0}}}));

    MapHeroPlaceholder placeholder;
    placeholder.fromJson(Kestrum::readJsonFromBuffer(R"({"garison": {"stacks": [{"id": 1}]}, "hero": 4})"));
    EXPECT_EQ(placeholder.m_garison, (H3MStackSet{{{1, 0}}, 4, 4, 4, 4, true}));
    EXPECT_EQ(placeholder.m_hero, 4);
    // The same object is read again: the earlier stack must go, while the 4, 4, 4, 4, true
    // settings of the placeholder's garison stay although the JSON never mentions them.
    placeholder.fromJson(Kestrum::readJsonFromBuffer("{}"));
    EXPECT_EQ(placeholder.m_garison, (H3MStackSet{{}, 4, 4, 4, 4, true}));
}

TEST(MapObjectJson, SignedAndUnsignedIntegers)
{
    MapQuestGuard guard;
    // A signed day keeps its sign in the text. The -1 in m_minimumDay is left out of the output.
    guard.m_quest.m_lastDay    = -5;
    guard.m_quest.m_minimumDay = -1;
    EXPECT_EQ(text(toJson(guard)), canonical(R"({"quest": {"6creatures": {}, "lastDay": -5}})"));

    MapMonster monster;
    // An unsigned field is written as its unsigned value: -5 becomes 4294967296 - 5 = 4294967291.
    monster.m_artID = static_cast<uint32_t>(-5);
    EXPECT_EQ(text(toJson(monster)), canonical(R"({"artID": 4294967291})"));
    // A negative number read into an unsigned field wraps, so -1 becomes 0xFFFFFFFF. Both fields
    // then hold the value that is not written, which is why the monster goes back to an empty map.
    monster.fromJson(Kestrum::readJsonFromBuffer(R"({"artID": -1, "aggressionExact": -1})"));
    EXPECT_EQ(monster.m_artID, 0xFFFFFFFFu);
    EXPECT_EQ(monster.m_aggressionExact, 0xFFFFFFFFu);
    EXPECT_EQ(text(toJson(monster)), "{}");

    auto  visitableObject = createMapObject(22, 0);
    auto& visitable       = as<MapVisitableWithReward>(*visitableObject);
    // The forms -1 and 4294967295 must read as the same value, so either spelling is accepted for
    // these fields.
    visitable.fromJson(Kestrum::readJsonFromBuffer(R"({"customIndex": -1, "artId": 4294967295, "unknown0": 3})"));
    EXPECT_EQ(visitable.m_customIndex, 0xFFFFFFFFu);
    EXPECT_EQ(visitable.m_artId, 0xFFFFFFFFu);
    EXPECT_EQ(visitable.m_unknown0, 3u);
    EXPECT_EQ(visitable.m_rewardFields, (std::vector<uint32_t>{0, 1}));

    MapPandora pandora;
    // 255 has to come out as 255 and not be turned into -1.
    pandora.m_reward.m_moraleDiff = 255;
    EXPECT_EQ(text(toJson(pandora)),
        canonical(R"({"message": {"guards": {}}, "reward": {"creatures": {}, "moraleDiff": 255, "secSkills": []}})"));
}

TEST(MapObjectJson, EnumNames)
{
    MapQuestGuard guard;
    // 42 matches no enumerator, so there is no name to write and the key gets an empty string.
    guard.m_quest.m_missionType = static_cast<MapQuest::Mission>(42);
    EXPECT_EQ(toJson(guard)["quest"]["missionType"], S(std::string()));

    struct Case {
        const char*       name;
        MapQuest::Mission mission;
    };
    // Names are matched with their case, and an unmatched or empty name reads as NONE without an
    // error. The guard is reused, so the NONE after KILL_HERO also shows that the old mission is
    // overwritten.
    for (const Case c : {Case{"KILL_HERO", MapQuest::Mission::KILL_HERO}, Case{"kill_hero", MapQuest::Mission::NONE},
             Case{"", MapQuest::Mission::NONE}, Case{"WAIT_FOR_DAY_OR_BE_CLASS", MapQuest::Mission::WAIT_FOR_DAY_OR_BE_CLASS}}) {
        guard.fromJson(M({{"quest", M({{"missionType", S(std::string(c.name))}})}}));
        EXPECT_EQ(guard.m_quest.m_missionType, c.mission) << c.name;
    }

    MapSeerHut hut;
    hut.m_questsRecurring.resize(1);
    hut.m_questsRecurring[0].m_reward           = MapSeerHut::RewardType::CREATURE;
    hut.m_questsRecurring[0].m_rVal             = 4;
    hut.m_questsRecurring[0].m_quest.m_progress = MapQuest::Progress::COMPLETE;
    const PropertyTree node                     = toJson(hut);
    EXPECT_EQ(text(node), canonical(R"({"questsOneTime": [], "questsRecurring": [
        {"quest": {"6creatures": {}, "progress": "COMPLETE"}, "rVal": 4, "reward": "CREATURE"}]})"));
    MapSeerHut back;
    // The node holds an empty questsOneTime list, so these two entries must be cleared by the read
    // for the objects to be equal.
    back.m_questsOneTime.resize(2);
    back.fromJson(node);
    EXPECT_EQ(back, hut);
}

TEST(MapObjectJson, ReadingResetsToTheFactoryValues)
{
    // Fields are set away from their defaults first; reading an empty map must then undo all of
    // them and not merge into the old state.
    MapHero hero;
    hero.m_hasName = true;
    hero.m_name    = "Orrin";
    hero.m_garison.m_stacks.resize(7);
    hero.m_exp = 500;
    hero.fromJson(Kestrum::readJsonFromBuffer("{}"));
    EXPECT_EQ(hero, MapHero());

    // The reset goes back to what the factory set for the class and not to the plain type default:
    // a class 93 object stays a spell when the JSON has no isSpell key, and a class 5 object does
    // not become one.
    auto scroll = createMapObject(93, 0);
    scroll->fromJson(Kestrum::readJsonFromBuffer(R"({"spellId": 3})"));
    EXPECT_TRUE(as<MapArtifact>(*scroll).m_isSpell);
    EXPECT_EQ(as<MapArtifact>(*scroll).m_spellId, 3u);
    auto artifact = createMapObject(5, 0);
    artifact->fromJson(Kestrum::readJsonFromBuffer("{}"));
    EXPECT_FALSE(as<MapArtifact>(*artifact).m_isSpell);
    // "isSpell" is also read.
    artifact->fromJson(Kestrum::readJsonFromBuffer(R"({"isSpell": true})"));
    EXPECT_TRUE(as<MapArtifact>(*artifact).m_isSpell);

    auto dwelling = createMapObject(217, 0);
    // Here hasFaction and hasLevel in the JSON are ignored and the flags keep the values given by
    // class 217. minLevel is still read, even though m_hasLevel is false.
    dwelling->fromJson(Kestrum::readJsonFromBuffer(R"({"hasFaction": false, "hasLevel": true, "minLevel": 2})"));
    EXPECT_TRUE(as<MapDwelling>(*dwelling).m_hasFaction);
    EXPECT_FALSE(as<MapDwelling>(*dwelling).m_hasLevel);
    EXPECT_EQ(as<MapDwelling>(*dwelling).m_minLevel, 2);

    MapTown town;
    // The list in the JSON replaces the old one, so two events become one. Keys missing from that
    // event take its defaults, which is why m_humanAffected is true.
    town.m_events.resize(2);
    town.fromJson(Kestrum::readJsonFromBuffer(R"({"events": [{"name": "a"}], "hasFort": false})"));
    ASSERT_EQ(town.m_events.size(), 1u);
    EXPECT_EQ(town.m_events[0].m_name, "a");
    EXPECT_TRUE(town.m_events[0].m_humanAffected);
    EXPECT_FALSE(town.m_hasFort);
}

TEST(MapObjectJson, ReadFailures)
{
    struct Case {
        int          cls, sub;
        PropertyTree node;
        std::string  message;
    };
    // Three kinds of failure are covered: a required key is missing, a map or list stands where a
    // scalar is needed, or the node is not a map. For class 81 bonusType is present, so the error
    // comes from the missing bonusId.
    const Case cases[] = {
        {36, 0, M({}), "invalid map<K, T> key"},
        {81, 0, M({{"bonusType", S(1)}}), "invalid map<K, T> key"},
        {88, 0, M({}), "invalid map<K, T> key"},
        {17, 0, M({}), "invalid map<K, T> key"},
        {53, 0, M({}), "invalid map<K, T> key"},
        {113, 0, M({}), "invalid map<K, T> key"},
        {59, 0, M({{"text", S("a")}}), "Invalid variant access, scalar expected"},
        {34, 0, L({}), "Invalid variant access, map expected"},
        {215, 0, S(1), "Invalid variant access, map expected"},
        {83, 0, PropertyTree(), "Invalid variant access, map expected"},
        {36, 0, S(1), "Invalid variant access, map expected"},
        {54, 0, M({{"count", L({})}}), "Invalid variant access, scalar expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        auto object = createMapObject(c.cls, c.sub);
        // The exception is caught by hand because its message is compared too; any type derived
        // from std::exception is accepted.
        try {
            object->fromJson(c.node);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MapObjectJson, LenientValues)
{
    MapSignBottle sign;
    // A number given to a sign is not an error but leaves the message empty, whereas a map makes
    // it throw, as ReadFailures shows.
    sign.fromJson(S(5));
    EXPECT_EQ(sign.m_message, "");
    sign.fromJson(S("note"));
    EXPECT_EQ(sign.m_message, "note");

    // A list member given a non-list stays empty; integers read from bools and doubles.
    MapWitchHut hut;
    // Filled beforehand so that the empty result proves the old skills were dropped.
    hut.m_allowedSkills = {1, 1};
    hut.fromJson(M({{"allowedSkills", S(3)}}));
    EXPECT_TRUE(hut.m_allowedSkills.empty());

    MapMonster monster;
    // Doubles are cut towards zero, so 2.9 reads as 2, and true reads as 1. The scalar given for
    // resourceAmount leaves that list empty.
    monster.fromJson(M({{"count", S(2.9)}, {"joinAppeal", S(true)}, {"resourceSet", M({{"resourceAmount", S(1)}})}}));
    EXPECT_EQ(monster.m_count, 2);
    EXPECT_EQ(monster.m_joinAppeal, 1);
    EXPECT_TRUE(monster.m_resourceSet.m_resourceAmount.empty());
}
