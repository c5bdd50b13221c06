/*
 * Turns a decoded legacy map into the native map model, replacing numeric legacy ids by links to
 * database records where the native form links them. The constructor builds the id tables once;
 * convertMap then resets the destination and fills it step by step. Players and object defs come
 * before the objects, because convertObject reads the main towns, main heroes and converted defs
 * that those steps leave in MapTables. Small value converters for armies, rewards, quests and
 * artifact sets are shared by the object cases and the map-level steps. Failures travel as
 * exceptions, and locate puts the object or tile concerned in front of the message.
 */
#include "Legacy/H3MToZRConverter.hpp"

#include "Legacy/LegacyValueConversion.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include "Logger.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace Zarovia {

using LegacyConversion::MissingContent;
using LegacyConversion::recordAt;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string toLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The record of a legacy id that the native form must link; gaps are errors too.
template<class T>
const T* requiredAt(const std::vector<const T*>& list, int64_t legacyId, const char* kind)
{
    // recordAt can come back with null, which unit, hero, spell and their like hand on to the
    // caller. Use this function instead where the native form would be meaningless without the
    // link; kind only serves the error message.
    const T* record = recordAt(list, legacyId, kind);
    if (!record)
        throw std::out_of_range(std::string(kind) + " legacy id " + std::to_string(legacyId) + " has no database record");
    return record;
}

// Gives the object's own data as its concrete type, for cases that cannot go on without it. The
// reference points into the object, so it must not outlive it.
template<class T>
const T& recordAs(const H3MObject& object, const char* className)
{
    // A dynamic_cast of a null pointer gives null, so an object without data and one with data of
    // another type end in the same error.
    const T* record = dynamic_cast<const T*>(object.m_impl.get());
    if (!record)
        throw std::runtime_error(std::string("the object has no ") + className + " data");
    return *record;
}

// What a placed object of a legacy object class is, for messages: ranges of classes in id order.
struct ObjectKind {
    // Both bounds are inclusive; a single class is written with first equal to last.
    int32_t     first;
    int32_t     last;
    const char* kind;
};
// These names serve error messages alone; the switch in convertObject decides how a class is
// treated. A class added there works without an entry here, but its errors then show the bare
// class number.
constexpr ObjectKind s_objectKinds[] = {{5, 5, "artifact"}, {6, 6, "pandora box"}, {16, 16, "creature bank"},
    {17, 20, "dwelling"}, {24, 25, "creature bank"}, {26, 26, "event"}, {33, 33, "garrison"}, {34, 34, "hero"}, {36, 36, "grail"},
    {53, 53, "mine"}, {54, 54, "monster"}, {59, 59, "sign"}, {62, 62, "prison"}, {65, 69, "artifact"}, {70, 70, "hero"},
    {71, 75, "monster"}, {76, 76, "resource"}, {77, 77, "town"}, {79, 79, "resource"}, {81, 81, "scholar"}, {83, 83, "seer hut"},
    {84, 85, "creature bank"}, {88, 90, "shrine"}, {91, 91, "sign"}, {93, 93, "spell scroll"}, {98, 98, "town"},
    {106, 106, "dwelling"}, {113, 113, "witch hut"}, {162, 164, "monster"}, {212, 212, "border gate"},
    {214, 214, "hero placeholder"}, {215, 215, "quest guard"}, {216, 218, "random dwelling"}, {219, 219, "garrison"},
    {220, 220, "mine"}};

// The first range that holds the class wins: 67 lies in 65 to 69 and gives "artifact", while 42
// lies in no range and gives "object of class 42".
std::string objectKind(int32_t objId)
{
    for (const ObjectKind& range : s_objectKinds) {
        if (objId >= range.first && objId <= range.last)
            return range.kind;
    }
    return "object of class " + std::to_string(objId);
}

// Runs `convert`, putting what `where` gives before the message of what it throws; an id the
// database lacks keeps its kind of error.
template<class F, class W>
void locate(W&& where, F&& convert)
{
    // Handlers are tried from top to bottom, so std::exception has to stay last: placed earlier it
    // would also take std::out_of_range and turn it into a runtime_error. The where callback runs
    // only inside a handler, so a conversion that succeeds never pays for building the text, which
    // matters for the per-tile use.
    try {
        convert();
    } catch (const MissingContent& e) {
        throw MissingContent(where() + e.what());
    } catch (const std::out_of_range& e) {
        throw std::out_of_range(where() + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(where() + e.what());
    }
}

// Reading past the end gives 0, so convertPrimary accepts a stat list with fewer than four
// entries.
uint8_t byteAt(const std::vector<uint8_t>& list, size_t index)
{
    return index < list.size() ? list[index] : 0;
}

// x offset of the first visitable cell from the def's anchor (0 or negative); 0 without one.
int32_t firstVisitShift(const Core::LibraryObjectDef& def)
{
    const Core::ObjectDefCombinedMask mask =
        Core::combineObjectDefMasks(Core::makeObjectDefMask(def.blockMap, 1), Core::makeObjectDefMask(def.visitMap, 0));
    // The emptiness test guards begin(), which must not be dereferenced on an empty container. A
    // def without a visitable cell thus leaves the position where it is.
    return mask.visitable.empty() ? 0 : mask.visitable.begin()->x;
}

// Quotes the text and fills up to a column width of 14 for the one-line def description.
void appendPadded(std::ostringstream& os, const std::string& text)
{
    os << '"' << text << '"';
    // The sizes are unsigned, so 14 - size would wrap to a huge number for a longer text; the test
    // prevents that. A text of 7 characters gets 7 spaces after its closing quote, one of 14 or
    // more gets none.
    if (text.size() < 14)
        os << std::string(14 - text.size(), ' ');
}

// Writes the separator after the bracket as well, so describeDef can chain lists without adding
// any. An empty list gives "[], ".
void appendList(std::ostringstream& os, const std::vector<uint8_t>& list)
{
    os << '[';
    // int() makes the stream print the number; a uint8_t would be printed as a character.
    for (size_t i = 0; i < list.size(); ++i)
        os << (i ? ", " : "") << int(list[i]);
    os << "], ";
}

}

// Working state of a single convertMap run. It is built there and handed to convertObject as
// const, which leaves the converter unchanged by a run and usable for further maps.
struct H3MToZRConverter::MapTables {
    // One entry per legacy def in the map's order, so an object's m_defnum indexes this list and
    // dest.m_objectDefs alike. These copies are taken before the database match is entered, so
    // look for substituteFor in dest.m_objectDefs.
    std::vector<Core::LibraryObjectDef> converted;
    // The database's defs by class and subclass, in database order.
    std::map<std::pair<int32_t, int32_t>, std::vector<Core::LibraryObjectDefConstPtr>> defsByClass;
    // Positions as the placed town objects store them, already moved from the player record's
    // form. Players without a main town have no entry.
    std::map<Core::LibraryPlayerConstPtr, ZRPos>                                       mainTowns;
    // Legacy hero ids, compared with the m_subID of placed heroes. A player whose record says 255
    // has no entry.
    std::map<Core::LibraryPlayerConstPtr, uint8_t>                                     mainHeroes;
};

// Fills the lookup tables from the database. They hold pointers to its records, so the database
// must outlive the converter; a null database is refused before anything is read from it.
H3MToZRConverter::H3MToZRConverter(const Core::IGameDatabase* database)
    : m_database(database)
{
    if (!database)
        throw std::runtime_error("The legacy map conversion needs a game database");
    // These lists are indexed by legacy id and can hold null where an id has no record, so an
    // entry has to be tested before it is used, as recordAt's callers and convertSpellSet do.
    m_artifactsByLegacyId = database->artifacts()->legacyOrderedRecords();
    m_buildingsByLegacyId = database->buildings()->legacyOrderedRecords();
    m_factionsByLegacyId  = database->factions()->legacyOrderedRecords();
    m_heroesByLegacyId    = database->heroes()->legacyOrderedRecords();
    m_resourcesByLegacyId = database->resources()->legacyOrderedRecords();
    m_secSkillsByLegacyId = database->secSkills()->legacyOrderedRecords();
    m_spellsByLegacyId    = database->spells()->legacyOrderedRecords();
    m_terrainsByLegacyId  = database->terrains()->legacyOrderedRecords();
    m_unitsByLegacyId     = database->units()->legacyOrderedRecords();

    // Scrolls are found through the spell they carry, since a packed scroll id names the spell and
    // not an artifact. Spells with a negative legacy id cannot occur in such an id and are left
    // out; where two scrolls share a spell, the later record wins.
    for (const Core::LibraryArtifact* artifact : database->artifacts()->records()) {
        if (artifact->scrollSpell && artifact->scrollSpell->legacyId >= 0)
            m_scrollsBySpellId[artifact->scrollSpell->legacyId] = artifact;
    }

    // Only the indexes of real players; 255 is the owner "None".
    const std::vector<Core::LibraryPlayerConstPtr> players = database->players()->legacyOrderedRecords();
    // The bound also keeps the cast to uint8_t from wrapping. A gap in the list gets no entry, so
    // player() reports that index as an error.
    for (size_t i = 0; i < players.size() && i < 255; ++i) {
        if (players[i])
            m_playersByIndex[static_cast<uint8_t>(i)] = players[i];
    }
    // This key is entered unconditionally, so player(255) does not throw and recordOwner can fall
    // back on it.
    m_playersByIndex[255] = database->players()->find("None");
}

// ---------------------------------------------------------------- lookups

Core::LibraryPlayerConstPtr H3MToZRConverter::player(uint8_t index) const
{
    // Unlike the lookups below, an unknown index throws here instead of giving null. Code that
    // must survive an odd owner byte tests m_playersByIndex first, as recordOwner does.
    auto it = m_playersByIndex.find(index);
    if (it == m_playersByIndex.end())
        throw std::out_of_range("Player index " + std::to_string(index) + " is not in the database");
    return it->second;
}

// The result can be null, which convertSquad allows for. Where the link is a must, requiredAt on
// the same list is the call to use; the same goes for the four lookups that follow.
Core::LibraryUnitConstPtr H3MToZRConverter::unit(int64_t legacyId) const
{
    return recordAt(m_unitsByLegacyId, legacyId, "Unit");
}

Core::LibraryHeroConstPtr H3MToZRConverter::hero(int64_t legacyId) const
{
    return recordAt(m_heroesByLegacyId, legacyId, "Hero");
}

Core::LibrarySpellConstPtr H3MToZRConverter::spell(int64_t legacyId) const
{
    return recordAt(m_spellsByLegacyId, legacyId, "Spell");
}

Core::LibrarySecondarySkillConstPtr H3MToZRConverter::secSkill(int64_t legacyId) const
{
    return recordAt(m_secSkillsByLegacyId, legacyId, "Secondary skill");
}

Core::LibraryResourceConstPtr H3MToZRConverter::resource(int64_t legacyId) const
{
    return recordAt(m_resourcesByLegacyId, legacyId, "Resource");
}

// Reads the two forms of an artifact id: below 65536 it is an index into the artifact list, from
// there on a spell scroll with the spell's legacy id in the upper 16 bits. The "none" value gives
// null and not an error, so callers that want no empty entry test for it beforehand.
Core::LibraryArtifactConstPtr H3MToZRConverter::findArtifact(uint32_t legacyId) const
{
    if (legacyId == s_h3mNone)
        return nullptr;
    // The "none" value has to be ruled out before this point, or it would be taken apart as a
    // scroll id below.
    if (legacyId < 65536)
        return recordAt(m_artifactsByLegacyId, legacyId, "Artifact");
    // The low 16 bits are dropped: 1310721 is 0x140001 and gives spell 20. What is left is at most
    // 65535, so the cast cannot overflow.
    const int32_t spellId = static_cast<int32_t>(legacyId >> 16);
    auto          it      = m_scrollsBySpellId.find(spellId);
    if (it == m_scrollsBySpellId.end()) {
        char hex[16];
        // The longest result, "0xffffffff", takes 10 characters and a terminator, which fits the
        // 16 bytes.
        std::snprintf(hex, sizeof(hex), "%#x", legacyId);
        // std::out_of_range is one of the kinds that locate passes on unchanged, so the caller can
        // still tell a bad id from other failures.
        throw std::out_of_range("Artifact id " + std::to_string(legacyId) + " (" + hex + ") is a spell scroll of spell legacy id "
            + std::to_string(spellId) + ", which has no scroll in the database");
    }
    return it->second;
}

// ---------------------------------------------------------------- values

Core::LibraryObjectDef H3MToZRConverter::convertDef(const H3MObjectDef& def) const
{
    // Takes over the map's own def without looking at the database; convertMap enters the match in
    // substituteFor later. The id made here is the key for that search: "AVA0128.def" gives the id
    // "ava0128" and the file name "AVA0128".
    Core::LibraryObjectDef result;
    result.defFile = def.m_animationFile;
    result.id      = toLower(result.defFile);
    // Works on the lower-case copy, so the suffix is cut from the id however the map spells it.
    // The size test leaves names of three characters or fewer alone.
    if (result.id.size() > 3 && result.id.ends_with(".def"))
        result.id.resize(result.id.size() - 4);
    // The file name keeps the map's spelling, and here the suffix is compared as written:
    // "AVA0128.DEF" stays whole.
    if (result.defFile.size() >= 4 && result.defFile.ends_with(".def"))
        result.defFile.resize(result.defFile.size() - 4);
    result.blockMap     = def.m_blockMask;
    result.visitMap     = def.m_visitMask;
    result.terrainsHard = def.m_terrainsHard;
    result.terrainsSoft = def.m_terrainsSoft;
    result.objId        = static_cast<int32_t>(def.m_id);
    result.subId        = static_cast<int32_t>(def.m_subid);
    result.type         = def.m_type;
    result.priority     = def.m_drawPriority;
    return result;
}

// Lays a def out on one line for the log: id, file name, block and visit masks, hard and soft
// terrains, then class, subclass, type and priority. convertObject logs it for objects it can only
// keep as unknown.
std::string H3MToZRConverter::describeDef(const Core::LibraryObjectDef& def) const
{
    std::ostringstream os;
    appendPadded(os, def.id);
    os << ": [ ";
    appendPadded(os, def.defFile);
    os << ", ";
    appendList(os, def.blockMap);
    appendList(os, def.visitMap);
    appendList(os, def.terrainsHard);
    appendList(os, def.terrainsSoft);
    os << def.objId << ", " << def.subId << ", " << def.type << ", " << def.priority << "],";
    return os.str();
}

// The position in the list is the player index, so {1, 0, 1} gives players 0 and 2. A flag set for
// an index the database lacks throws from player(). The bound of 256 keeps the cast from wrapping
// round to player 0.
std::vector<Core::LibraryPlayerConstPtr> H3MToZRConverter::convertPlayerSet(const std::vector<uint8_t>& bits) const
{
    std::vector<Core::LibraryPlayerConstPtr> result;
    for (size_t i = 0; i < bits.size() && i < 256; ++i) {
        if (bits[i])
            result.push_back(player(static_cast<uint8_t>(i)));
    }
    return result;
}

// The position in the list is the resource's legacy id, so {0, 0, 5} gives 5 of resource 2. Zero
// amounts are passed over before the lookup, so a list longer than the database's resources is
// accepted as long as the extra entries are 0. The cast lets an event take resources away:
// 4294967291 becomes -5.
Core::ResourceAmount H3MToZRConverter::convertResourceSet(const std::vector<uint32_t>& amounts) const
{
    Core::ResourceAmount result;
    for (size_t i = 0; i < amounts.size(); ++i) {
        if (amounts[i] != 0)
            result.data[requiredAt(m_resourcesByLegacyId, int64_t(i), "Resource")] = static_cast<int32_t>(amounts[i]);
    }
    return result;
}

// Copies stacks one for one, with neither the empty-slot test nor the special ids of convertSquad.
// It serves quest and reward lists, whose entries are not army slots.
std::vector<Core::UnitWithCount> H3MToZRConverter::convertUnitList(const std::vector<H3MStack>& stacks) const
{
    std::vector<Core::UnitWithCount> result;
    for (const H3MStack& stack : stacks)
        result.push_back({unit(stack.m_id), static_cast<int32_t>(stack.m_count)});
    return result;
}

// Gives one native stack per legacy slot, in the same order. Ids and counts are read as signed
// numbers first, because the special ids are negative.
Core::AdventureSquad H3MToZRConverter::convertSquad(const std::vector<H3MStack>& stacks) const
{
    Core::AdventureSquad squad;
    for (const H3MStack& legacy : stacks) {
        const int32_t        id    = static_cast<int32_t>(legacy.m_id);
        const int32_t        count = static_cast<int32_t>(legacy.m_count);
        Core::AdventureStack stack;
        // Either sign is enough for an empty slot: a count of 0 or the id -1. Testing this first
        // keeps -1 away from the unit lookup.
        if (count == 0 || id == -1) {
            // an empty slot
        } else if (id >= -20 && id <= -2) {
            // Ids from -2 down to -20 name no unit of the database. They are mapped to 0 to 18, so
            // -2 gives 0 and -5 gives 3.
            stack.count = count;
            stack.r     = -2 - id;
        } else {
            // The unit list can have a gap at this id. The count then becomes 0, so that no stack
            // has a number but no creature.
            stack.library = unit(id);
            stack.count   = stack.library ? count : 0;
        }
        // Empty slots are added too; leaving them out would move later stacks to other slots.
        squad.stacks.push_back(stack);
    }
    return squad;
}

// The flag governs the whole block: without it the result stays at its defaults, even if the
// legacy record holds a text or guards. With it, the guard stacks are converted whether or not
// m_hasGuards is set.
ZRMessageWithBattle H3MToZRConverter::convertMessageWithBattle(const H3MMessage& message) const
{
    ZRMessageWithBattle result;
    if (!message.m_hasMessage)
        return result;
    result.m_hasMessage         = true;
    result.m_message            = message.m_message;
    result.m_guards.m_hasGuards = message.m_guards.m_hasGuards;
    result.m_guards.m_creatures = convertSquad(message.m_guards.m_creatures.m_stacks);
    return result;
}

// The order of the four bytes is also the one behind the codes 0 to 3 in convertSeerReward.
// Missing bytes at the end count as 0.
void H3MToZRConverter::convertPrimary(const std::vector<uint8_t>& bytes, Core::HeroPrimaryParams& primary) const
{
    primary.ad.attack          = byteAt(bytes, 0);
    primary.ad.defense         = byteAt(bytes, 1);
    primary.magic.sp           = byteAt(bytes, 2);
    primary.magic.intelligence = byteAt(bytes, 3);
}

// The position in the set is the spell's legacy id. The flag spellByte is true for formats that
// store a placed hero's spell as one byte; only then can an unknown spell be kept as a number.
void H3MToZRConverter::convertSpellSet(const H3MSpellSet& set, bool spellByte, ZRHeroData& data) const
{
    Core::AdventureHero& hero = data.m_army.hero;
    // Cleared before the loop, so an empty set leaves an empty spellbook and not what the hero had
    // before.
    hero.spellbook.clear();
    for (size_t s = 0; s < set.m_spells.size(); ++s) {
        if (!set.m_spells[s])
            continue;
        // The one spell of a spell byte is kept as its id where the database has no such spell.
        const bool known = s < m_spellsByLegacyId.size() && m_spellsByLegacyId[s];
        // With a spell byte and a flag at 90 that the database has no spell for, m_legacySpellId
        // becomes 90 and the book stays empty. The field takes one value: once it is no longer
        // negative, a further unknown spell goes to requiredAt and throws, as it does for formats
        // without the spell byte.
        if (spellByte && !known && data.m_legacySpellId < 0)
            data.m_legacySpellId = static_cast<int32_t>(s);
        else
            hero.spellbook.insert(requiredAt(m_spellsByLegacyId, int64_t(s), "Spell"));
    }
}

// Native skill levels start one lower than the legacy ones: a stored 1 becomes 0 and a stored 3
// becomes 2. convertSeerReward makes the same shift.
std::vector<Core::HeroSkill> H3MToZRConverter::convertSkills(const std::vector<H3MSecSkill>& skills) const
{
    std::vector<Core::HeroSkill> result;
    for (const H3MSecSkill& skill : skills)
        result.push_back({secSkill(skill.m_id), int32_t(skill.m_level) - 1});
    return result;
}

// Shared by pandora boxes and local events. Seer huts store a single reward of one kind instead
// and go through convertSeerReward.
Core::Reward H3MToZRConverter::convertReward(const H3MReward& reward) const
{
    Core::Reward result;
    result.exp        = reward.m_gainedExp;
    // The stored number is unsigned but can mean a loss; the cast turns 4294967286 into -10.
    result.mana       = static_cast<int32_t>(reward.m_manaDiff);
    // The cast goes through int8_t so that the low byte keeps its sign: 255 becomes -1 and 253
    // becomes -3. A direct cast to a wider type could leave 255 as a large bonus.
    result.rng.luck   = static_cast<int8_t>(reward.m_luckDiff);
    result.rng.morale = static_cast<int8_t>(reward.m_moraleDiff);
    convertPrimary(reward.m_primSkillSet.m_prim, result.stat);
    result.resources = convertResourceSet(reward.m_resourceSet.m_resourceAmount);
    result.secSkills = convertSkills(reward.m_secSkills);
    for (uint32_t id : reward.m_artifacts) {
        // Each artifact gets a filter of its own with one entry, so an id that is listed twice is
        // also given twice.
        Core::ArtifactFilter filter;
        filter.only.push_back(findArtifact(id));
        result.artifacts.push_back(std::move(filter));
    }
    for (uint8_t id : reward.m_spells)
        result.spells.onlySpells.push_back(spell(id));
    result.units  = convertUnitList(reward.m_creatures.m_stacks);
    // The inner cast turns a value with all bits set into -1 before it becomes the enum. The
    // number itself is not checked against the enum's members.
    result.mpMode = static_cast<Core::Reward::MovePointsMode>(static_cast<int32_t>(reward.m_movePointMode));
    result.mp     = static_cast<int32_t>(reward.m_movePoints);
    return result;
}

// One reward kind per entry: m_reward picks the kind, m_rID says which resource, skill, artifact,
// spell or creature, and m_rVal gives the amount. Kind RESOURCES with id 6 and value 1000 gives
// 1000 of resource 6.
Core::Reward H3MToZRConverter::convertSeerReward(const H3MSeerHutEntry& entry) const
{
    using Kind = H3MSeerHutEntry::RewardType;
    Core::Reward  result;
    const int32_t value = static_cast<int32_t>(entry.m_rVal);
    switch (entry.m_reward) {
        // Experience takes the stored number as it is; the other amounts go through the signed
        // value and can be negative.
        case Kind::EXPERIENCE: result.exp = entry.m_rVal; break;
        case Kind::MANA_POINTS: result.mana = value; break;
        case Kind::MORALE_BONUS: result.rng.morale = value; break;
        case Kind::LUCK_BONUS: result.rng.luck = value; break;
        case Kind::RESOURCES:
            // As in convertResourceSet, an amount of 0 makes no entry and its id is not looked up.
            if (value != 0)
                result.resources.data[requiredAt(m_resourcesByLegacyId, entry.m_rID, "Resource")] = value;
            break;
        case Kind::PRIMARY_SKILL:
            // The codes follow the byte order of convertPrimary; a code above 3 leaves the stats
            // untouched.
            switch (entry.m_rID) {
                case 0: result.stat.ad.attack = value; break;
                case 1: result.stat.ad.defense = value; break;
                case 2: result.stat.magic.sp = value; break;
                case 3: result.stat.magic.intelligence = value; break;
                default: break;
            }
            break;
        // Stored level 3 becomes 2, the same shift as in convertSkills.
        case Kind::SECONDARY_SKILL: result.secSkills.push_back({secSkill(entry.m_rID), value - 1}); break;
        case Kind::ARTIFACT: {
            Core::ArtifactFilter filter;
            filter.only.push_back(findArtifact(entry.m_rID));
            result.artifacts.push_back(std::move(filter));
            break;
        }
        case Kind::SPELL: result.spells.onlySpells.push_back(spell(entry.m_rID)); break;
        case Kind::CREATURE: result.units.push_back({unit(entry.m_rID), value}); break;
        // A kind without a case gives an empty reward and no error.
        default: break;
    }
    return result;
}

// The mission type decides which of the legacy fields counts, and several missions share a field:
// m_134val is a level, a hero or a creature, and m_89val a hero or a player. The remaining fields
// are not read, so stale values in them do no harm.
ZRQuest H3MToZRConverter::convertQuest(const MapQuest& quest) const
{
    using Mission = MapQuest::Mission;
    using Type    = ZRQuest::Type;
    ZRQuest result;
    switch (quest.m_missionType) {
        case Mission::NONE: break;
        case Mission::LEVEL:
            result.m_type  = Type::GetHeroLevel;
            result.m_level = static_cast<int32_t>(quest.m_134val);
            break;
        case Mission::PRIMARY_STAT:
            result.m_type = Type::GetPrimaryStat;
            convertPrimary(quest.m_2stats, result.m_primary);
            break;
        case Mission::KILL_HERO:
            result.m_type          = Type::KillHero;
            // The target stays a plain number and is not resolved to an object. Heroes, monsters
            // and towns carry their own m_questIdentifier over unchanged, so the two remain
            // comparable, and the target may stand later in the object list.
            result.m_targetQuestId = quest.m_134val;
            break;
        case Mission::KILL_CREATURE:
            result.m_type          = Type::KillCreature;
            result.m_targetQuestId = quest.m_134val;
            break;
        case Mission::ART:
            result.m_type = Type::BringArtifacts;
            for (uint32_t id : quest.m_5arts)
                result.m_artifacts.push_back(findArtifact(id));
            break;
        case Mission::ARMY:
            result.m_type  = Type::BringCreatures;
            result.m_units = convertUnitList(quest.m_6creatures.m_stacks);
            break;
        case Mission::RESOURCES:
            result.m_type      = Type::BringResource;
            result.m_resources = convertResourceSet(quest.m_7resources);
            break;
        case Mission::HERO:
            result.m_type          = Type::BeHero;
            // This stays a legacy number as well and does not go through hero(), so an id the
            // database lacks raises no error here.
            result.m_targetQuestId = quest.m_89val;
            break;
        case Mission::PLAYER:
            result.m_type          = Type::BePlayer;
            result.m_targetQuestId = quest.m_89val;
            break;
        case Mission::WAIT_FOR_DAY_OR_BE_CLASS:
            // Two missions share this type number, and m_dayClassDetermine tells them apart: 0 for
            // a hero class, 1 for a day. With another value the quest keeps its default type.
            if (quest.m_dayClassDetermine == 0) {
                result.m_type          = Type::BeHeroClass;
                result.m_expectClasses = quest.m_expectClasses;
            } else if (quest.m_dayClassDetermine == 1) {
                result.m_type       = Type::WaitUntilDay;
                result.m_minimumDay = quest.m_minimumDay;
            }
            break;
        // An unknown mission is logged and not thrown, so the rest of the map still converts. The
        // texts and the last day below are copied for it too.
        default: Kestrum::Logger(Kestrum::LogLevel::Warning) << "Unsupported mission type:" << int(quest.m_missionType); break;
    }
    result.m_firstVisitText = quest.m_firstVisitText;
    result.m_nextVisitText  = quest.m_nextVisitText;
    result.m_completedText  = quest.m_completedText;
    result.m_lastDay        = quest.m_lastDay;
    return result;
}

// Moves worn artifacts, backpack and spell book to the hero. An empty slot makes no entry in
// artifactsOn, so a slot that is missing there means nothing is worn.
void H3MToZRConverter::convertArtifactSet(const H3MArtSet& set, Core::AdventureHero& hero) const
{
    // The slot number is cast straight to ArtifactSlotType, so the enum's first values must keep
    // the legacy slot order. The loop stops at the shorter of the stored list and the known slot
    // count.
    for (size_t i = 0; i < set.m_mainSlots.size() && i < H3MArtSet::s_mainSlotsCount; ++i) {
        if (set.m_mainSlots[i] != s_h3mNone)
            hero.artifactsOn[static_cast<Core::ArtifactSlotType>(i)] = findArtifact(set.m_mainSlots[i]);
    }
    // The legacy record holds this slot apart from the main list, so the loop above does not reach
    // it.
    if (set.m_misc5 != s_h3mNone)
        hero.artifactsOn[Core::ArtifactSlotType::Misc4] = findArtifact(set.m_misc5);
    hero.artifactsBagList.clear();
    for (uint32_t id : set.m_bagSlots)
        hero.artifactsBagList.push_back(findArtifact(id));
    // The native hero keeps only whether there is a book; the stored artifact id is not looked up.
    hero.hasSpellBook = set.m_book != s_h3mNone;
}

// Resource amounts can be negative here, and the player flags become links to player records. Town
// events, converted in convertObject, keep their player flags as stored.
ZRGlobalMapEvent H3MToZRConverter::convertGlobalEvent(const H3MGlobalEvent& event) const
{
    ZRGlobalMapEvent result;
    result.m_name             = event.m_name;
    result.m_message          = event.m_message;
    result.m_resources        = convertResourceSet(event.m_resourceSet.m_resourceAmount);
    result.m_players          = convertPlayerSet(event.m_players);
    result.m_humanAffected    = event.m_humanAffected;
    result.m_computerAffected = event.m_computerAffected != 0;
    result.m_firstOccurence   = event.m_firstOccurence;
    result.m_nextOccurence    = event.m_nextOccurence;
    result.m_unknown1         = event.m_unknown1;
    result.m_unknown2         = event.m_unknown2;
    result.m_unknown3         = event.m_unknown3;
    result.m_unknown4         = event.m_unknown4;
    return result;
}

// m_rewardFields lists which optional fields the record really carried. A field's ids are looked
// up only after that list was asked, because a field that was not stored may hold a number that
// names nothing.
void H3MToZRConverter::convertVisitableReward(const MapVisitableWithReward& src, ZRVisitable& dest) const
{
    auto has = [&src](uint32_t kind) {
        return std::find(src.m_rewardFields.begin(), src.m_rewardFields.end(), kind) != src.m_rewardFields.end();
    };
    // A stored value with all bits set turns into -1, which the test below treats as no choice
    // made.
    dest.m_customChoice  = static_cast<int32_t>(src.m_customIndex);
    dest.m_creatureCount = static_cast<int32_t>(src.m_unitCount);
    // The artifact and the spell belong to a custom choice; without one both are ignored, whatever
    // they hold.
    if (dest.m_customChoice >= 0) {
        if (src.m_artId != s_h3mNone) {
            Core::ArtifactFilter filter;
            filter.only.push_back(findArtifact(src.m_artId));
            dest.m_reward.artifacts.push_back(std::move(filter));
        }
        if (src.m_spellId != s_h3mNone)
            dest.m_reward.spells.onlySpells.push_back(spell(src.m_spellId));
    }
    // The amount has two empty forms, the "none" value and 0. Both are ruled out before the
    // resource id is looked up, since an empty entry need not name a resource.
    if (has(5) && src.m_resourceAmount1 != s_h3mNone && src.m_resourceAmount1 != 0)
        dest.m_reward.resources.data[requiredAt(m_resourcesByLegacyId, src.m_resourceId1, "Resource")] =
            static_cast<int32_t>(src.m_resourceAmount1);
    if (has(6) && src.m_resourceAmount2 != s_h3mNone && src.m_resourceAmount2 != 0)
        dest.m_reward.resources.data[requiredAt(m_resourcesByLegacyId, src.m_resourceId2, "Resource")] =
            static_cast<int32_t>(src.m_resourceAmount2);
    if (has(7)) {
        for (uint32_t id : src.m_artifactsForSale)
            dest.m_artifactsForSale.push_back(findArtifact(id));
    }
    if (has(8)) {
        // 255 is an empty entry, as the writer stores a missing skill.
        for (uint8_t id : src.m_skillsToLearn)
            dest.m_skillsToLearn.push_back(id == 255 ? nullptr : secSkill(id));
    }
    dest.m_unknown0 = src.m_unknown0;
    dest.m_unknown1 = src.m_unknown1;
    dest.m_unknown2 = src.m_unknown2;
    dest.m_unknown3 = src.m_unknown3;
    dest.m_unknown4 = src.m_unknown4;
}

// Fills the tile map cell by cell from the flat legacy list. Width, height and depth must already
// be set in dest, as convertMap does with the header.
void H3MToZRConverter::convertTiles(const H3MMap& src, ZRMap& dest) const
{
    ZRTileMap& tileMap = dest.m_tileMap;
    // Has to run before the first get() below, which needs tiles of the new dimensions to write
    // to.
    tileMap.updateSize();
    // A negative size would turn into a huge unsigned number; bounded at 0 it asks for no tiles.
    const size_t size   = static_cast<size_t>(std::max(src.m_tiles.m_size, 0));
    // A map of size 36 with an underground needs 36 * 36 * 2 = 2592 tiles. A longer list passes
    // the test and its extra entries are not read; a shorter one is refused here, so the loop
    // needs no bounds test.
    const size_t needed = size * size * static_cast<size_t>(tileMap.m_depth);
    if (src.m_tiles.m_tiles.size() < needed)
        throw std::runtime_error("The legacy tile list holds " + std::to_string(src.m_tiles.m_tiles.size())
            + " tiles, the map needs " + std::to_string(needed));
    for (int32_t z = 0; z < tileMap.m_depth; ++z) {
        for (int32_t y = 0; y < tileMap.m_height; ++y) {
            for (int32_t x = 0; x < tileMap.m_width; ++x) {
                // The list runs along x, then y, then level. With size 36 the tile at x 5, y 2,
                // level 1 has the index 5 + 36 * (2 + 1 * 36) = 1373.
                const H3MTile&   legacy = src.m_tiles.m_tiles[size_t(x) + size * (size_t(y) + size_t(z) * size)];
                ZRTileMap::Tile& tile   = tileMap.get(x, y, z);
                // The terrain is the one field looked up in the database, so it is the one step
                // wrapped to name the tile. River and road types are plain casts and assume that
                // both enums use the same numbers.
                locate([&] { return "Tile " + ZRPos(x, y, z).toPrintableString() + ": "; },
                    [&] { tile.m_terrain = requiredAt(m_terrainsByLegacyId, legacy.m_terType, "Terrain"); });
                tile.m_terrainView.m_view     = legacy.m_terView;
                tile.m_riverType              = static_cast<RiverType>(legacy.m_riverType);
                tile.m_riverView.m_view       = legacy.m_riverDir;
                tile.m_roadType               = static_cast<RoadType>(legacy.m_roadType);
                tile.m_roadView.m_view        = legacy.m_roadDir;
                tile.m_terrainView.m_flipHor  = legacy.m_flipHor;
                tile.m_terrainView.m_flipVert = legacy.m_flipVert;
                tile.m_riverView.m_flipHor    = legacy.m_riverFlipHor;
                tile.m_riverView.m_flipVert   = legacy.m_riverFlipVert;
                tile.m_roadView.m_flipHor     = legacy.m_roadFlipHor;
                tile.m_roadView.m_flipVert    = legacy.m_roadFlipVert;
                tile.m_coastal                = legacy.m_coastal;
            }
        }
    }
}

// ---------------------------------------------------------------- the map

void H3MToZRConverter::convertMap(const H3MMap& src, ZRMap& dest) const
{
    {
        // The reset drops everything from an earlier conversion. The database pointer would go
        // with it, so it is carried across.
        const Core::IGameDatabase* database = dest.m_database;
        dest                                = ZRMap();
        dest.m_database                     = database;
    }

    // Header and config.
    dest.m_format               = src.m_format;
    // Legacy maps are square, so one stored size gives both width and height.
    dest.m_tileMap.m_width      = src.m_tiles.m_size;
    dest.m_tileMap.m_height     = src.m_tiles.m_size;
    dest.m_tileMap.m_depth      = src.m_tiles.m_hasUnderground ? 2 : 1;
    dest.m_name                 = src.m_mapName;
    dest.m_descr                = src.m_mapDescr;
    dest.m_legacyCodePage       = std::string(codePageName(src.m_codePage));
    dest.m_difficulty           = src.m_difficulty;
    dest.m_anyPlayers           = src.m_anyPlayers;
    ZRMap::Config& config       = dest.m_config;
    config.m_hotaVersion.m_ver1 = static_cast<decltype(config.m_hotaVersion.m_ver1)>(src.m_hotaVer.m_ver1);
    config.m_hotaVersion.m_ver2 = static_cast<decltype(config.m_hotaVersion.m_ver2)>(src.m_hotaVer.m_ver2);
    config.m_hotaVersion.m_ver3 = static_cast<decltype(config.m_hotaVersion.m_ver3)>(src.m_hotaVer.m_ver3);
    config.m_allowSpecialWeeks  = src.m_hotaVer.m_allowSpecialWeeks != 0;
    // All bits set means no limit. The flag is kept apart so that the cast below never stores that
    // value as a limit of -1.
    config.m_hasRoundLimit      = src.m_hotaVer.m_roundLimit != s_h3mNone;
    if (config.m_hasRoundLimit)
        config.m_roundLimit = static_cast<int32_t>(src.m_hotaVer.m_roundLimit);
    config.m_levelLimit          = src.m_levelLimit;
    config.m_unknown1            = static_cast<int32_t>(src.m_hotaVer.m_unknown1);
    config.m_allowedDifficulties = src.m_hotaVer.m_allowedDifficulties;
    config.m_unknown3            = static_cast<int32_t>(src.m_hotaVer.m_unknown3);
    config.m_unknown4            = static_cast<int32_t>(src.m_hotaVer.m_unknown4);
    {
        using LegacyConversion::recordedIds;
        using LegacyConversion::unrecordedFlags;
        // src.m_features must be set at this point, because the stored counts are judged against
        // what the format expects.
        const MapFormatFeatures& features    = *src.m_features;
        // Keeps a list length only where the format stores one and it differs from the usual
        // count; -1 means nothing to remember. With a format count of 156, a list of 156 gives -1
        // and a list of 160 gives 160.
        const auto               storedCount = [](bool stored, size_t size, int32_t formatCount) {
            return stored && static_cast<int64_t>(size) != formatCount ? static_cast<int64_t>(size) : int64_t{-1};
        };
        config.m_allowedHeroesCount =
            storedCount(features.m_allowedHeroesSized, src.m_allowedHeroes.size(), features.m_heroesCount);
        config.m_allowedArtifactsCount =
            storedCount(features.m_allowedArtifactsSized, src.m_allowedArtifacts.size(), features.m_artifactsCount);
        config.m_heroSettingsCount =
            storedCount(features.m_customHeroDataSized, src.m_customHeroData.size(), features.m_heroesCount);
        // Tells which hero ids the database has a record for. It is computed once because both the
        // allowed heroes and the hero settings below need it.
        const std::vector<bool> heroes   = recordedIds(m_heroesByLegacyId);
        // convertAllowed further down skips ids without a record, so what the map says about them
        // is kept here. The last argument tells whether a length of its own was remembered just
        // above; spells and skills have none and pass false.
        config.m_allowedHeroesUnrecorded = unrecordedFlags(src.m_allowedHeroes, heroes, config.m_allowedHeroesCount >= 0);
        config.m_allowedArtifactsUnrecorded =
            unrecordedFlags(src.m_allowedArtifacts, recordedIds(m_artifactsByLegacyId), config.m_allowedArtifactsCount >= 0);
        config.m_allowedSpellsUnrecorded = unrecordedFlags(src.m_allowedSpells, recordedIds(m_spellsByLegacyId), false);
        config.m_allowedSkillsUnrecorded = unrecordedFlags(src.m_allowedSecSkills, recordedIds(m_secSkillsByLegacyId), false);
        // Hero settings of an id without a record cannot be enabled (see below): their characters
        // are all 0, kept with a stored count.
        if (config.m_heroSettingsCount >= 0) {
            // The settings are records and not flags, so their enabled marks are first copied into
            // a plain flag list of the kind unrecordedFlags takes.
            std::vector<uint8_t> enabled(src.m_customHeroData.size());
            for (size_t i = 0; i < enabled.size(); ++i)
                enabled[i] = src.m_customHeroData[i].m_enabled;
            config.m_heroSettingsUnrecorded = unrecordedFlags(enabled, heroes, true);
        }

        // The stored team count where the teams give another (see the native-to-legacy conversion).
        bool    teamsInUse = false;
        // 255 marks a player without a team and is left out, or it would become the highest team
        // number.
        int32_t maxTeam    = 0;
        for (const H3MPlayerInfo& player : src.m_players) {
            if (player.m_team != 255) {
                teamsInUse = true;
                maxTeam    = std::max<int32_t>(maxTeam, player.m_team);
            }
        }
        const int32_t fromTeams      = teamsInUse ? maxTeam + 1 : 0;
        // Teams 0, 1 and 1 imply 2 teams. A stored count of 2 says nothing new and becomes -1,
        // while a stored 3 is kept as 3.
        config.m_teamCount           = src.m_teamCount != fromTeams ? src.m_teamCount : -1;
        config.m_missingTrailerBytes = static_cast<int32_t>(src.m_missingTrailerBytes);
        config.m_trailer             = src.m_trailer;
    }

    // Conditions.
    {
        using VType                    = H3MVictoryCondition::Type;
        const H3MVictoryCondition& vc  = src.m_victoryCondition;
        ZRVictoryCondition&        out = dest.m_victoryCondition;
        // The number is cast directly, so the legacy and native enums must agree on their values;
        // the same holds for the loss condition below.
        out.m_type                     = static_cast<ZRVictoryCondition::Type>(vc.m_type);
        out.m_allowNormalVictory       = vc.m_allowNormalVictory;
        out.m_appliesToAI              = vc.m_appliesToAI;
        // Ids are looked up only for the condition types that use them. For other types the field
        // may hold a number without a record, and the lookup would then fail the whole map. The
        // plain numbers below need no such care and are copied for each type.
        if (vc.m_type == VType::ARTIFACT || vc.m_type == VType::TRANSPORTITEM)
            out.m_artID = findArtifact(vc.m_artID);
        if (vc.m_type == VType::GATHERTROOP)
            out.m_creature = {unit(vc.m_creatureID), static_cast<int32_t>(vc.m_creatureCount)};
        if (vc.m_type == VType::GATHERRESOURCE)
            out.m_resourceID = resource(vc.m_resourceID);
        out.m_resourceAmount = static_cast<int32_t>(vc.m_resourceAmount);
        out.m_pos            = ZRPos(vc.m_pos.m_x, vc.m_pos.m_y, vc.m_pos.m_z);
        out.m_hallLevel      = vc.m_hallLevel;
        out.m_castleLevel    = vc.m_castleLevel;
        out.m_days           = static_cast<int32_t>(vc.m_days);

        dest.m_lossCondition.m_type = static_cast<ZRLossCondition::Type>(src.m_lossCondition.m_type);
        dest.m_lossCondition.m_days = src.m_lossCondition.m_days;
        dest.m_lossCondition.m_pos =
            ZRPos(src.m_lossCondition.m_pos.m_x, src.m_lossCondition.m_pos.m_y, src.m_lossCondition.m_pos.m_z);
    }

    for (const H3MRumor& rumor : src.m_rumors)
        dest.m_rumors.push_back({rumor.m_name, rumor.m_text});

    // Players.
    MapTables tables;
    // Stopping before 255 keeps that index free for the owner "None". A listed player the database
    // lacks makes player() throw.
    for (size_t i = 0; i < src.m_players.size() && i < 255; ++i) {
        const H3MPlayerInfo&              legacy = src.m_players[i];
        const Core::LibraryPlayerConstPtr record = player(static_cast<uint8_t>(i));
        ZRPlayer&                         out    = dest.m_players[record];
        out.m_humanPossible                      = legacy.m_canHumanPlay;
        out.m_aiPossible                         = legacy.m_canComputerPlay;
        out.m_hasRandomHero                      = legacy.m_hasRandomHero;
        out.m_generateHeroAtMainTown             = legacy.m_generateHeroAtMainTown;
        out.m_generatedHeroTownFaction           = legacy.m_generatedHeroTownFaction;
        out.m_mainCustomHeroPortrait             = legacy.m_mainCustomHeroPortrait;
        out.m_mainCustomHeroName                 = legacy.m_mainCustomHeroName;
        out.m_placeholder                        = legacy.m_placeholder;
        out.m_unused1                            = legacy.m_unused1;
        out.m_isFactionRandom                    = legacy.m_isFactionRandom != 0;
        out.m_aiTactic                           = static_cast<ZRPlayer::AiTactic>(legacy.m_aiTactic);
        // The legacy 255 for no team becomes -1 in the native form.
        out.m_team                               = legacy.m_team == 255 ? -1 : legacy.m_team;
        for (const H3MPlayerInfo::HeroName& name : legacy.m_heroesNames)
            out.m_heroesNames.push_back({name.m_heroName, hero(name.m_heroId)});
        // The player record stores x two cells left of the town object's own position. Adding 2
        // here lets convertObject compare directly: a stored x of 10 becomes 12 and matches the
        // town placed at 12.
        if (legacy.m_hasMainTown)
            tables.mainTowns[record] =
                ZRPos(legacy.m_posOfMainTown.m_x + 2, legacy.m_posOfMainTown.m_y, legacy.m_posOfMainTown.m_z);
        // 255 means no main hero; leaving such players out keeps a hero with that id from being
        // marked as main.
        if (legacy.m_mainCustomHeroId != 255)
            tables.mainHeroes[record] = legacy.m_mainCustomHeroId;
        // Runs over the database's factions and not over the mask, so the list comes out in
        // database order. Factions without a legacy id or beyond the end of the mask are skipped,
        // and a bit without a faction record is dropped.
        for (const Core::LibraryFaction* faction : m_database->factions()->records()) {
            const int32_t l = faction->legacyId;
            if (l >= 0 && size_t(l) < legacy.m_allowedFactionsBitmask.size() && legacy.m_allowedFactionsBitmask[size_t(l)])
                out.m_startingFactions.push_back(faction);
        }
    }

    // Object defs, resolved against the database.
    auto& defIndex = tables.defsByClass;
    // A list comes into being with its first def, so one found in this index is never empty; the
    // fallback below relies on that when it takes front().
    for (const Core::LibraryObjectDef* def : m_database->objectDefs()->records())
        defIndex[{def->objId, def->subId}].push_back(def);

    // Finds the database def for each map def in falling order of trust: same id and type; same
    // class and subclass with equal soft terrains; same class and subclass with the same id; then
    // the first def of that class and subclass. One entry is added per legacy def whatever the
    // outcome, so def numbers stay valid.
    for (const H3MObjectDef& legacyDef : src.m_objectDefs) {
        Core::LibraryObjectDef c = convertDef(legacyDef);
        tables.converted.push_back(c);
        const Core::LibraryObjectDef* resolution = m_database->objectDefs()->find(c.id);
        // The same name is not enough: a map can use a known file for something of another type,
        // and linking it by name would give the object the wrong meaning.
        if (!resolution || resolution->type != c.type) {
            // The rejected name match is remembered just for the warning below, which tells a
            // reused name from a def that is wholly unknown.
            const Core::LibraryObjectDef* byId = resolution;
            resolution                         = nullptr;
            Kestrum::Logger(Kestrum::LogLevel::Notice) << "not good id (no match in ZR database): " << c.id;
            auto it = defIndex.find({c.objId, c.subId});
            if (it != defIndex.end()) {
                const auto& list = it->second;
                for (const Core::LibraryObjectDef* entry : list) {
                    // Equal soft terrains pick the variant drawn for the same ground; the first
                    // one in database order is taken.
                    if (entry->terrainsSoft == c.terrainsSoft) {
                        resolution = entry;
                        break;
                    }
                }
                if (!resolution) {
                    // Reached when no def has the same soft terrains. The name match rejected
                    // above for its type can still be chosen here, as long as its class and
                    // subclass agree.
                    for (const Core::LibraryObjectDef* entry : list) {
                        if (entry->id == c.id) {
                            resolution = entry;
                            break;
                        }
                    }
                }
                if (!resolution) {
                    // The last resort keeps the object working with the right class and subclass,
                    // though its look may differ, hence the warning.
                    resolution = list.front();
                    Kestrum::Logger(Kestrum::LogLevel::Warning)
                        << "no record found for type=" << c.type << ", id=" << c.objId << ", subId=" << c.subId << ", taking "
                        << resolution->id << " from DB";
                }
            } else if (byId) {
                // The resolution is already null here, so objects with this def are kept as
                // unknown by convertObject.
                Kestrum::Logger(Kestrum::LogLevel::Warning)
                    << "Def is corrupted/used for decoration, making database reference null:" << c.type << " sub:" << c.subId;
            }
        }
        // Null is a valid result and must stay so; convertObject tests it before using the def.
        c.substituteFor = resolution;
        dest.m_objectDefs.push_back(std::move(c));
    }

    // Objects.
    int32_t order = 0;
    // The objects are spread over many native lists. The running number passed along here ends up
    // in m_order and keeps their place in the legacy list.
    for (size_t index = 0; index < src.m_objects.size(); ++index, ++order) {
        const H3MObject& object = src.m_objects[index];
        auto             where  = [&] {
            // The def number is tested here because this text is also built when convertObject
            // fails on that very number.
            const std::string kind =
                object.m_defnum < tables.converted.size() ? " (" + objectKind(tables.converted[object.m_defnum].objId) + ")" : "";
            // The result reads like "Object 12 (monster) at", then the position and the message of
            // the error.
            return "Object " + std::to_string(index) + kind + " at "
                + ZRPos(object.m_pos.m_x, object.m_pos.m_y, object.m_pos.m_z).toPrintableString() + ": ";
        };
        locate(where, [&] { convertObject(src, object, order, tables, dest); });
    }

    // Allowed lists into the disabled maps; indexes the database does not know are skipped.
    auto convertAllowed = [&dest](const auto& records, const std::vector<uint8_t>& allowed, auto& disabled) {
        // The position is the record's legacy id. The loop stops at the shorter list, so neither
        // extra flags nor extra records are read out of bounds.
        for (size_t i = 0; i < allowed.size() && i < records.size(); ++i) {
            const auto* record = records[i];
            if (!record)
                continue;
            const bool water = dest.m_isWaterMap;
            // A forbidden record gets an entry only where it would otherwise be available: enabled
            // by default and, on a map without water, not water content. For one that is off
            // anyway the entry would say nothing.
            if (allowed[i] == 0) {
                if (record->isEnabledByDefault && (water || !record->isWaterContent))
                    disabled.m_data[record] = true;
            } else if (water || record->isWaterContent || !record->isEnabledByDefault) {
                // An explicit false switches on what the defaults might leave off. Ordinary
                // content that is enabled by default gets no entry on a map without water; on a
                // water map each allowed record gets one.
                disabled.m_data[record] = false;
            }
        }
    };
    convertAllowed(m_heroesByLegacyId, src.m_allowedHeroes, dest.m_disabledHeroes);
    convertAllowed(m_artifactsByLegacyId, src.m_allowedArtifacts, dest.m_disabledArtifacts);
    convertAllowed(m_spellsByLegacyId, src.m_allowedSpells, dest.m_disabledSpells);
    convertAllowed(m_secSkillsByLegacyId, src.m_allowedSecSkills, dest.m_disabledSkills);

    // Placeholder, disposed and custom heroes.
    for (uint8_t id : src.m_placeholderHeroes)
        dest.m_placeholderHeroes.push_back(requiredAt(m_heroesByLegacyId, id, "Placeholder hero"));
    // Each disposed hero must have a database record; a gap fails the conversion, as it does for
    // the placeholder heroes above.
    for (const H3MDisposedHero& legacy : src.m_disposedHeroes) {
        ZRDisposedHero out;
        out.m_heroId   = requiredAt(m_heroesByLegacyId, legacy.m_heroId, "Disposed hero");
        // 255 stands for no portrait of its own and becomes -1.
        out.m_portrait = legacy.m_portrait == 255 ? -1 : legacy.m_portrait;
        out.m_name     = legacy.m_name;
        out.m_players  = convertPlayerSet(legacy.m_players);
        dest.m_disposedHeroes.push_back(std::move(out));
    }
    // The position in the list is the hero's legacy id. Entries that are not enabled are skipped
    // before the lookup, so ids without a record do no harm unless the map really customises them.
    for (size_t i = 0; i < src.m_customHeroData.size(); ++i) {
        const H3MCustomHeroData& legacy = src.m_customHeroData[i];
        if (!legacy.m_enabled)
            continue;
        ZRHeroData           out;
        Core::AdventureHero& hero = out.m_army.hero;
        hero.library              = requiredAt(m_heroesByLegacyId, int64_t(i), "Custom hero");
        out.m_hasExp              = legacy.m_hasExp;
        out.m_hasCustomBio        = legacy.m_hasCustomBio;
        out.m_hasSecSkills        = legacy.m_hasSkills;
        out.m_hasPrimSkills       = legacy.m_primSkillSet.m_hasCustomPrimSkills;
        out.m_hasSpells           = legacy.m_spellSet.m_hasCustomSpells;
        out.m_hasArts             = legacy.m_artSet.m_hasArts;
        out.m_sex                 = legacy.m_sex == 255 ? -1 : legacy.m_sex;
        // The flags are copied in full above, but a value follows only when its flag is set.
        // Whatever the legacy record holds behind an unset flag is left behind.
        if (out.m_hasExp)
            hero.experience = legacy.m_exp;
        if (out.m_hasCustomBio)
            out.m_bio = legacy.m_bio;
        if (out.m_hasSecSkills)
            hero.secSkills = convertSkills(legacy.m_skills);
        if (out.m_hasPrimSkills)
            convertPrimary(legacy.m_primSkillSet.m_primSkills, hero.primary);
        // The settings hold a full spell set and not a spell byte, so a flagged spell without a
        // record throws.
        if (out.m_hasSpells)
            convertSpellSet(legacy.m_spellSet, false, out);
        if (out.m_hasArts)
            convertArtifactSet(legacy.m_artSet, hero);
        dest.m_customHeroes.push_back(std::move(out));
    }

    for (const H3MGlobalEvent& event : src.m_globalEvents)
        dest.m_globalEvents.push_back(convertGlobalEvent(event));
    // The position in this list has to match the legacy one, so each entry is copied, also when
    // its values are 0.
    for (const H3MCustomHeroDataExt& ext : src.m_customHeroDataExt) {
        ZRCustomHeroDataExt out;
        out.m_unknown1 = static_cast<decltype(out.m_unknown1)>(ext.m_unknown1);
        out.m_unknown2 = static_cast<decltype(out.m_unknown2)>(ext.m_unknown2);
        dest.m_customHeroDataExt.push_back(out);
    }

    // Needs nothing but the dimensions set at the top and the terrain table, and is independent of
    // the objects.
    convertTiles(src, dest);
}

// Turns one legacy object into one entry of one native list. It resolves the object's def, sets up
// small helpers that fill the common fields, and then branches on the legacy class. Each handled
// class returns from its case; classes without a case drop through to the generic obstacle and
// visitable handling at the end.
void H3MToZRConverter::convertObject(
    const H3MMap& src, const H3MObject& object, int32_t order, const MapTables& tables, ZRMap& dest) const
{
    (void)src;
    // tables.converted has the same length as dest.m_objectDefs, so this one test covers both
    // accesses below.
    if (object.m_defnum >= dest.m_objectDefs.size())
        throw std::out_of_range("def number " + std::to_string(object.m_defnum) + " is beyond the "
            + std::to_string(dest.m_objectDefs.size()) + " defs");
    const size_t                   defnum = object.m_defnum;
    // U is the map's own def and D its match in the database. Class and subclass are read from U,
    // so a substitute cannot change what the object is; D supplies the links to mapped content.
    const Core::LibraryObjectDef&  U      = tables.converted[defnum];
    Core::LibraryObjectDefConstPtr D      = dest.m_objectDefs[defnum].substituteFor;
    ZRMap::Objects&                lists  = dest.m_objects;

    // The forced index remembers which of the map's defs the object used, even when the database
    // stands in with another one.
    Core::ObjectDefIndex defIndex;
    defIndex.forcedIndex = static_cast<int32_t>(defnum);
    // Captures defIndex by reference, so the substitution and variant entered further down are
    // included. The typed cases therefore have to call it after those lines.
    auto common          = [&](ZRCommonObject& out) {
        out.m_pos      = ZRPos(object.m_pos.m_x, object.m_pos.m_y, object.m_pos.m_z);
        out.m_order    = order;
        out.m_defIndex = defIndex;
    };
    // Keeps an object that cannot be given a native type. Its def id and its data go along as
    // JSON, so nothing but the meaning is lost.
    auto unknown = [&] {
        ZRUnknownObject out;
        common(out);
        out.m_defId = U.id;
        // A MapObjectSimple is left out of the JSON dump, and an object can have no data at all;
        // both give an entry without legacy data.
        if (object.m_impl && !dynamic_cast<const MapObjectSimple*>(object.m_impl.get()))
            object.m_impl->toJson(out.m_legacyData);
        lists.m_unknownObjects.push_back(std::move(out));
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "unknown def:" << describeDef(U);
    };
    // Has to come before the first use of D, which is null for defs that found no match.
    if (!D) {
        unknown();
        return;
    }
    // The matched def can itself stand for another one. This is followed for one step, and the key
    // is saved before D is overwritten, since it belongs to the def being left.
    if (D->substituteFor) {
        defIndex.substitution = D->substituteKey;
        D                     = D->substituteFor;
    }
    // Read after the step above, so the variant belongs to the def that is finally used.
    defIndex.variant = D->mappingKey;

    auto visitableIds = [&](ZRCommonVisitable& out) {
        common(out);
        // Exactly one of the two links is set: the mapped visitable when the content has one,
        // otherwise the def itself.
        if (D->mappedMapVisitable)
            out.m_visitableId = D->mappedMapVisitable;
        else
            out.m_fixedDef = D;
    };
    auto plainVisitable = [&] {
        ZRVisitable out;
        visitableIds(out);
        lists.m_visitables.push_back(std::move(out));
    };
    auto rewardVisitable = [&] {
        ZRVisitable out;
        visitableIds(out);
        // The reward data is optional here, unlike in the cases that use recordAs: an object
        // without it becomes a plain visitable and no error.
        if (auto* record = dynamic_cast<const MapVisitableWithReward*>(object.m_impl.get()))
            convertVisitableReward(*record, out);
        lists.m_visitables.push_back(std::move(out));
    };
    // x moves from the def's anchor to its first visitable cell.
    auto visitPos = [&](ZRCommonObject& out) { out.m_pos.m_x += firstVisitShift(U); };
    // The owner of a record with an owner byte; a byte that names no player of the database leaves
    // the object without an owner and is kept for the way back.
    auto recordOwner = [&](int32_t& legacyOwner) {
        // A byte of 9 with no player 9 in the database sets legacyOwner to 9 and gives the player
        // "None". For a known player legacyOwner is left as it was. Cases that call player()
        // directly throw for such a byte instead.
        const uint8_t owner = recordAs<MapObjectWithOwner>(object, "owner").m_owner;
        if (m_playersByIndex.contains(owner))
            return player(owner);
        legacyOwner = owner;
        return player(255);
    };

    const int32_t objId = U.objId;
    const int32_t subId = U.subId;
    switch (objId) {
        case 5:
        case 93: {
            const auto& record = recordAs<MapArtifact>(object, "artifact");
            ZRArtifact  out;
            common(out);
            // An artifact is named by the subclass of its def, a scroll by the spell in its
            // record.
            if (objId == 5) {
                out.m_id = findArtifact(static_cast<uint32_t>(subId));
            } else {
                const Core::LibrarySpellConstPtr scrollSpell = requiredAt(m_spellsByLegacyId, record.m_spellId, "Spell");
                // The scroll is looked up by name: the prefix followed by the spell's own id. This
                // is a different route from the packed ids that findArtifact handles.
                out.m_id                                     = m_database->artifacts()->find("sod.artifact." + scrollSpell->id);
                if (!out.m_id)
                    throw std::runtime_error("spell '" + scrollSpell->id + "' has no scroll artifact in the database");
            }
            out.m_messageWithBattle = convertMessageWithBattle(record.m_message);
            out.m_pickupCondition1  = record.m_pickupCondition1;
            out.m_pickupCondition2  = record.m_pickupCondition2;
            lists.m_artifacts.push_back(std::move(out));
            return;
        }
        case 6: {
            const auto& record = recordAs<MapPandora>(object, "pandora box");
            ZRPandora   out;
            common(out);
            out.m_reward            = convertReward(record.m_reward);
            out.m_messageWithBattle = convertMessageWithBattle(record.m_message);
            out.m_unknown1          = record.m_unknown1;
            lists.m_pandoras.push_back(std::move(out));
            return;
        }
        // These classes can carry reward fields in their record. They share one helper, which also
        // copes when the fields are absent.
        case 7:
        case 12:
        case 22:
        case 29:
        case 39:
        case 63:
        case 82:
        case 86:
        case 101:
        case 102:
        case 104:
        case 105:
        case 108:
        case 145: rewardVisitable(); return;
        case 16:
        case 24:
        case 25:
        case 84:
        case 85: {
            const auto&                    record  = recordAs<MapObjectCreatureBank>(object, "creature bank");
            Core::LibraryObjectDefConstPtr bankDef = D->mappedMapBank ? D : nullptr;
            if (!bankDef) {
                // A bank drawn with a def the content gives another object: the bank of its class
                // and subclass, the map's own def kept through the forced index.
                auto it = tables.defsByClass.find({objId, subId});
                // The test for an empty bankDef inside the loop makes the first bank in database
                // order win.
                if (it != tables.defsByClass.end())
                    for (Core::LibraryObjectDefConstPtr entry : it->second)
                        if (!bankDef && entry->mappedMapBank)
                            bankDef = entry;
            }
            if (!bankDef)
                throw std::runtime_error("Missing bank def mapping:" + dest.m_objectDefs[defnum].id);
            ZRBank out;
            common(out);
            // A borrowed def supplies its own mapping key and no substitution, while the forced
            // index still points at the map's def.
            if (bankDef != D)
                out.m_defIndex = {bankDef->mappingKey, {}, defIndex.forcedIndex};
            out.m_id = bankDef->mappedMapBank;
            // A stored "none" leaves the guards at their default, and the upgrade byte is then not
            // read. The byte counts only for banks that have a stack to upgrade: 255 is random, 1
            // is yes and anything else is no.
            if (record.m_content != s_h3mNone) {
                out.m_guardsVariant = static_cast<int32_t>(record.m_content);
                if (out.m_id->upgradedStackIndex != -1)
                    out.m_upgradedStack = record.m_upgraded == 255 ? ZRBank::UpgradedStack::Random
                        : record.m_upgraded == 1                   ? ZRBank::UpgradedStack::Yes
                                                                   : ZRBank::UpgradedStack::No;
            }
            for (uint32_t id : record.m_artifacts)
                out.m_artifacts.push_back(findArtifact(id));
            lists.m_banks.push_back(std::move(out));
            return;
        }
        case 17:
        case 18:
        case 19:
        case 20:
        case 106: {
            ZRDwelling out;
            common(out);
            // Class 106 is not asked for an owner, since recordOwner throws when the record has
            // none.
            if (objId != 106)
                out.m_player = recordOwner(out.m_legacyOwner);
            out.m_id = D->mappedDwelling;
            lists.m_dwellings.push_back(std::move(out));
            return;
        }
        case 26: {
            const auto&  record = recordAs<MapEvent>(object, "event");
            ZRLocalEvent out;
            common(out);
            out.m_players          = convertPlayerSet(record.m_players);
            out.m_message          = convertMessageWithBattle(record.m_message);
            out.m_reward           = convertReward(record.m_reward);
            out.m_computerActivate = record.m_computerActivate != 0;
            out.m_removeAfterVisit = record.m_removeAfterVisit != 0;
            out.m_humanActivate    = record.m_humanActivate != 0;
            lists.m_localEvents.push_back(std::move(out));
            return;
        }
        case 33:
        case 219: {
            const auto& record = recordAs<MapGarison>(object, "garrison");
            ZRGarison   out;
            visitableIds(out);
            // Uses player() directly, so an owner the database lacks fails the object here and is
            // not kept as a raw byte.
            out.m_player         = player(record.m_owner);
            out.m_removableUnits = record.m_removableUnits;
            out.m_garison        = convertSquad(record.m_garison.m_stacks);
            lists.m_garisons.push_back(std::move(out));
            return;
        }
        case 34:
        case 62:
        case 70: {
            const auto& record = recordAs<MapHero>(object, "hero");
            ZRHero      out;
            common(out);
            // A hero stands one column left of the position the format stores, whatever def draws
            // it; a prison stands on its def's visitable cell.
            if (objId == 62)
                visitPos(out);
            else
                out.m_pos.m_x -= 1;
            // These marks come from the class and subclass alone: 70 is a random hero, 62 a
            // prison, and a prison of subclass 1 a camp.
            out.m_isRandom = objId == 70;
            out.m_isPrison = objId == 62;
            out.m_isCamp   = objId == 62 && subId == 1;
            out.m_player   = player(record.m_playerOwner);
            {
                // Relies on the player step having run first. An owner without an entry, such as
                // "None", has no main hero.
                auto it      = tables.mainHeroes.find(out.m_player);
                out.m_isMain = it != tables.mainHeroes.end() && it->second == record.m_subID;
            }
            out.m_questIdentifier  = record.m_questIdentifier;
            out.m_unknown1         = record.m_unknown1;
            out.m_unknown2         = record.m_unknown2;
            // 255 stands for no patrol and becomes -1, which tells it apart from a radius of 0.
            out.m_patrolRadius     = record.m_patrolRadius == 255 ? -1 : record.m_patrolRadius;
            out.m_groupedFormation = record.m_formation != 0;

            ZRHeroData&          data = out.m_data;
            Core::AdventureHero& hero = data.m_army.hero;
            // A random hero has no record to link, so the lookup is skipped for class 70; for the
            // others a missing record is an error.
            hero.library              = objId == 70 ? nullptr : requiredAt(m_heroesByLegacyId, record.m_subID, "Hero");
            data.m_hasExp             = record.m_hasExp;
            data.m_hasName            = record.m_hasName;
            data.m_hasCustomBio       = record.m_hasCustomBio;
            data.m_hasPortrait        = record.m_hasPortrait;
            data.m_hasPrimSkills      = record.m_primSkillSet.m_hasCustomPrimSkills;
            data.m_hasSpells          = record.m_spellSet.m_hasCustomSpells;
            data.m_hasSecSkills       = record.m_hasSecSkills;
            data.m_hasArmy            = record.m_hasArmy;
            data.m_hasArts            = record.m_artSet.m_hasArts;
            data.m_sex                = record.m_sex == 255 ? -1 : record.m_sex;
            // Follows the same rule as the custom heroes: the value is taken only behind its flag,
            // so the defaults stay where the map sets nothing.
            if (data.m_hasExp)
                hero.experience = record.m_exp;
            if (data.m_hasName)
                data.m_name = record.m_name;
            if (data.m_hasCustomBio)
                data.m_bio = record.m_bio;
            if (data.m_hasPortrait)
                data.m_portrait = record.m_portrait;
            if (data.m_hasSecSkills)
                hero.secSkills = convertSkills(record.m_secSkills);
            if (data.m_hasPrimSkills)
                convertPrimary(record.m_primSkillSet.m_primSkills, hero.primary);
            if (data.m_hasArmy)
                data.m_army.squad = convertSquad(record.m_garison.m_stacks);
            // Only a format with a spell byte lets an unknown spell survive as a number. Missing
            // features count as a format without one.
            if (data.m_hasSpells)
                convertSpellSet(record.m_spellSet, src.m_features && src.m_features->m_heroSpellByte, data);
            if (data.m_hasArts)
                convertArtifactSet(record.m_artSet, hero);
            // Heroes, like towns, live in lists of the map itself and not among dest.m_objects.
            dest.m_wanderingHeroes.push_back(std::move(out));
            return;
        }
        case 36: {
            ZRGrail out;
            common(out);
            out.m_radius = static_cast<int32_t>(recordAs<MapGrail>(object, "grail").m_radius);
            lists.m_grails.push_back(std::move(out));
            return;
        }
        case 42:
        case 87: {
            ZRControlledVisitable out;
            visitableIds(out);
            out.m_player = recordOwner(out.m_legacyOwner);
            lists.m_controlledVisitables.push_back(std::move(out));
            return;
        }
        case 53:
        case 220:
            // Subclasses up to 6 are mines of one fixed resource; from 7 on the mine is abandoned
            // and its record has other data. The split must come before recordAs, as each kind has
            // its own record type.
            if (subId > 6) {
                const auto&     record = recordAs<MapAbandonedMine>(object, "abandoned mine");
                ZRAbandonedMine out;
                visitableIds(out);
                // The position of a flag is the resource's legacy id. A set flag for a resource
                // without a record is an error.
                for (size_t i = 0; i < record.m_resourceBits.size(); ++i) {
                    if (record.m_resourceBits[i])
                        out.m_resources.push_back(requiredAt(m_resourcesByLegacyId, int64_t(i), "Resource"));
                }
                out.m_customGuards = record.m_customGuards != 0;
                out.m_creatureId   = record.m_creatureId;
                out.m_countMin     = record.m_countMin;
                out.m_countMax     = record.m_countMax;
                lists.m_abandonedMines.push_back(std::move(out));
            } else {
                ZRMine out;
                common(out);
                out.m_player = recordOwner(out.m_legacyOwner);
                out.m_id     = D->mappedResourceMine;
                // A mine drawn with a def the content gives another object: the subclass is the
                // resource, as for the content's mines; the map's def is kept through the forced index.
                if (!out.m_id)
                    out.m_id = requiredAt(m_resourcesByLegacyId, subId, "Resource");
                lists.m_mines.push_back(std::move(out));
            }
            return;
        case 54:
        case 71:
        case 72:
        case 73:
        case 74:
        case 75:
        case 162:
        case 163:
        case 164: {
            const auto& record = recordAs<MapMonster>(object, "monster");
            ZRMonster   out;
            common(out);
            // With a first visitable cell one column left of the anchor, a stored x of 10 becomes
            // 9.
            visitPos(out);
            out.m_count = record.m_count;
            // Only class 54 names its unit, through the subclass. The others are random by level,
            // counted from 0: classes 71 to 75 give 0 to 4, and 162 to 164 give 5 to 7.
            if (objId == 54)
                out.m_id = requiredAt(m_unitsByLegacyId, subId, "Unit");
            else
                out.m_randomLevel = objId <= 75 ? objId - 71 : objId - 162 + 5;
            out.m_questIdentifier = record.m_questIdentifier;
            // The five fixed attitudes become ranges of aggression, and 5 means an exact value,
            // stored as a range of one number. Any other code leaves the defaults.
            switch (record.m_joinAppeal) {
                case 0: out.m_aggressionMin = 0, out.m_aggressionMax = 0; break;
                case 1: out.m_aggressionMin = 1, out.m_aggressionMax = 7; break;
                case 2: out.m_aggressionMin = 1, out.m_aggressionMax = 10; break;
                case 3: out.m_aggressionMin = 4, out.m_aggressionMax = 10; break;
                case 4: out.m_aggressionMin = 10, out.m_aggressionMax = 10; break;
                case 5:
                    out.m_aggressionMin = static_cast<int32_t>(record.m_aggressionExact);
                    out.m_aggressionMax = out.m_aggressionMin;
                    break;
                default: break;
            }
            out.m_joinOnlyForMoney  = record.m_joinOnlyForMoney;
            out.m_joinPercent       = static_cast<int32_t>(record.m_joinPercent);
            out.m_neverFlees        = record.m_neverFlees;
            out.m_notGrowingTeam    = record.m_notGrowingTeam;
            out.m_quantityMode      = record.m_quantityMode;
            out.m_quantityByAiValue = record.m_quantityByAiValue;
            // The exact aggression is kept where the range alone would not give it back.
            const uint32_t exact   = record.m_aggressionExact;
            // With attitude 5 and an exact 6, the range 6 to 6 already says it all, so "none" is
            // stored. An exact 0 or 10 gives the same range as attitude 0 or 4 and must be kept to
            // tell them apart. For other attitudes anything but "none" is kept.
            const bool     implied = record.m_joinAppeal == 5 ? exact != 0 && exact != 10 : exact == s_h3mNone;
            out.m_aggressionExact  = implied ? s_h3mNone : exact;
            // Read as signed so that all bits set compares as -1, the random choice; 1 is yes and
            // any other value is no.
            const int32_t upgraded = static_cast<int32_t>(record.m_upgradedStack);
            out.m_upgradedStack    = upgraded == -1 ? ZRMonster::UpgradedStack::Random
                   : upgraded == 1                  ? ZRMonster::UpgradedStack::Yes
                                                    : ZRMonster::UpgradedStack::No;
            const int32_t split    = static_cast<int32_t>(record.m_splitStack);
            using Split            = ZRMonster::SplitStackType;
            // 0 and the negative codes -1 to -3 are modes. Any other value is the number of stacks
            // itself, so 4 gives Exact with 4.
            switch (split) {
                case -1: out.m_splitStackType = Split::Invalid; break;
                case -3: out.m_splitStackType = Split::Average; break;
                case 0: out.m_splitStackType = Split::OneMore; break;
                case -2: out.m_splitStackType = Split::OneLess; break;
                default:
                    out.m_splitStackType  = Split::Exact;
                    out.m_splitStackExact = split;
                    break;
            }
            out.m_hasMessage = record.m_hasMessage;
            // Message, artifact and resources come as one block. Without the flag none of them is
            // read, so leftovers cannot turn into a reward.
            if (record.m_hasMessage) {
                out.m_message = record.m_message;
                if (record.m_artID != s_h3mNone) {
                    Core::ArtifactFilter filter;
                    filter.only.push_back(findArtifact(record.m_artID));
                    out.m_reward.artifacts.push_back(std::move(filter));
                }
                out.m_reward.resources = convertResourceSet(record.m_resourceSet.m_resourceAmount);
            }
            lists.m_monsters.push_back(std::move(out));
            return;
        }
        case 59:
        case 91: {
            ZRSign out;
            visitableIds(out);
            out.m_text = recordAs<MapSignBottle>(object, "sign").m_message;
            lists.m_signs.push_back(std::move(out));
            return;
        }
        case 65:
        case 66:
        case 67:
        case 68:
        case 69: {
            const auto&      record = recordAs<MapArtifact>(object, "artifact");
            ZRRandomArtifact out;
            common(out);
            // The class gives the type directly: 65 becomes 1 and 69 becomes 5, so the enum must
            // keep that order.
            out.m_type              = static_cast<ZRRandomArtifact::Type>(objId - 65 + 1);
            out.m_messageWithBattle = convertMessageWithBattle(record.m_message);
            out.m_pickupCondition1  = record.m_pickupCondition1;
            out.m_pickupCondition2  = record.m_pickupCondition2;
            lists.m_artifactsRandom.push_back(std::move(out));
            return;
        }
        case 76:
        case 79: {
            const auto& record = recordAs<MapResource>(object, "resource");
            // A random resource keeps the stored amount, since the pile size depends on a resource
            // that is not yet known.
            if (objId == 76) {
                ZRRandomResource out;
                common(out);
                out.m_amount            = record.m_amount;
                out.m_messageWithBattle = convertMessageWithBattle(record.m_message);
                lists.m_resourcesRandom.push_back(std::move(out));
            } else {
                ZRResource out;
                common(out);
                out.m_id                = requiredAt(m_resourcesByLegacyId, subId, "Resource");
                // The map stores piles and the native form units: a stored 5 with a pile size of
                // 100 gives 500. The resource must be resolved first, as it supplies the size.
                out.m_amount            = record.m_amount * static_cast<uint32_t>(out.m_id->pileSize);
                out.m_messageWithBattle = convertMessageWithBattle(record.m_message);
                lists.m_resources.push_back(std::move(out));
            }
            return;
        }
        case 77:
        case 98: {
            const auto& record = recordAs<MapTown>(object, "town");
            ZRTown      out;
            common(out);
            out.m_player     = player(record.m_playerOwner);
            out.m_randomTown = objId == 77;
            // A random town keeps its def as identity; for a fixed one the subclass is the
            // faction's legacy id and must have a record.
            if (objId == 77)
                out.m_randomId = D;
            else
                out.m_factionId = requiredAt(m_factionsByLegacyId, subId, "Faction");
            out.m_questIdentifier          = record.m_questIdentifier;
            out.m_hasFort                  = record.m_hasFort;
            out.m_spellResearch            = record.m_spellResearch;
            out.m_hasCustomBuildings       = record.m_hasCustomBuildings;
            out.m_hasGarison               = record.m_hasGarison;
            out.m_hasName                  = record.m_hasName;
            out.m_name                     = record.m_name;
            out.m_alignment                = record.m_alignment == 255 ? -1 : record.m_alignment;
            out.m_groupedFormation         = record.m_formation != 0;
            out.m_obligatorySpells         = record.m_obligatorySpells;
            out.m_possibleSpells           = record.m_possibleSpells;
            out.m_somethingBuildingRelated = record.m_somethingBuildingRelated;
            {
                // Compares with the position prepared in the player step, so common() must have
                // set m_pos before and the town must not be shifted in between.
                auto it      = tables.mainTowns.find(out.m_player);
                out.m_isMain = it != tables.mainTowns.end() && it->second == out.m_pos;
            }
            // Both lists are indexed by the building's legacy id and count only with the custom
            // flag. A flagged building without a record is an error.
            if (record.m_hasCustomBuildings) {
                for (size_t i = 0; i < record.m_builtBuildings.size(); ++i)
                    if (record.m_builtBuildings[i])
                        out.m_buildings.push_back(requiredAt(m_buildingsByLegacyId, int64_t(i), "Building"));
                for (size_t i = 0; i < record.m_forbiddenBuildings.size(); ++i)
                    if (record.m_forbiddenBuildings[i])
                        out.m_forbiddenBuildings.push_back(requiredAt(m_buildingsByLegacyId, int64_t(i), "Building"));
            }
            // Only the resources are resolved here. Players, buildings and creature amounts keep
            // their legacy lists, unlike the players of a global event.
            for (const H3MTownEvent& legacy : record.m_events) {
                ZRTownEvent event;
                event.m_name             = legacy.m_name;
                event.m_message          = legacy.m_message;
                event.m_resources        = convertResourceSet(legacy.m_resourceSet.m_resourceAmount);
                event.m_players          = legacy.m_players;
                event.m_humanAffected    = legacy.m_humanAffected;
                event.m_computerAffected = legacy.m_computerAffected;
                event.m_firstOccurence   = legacy.m_firstOccurence;
                event.m_nextOccurence    = legacy.m_nextOccurence;
                event.m_buildings        = legacy.m_buildings;
                event.m_creaturesAmounts = legacy.m_creaturesAmounts;
                event.m_unknown1         = legacy.m_unknown1;
                event.m_unknown2         = legacy.m_unknown2;
                event.m_unknown3         = legacy.m_unknown3;
                event.m_unknown4         = legacy.m_unknown4;
                out.m_events.push_back(std::move(event));
            }
            if (record.m_hasGarison)
                out.m_garison = convertSquad(record.m_garison.m_stacks);
            dest.m_towns.push_back(std::move(out));
            return;
        }
        case 81: {
            const auto& record = recordAs<MapScholar>(object, "scholar");
            ZRScholar   out;
            visitableIds(out);
            // 255 is the random scholar and has no detail to read. For the others the type says
            // what m_bonusId means, so it is looked up as a skill or spell only under type 1 or 2.
            if (record.m_bonusType == 255) {
                out.m_type = ZRScholar::Type::Random;
            } else {
                out.m_type = static_cast<ZRScholar::Type>(record.m_bonusType);
                if (record.m_bonusType == 0)
                    out.m_primaryType = static_cast<Core::HeroPrimaryParamType>(record.m_bonusId);
                else if (record.m_bonusType == 1)
                    out.m_skillId = requiredAt(m_secSkillsByLegacyId, record.m_bonusId, "Secondary skill");
                else if (record.m_bonusType == 2)
                    out.m_spellId = requiredAt(m_spellsByLegacyId, record.m_bonusId, "Spell");
            }
            lists.m_scholars.push_back(std::move(out));
            return;
        }
        case 83: {
            const auto& record = recordAs<MapSeerHut>(object, "seer hut");
            ZRQuestHut  out;
            visitableIds(out);
            // Each legacy entry holds reward and quest together; it is split into a pair, and the
            // order within both lists is kept.
            for (const H3MSeerHutEntry& entry : record.m_questsOneTime)
                out.m_questsOneTime.push_back({convertSeerReward(entry), convertQuest(entry.m_quest)});
            for (const H3MSeerHutEntry& entry : record.m_questsRecurring)
                out.m_questsRecurring.push_back({convertSeerReward(entry), convertQuest(entry.m_quest)});
            lists.m_questHuts.push_back(std::move(out));
            return;
        }
        case 88:
        case 89:
        case 90: {
            const auto& record = recordAs<MapShrine>(object, "shrine");
            ZRShrine    out;
            visitableIds(out);
            // 255 means a random spell, and the class gives its level: 88 is 1, or 4 for subclass
            // 3, 89 is 2 and 90 is 3.
            if (record.m_spell != 255)
                out.m_spellId = requiredAt(m_spellsByLegacyId, record.m_spell, "Spell");
            else
                out.m_randomLevel = objId == 88 ? (subId == 3 ? 4 : 1) : objId - 87;
            lists.m_shrines.push_back(std::move(out));
            return;
        }
        case 113: {
            const auto& record = recordAs<MapWitchHut>(object, "witch hut");
            ZRSkillHut  out;
            visitableIds(out);
            // The flag's position is the skill's legacy id, so flags 0 and 3 give a list of two
            // skills. An allowed skill without a record is an error.
            for (size_t i = 0; i < record.m_allowedSkills.size(); ++i)
                if (record.m_allowedSkills[i])
                    out.m_skillIds.push_back(requiredAt(m_secSkillsByLegacyId, int64_t(i), "Secondary skill"));
            out.m_unusedSkillBits = record.m_unusedSkillBits;
            lists.m_skillHuts.push_back(std::move(out));
            return;
        }
        case 212:
        case 215:
            // Class 212 holds three kinds of object told apart by subclass: 1000 asks for a quest
            // like class 215, 1001 carries reward fields, and the rest are plain.
            if (objId == 215 || subId == 1000) {
                ZRQuestGuard out;
                visitableIds(out);
                out.m_quest = convertQuest(recordAs<MapQuestGuard>(object, "quest guard").m_quest);
                lists.m_questGuards.push_back(std::move(out));
            } else if (subId == 1001) {
                rewardVisitable();
            } else {
                plainVisitable();
            }
            return;
        case 146:
            if (subId == 0)
                rewardVisitable();
            else
                plainVisitable();
            return;
        case 214: {
            const auto&       record = recordAs<MapHeroPlaceholder>(object, "hero placeholder");
            ZRHeroPlaceholder out;
            common(out);
            out.m_player    = player(record.m_owner);
            // The hero stays a legacy number and is not looked up, so a value that names no hero
            // passes through to the native map.
            out.m_hero      = record.m_hero;
            out.m_powerRank = record.m_powerRank;
            out.m_hasArmy   = record.m_hasArmy;
            // The formats that store the army store it with or without the flag.
            out.m_garison = convertSquad(record.m_garison.m_stacks);
            for (uint32_t id : record.m_bagSlots)
                out.m_bagSlots.push_back(findArtifact(id));
            lists.m_heroPlaceholders.push_back(std::move(out));
            return;
        }
        case 216:
        case 217:
        case 218: {
            const auto&      record = recordAs<MapDwelling>(object, "random dwelling");
            ZRRandomDwelling out;
            common(out);
            // The dwelling is not settled yet, so the def itself is stored; faction and level
            // limits are copied as stored, without a lookup.
            out.m_id          = D;
            out.m_player      = player(record.m_owner);
            out.m_hasFaction  = record.m_hasFaction;
            out.m_hasLevel    = record.m_hasLevel;
            out.m_factionId   = record.m_factionId;
            out.m_factionMask = record.m_factionMask;
            out.m_minLevel    = record.m_minLevel;
            out.m_maxLevel    = record.m_maxLevel;
            lists.m_randomDwellings.push_back(std::move(out));
            return;
        }
        default: break;
    }
    // Reached only by classes without a case above. A def mapped to an obstacle wins over one
    // mapped to a visitable, and one with neither is kept as unknown.
    if (D->mappedMapObstacle) {
        ZRObstacle out;
        common(out);
        out.m_id = D->mappedMapObstacle;
        lists.m_obstacles.push_back(std::move(out));
    } else if (D->mappedMapVisitable) {
        plainVisitable();
    } else {
        unknown();
    }
}

// Entry point for a single map. dest must come with its m_database set, as the converter refuses
// null; the other contents of dest are replaced. Building the converter reads the whole set of id
// tables, so a caller with many maps can keep one converter and call convertMap on it.
void convertH3MToZR(const H3MMap& src, ZRMap& dest)
{
    H3MToZRConverter converter(dest.m_database);
    converter.convertMap(src, dest);
}

}
