// The enum name tables of the map JSON, both ways, with the fallback of each.

#include "Json/MapJsonFixture.hpp"

#include "Model/ZRRngTemplate.hpp"
#include "Model/ZRTileMap.hpp"
#include "Values/ArtifactEnums.hpp"
#include "Values/ScoreAttr.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Both are stateless settings shared by the helpers below. The writer leaves out defaults, yet an
// enum written on its own still gives its name when it holds the fallback, as checkTable expects.
const MapJson::Reader s_reader{};
const MapJson::Writer s_writer{.resetNode = true, .omitDefaults = true};

// E is only a label here and cannot be deduced from the list, so callers have to name the enum
// when calling checkTable. Values are plain ints, which lets enums with different underlying types
// share one form. The list must not be empty, since its first and last entries are used.
template<class E>
using Names = std::vector<std::pair<const char*, int>>;

// Every name reads as its value and its value writes as the name; an unknown name (also in
// another letter case), a number and null read as the fallback, which writes as fallbackName.
template<class E>
void checkTable(const Names<E>& names, int fallback, const char* fallbackName, const std::function<std::string(E)>& writeName)
{
    for (const auto& [name, value] : names) {
        E read{};
        MapJson::readEnum(s_reader, T(name), read);
        EXPECT_EQ(int(read), value) << name;
        EXPECT_EQ(writeName(E(value)), name) << value;
        std::string upper = name;
        // Swaps the case of ASCII letters, which lie 32 apart: "Ice" becomes "iCE" and "HOTA1"
        // becomes "hota1". Swapping, unlike plain upper-casing, changes names that are already in
        // capitals too.
        for (char& c : upper)
            c = char(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
        // The variable still holds the value from the successful read, so a reader that leaves it
        // alone on an unknown name is caught wherever that value differs from the fallback.
        MapJson::readEnum(s_reader, T(upper.c_str()), read);
        EXPECT_EQ(int(read), fallback) << upper;
    }
    // The number used is the value of the last table entry, so even a number that belongs to a
    // real name is not accepted in place of the name.
    for (const PropertyTree& unknown : {T("no such name"), T(""), S(names.back().second), PropertyTree(), M({})}) {
        // Starts from a value outside the table, for example -1 + 1000 = 999 for the AI tactics,
        // to prove that the fallback is really assigned.
        E read = E(names.front().second + 1000);
        MapJson::readEnum(s_reader, unknown, read);
        EXPECT_EQ(int(read), fallback) << unknown;
    }
    // The expected name is empty where the fallback has no entry of its own in the table.
    EXPECT_EQ(writeName(E(fallback)), fallbackName);
    EXPECT_EQ(writeName(E(12345)), "");
}

template<class E>
std::string written(E value)
{
    // The node starts with the number 1, so the result also shows that writing replaces earlier
    // content.
    PropertyTree node = S(1);
    MapJson::writeEnum(s_writer, value, node);
    return node.getScalar().toString();
}

// For enums that the document holds in lists. One element goes in, and its name is read back from
// the first place of the list.
template<class E>
std::string writtenInList(E value)
{
    PropertyTree node;
    MapJson::writeList(s_writer, std::vector<E>{value}, node);
    return node.getList().at(0).getScalar().toString();
}

// The tables that no writer of the map JSON uses.
template<class E>
std::string tableName(E value)
{
    return std::string(Kestrum::Reflection::enumToName(value));
}

TEST(MapJsonEnumsTest, WrittenEnums)
{
    checkTable<ZRPlayer::AiTactic>(
        {{"NONE", -1}, {"RANDOM", 0}, {"WARRIOR", 1}, {"BUILDER", 2}, {"EXPLORER", 3}}, -1, "NONE", written<ZRPlayer::AiTactic>);
    // The fallback of rivers and roads is -1, not the "None" entry with value 0. An unknown name
    // therefore stays distinct from "no river", and writes as an empty string.
    checkTable<RiverType>({{"None", 0}, {"Water", 1}, {"Ice", 2}, {"Mud", 3}, {"Lava", 4}}, -1, "", written<RiverType>);
    checkTable<RoadType>({{"None", 0}, {"Dirt", 1}, {"Gravel", 2}, {"Cobblestone", 3}}, -1, "", written<RoadType>);
    checkTable<Core::HeroPrimaryParamType>({{"attack", 0}, {"defense", 1}, {"sp", 2}, {"int", 3}, {"exp", 4}, {"mana", 5}}, 0,
        "attack", written<Core::HeroPrimaryParamType>);
    checkTable<MapFormat>({{"Invalid", 0}, {"ROE", 14}, {"AB", 21}, {"SOD", 28}, {"HC", 29}, {"HOTA1", 30}, {"HOTA2", 31},
                              {"HOTA3", 32}, {"WOG", 51}, {"VCMI", 240}},
        0, "Invalid", written<MapFormat>);
    checkTable<Core::Reward::MovePointsMode>(
        {{"Invalid", -1}, {"Give", 0}, {"Take", 1}, {"Nullify", 2}, {"Set", 3}, {"Replenish", 4}}, -1, "Invalid",
        written<Core::Reward::MovePointsMode>);
    checkTable<ZRMonster::SplitStackType>({{"Invalid", 0}, {"Average", 1}, {"OneMore", 2}, {"OneLess", 3}, {"Exact", 4}}, 0,
        "Invalid", written<ZRMonster::SplitStackType>);
    // The fallback is the standard condition with value 255, far from the consecutive values
    // before it, so a missing or unknown type means no special loss condition.
    checkTable<ZRLossCondition::Type>({{"LOSSCASTLE", 0}, {"LOSSHERO", 1}, {"TIMEEXPIRES", 2}, {"LOSSSTANDARD", 255}}, 255,
        "LOSSSTANDARD", written<ZRLossCondition::Type>);
    checkTable<ZRQuest::Type>({{"Invalid", 0}, {"GetHeroLevel", 1}, {"GetPrimaryStat", 2}, {"KillHero", 3}, {"KillCreature", 4},
                                  {"BringArtifacts", 5}, {"BringCreatures", 6}, {"BringResource", 7}, {"BeHero", 8},
                                  {"BePlayer", 9}, {"BeHeroClass", 10}, {"WaitUntilDay", 11}},
        0, "Invalid", written<ZRQuest::Type>);
    // The named values begin at 1, which leaves the fallback 0 without a name. "Any" is a real
    // entry and not what an unknown name reads as.
    checkTable<ZRRandomArtifact::Type>(
        {{"Any", 1}, {"Treasure", 2}, {"Minor", 3}, {"Major", 4}, {"Relic", 5}}, 0, "", written<ZRRandomArtifact::Type>);
    checkTable<ZRScholar::Type>(
        {{"Primary", 0}, {"Secondary", 1}, {"Spell", 2}, {"Random", 3}}, 3, "Random", written<ZRScholar::Type>);
    checkTable<ZRVictoryCondition::Type>(
        {{"ARTIFACT", 0}, {"GATHERTROOP", 1}, {"GATHERRESOURCE", 2}, {"BUILDCITY", 3}, {"BUILDGRAIL", 4}, {"BEATHERO", 5},
            {"CAPTURECITY", 6}, {"BEATMONSTER", 7}, {"TAKEDWELLINGS", 8}, {"TAKEMINES", 9}, {"TRANSPORTITEM", 10},
            {"DEFEATALL", 11}, {"SURVIVETIME", 12}, {"WINSTANDARD", 255}},
        255, "WINSTANDARD", written<ZRVictoryCondition::Type>);
    checkTable<ZRBank::UpgradedStack>(
        {{"Invalid", 0}, {"Random", 1}, {"Yes", 2}, {"No", 3}}, 0, "Invalid", written<ZRBank::UpgradedStack>);
    checkTable<ZRMonster::UpgradedStack>(
        {{"Invalid", 0}, {"Random", 1}, {"Yes", 2}, {"No", 3}}, 0, "Invalid", written<ZRMonster::UpgradedStack>);
}

TEST(MapJsonEnumsTest, ListAndKeyEnums)
{
    checkTable<Core::MagicSchool>(
        {{"any", 0}, {"air", 1}, {"earth", 2}, {"fire", 3}, {"water", 4}}, 0, "any", writtenInList<Core::MagicSchool>);
    checkTable<Core::ArtifactTag>({{"stats", 1}, {"control", 2}}, 0, "", writtenInList<Core::ArtifactTag>);
    checkTable<Core::SpellTag>({{"mind", 0}, {"vision", 1}, {"ice", 2}, {"lightning", 3}, {"airElem", 4}, {"fireElem", 5},
                                   {"control", 6}, {"offensive", 7}},
        0, "mind", writtenInList<Core::SpellTag>);
    checkTable<Core::ArtifactClass>({{"treasure", 0}, {"minor", 1}, {"major", 2}, {"relic", 3}, {"unique", 4}, {"complex", 5},
                                        {"bm", 6}, {"scroll", 7}, {"special", 8}},
        8, "special", writtenInList<Core::ArtifactClass>);
    // The values jump from 16 to 18. The gap, 17, is the fallback, so an unknown slot matches no
    // named slot and has no name to write.
    checkTable<Core::ArtifactSlotType>(
        {{"sword", 0}, {"shield", 1}, {"helm", 2}, {"torso", 3}, {"ring", 4}, {"neck", 5}, {"boots", 6}, {"cape", 7}, {"misc", 8},
            {"bmShoot", 9}, {"bmAmmo", 10}, {"bmTent", 11}, {"ring1", 12}, {"misc1", 13}, {"misc2", 14}, {"misc3", 15},
            {"misc4", 16}, {"bagOnly", 18}},
        17, "", tableName<Core::ArtifactSlotType>);
    // This enum serves as the key of a map, so the lambda writes a map with one entry and returns
    // its key. A value without a name gives an empty key.
    checkTable<Core::ScoreAttr>(
        {{"Invalid", 0}, {"Army", 1}, {"ArmyDwelling", 2}, {"ArmyAux", 3}, {"ArtStat", 4}, {"ArtSupport", 5}, {"Gold", 6},
            {"Resource", 7}, {"ResourceGen", 8}, {"Experience", 9}, {"Control", 10}, {"Upgrade", 11}, {"SpellOffensive", 12},
            {"SpellCommon", 13}, {"SpellAny", 14}, {"Support", 15}},
        0, "Invalid", [](Core::ScoreAttr attr) {
            PropertyTree node;
            MapJson::writeMap(s_writer, std::map<Core::ScoreAttr, int64_t>{{attr, 1}}, node);
            return node.getMap().begin()->first;
        });
}

TEST(MapJsonEnumsTest, ReadOnlyEnums)
{
    // These enums are only read from the document, so their names are taken straight from the
    // reflection table. The fallback here is the entry with value 2 in the middle of the list, not
    // the first one.
    checkTable<ZRRngHeroGeneration>(
        {{"None", 0}, {"RandomAnyFaction", 1}, {"RandomStartingFaction", 2}, {"FixedAny", 3}, {"FixedStarting", 4}}, 2,
        "RandomStartingFaction", tableName<ZRRngHeroGeneration>);
    checkTable<ZRRngConnectionPath::Road>(
        {{"NoRoad", -1}, {"Towns", 0}, {"Exits", 1}, {"InnerPoints", 2}, {"BorderPoints", 3}, {"Hidden", 4}}, -1, "NoRoad",
        tableName<ZRRngConnectionPath::Road>);
    // The fallback equals the first entry, so an unknown object type reads the same as "Segment".
    checkTable<ZRScoreSettings::ObjectType>({{"Segment", 0}, {"SegmentScatter", 1}, {"RoadScatter", 2}, {"MainTown", 3},
                                                {"TownMid1", 4}, {"TownMid2", 5}, {"TownMid3", 6}, {"ExitMid1", 7}},
        0, "Segment", tableName<ZRScoreSettings::ObjectType>);
}

}
