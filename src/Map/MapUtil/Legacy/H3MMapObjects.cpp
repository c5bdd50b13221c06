/*
 * Reads and writes the binary bodies of the placed objects, and creates the body that fits a def's
 * class and subclass. createMapObject picks the type; its readBinary and writeBinary then go
 * through the fields in stream order, while the map's features, taken from the stream, decide
 * which optional fields exist and how wide the ids are. Nothing in the bytes names a field, so the
 * two methods of a type must keep the same order and conditions. Reserved bytes are skipped on
 * reading and written as zeros. The prepareArrays methods give lists the format's length even
 * where a body leaves them unread.
 */
#include "Legacy/H3MMapObjects.hpp"

#include "Legacy/H3MObjectStream.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"
#include "Legacy/MapFormatFeatures.hpp"

#include "ByteOrderStream.hpp"
#include "JsonTextWriter.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

using Kestrum::ByteOrderDataStream;
using namespace Detail;

namespace {

// These lengths do not depend on the format. s_buildings and s_mineFlags count single bits, 6 and
// 4 bytes in the stream, while s_townSpells counts bytes and s_forSale counts 4-byte values.
constexpr size_t s_buildings  = 48;
constexpr size_t s_townSpells = 9;
constexpr size_t s_forSale    = 7;
constexpr size_t s_mineFlags  = 32;

// A negative count becomes 0; cast directly, -1 would turn into the largest size_t and the resize
// would fail.
size_t count(int32_t featureCount)
{
    return static_cast<size_t>(std::max(featureCount, 0));
}

// Used for the artifacts of rewards and quests, whose ids may take up to 4 bytes.
uint64_t artWidth(const MapFormatFeatures& features)
{
    return sizedIdBytes(clampWidth(features.m_artifactIdSize, 1, 4));
}

// Starts from the same feature as artWidth but is held to 2 bytes. A monster's artifact uses this
// one, so the two must not be swapped even though they agree for small widths.
uint64_t art2Width(const MapFormatFeatures& features)
{
    return sizedIdBytes(clampWidth(features.m_artifactIdSize, 1, 2));
}

// Serves the creature reward of a seer hut, where a 2-byte amount follows the id.
uint64_t cre2Width(const MapFormatFeatures& features)
{
    return sizedIdBytes(clampWidth(features.m_creatureIdSize, 1, 2));
}

void readU32Elements(ByteOrderDataStream& stream, std::vector<uint32_t>& list, size_t size)
{
    // requireBytes stands before the resize, so that a length the stream cannot fill is refused
    // before memory is taken for it.
    requireBytes(stream, size, 4, "Value list");
    list.resize(size);
    stream.readUInt32Elements(list);
}

void readBytes(ByteOrderDataStream& stream, std::vector<uint8_t>& list, size_t size)
{
    requireBytes(stream, size, 1, "Byte list");
    list.resize(size);
    stream.readBlock(list.data(), list.size());
}

// Writes as many bytes as the list has, without comparing with the format's count. The length is
// the caller's duty; a wrong one shifts the fields behind it when the body is read again.
void writeBytes(ByteOrderDataStream& stream, const std::vector<uint8_t>& list)
{
    stream.writeBlock(list.data(), list.size());
}

// size counts flags and not bytes, so 32 flags take 4 bytes of the stream.
void readBits(ByteOrderDataStream& stream, std::vector<uint8_t>& list, size_t size)
{
    list.resize(size);
    readFlags(stream, list);
}

// ---------------------------------------------------------------- shared sub-forms

void readMessage(ByteOrderDataStream& stream, H3MMessage& message)
{
    // The guard army has its slots even when nothing is read, as in a converted record.
    message.m_guards.m_creatures.m_stacks.resize(count(streamFeatures(stream).m_armySlotsCount));
    // If this flag is off, the whole message block ends here: no text, no guards and no reserved
    // bytes follow.
    stream >> message.m_hasMessage;
    if (!message.m_hasMessage)
        return;
    stream.readString(message.m_message);
    stream >> message.m_guards.m_hasGuards;
    // Guards have a flag of their own inside the message. Without it the army slots sized above
    // stay as they are.
    if (message.m_guards.m_hasGuards)
        readStackSet(stream, message.m_guards.m_creatures);
    skip(stream, 4);
}

void writeMessage(ByteOrderDataStream& stream, const H3MMessage& message)
{
    stream << message.m_hasMessage;
    if (!message.m_hasMessage)
        return;
    writeText(stream, message.m_message);
    stream << message.m_guards.m_hasGuards;
    if (message.m_guards.m_hasGuards)
        writeStackSet(stream, message.m_guards.m_creatures);
    // These four bytes belong to the message block and must stay behind the early return; written
    // without a message, they would shift the rest of the body.
    zeros(stream, 4);
}

void readReward(ByteOrderDataStream& stream, H3MReward& reward)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    stream >> reward.m_gainedExp >> reward.m_manaDiff >> reward.m_moraleDiff >> reward.m_luckDiff;
    // The resource amounts and primary skills have no stored count, their lengths come from the
    // features. That is why they are read before the count width is changed below.
    readU32Elements(stream, reward.m_resourceSet.m_resourceAmount, count(features.m_resourcesCount));
    readBytes(stream, reward.m_primSkillSet.m_prim, count(features.m_primarySkillsCount));

    // From here to the end of the function counts take one byte: those of the secondary skills,
    // artifacts, spells and creatures. writeReward sets the same width at the same place.
    SizeWidthScope width(stream, 1);
    readSecSkills(stream, reward.m_secSkills);
    const uint64_t artW     = artWidth(features);
    // readSize is given the bytes that one entry needs, as MapTown does with its shortest event,
    // because the resize right after it relies on the count.
    const uint64_t artCount = stream.readSize(artW);
    reward.m_artifacts.resize(artCount);
    for (auto& art : reward.m_artifacts)
        readSizedId(stream, artW, art);
    stream.readByteVector(reward.m_spells);
    readStackList(stream, reward.m_creatures);
    skip(stream, 8);
}

// The move point members of the reward are not written here. MapPandora and MapEvent put them at
// different places after the common part, so each handles them itself.
void writeReward(ByteOrderDataStream& stream, const H3MReward& reward)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    stream << reward.m_gainedExp << reward.m_manaDiff << reward.m_moraleDiff << reward.m_luckDiff;
    stream.writeUInt32Elements(reward.m_resourceSet.m_resourceAmount);
    writeBytes(stream, reward.m_primSkillSet.m_prim);

    SizeWidthScope width(stream, 1);
    writeSecSkills(stream, reward.m_secSkills);
    const uint64_t artW = artWidth(features);
    stream.writeSize(reward.m_artifacts.size());
    for (const auto art : reward.m_artifacts)
        writeSizedId(stream, artW, art);
    stream.writeByteVector(reward.m_spells);
    writeStackList(stream, reward.m_creatures);
    zeros(stream, 8);
}

// The position of a number in the list has no effect, since the callers ask for the fields in a
// fixed order.
bool hasField(const std::vector<uint32_t>& fields, uint32_t field)
{
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

}

// ---------------------------------------------------------------- factory

std::unique_ptr<IMapObject> createMapObject(int objectClass, int objectSubclass)
{
    using Fields   = std::vector<uint32_t>;
    // The numbers name the field groups that MapVisitableWithReward reads and writes. {0, 2, 5,
    // 6}, for example, means m_customIndex, m_unknown0 and two pairs of resource amount and id.
    // The order in the stream is set by readBinary and not by this list.
    auto visitable = [](Fields fields) { return std::make_unique<MapVisitableWithReward>(std::move(fields)); };
    // Classes and subclasses without a case of their own end up as MapObjectSimple, which reads
    // and writes no bytes. A class that does have a body therefore needs a case here, or its bytes
    // would be left in the stream.
    switch (objectClass) {
        case 5:
        case 65:
        case 66:
        case 67:
        case 68:
        case 69:
        // Only class 93 sets the flag. It is not stored in the body, yet it decides whether a
        // spell id or the pickup conditions are read.
        case 93: return std::make_unique<MapArtifact>(objectClass == 93);
        case 6: return std::make_unique<MapPandora>();
        case 16:
        case 24:
        case 25:
        case 84:
        case 85: return std::make_unique<MapObjectCreatureBank>();
        case 17:
        case 18:
        case 19:
        case 20:
        case 42:
        case 87: return std::make_unique<MapObjectWithOwner>();
        case 26: return std::make_unique<MapEvent>();
        case 33:
        case 219: return std::make_unique<MapGarison>();
        case 34:
        case 62:
        case 70: return std::make_unique<MapHero>();
        case 36: return std::make_unique<MapGrail>();
        case 53:
        case 220:
            // The subclass separates two different bodies here: from 7 on a set of resource flags
            // is read, below that only an owner.
            if (objectSubclass >= 7)
                return std::make_unique<MapAbandonedMine>();
            return std::make_unique<MapObjectWithOwner>();
        case 54:
        case 71:
        case 72:
        case 73:
        case 74:
        case 75:
        case 162:
        case 163:
        case 164: return std::make_unique<MapMonster>();
        case 59:
        case 91: return std::make_unique<MapSignBottle>();
        case 76:
        case 79: return std::make_unique<MapResource>();
        case 77:
        case 98: return std::make_unique<MapTown>();
        case 81: return std::make_unique<MapScholar>();
        case 83: return std::make_unique<MapSeerHut>();
        case 88:
        case 89:
        case 90: return std::make_unique<MapShrine>();
        case 113: return std::make_unique<MapWitchHut>();
        case 212:
            // Only these two subclasses have a body. Others leave the switch through the break and
            // become simple objects.
            if (objectSubclass == 1000)
                return std::make_unique<MapQuestGuard>();
            if (objectSubclass == 1001)
                return visitable({0, 1, 5});
            break;
        case 214: return std::make_unique<MapHeroPlaceholder>();
        case 215: return std::make_unique<MapQuestGuard>();
        // The two flags tell the dwelling which of its parts, faction and level, exist in the
        // body. The stream does not repeat them, so they have to be right from the start.
        case 216: return std::make_unique<MapDwelling>(true, true);
        case 217: return std::make_unique<MapDwelling>(true, false);
        case 218: return std::make_unique<MapDwelling>(false, true);
        case 7: return visitable({7});
        case 12: return visitable({0, 2, 5, 6});
        case 22:
        case 29:
        case 82:
        case 86:
        case 101:
        case 108: return visitable({0, 1});
        case 39: return visitable({0, 2, 5});
        case 63: return visitable({0, 3});
        case 102: return visitable({0, 2});
        case 104: return visitable({0, 8});
        case 105: return visitable({0, 1, 5});
        case 145:
            if (objectSubclass == 0)
                return visitable({0, 1, 4});
            if (objectSubclass == 1)
                return visitable({0, 1, 5});
            if (objectSubclass == 2 || objectSubclass == 3)
                return visitable({0, 1});
            break;
        case 146:
            if (objectSubclass == 0)
                return visitable({0, 8});
            break;
        default: break;
    }
    return std::make_unique<MapObjectSimple>();
}

// ---------------------------------------------------------------- array preparation

void MapQuest::prepareArrays(const MapFormatFeatures& features)
{
    // readBinary fills at most one of these lists, depending on the mission, and for the stats and
    // resources takes the length from the vector itself. So all three are sized for each mission.
    // There are two class flags for each faction: 10 factions give 20 entries.
    m_2stats.resize(count(features.m_primarySkillsCount));
    m_7resources.resize(count(features.m_resourcesCount));
    m_expectClasses.resize(2 * count(features.m_factionsCount));
}

void MapHero::prepareArrays(const MapFormatFeatures& features)
{
    // The hero's flags can leave these lists unread, so they get their length first. The number of
    // main slots is a constant of H3MArtSet, the others follow the format.
    m_spellSet.m_spells.resize(count(features.m_spellsCount));
    m_primSkillSet.m_primSkills.resize(count(features.m_primarySkillsCount));
    m_artSet.m_mainSlots.resize(H3MArtSet::s_mainSlotsCount);
    m_garison.m_stacks.resize(count(features.m_armySlotsCount));
}

void MapTown::prepareArrays(const MapFormatFeatures& features)
{
    // Sized only if the format has these spells; readBinary and writeBinary pass over the list
    // under the same condition.
    if (features.m_townObligatorySpells)
        m_obligatorySpells.resize(s_townSpells);
    m_possibleSpells.resize(s_townSpells);
    m_builtBuildings.resize(s_buildings);
    m_forbiddenBuildings.resize(s_buildings);
    m_garison.m_stacks.resize(count(features.m_armySlotsCount));
}

void MapMonster::prepareArrays(const MapFormatFeatures& features)
{
    m_resourceSet.m_resourceAmount.resize(count(features.m_resourcesCount));
}

void MapPandora::prepareArrays(const MapFormatFeatures& features)
{
    // MapPandora::readBinary does without this call, because readMessage sizes the guard slots
    // itself.
    m_message.m_guards.m_creatures.m_stacks.resize(count(features.m_armySlotsCount));
}

void MapEvent::prepareArrays(const MapFormatFeatures& features)
{
    // Reading an event does not depend on these sizes either: readMessage, readReward and readBits
    // each set the length of the list they fill.
    m_players.resize(count(features.m_playersCount));
    m_message.m_guards.m_creatures.m_stacks.resize(count(features.m_armySlotsCount));
    m_reward.m_resourceSet.m_resourceAmount.resize(count(features.m_resourcesCount));
}

// ---------------------------------------------------------------- quest

void MapQuest::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const uint8_t            mission  = stream.readUInt8();
    // Tested before the cast, so m_missionType never gets a value outside 0 to 10 here.
    if (mission > 10)
        throw std::runtime_error("unknown Mission value:" + std::to_string(mission));
    m_missionType = static_cast<Mission>(mission);
    prepareArrays(features);
    switch (m_missionType) {
        // A quest without a mission is this one byte. The last day and the three texts exist only
        // for the other missions, so the return must not become a break.
        case Mission::NONE: return;
        case Mission::LEVEL:
        case Mission::KILL_HERO:
        case Mission::KILL_CREATURE: stream >> m_134val; break;
        case Mission::PRIMARY_STAT: readBytes(stream, m_2stats, m_2stats.size()); break;
        case Mission::ART: {
            const uint64_t artW = artWidth(features);
            // The artifact count is read as a single byte; writeBinary gets the same width through
            // a SizeWidthScope of 1.
            const uint8_t  n    = stream.readUInt8();
            requireBytes(stream, n, artW, "Quest artifacts");
            m_5arts.resize(n);
            for (auto& art : m_5arts)
                readSizedId(stream, artW, art);
            break;
        }
        case Mission::ARMY: readStackList(stream, m_6creatures); break;
        case Mission::RESOURCES: readU32Elements(stream, m_7resources, m_7resources.size()); break;
        case Mission::HERO:
        case Mission::PLAYER: stream >> m_89val; break;
        case Mission::WAIT_FOR_DAY_OR_BE_CLASS:
            stream >> m_dayClassDetermine;
            // 0 is followed by the class flags, 1 by a day. For another value the length of what
            // follows is unknown, so reading cannot go on.
            if (m_dayClassDetermine == 0) {
                // The count of the class flags is 4 bytes wide, and the scope ends with this
                // block. The two bool arguments must be the same here and in writeBitArray.
                SizeWidthScope width(stream, 4);
                readBitArray(stream, m_expectClasses, true, false);
            } else if (m_dayClassDetermine == 1) {
                stream >> m_minimumDay;
            } else {
                throw std::runtime_error("unknown 10-Mission value:" + std::to_string(m_dayClassDetermine));
            }
            break;
    }
    stream >> m_lastDay;
    stream.readString(m_firstVisitText);
    stream.readString(m_nextVisitText);
    stream.readString(m_completedText);
}

void MapQuest::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const auto               mission  = static_cast<uint32_t>(m_missionType);
    // Through the cast to unsigned this one comparison also catches negative values, which become
    // very large. The message casts back to show the value as it was.
    if (mission > 10)
        throw std::runtime_error("unknown Mission value:" + std::to_string(static_cast<int32_t>(m_missionType)));
    stream << static_cast<uint8_t>(mission);
    switch (m_missionType) {
        case Mission::NONE: return;
        case Mission::LEVEL:
        case Mission::KILL_HERO:
        case Mission::KILL_CREATURE: stream << m_134val; break;
        case Mission::PRIMARY_STAT: writeBytes(stream, m_2stats); break;
        case Mission::ART: {
            const uint64_t artW = artWidth(features);
            {
                SizeWidthScope width(stream, 1);
                stream.writeSize(m_5arts.size());
            }
            for (const auto art : m_5arts)
                writeSizedId(stream, artW, art);
            break;
        }
        case Mission::ARMY: writeStackList(stream, m_6creatures); break;
        case Mission::RESOURCES: stream.writeUInt32Elements(m_7resources); break;
        case Mission::HERO:
        case Mission::PLAYER: stream << m_89val; break;
        case Mission::WAIT_FOR_DAY_OR_BE_CLASS:
            // After this test only 0 and 1 remain, so the else branch below stands for 1 alone.
            if (m_dayClassDetermine > 1)
                throw std::runtime_error("unknown 10-Mission value:" + std::to_string(m_dayClassDetermine));
            stream << m_dayClassDetermine;
            if (m_dayClassDetermine == 0) {
                SizeWidthScope width(stream, 4);
                writeBitArray(stream, m_expectClasses, true, false);
            } else {
                stream << m_minimumDay;
            }
            break;
    }
    stream << m_lastDay;
    writeText(stream, m_firstVisitText);
    writeText(stream, m_nextVisitText);
    writeText(stream, m_completedText);
}

void MapQuest::toJson(Kestrum::PropertyTree&) const { }

void MapQuest::toJsonText(Kestrum::JsonTextWriter& out) const
{
    out.writeNull();
}

void MapQuest::fromJson(const Kestrum::PropertyTree&) { }

// ---------------------------------------------------------------- seer hut entry, town event

void H3MSeerHutEntry::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // Formats without full quests store one artifact byte in place of a quest. Byte 42 becomes an
    // ART mission with the single artifact 42, and 255 means that no artifact is asked for.
    if (features.m_seerHutFullQuest) {
        m_quest.readBinary(stream);
    } else {
        // MapQuest::readBinary is not called on this path, so the quest's lists have to be sized
        // here.
        m_quest.prepareArrays(features);
        const uint8_t art = stream.readUInt8();
        if (art != 255) {
            // The artifact is appended, so the entry must be a new one; a second read into the
            // same entry would add to the list.
            m_quest.m_5arts.push_back(art);
            m_quest.m_missionType = MapQuest::Mission::ART;
        }
    }
    const uint8_t reward = stream.readUInt8();
    if (reward > 10)
        throw std::runtime_error("Unknown seer hut reward");
    m_reward = static_cast<RewardType>(reward);
    switch (m_reward) {
        case RewardType::NOTHING: break;
        case RewardType::EXPERIENCE:
        case RewardType::MANA_POINTS: stream >> m_rVal; break;
        case RewardType::MORALE_BONUS:
        // Morale and luck store one byte, although m_rVal is wider; the writer cuts it to one byte
        // again.
        case RewardType::LUCK_BONUS: m_rVal = stream.readUInt8(); break;
        case RewardType::RESOURCES:
            m_rID  = stream.readUInt8();
            m_rVal = stream.readUInt32() & 0x00FFFFFFu;
            // Only the low 24 bits are an amount; the high byte comes back as zero.
            noteDiffering(stream, stream.getBuffer().readOffset() - 1, 1);
            break;
        case RewardType::PRIMARY_SKILL:
        case RewardType::SECONDARY_SKILL:
            m_rID  = stream.readUInt8();
            m_rVal = stream.readUInt8();
            break;
        case RewardType::ARTIFACT: readSizedId(stream, artWidth(features), m_rID); break;
        case RewardType::SPELL: m_rID = stream.readUInt8(); break;
        case RewardType::CREATURE:
            // The creature id has the width of the format, but the amount always takes 2 bytes.
            readSizedId(stream, cre2Width(features), m_rID);
            m_rVal = stream.readUInt16();
            break;
    }
}

void H3MSeerHutEntry::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // The short form has room for one artifact only. The front one is written, or 255 for an empty
    // list, which is the mark the reader looks for.
    if (features.m_seerHutFullQuest)
        m_quest.writeBinary(stream);
    else
        stream << static_cast<uint8_t>(m_quest.m_5arts.empty() ? 255 : m_quest.m_5arts.front());
    stream << static_cast<uint8_t>(m_reward);
    switch (m_reward) {
        case RewardType::NOTHING: break;
        case RewardType::EXPERIENCE:
        case RewardType::MANA_POINTS: stream << m_rVal; break;
        case RewardType::MORALE_BONUS:
        case RewardType::LUCK_BONUS: stream << static_cast<uint8_t>(m_rVal); break;
        // All four bytes of m_rVal go out, but the reader keeps only the low 24 bits. An amount
        // above 16777215 thus comes back different, which checkBody reports.
        case RewardType::RESOURCES: stream << static_cast<uint8_t>(m_rID) << m_rVal; break;
        case RewardType::PRIMARY_SKILL:
        case RewardType::SECONDARY_SKILL: stream << static_cast<uint8_t>(m_rID) << static_cast<uint8_t>(m_rVal); break;
        case RewardType::ARTIFACT: writeSizedId(stream, artWidth(features), m_rID); break;
        case RewardType::SPELL: stream << static_cast<uint8_t>(m_rID); break;
        case RewardType::CREATURE:
            writeSizedId(stream, cre2Width(features), m_rID);
            stream << static_cast<uint16_t>(m_rVal);
            break;
        default: break; // an unknown type is written alone
    }
}

void H3MTownEvent::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // The reads below take their lengths from the vectors, so these must have the format's sizes
    // before the first field is read. The text order is fixed too: name, then message.
    m_buildings.resize(s_buildings);
    m_creaturesAmounts.resize(count(features.m_armySlotsCount));
    m_resourceSet.m_resourceAmount.resize(count(features.m_resourcesCount));
    stream.readString(m_name);
    stream.readString(m_message);
    stream.readUInt32Elements(m_resourceSet.m_resourceAmount);
    stream >> m_players;
    if (features.m_townEventHumanAffected)
        stream >> m_humanAffected;
    stream >> m_computerAffected >> m_firstOccurence >> m_nextOccurence;
    // These 17 bytes and the 4 at the end are counted in minTownEventSize. A fixed field added to
    // or taken from this function has to be changed there as well.
    skip(stream, 17);
    readFlags(stream, m_buildings);
    for (auto& amount : m_creaturesAmounts)
        stream >> amount;
    if (features.m_townEventExtra)
        stream >> m_unknown1 >> m_unknown2 >> m_unknown3 >> m_unknown4;
    skip(stream, 4);
}

void H3MTownEvent::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    writeText(stream, m_name);
    writeText(stream, m_message);
    stream.writeUInt32Elements(m_resourceSet.m_resourceAmount);
    stream << m_players;
    if (features.m_townEventHumanAffected)
        stream << m_humanAffected;
    stream << m_computerAffected << m_firstOccurence << m_nextOccurence;
    zeros(stream, 17);
    // 48 flags make 6 bytes. A list of another length would move the creature amounts that follow.
    stream.writeBitVector(m_buildings);
    for (const auto amount : m_creaturesAmounts)
        stream << amount;
    if (features.m_townEventExtra)
        stream << m_unknown1 << m_unknown2 << m_unknown3 << m_unknown4;
    zeros(stream, 4);
}

// ---------------------------------------------------------------- object bodies

void MapObjectSimple::readBinary(ByteOrderDataStream&) { }

void MapObjectSimple::writeBinary(ByteOrderDataStream&) const { }

void MapObjectSimple::toJson(Kestrum::PropertyTree&) const { }

void MapObjectSimple::toJsonText(Kestrum::JsonTextWriter& out) const
{
    // toJsonText is called after a key has been written, so some value has to follow; an empty
    // body gives null, while toJson leaves its node untouched.
    out.writeNull();
}

void MapObjectSimple::fromJson(const Kestrum::PropertyTree&) { }

void MapObjectWithOwner::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_owner;
    // The object keeps nothing of these bytes, so writeBinary can only put zeros in their place.
    skip(stream, 3);
}

void MapObjectWithOwner::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_owner;
    zeros(stream, 3);
}

void MapShrine::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_spell;
    skip(stream, 3);
}

void MapShrine::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_spell;
    zeros(stream, 3);
}

void MapScholar::readBinary(ByteOrderDataStream& stream)
{
    // m_bonusId is read for each bonus type alike, so the body has the same layout whatever
    // m_bonusType says.
    stream >> m_bonusType >> m_bonusId;
    skip(stream, 6);
}

void MapScholar::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_bonusType << m_bonusId;
    zeros(stream, 6);
}

void MapGrail::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_radius;
}

void MapGrail::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_radius;
}

void MapSignBottle::readBinary(ByteOrderDataStream& stream)
{
    stream.readString(m_message);
    skip(stream, 4);
}

void MapSignBottle::writeBinary(ByteOrderDataStream& stream) const
{
    writeText(stream, m_message);
    zeros(stream, 4);
}

void MapResource::readBinary(ByteOrderDataStream& stream)
{
    // The message block varies in length, so the amount has no fixed offset. With the message flag
    // off it follows directly behind that flag.
    readMessage(stream, m_message);
    stream >> m_amount;
    skip(stream, 4);
}

void MapResource::writeBinary(ByteOrderDataStream& stream) const
{
    writeMessage(stream, m_message);
    stream << m_amount;
    zeros(stream, 4);
}

void MapGarison::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    stream >> m_owner;
    skip(stream, 3);
    readStackSet(stream, m_garison);
    // Without this feature the byte is missing, and m_removableUnits keeps the value it had before
    // the call.
    if (features.m_garisonRemovableUnits)
        stream >> m_removableUnits;
    skip(stream, 8);
}

void MapGarison::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    stream << m_owner;
    zeros(stream, 3);
    writeStackSet(stream, m_garison);
    if (features.m_garisonRemovableUnits)
        stream << m_removableUnits;
    zeros(stream, 8);
}

void MapQuestGuard::readBinary(ByteOrderDataStream& stream)
{
    // The body is the quest alone, so a guard without a mission takes a single byte.
    m_quest.readBinary(stream);
}

void MapQuestGuard::writeBinary(ByteOrderDataStream& stream) const
{
    m_quest.writeBinary(stream);
}

void MapWitchHut::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    const size_t             skills   = count(features.m_secondarySkillsCount);
    // Cleared first, because the loop below only adds bits, and because a format without the skill
    // list returns before reaching it.
    m_unusedSkillBits                 = 0;
    m_allowedSkills.resize(skills);
    // The list keeps one entry for each skill even if the format stores none, so its length always
    // agrees with the feature count.
    if (!features.m_witchHutSkills)
        return;
    // Read whole bytes, then move the flags past the skills into the spare bits.
    m_allowedSkills.resize((skills + 7) / 8 * 8);
    stream.readBitVector(m_allowedSkills);
    // With 28 skills, 32 flags are read. Flags 28 to 31 go to bits 4 to 7 of m_unusedSkillBits, so
    // a set flag 29 gives 1 << 5 = 32. The list is then cut back to 28.
    for (size_t i = skills; i < m_allowedSkills.size(); ++i)
        m_unusedSkillBits |= static_cast<uint8_t>(m_allowedSkills[i] << (i % 8));
    m_allowedSkills.resize(skills);
}

void MapWitchHut::writeBinary(ByteOrderDataStream& stream) const
{
    if (!streamFeatures(stream).m_witchHutSkills)
        return;
    const size_t  skills = m_allowedSkills.size();
    const uint8_t spare  = spareBitsMask(skills);
    // A bit outside the spare part would belong to one of the real skills. Writing stops here,
    // since the loop below would drop such a bit without a word.
    if ((m_unusedSkillBits & ~spare) != 0)
        throw std::runtime_error("The witch hut's unused skill bits " + std::to_string(m_unusedSkillBits) + " take bits of its "
            + std::to_string(skills) + " skills");
    std::vector<uint8_t> flags = m_allowedSkills;
    // Fills up the last byte, the reverse of the loop in readBinary: for 28 skills it adds flags
    // 28 to 31 and stops at 32. If the count is a multiple of 8, nothing is added.
    for (size_t i = skills; i % 8 != 0; ++i)
        flags.push_back((m_unusedSkillBits >> (i % 8)) & 1);
    stream.writeBitVector(flags);
}

void MapObjectCreatureBank::readBinary(ByteOrderDataStream& stream)
{
    // In a format without this content a creature bank has no body at all, so not a single byte
    // may be read.
    if (!streamFeatures(stream).m_creatureBankContent)
        return;
    stream >> m_content >> m_upgraded;
    readU32List(stream, m_artifacts);
}

void MapObjectCreatureBank::writeBinary(ByteOrderDataStream& stream) const
{
    if (!streamFeatures(stream).m_creatureBankContent)
        return;
    stream << m_content << m_upgraded;
    writeU32List(stream, m_artifacts);
}

void MapAbandonedMine::readBinary(ByteOrderDataStream& stream)
{
    // The flags are there in each format and take 4 bytes. Only the guard values behind them
    // depend on a feature.
    readBits(stream, m_resourceBits, s_mineFlags);
    if (streamFeatures(stream).m_mineGuards)
        stream >> m_customGuards >> m_creatureId >> m_countMin >> m_countMax;
}

void MapAbandonedMine::writeBinary(ByteOrderDataStream& stream) const
{
    stream.writeBitVector(m_resourceBits);
    if (streamFeatures(stream).m_mineGuards)
        stream << m_customGuards << m_creatureId << m_countMin << m_countMax;
}

void MapPandora::readBinary(ByteOrderDataStream& stream)
{
    readMessage(stream, m_message);
    readReward(stream, m_reward);
    // Here the move points follow the reward directly, with m_unknown1 ahead of them. MapEvent
    // stores them at the very end and without that extra value, so the two layouts cannot share
    // this code.
    if (streamFeatures(stream).m_rewardExtra)
        stream >> m_unknown1 >> m_reward.m_movePointMode >> m_reward.m_movePoints;
}

void MapPandora::writeBinary(ByteOrderDataStream& stream) const
{
    writeMessage(stream, m_message);
    writeReward(stream, m_reward);
    if (streamFeatures(stream).m_rewardExtra)
        stream << m_unknown1 << m_reward.m_movePointMode << m_reward.m_movePoints;
}

void MapEvent::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    readMessage(stream, m_message);
    readReward(stream, m_reward);
    // The length comes from the number of players, and the flags are packed: 8 players take one
    // byte.
    readBits(stream, m_players, count(features.m_playersCount));
    stream >> m_computerActivate >> m_removeAfterVisit;
    skip(stream, 4);
    // The two optional parts come after the reserved bytes, in this order. A format may have the
    // first without the second.
    if (features.m_eventHumanActivate)
        stream >> m_humanActivate;
    if (features.m_rewardExtra)
        stream >> m_reward.m_movePointMode >> m_reward.m_movePoints;
}

void MapEvent::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    writeMessage(stream, m_message);
    writeReward(stream, m_reward);
    stream.writeBitVector(m_players);
    stream << m_computerActivate << m_removeAfterVisit;
    zeros(stream, 4);
    if (features.m_eventHumanActivate)
        stream << m_humanActivate;
    if (features.m_rewardExtra)
        stream << m_reward.m_movePointMode << m_reward.m_movePoints;
}

void MapArtifact::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    readMessage(stream, m_message);
    // m_isSpell is set when the object is created and is not read from the stream. The two parts
    // exclude each other: a spell never has pickup conditions, even in a format that stores them.
    if (m_isSpell)
        stream >> m_spellId;
    if (features.m_artifactPickupConditions && !m_isSpell)
        stream >> m_pickupCondition1 >> m_pickupCondition2;
}

void MapArtifact::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    writeMessage(stream, m_message);
    if (m_isSpell)
        stream << m_spellId;
    if (features.m_artifactPickupConditions && !m_isSpell)
        stream << m_pickupCondition1 << m_pickupCondition2;
}

void MapDwelling::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_owner;
    skip(stream, 3);
    if (m_hasFaction) {
        stream >> m_factionId;
        // The faction mask is in the stream only when m_factionId is 0; with another id the levels
        // follow at once. writeBinary makes the same test, so setting m_factionId to 0 also puts
        // m_factionMask into the output.
        if (m_factionId == 0)
            stream >> m_factionMask;
    }
    if (m_hasLevel)
        stream >> m_minLevel >> m_maxLevel;
}

void MapDwelling::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_owner;
    zeros(stream, 3);
    if (m_hasFaction) {
        stream << m_factionId;
        if (m_factionId == 0)
            stream << m_factionMask;
    }
    if (m_hasLevel)
        stream << m_minLevel << m_maxLevel;
}

void MapHeroPlaceholder::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_owner >> m_hero;
    // The power rank is stored only when m_hero is 255. For another value the byte is absent, and
    // m_powerRank keeps what it had.
    if (m_hero == 255)
        stream >> m_powerRank;
    if (!streamFeatures(stream).m_placeholderArmy)
        return;
    stream >> m_hasArmy;
    // In contrast to MapHero, the army is read whatever m_hasArmy says, and the bag slots always
    // follow it. Making it depend on the flag would shift the rest of the body.
    readStackSet(stream, m_garison);
    readU32List(stream, m_bagSlots);
}

void MapHeroPlaceholder::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_owner << m_hero;
    if (m_hero == 255)
        stream << m_powerRank;
    if (!streamFeatures(stream).m_placeholderArmy)
        return;
    stream << m_hasArmy;
    writeStackSet(stream, m_garison);
    writeU32List(stream, m_bagSlots);
}

void MapSeerHut::readBinary(ByteOrderDataStream& stream)
{
    // Newer layouts have two lists of entries, the one-time quests and then the recurring ones.
    // The older layout is a single entry without a count, held as the only element of
    // m_questsOneTime.
    if (streamFeatures(stream).m_seerHutQuestLists) {
        readSeerHutEntries(stream, m_questsOneTime);
        readSeerHutEntries(stream, m_questsRecurring);
    } else {
        m_questsOneTime.resize(1);
        m_questsOneTime.front().readBinary(stream);
    }
    skip(stream, 2);
}

void MapSeerHut::writeBinary(ByteOrderDataStream& stream) const
{
    if (streamFeatures(stream).m_seerHutQuestLists) {
        writeSeerHutEntries(stream, m_questsOneTime);
        writeSeerHutEntries(stream, m_questsRecurring);
    } else {
        // The single-quest layout cannot express an empty hut, and front() on an empty vector is
        // undefined. Only the first one-time quest has a place in this layout.
        if (m_questsOneTime.empty())
            throw std::runtime_error("Seer hut has no quest to write in a format of one quest");
        m_questsOneTime.front().writeBinary(stream);
    }
    zeros(stream, 2);
}

void MapMonster::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    prepareArrays(features); // the reward's amounts are there without a message too
    if (features.m_hasQuestIdentifier)
        stream >> m_questIdentifier;
    stream >> m_count >> m_joinAppeal >> m_hasMessage;
    if (m_hasMessage) {
        stream.readString(m_message);
        readU32Elements(stream, m_resourceSet.m_resourceAmount, count(features.m_resourcesCount));
        // The width is art2Width here and in writeBinary; artWidth would allow up to 4 bytes and
        // could misplace the fields behind it.
        readSizedId(stream, art2Width(features), m_artID);
    }
    stream >> m_neverFlees >> m_notGrowingTeam;
    skip(stream, 2);
    if (features.m_monsterAggression)
        stream >> m_aggressionExact >> m_joinOnlyForMoney >> m_joinPercent >> m_upgradedStack >> m_splitStack;
    if (features.m_monsterQuantity)
        stream >> m_quantityMode >> m_quantityByAiValue;
}

void MapMonster::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (features.m_hasQuestIdentifier)
        stream << m_questIdentifier;
    stream << m_count << m_joinAppeal << m_hasMessage;
    // Text, resources and artifact hang on this one flag. With the flag off none of them is
    // written, even if the monster has an artifact or amounts set.
    if (m_hasMessage) {
        writeText(stream, m_message);
        stream.writeUInt32Elements(m_resourceSet.m_resourceAmount);
        writeSizedId(stream, art2Width(features), m_artID);
    }
    stream << m_neverFlees << m_notGrowingTeam;
    zeros(stream, 2);
    if (features.m_monsterAggression)
        stream << m_aggressionExact << m_joinOnlyForMoney << m_joinPercent << m_upgradedStack << m_splitStack;
    if (features.m_monsterQuantity)
        stream << m_quantityMode << m_quantityByAiValue;
}

void MapHero::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // Needed before the first read, since the army, skills, spells and main slots may all be left
    // out by flags below.
    prepareArrays(features);
    if (features.m_hasQuestIdentifier)
        stream >> m_questIdentifier;
    stream >> m_playerOwner >> m_subID >> m_hasName;
    if (m_hasName)
        stream.readString(m_name);
    // Newer formats say with a flag whether experience follows. Older ones always store the value,
    // and the flag is derived from it: 0 sets m_hasExp, -1 leaves it false.
    if (features.m_heroExpFlag) {
        stream >> m_hasExp;
        if (m_hasExp)
            stream >> m_exp;
    } else {
        stream >> m_exp;
        // -1 is the default; any other value, negative ones too, is the hero's own.
        m_hasExp = m_exp != -1;
    }
    stream >> m_hasPortrait;
    if (m_hasPortrait)
        stream >> m_portrait;
    stream >> m_hasSecSkills;
    if (m_hasSecSkills)
        readSecSkills(stream, m_secSkills);
    stream >> m_hasArmy;
    if (m_hasArmy)
        readStackSet(stream, m_garison);
    stream >> m_formation;
    m_artSet.readBinary(stream);
    stream >> m_patrolRadius;
    // The biography has its own flag inside this part, while m_sex follows in either case.
    if (features.m_heroBioAndSex) {
        stream >> m_hasCustomBio;
        if (m_hasCustomBio)
            stream.readString(m_bio);
        stream >> m_sex;
    }
    // The spells come before the primary skills, both after the patrol radius and the optional
    // biography. The two sets read themselves from the same stream, so their order is part of the
    // format.
    m_spellSet.readBinary(stream);
    m_primSkillSet.readBinary(stream);
    skip(stream, 16);
    if (features.m_heroExtra)
        stream >> m_unknown1 >> m_unknown2;
}

void MapHero::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (features.m_hasQuestIdentifier)
        stream << m_questIdentifier;
    stream << m_playerOwner << m_subID << m_hasName;
    if (m_hasName)
        writeText(stream, m_name);
    if (features.m_heroExpFlag) {
        stream << m_hasExp;
        if (m_hasExp)
            stream << m_exp;
    } else {
        // Without a flag in the stream, -1 is the only sign of default experience. A hero with
        // m_hasExp false must therefore have -1 in m_exp, or the value reads back as his own.
        stream << m_exp;
    }
    stream << m_hasPortrait;
    if (m_hasPortrait)
        stream << m_portrait;
    stream << m_hasSecSkills;
    if (m_hasSecSkills)
        writeSecSkills(stream, m_secSkills);
    stream << m_hasArmy;
    if (m_hasArmy)
        writeStackSet(stream, m_garison);
    stream << m_formation;
    m_artSet.writeBinary(stream);
    stream << m_patrolRadius;
    if (features.m_heroBioAndSex) {
        stream << m_hasCustomBio;
        if (m_hasCustomBio)
            writeText(stream, m_bio);
        stream << m_sex;
    }
    m_spellSet.writeBinary(stream);
    m_primSkillSet.writeBinary(stream);
    zeros(stream, 16);
    if (features.m_heroExtra)
        stream << m_unknown1 << m_unknown2;
}

namespace {

// The shortest town event of a format: empty texts, every fixed part present.
uint64_t minTownEventSize(const MapFormatFeatures& features)
{
    // The terms follow the order in H3MTownEvent::readBinary; the two leading fours are the length
    // fields of the empty texts. With 7 resources, 7 army slots, the human flag and no extra part
    // the sum is 4 + 4 + 28 + 1 + 1 + 1 + 2 + 1 + 17 + 6 + 14 + 4 = 83. The result has to stay a
    // lower bound, since readSize gets it as the least size of an event.
    return 4 + 4 + 4 * count(features.m_resourcesCount) + 1 + (features.m_townEventHumanAffected ? 1 : 0) + 1 + 2 + 1 + 17
        + s_buildings / 8 + 2 * count(features.m_armySlotsCount) + (features.m_townEventExtra ? 14 : 0) + 4;
}

}

void MapTown::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    prepareArrays(features);
    if (features.m_hasQuestIdentifier)
        stream >> m_questIdentifier;
    stream >> m_playerOwner >> m_hasName;
    if (m_hasName)
        stream.readString(m_name);
    stream >> m_hasGarison;
    if (m_hasGarison)
        readStackSet(stream, m_garison);
    stream >> m_formation >> m_hasCustomBuildings;
    // Either the two masks of 6 bytes each or the fort flag is stored, never both. The masks that
    // are not read keep the length set by prepareArrays.
    if (m_hasCustomBuildings) {
        readFlags(stream, m_builtBuildings);
        readFlags(stream, m_forbiddenBuildings);
    } else {
        stream >> m_hasFort;
    }
    // The obligatory spells come before the possible ones. Both have 9 bytes, so swapping them
    // would not fail on reading but would mix up their contents.
    if (features.m_townObligatorySpells)
        readBytes(stream, m_obligatorySpells, s_townSpells);
    readBytes(stream, m_possibleSpells, s_townSpells);
    if (features.m_townSpellResearch)
        stream >> m_spellResearch;
    if (features.m_townBuildingExtra)
        stream.readByteVector(m_somethingBuildingRelated);
    // The count is followed by events of varying length, so only their shortest possible size can
    // be set against the bytes that are left.
    const uint64_t events = stream.readSize(minTownEventSize(features));
    m_events.resize(events);
    for (auto& event : m_events)
        event.readBinary(stream);
    if (features.m_townAlignment)
        stream >> m_alignment;
    skip(stream, 3);
}

void MapTown::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (features.m_hasQuestIdentifier)
        stream << m_questIdentifier;
    stream << m_playerOwner << m_hasName;
    if (m_hasName)
        writeText(stream, m_name);
    stream << m_hasGarison;
    if (m_hasGarison)
        writeStackSet(stream, m_garison);
    stream << m_formation << m_hasCustomBuildings;
    // The same flag must pick the same branch as in readBinary: m_hasFort is not written for a
    // town with custom buildings, and the masks are not written without them.
    if (m_hasCustomBuildings) {
        stream.writeBitVector(m_builtBuildings);
        stream.writeBitVector(m_forbiddenBuildings);
    } else {
        stream << m_hasFort;
    }
    if (features.m_townObligatorySpells)
        writeBytes(stream, m_obligatorySpells);
    writeBytes(stream, m_possibleSpells);
    if (features.m_townSpellResearch)
        stream << m_spellResearch;
    if (features.m_townBuildingExtra)
        stream.writeByteVector(m_somethingBuildingRelated);
    // No SizeWidthScope is opened here or in readBinary, so both sides use the width the stream
    // already has for counts.
    stream.writeSize(m_events.size());
    for (const auto& event : m_events)
        event.writeBinary(stream);
    if (features.m_townAlignment)
        stream << m_alignment;
    zeros(stream, 3);
}

void MapVisitableWithReward::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (!features.m_visitableRewards)
        return;
    // readUInt32Elements and readFlags fill a list of given length, so both lists are sized first.
    // They are sized even if m_rewardFields has neither 7 nor 8.
    m_artifactsForSale.resize(s_forSale);
    m_skillsToLearn.resize(count(features.m_secondarySkillsCount));
    const auto has = [this](uint32_t field) { return hasField(m_rewardFields, field); };
    // The index must be read first, because it decides where the values of groups 1 and 3 go. In
    // the lists of createMapObject those two groups appear only together with 0.
    if (has(0))
        stream >> m_customIndex;
    // One value is in the stream either way. If m_customIndex is s_h3mNone it goes to m_unknown0,
    // otherwise to m_artId; group 3 does the same with m_spellId.
    if (has(1))
        stream >> (m_customIndex == s_h3mNone ? m_unknown0 : m_artId);
    if (has(2))
        stream >> m_unknown0;
    if (has(3))
        stream >> (m_customIndex == s_h3mNone ? m_unknown0 : m_spellId);
    // Group 5 has four values in both cases, and group 6 only decides whether the last two are a
    // second resource or m_unknown1 and m_unknown2. Group 6 without 5 reads nothing.
    if (has(5) && has(6))
        stream >> m_resourceAmount1 >> m_resourceId1 >> m_resourceAmount2 >> m_resourceId2;
    else if (has(5))
        stream >> m_resourceAmount1 >> m_resourceId1 >> m_unknown1 >> m_unknown2;
    // m_unknown2 is also used by group 5 when 6 is absent. No list in createMapObject has both 4
    // and 5, so one does not overwrite the other.
    if (has(4))
        stream >> m_unitCount >> m_unknown2 >> m_unknown3 >> m_unknown4;
    if (has(7))
        stream.readUInt32Elements(m_artifactsForSale);
    if (has(8))
        readFlags(stream, m_skillsToLearn);
}

void MapVisitableWithReward::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    if (!features.m_visitableRewards)
        return;
    const auto has = [this](uint32_t field) { return hasField(m_rewardFields, field); };
    if (has(0))
        stream << m_customIndex;
    // The choice depends on the current m_customIndex, as in readBinary. Changing the index to or
    // from s_h3mNone therefore also changes which member is written here.
    if (has(1))
        stream << (m_customIndex == s_h3mNone ? m_unknown0 : m_artId);
    if (has(2))
        stream << m_unknown0;
    if (has(3))
        stream << (m_customIndex == s_h3mNone ? m_unknown0 : m_spellId);
    if (has(5) && has(6))
        stream << m_resourceAmount1 << m_resourceId1 << m_resourceAmount2 << m_resourceId2;
    else if (has(5))
        stream << m_resourceAmount1 << m_resourceId1 << m_unknown1 << m_unknown2;
    if (has(4))
        stream << m_unitCount << m_unknown2 << m_unknown3 << m_unknown4;
    if (has(7))
        stream.writeUInt32Elements(m_artifactsForSale);
    if (has(8))
        stream.writeBitVector(m_skillsToLearn);
}

}
