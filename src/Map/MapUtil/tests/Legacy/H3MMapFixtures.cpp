/*
 * Builds a filled map for a given format, turns maps into bytes and back, and looks up single
 * values in a JSON document by path. The fixture builder sets the format and version first, lets
 * the map work out its features and size its arrays, then hands both to the fill helpers. These
 * take most lengths from the arrays they find and use the feature flags to decide which optional
 * parts get a value. The object helper does not make up object contents: it decodes them from the
 * body cases of the matching edition. The readers and the path lookup work apart from the builder
 * and keep no state between calls.
 */
#include "H3MMapFixtures.hpp"

#include "Legacy/H3MMapObjects.hpp"

#include "LegacyMapBytes.hpp"

#include "CompressionUtils.hpp"
#include "FileIOUtils.hpp"

#include <stdexcept>

namespace Zarovia::Testing {

namespace {

// Sets entry 0 and every step-th entry after it: n = 5 with step 2 gives 1, 0, 1, 0, 1. The step
// is a divisor, so it must not be 0. Different steps give masks of the same length different
// contents.
std::vector<uint8_t> pattern(size_t n, size_t step)
{
    std::vector<uint8_t> result(n);
    for (size_t i = 0; i < n; ++i)
        result[i] = (i % step) == 0 ? 1 : 0;
    return result;
}

// Needs at least two players in the map. Player 0 gets a main town and a random hero, player 1 a
// named custom hero, and the rest only a team.
void fillPlayers(H3MMap& map, const MapFormatFeatures& f)
{
    H3MPlayerInfo& human           = map.m_players[0];
    human.m_canHumanPlay           = true;
    human.m_canComputerPlay        = true;
    human.m_aiTactic               = H3MPlayerInfo::AiTactic::BUILDER;
    human.m_allowedFactionsBitmask = pattern(human.m_allowedFactionsBitmask.size(), 2);
    human.m_isFactionRandom        = 1;
    human.m_hasMainTown            = true;
    human.m_generateHeroAtMainTown = true;
    human.m_posOfMainTown          = {2, 3, 1};
    human.m_hasRandomHero          = true;
    human.m_team                   = 0;
    if (f.m_playerGeneratedHero)
        human.m_generatedHeroTownFaction = 4;
    if (f.m_playerHeroesNames) {
        human.m_placeholder = 1;
        human.m_heroesNames = {{7, "Seven"}, {200, ""}};
    }

    H3MPlayerInfo& computer           = map.m_players[1];
    computer.m_canComputerPlay        = true;
    computer.m_aiTactic               = static_cast<H3MPlayerInfo::AiTactic>(255);
    computer.m_allowedFactionsBitmask = pattern(computer.m_allowedFactionsBitmask.size(), 3);
    computer.m_mainCustomHeroId       = 12;
    computer.m_mainCustomHeroPortrait = 13;
    computer.m_mainCustomHeroName     = "Lord";
    computer.m_team                   = 1;
    // Teams alternate from player 2 on (0, 1, 0, ...), so each stays below the team count of 2 set
    // at the end.
    for (size_t i = 2; i < map.m_players.size(); ++i)
        map.m_players[i].m_team = static_cast<uint8_t>(i % 2);
    // A format without the byte reads it as 255.
    for (auto& player : map.m_players) {
        // The patterns above took the length the bitmask had at that point. This brings each
        // player's mask to the format's faction count, cutting the surplus or adding zeros.
        player.m_allowedFactionsBitmask.resize(static_cast<size_t>(f.m_factionsCount));
        if (!f.m_playerUnused1)
            player.m_unused1 = 255;
    }
    map.m_teamCount = 2;
}

// The allowed lists are overwritten at their present length, so they must be sized before this
// runs; a list still empty would stay empty.
void fillHeroes(H3MMap& map, const MapFormatFeatures& f)
{
    map.m_allowedHeroes = pattern(map.m_allowedHeroes.size(), 5);
    if (f.m_placeholderHeroes)
        map.m_placeholderHeroes = {3, 4, 250};
    if (f.m_disposedHeroes) {
        H3MDisposedHero hero;
        hero.m_heroId   = 9;
        hero.m_portrait = 10;
        hero.m_name     = "Gone";
        hero.m_players  = pattern(static_cast<size_t>(f.m_playersCount), 2);
        map.m_disposedHeroes.push_back(hero);
    }
    if (f.m_allowedArtifacts)
        map.m_allowedArtifacts = pattern(map.m_allowedArtifacts.size(), 7);
    if (f.m_allowedSpells)
        map.m_allowedSpells = pattern(map.m_allowedSpells.size(), 4);
    if (f.m_allowedSecSkills)
        map.m_allowedSecSkills = pattern(map.m_allowedSecSkills.size(), 3);
    if (f.m_customHeroData) {
        // Hero 0 has every optional section switched on, while hero 5 below is enabled with little
        // more than its sex set, so both the long and the short form of an entry occur.
        H3MCustomHeroData& full = map.m_customHeroData[0];
        full.m_enabled          = 1;
        full.m_hasExp           = true;
        full.m_exp              = 12345;
        full.m_hasSkills        = true;
        full.m_skills           = {{1, 2}, {7, 3}};
        full.m_artSet.m_hasArts = true;
        // Every third slot gets the all-ones value and the others 7 + i: slots 0 to 3 hold
        // 0xFFFFFFFF, 8, 9, 0xFFFFFFFF.
        for (size_t i = 0; i < full.m_artSet.m_mainSlots.size(); ++i)
            full.m_artSet.m_mainSlots[i] = i % 3 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(7 + i);
        full.m_artSet.m_cata                       = 0xFFFFFFFFu;
        full.m_artSet.m_book                       = 0;
        full.m_artSet.m_misc5                      = f.m_artSetMisc5 ? 44 : 0;
        full.m_artSet.m_bagSlots                   = {20, 21};
        full.m_hasCustomBio                        = true;
        full.m_bio                                 = "Once upon a time";
        full.m_sex                                 = 1;
        full.m_spellSet.m_hasCustomSpells          = true;
        full.m_spellSet.m_spells                   = pattern(full.m_spellSet.m_spells.size(), 6);
        full.m_primSkillSet.m_hasCustomPrimSkills  = true;
        full.m_primSkillSet.m_primSkills           = {1, 2, 3, 4};
        map.m_customHeroData[5].m_enabled          = 1;
        map.m_customHeroData[5].m_sex              = 0;
        map.m_customHeroData[5].m_artSet.m_hasArts = false;
    }
    if (f.m_customHeroDataExt)
        map.m_customHeroDataExt[3] = {5, 0xFFFFFFFFu};
}

void fillTiles(H3MMap& map, int32_t size)
{
    map.m_tiles.m_size           = size;
    map.m_tiles.m_hasUnderground = true;
    // Room for two levels, to agree with the underground flag set above: size 4 gives 32 tiles.
    map.m_tiles.m_tiles.resize(static_cast<size_t>(2 * size * size));
    for (size_t i = 0; i < map.m_tiles.m_tiles.size(); ++i) {
        // The fields repeat with different periods, so neighbouring tiles differ and a mixed-up
        // field shows. Tile 14 gets terrain 4, view 14, river 4 and 1, road 2 and 14, and of the
        // four flags only coastal.
        H3MTile& tile    = map.m_tiles.m_tiles[i];
        tile.m_terType   = static_cast<uint8_t>(i % 10);
        tile.m_terView   = static_cast<uint8_t>(i % 33);
        tile.m_riverType = static_cast<uint8_t>(i % 5);
        tile.m_riverDir  = static_cast<uint8_t>(i % 13);
        tile.m_roadType  = static_cast<uint8_t>(i % 4);
        tile.m_roadDir   = static_cast<uint8_t>(i % 17);
        tile.m_flipHor   = i % 2;
        tile.m_flipVert  = i % 3 == 0;
        tile.m_coastal   = i % 7 == 0;
        tile.m_unused    = i % 11 == 0;
    }
}

void fillObjects(H3MMap& map, const MapFormatFeatures& f)
{
    for (const BodyCase& c : bodyCases()) {
        // Only cases whose edition has exactly this map's features are used, as a body's layout
        // depends on them. A format without such a case ends up with no defs or objects.
        if (c.edition->features() != f)
            continue;
        H3MObjectDef def;
        def.m_animationFile = "def" + std::to_string(map.m_objectDefs.size()) + ".def";
        def.m_blockMask     = pattern(48, 5);
        def.m_visitMask     = pattern(48, 9);
        def.m_terrainsHard  = pattern(static_cast<size_t>(f.m_terrainTypesCount), 2);
        def.m_terrainsSoft  = pattern(static_cast<size_t>(f.m_terrainTypesCount), 3);
        def.m_id            = static_cast<uint32_t>(c.objectClass);
        def.m_subid         = static_cast<uint32_t>(c.objectSubclass);
        def.m_type          = 2;
        def.m_drawPriority  = 1;
        map.m_objectDefs.push_back(def);

        H3MObject object;
        // The position follows from the number of objects so far: the seventh object (six before
        // it) gets {1, 1, 0}.
        object.m_pos    = {static_cast<uint8_t>(map.m_objects.size() % 5), 1, static_cast<uint8_t>(map.m_objects.size() % 2)};
        // Index of the def pushed just above, so the def has to go in before its object is
        // numbered.
        object.m_defnum = static_cast<uint32_t>(map.m_objectDefs.size() - 1);
        // The class and subclass choose the implementation, which must exist before it can read
        // its own body from the case's bytes.
        object.m_impl   = createMapObject(c.objectClass, c.objectSubclass);
        StreamFixture body(*c.edition, c.body.m_bytes);
        object.m_impl->readBinary(body.stream());
        map.m_objects.push_back(object);
    }
    // A second object on the first def.
    if (!map.m_objects.empty()) {
        // The copy keeps def number 0, so two objects refer to one def and the map holds one
        // object more than it has defs.
        H3MObject copy = map.m_objects[0];
        copy.m_pos     = {};
        map.m_objects.push_back(copy);
    }
}

void fillEvents(H3MMap& map, const MapFormatFeatures& f)
{
    for (int i = 0; i < 2; ++i) {
        H3MGlobalEvent event;
        // Must come first: the player pattern below takes its length from the array prepared here.
        event.prepareArrays(f);
        event.m_name                            = "event" + std::to_string(i);
        event.m_message                         = i ? "" : "Hello";
        event.m_resourceSet.m_resourceAmount[2] = 500;
        // Read as a signed 32-bit number this is -256, an amount taken away rather than given.
        event.m_resourceSet.m_resourceAmount[6] = 0xFFFFFF00u;
        event.m_players                         = pattern(event.m_players.size(), 2 + i);
        // Where the format has the flag, event 0 gets true and event 1 false; where it has not,
        // both get true.
        event.m_humanAffected                   = !f.m_globalEventHumanAffected || i == 0;
        event.m_computerAffected                = 1;
        event.m_firstOccurence                  = 300;
        event.m_nextOccurence                   = 7;
        if (f.m_globalEventExtra) {
            event.m_unknown1 = 1;
            event.m_unknown2 = 2;
            event.m_unknown3 = 0xFFFFFFFFu;
            event.m_unknown4 = 4;
        }
        map.m_globalEvents.push_back(event);
    }
}

}

H3MMap fixtureMap(MapFormat format, uint32_t ver1, int32_t size)
{
    H3MMap map;
    map.m_format         = format;
    map.m_hotaVer.m_ver1 = ver1;
    // The format and version must be in place before this call, and m_features is dereferenced two
    // lines below.
    map.updateFeatures();
    map.prepareArrays();
    const MapFormatFeatures& f = *map.m_features;
    // The version steps add up: ver1 = 3 sets m_ver2, m_ver3 and the round limit but skips the
    // block for 5 and above. The special weeks field is set for every version here.
    if (MapFormatFeatures::hasHotaVersion(format)) {
        if (ver1 >= 1)
            map.m_hotaVer.m_ver2 = 1;
        if (ver1 >= 2)
            map.m_hotaVer.m_ver3 = 15;
        if (ver1 >= 5) {
            map.m_hotaVer.m_unknown1            = 7;
            map.m_hotaVer.m_allowedDifficulties = {1, 0, 1, 1, 0};
            map.m_hotaVer.m_unknown3            = 3;
            map.m_hotaVer.m_unknown4            = 0xFFFFFFFFu;
        }
        map.m_hotaVer.m_allowSpecialWeeks = 0;
        if (ver1 >= 3)
            map.m_hotaVer.m_roundLimit = 100;
    }
    map.m_anyPlayers = false;
    map.m_mapName    = "Fixture";
    map.m_mapDescr   = "A map the tests build.";
    map.m_difficulty = 3;
    if (f.m_levelLimit)
        map.m_levelLimit = 20;

    fillPlayers(map, f);
    map.m_victoryCondition.m_type               = H3MVictoryCondition::Type::GATHERTROOP;
    map.m_victoryCondition.m_allowNormalVictory = true;
    map.m_victoryCondition.m_creatureID         = 20;
    map.m_victoryCondition.m_creatureCount      = 300;
    map.m_lossCondition.m_type                  = H3MLossCondition::Type::LOSSHERO;
    map.m_lossCondition.m_pos                   = {4, 4, 0};
    fillHeroes(map, f);
    map.m_rumors = {{"first", "text"}, {"", "second"}};
    fillTiles(map, size);
    fillObjects(map, f);
    fillEvents(map, f);
    return map;
}

std::vector<uint8_t> writeMap(const H3MMap& map)
{
    return legacyMapBytes(map);
}

// A failure is thrown again with the offset reached added to its text, which tells where in the
// bytes reading stopped.
void readMap(H3MMap& map, const std::vector<uint8_t>& bytes)
{
    int64_t offset = 0;
    try {
        readLegacyMapBytes(map, bytes, &offset);
    } catch (const std::out_of_range& e) {
        // std::out_of_range has its own handler, placed first, so that callers can still tell it
        // apart; any other standard exception becomes a std::runtime_error. The inner parentheses
        // make a std::string before what() is joined to it.
        throw std::out_of_range(e.what() + (", offset=" + std::to_string(offset)));
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + (", offset=" + std::to_string(offset)));
    }
}

// Hands the code page and decode choice straight to the map's reader. Exceptions leave here
// unchanged, without the offset text the other overload adds.
void readMap(H3MMap& map, const std::vector<uint8_t>& bytes, std::optional<CodePage> codePage, bool decode)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, true);
    Kestrum::ByteOrderDataStream stream(buffer);
    map.readBinary(stream, codePage, decode);
}

// The name is a gzip-packed file in the maps folder of the test data; the result is its unpacked
// bytes.
std::vector<uint8_t> unpackedTestMap(const std::string& name)
{
    const std::string        packed = Kestrum::readFileIntoBuffer(std::string(ZR_TEST_DATA_DIR) + "/maps/" + name);
    Kestrum::ByteArrayHolder in, out;
    in.ref().assign(packed.begin(), packed.end());
    Kestrum::uncompressDataBuffer(in, out, {Kestrum::CompressionInfo::Type::Gzip});
    return out.ref();
}

// A path joins names with dots, takes list entries as [n] and puts names that contain a dot or
// bracket in ["..."], as in a.b["c.d"][2]. A step that does not fit the document gives nullopt.
std::optional<std::string> textAtKey(const Kestrum::PropertyTree& document, const std::string& key)
{
    const Kestrum::PropertyTree* node = &document;
    for (size_t at = 0; at < key.size();) {
        if (key[at] == '.') {
            ++at;
        } else if (key.compare(at, 2, "[\"") == 0) {
            // This form is tested before the plain bracket, which would try to read the quoted
            // name as a number. For ["a.b"] at position 0 the end is found at 5, the name is the 3
            // characters from 2, and the walk goes on at 7.
            const size_t end = key.find("\"]", at + 2);
            if (end == std::string::npos || !node->isMap() || !node->contains(key.substr(at + 2, end - at - 2)))
                return std::nullopt;
            node = &(*node)[key.substr(at + 2, end - at - 2)];
            at   = end + 2;
        } else if (key[at] == '[') {
            const size_t end   = key.find(']', at);
            // Counted from 0; an index past the list gives nullopt, but text that is not a number
            // makes std::stoul throw.
            const size_t index = std::stoul(key.substr(at + 1, end - at - 1));
            if (!node->isList() || index >= node->getList().size())
                return std::nullopt;
            node = &node->getList()[index];
            at   = end + 1;
        } else {
            // The name has at least one character, since a dot or bracket at this position was
            // handled above, so the walk moves forward.
            const size_t end  = key.find_first_of(".[", at);
            const auto   name = key.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!node->isMap() || !node->contains(name))
                return std::nullopt;
            node = &(*node)[name];
            at += name.size();
        }
    }
    // A path that ends on a map or list gives nullopt too, the same answer as for a missing key.
    if (!node->isScalar())
        return std::nullopt;
    return node->getScalar().toString();
}

}
