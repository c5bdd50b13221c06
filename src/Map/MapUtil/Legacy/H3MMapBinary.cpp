/*
 * Converts a whole map between its binary form and H3MMap, field by field in file order. The
 * format and version at the start select a feature set, which decides the optional fields, id
 * widths and list lengths of what follows. Nested records fetch those features from the stream's
 * user data, so a UserDataScope must be active while they run. Object defs come before the objects
 * because the def picks the class that decodes the object's body. Reader and writer mirror each
 * other, so a changed field, order or condition must change in both. The reader also collects
 * offsets of bytes whose stored value it does not keep.
 */
#include "Legacy/H3MMap.hpp"
#include "Legacy/TextReading.hpp"

#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"

#include "Model/ZRMap.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

using Kestrum::ByteOrderDataStream;
using namespace Detail;

namespace {

// What follows the last event is split at this length: up to 124 bytes are kept as the trailer,
// while a shortfall or an excess is just counted.
constexpr int64_t  s_trailerSize = 124;
// Limits the side of the map, and with it the tile list to 2 * 252 * 252 = 127008 entries.
constexpr int32_t  s_maxMapSize  = 252;
// Shared by the def's reader, its writer and the minimum size below, so that the three stay in
// step.
constexpr uint64_t s_defPadding  = 16;

// Tested on the raw number before it is cast to MapFormat, so that an unlisted value stops the
// read before features are chosen for it.
bool knownFormat(uint32_t format)
{
    switch (format) {
        case 14:
        case 21:
        case 28:
        case 29:
        case 30:
        case 31:
        case 32:
        case 51:
        case 240: return true;
        default: return false;
    }
}

// Rounds up to whole bytes: 48 flags take 6 bytes, 9 flags take 2 and 0 flags take none.
uint64_t flagBytes(uint64_t count)
{
    return (count + 7) / 8;
}

// A negative count becomes 0; cast directly, -1 would turn into an enormous unsigned size.
uint64_t countOf(int32_t count)
{
    return static_cast<uint64_t>(std::max(count, 0));
}

// Smallest encoded sizes, used to bound counts read from the file before a list is sized.
uint64_t minDefBytes(const MapFormatFeatures& features)
{
    // The terms follow the read order: the length of an empty animation name, the block and visit
    // masks, the two terrain masks, id, subid, type, priority and padding. With 9 terrain types
    // this gives 4 + 12 + 4 + 4 + 4 + 1 + 1 + 16 = 46.
    return 4 + 2 * flagBytes(48) + 2 * flagBytes(countOf(features.m_terrainTypesCount)) + 4 + 4 + 1 + 1 + s_defPadding;
}

// Position, def number and the five skipped bytes. The body is left out because its size depends
// on the object's class.
constexpr uint64_t s_minObjectBytes = 3 + 4 + 5;

// The padding of the last event may run into the end of the file, so it is not counted.
uint64_t minEventBytes(const MapFormatFeatures& features)
{
    // Counts an empty name and message, four bytes per resource, the player flags, the optional
    // human flag, then the computer flag and the two occurrence fields. The extra fields behind
    // the padding are left out too, which keeps this a lower bound.
    return 4 + 4 + 4 * countOf(features.m_resourcesCount) + flagBytes(countOf(features.m_playersCount))
        + (features.m_globalEventHumanAffected ? 1 : 0) + 1 + 2 + 1;
}

// Puts the map's features (and, when reading, its ignored offsets) into the stream's user data for
// the nested codecs and restores it.
class UserDataScope {
public:
    // The previous user data is saved before it is replaced, so scopes can nest. The features may
    // be null at first, but must be set before a nested record asks for them.
    UserDataScope(ByteOrderDataStream& stream, const MapFormatFeatures* features, std::set<int64_t>* ignored = nullptr,
        CodePage codePage = CodePage::Windows1252)
        : m_stream(stream)
        , m_saved(stream.getUserData())
        , m_context{features, ignored, codePage}
    {
        // The stream now points into this object, so the object must stay in place and outlive the
        // nested calls.
        stream.setUserData(&m_context);
    }
    // The reader knows the features once it has read the version.
    void setFeatures(const MapFormatFeatures* features) { m_context.m_features = features; }
    // Being a destructor, this also puts the old pointer back when a read or write throws.
    ~UserDataScope() { m_stream.setUserData(m_saved); }
    // A copy would restore the saved pointer a second time, possibly while the first scope is
    // still in use.
    UserDataScope(const UserDataScope&)            = delete;
    UserDataScope& operator=(const UserDataScope&) = delete;

private:
    ByteOrderDataStream& m_stream;
    void*                m_saved;
    H3MStreamContext     m_context;
};

// The two bytes of the HotA settings that are read over and written as the uint16 16 and the
// four after them written as the uint32 0.
constexpr uint8_t s_hotaFixedBytes[6] = {16, 0, 0, 0, 0, 0};

// A reversed flag list (the def masks) whose spare bits are kept: they are the high bits of its
// last byte.
uint8_t readReversedMask(ByteOrderDataStream& stream, std::vector<uint8_t>& list)
{
    // Fills the flags the list has room for; the spare bits have no slot there and are fetched
    // separately below.
    stream.readBitVector(list, 0, true);
    const uint8_t spare = spareBitsMask(list.size());
    if (spare == 0)
        return 0;
    // The last mask byte has just been consumed, so it lies one before the read offset. Nine
    // flags, for example, fill two bytes and leave the upper seven bits of the second one spare.
    return static_cast<uint8_t>(
        stream.getBuffer().holder().ref()[static_cast<size_t>(stream.getBuffer().readOffset() - 1)] & spare);
}

// Packs the flags from the end of the list, lowest bit first. With 9 flags, byte 0 holds list[8]
// in bit 0 up to list[1] in bit 7, and byte 1 holds list[0] in bit 0 with the spare bits above it.
// An empty list writes nothing.
void writeReversedMask(ByteOrderDataStream& stream, const std::vector<uint8_t>& list, uint8_t unusedBits, const char* what)
{
    const size_t  n     = list.size();
    const uint8_t spare = spareBitsMask(n);
    // A spare bit that overlaps a real flag would switch that flag on when it is merged in below,
    // so this throws before a byte is written.
    if ((unusedBits & ~spare) != 0)
        throw std::runtime_error("The def's unused " + std::string(what) + " bits " + std::to_string(unusedBits)
            + " take bits of its " + std::to_string(n) + " flags");
    for (size_t k = 0; 8 * k < n; ++k) {
        uint8_t      b     = 0;
        const size_t count = std::min<size_t>(8, n - 8 * k);
        for (size_t i = 0; i < count; ++i) {
            if (list[n - 1 - (8 * k + i)])
                b |= static_cast<uint8_t>(1u << i);
        }
        // True for the last byte alone, the one that has the spare bits: with 9 flags, k = 0 gives
        // 8 >= 9 and k = 1 gives 16 >= 9.
        if (8 * (k + 1) >= n)
            b |= unusedBits;
        stream << b;
    }
}

// Reader and writer both take the id width from here, so they cannot disagree on it.
uint64_t victoryArtifactWidth(const MapFormatFeatures& features)
{
    return sizedIdBytes(clampWidth(features.m_artifactIdSize, 1, 4));
}

uint64_t victoryCreatureWidth(const MapFormatFeatures& features)
{
    return sizedIdBytes(clampWidth(features.m_creatureIdSize, 1, 2));
}

// The type byte decides which payload follows. The standard condition ends right after it, without
// even the two flags; a type that the switch does not list has the flags but no payload.
void readVictory(ByteOrderDataStream& stream, const MapFormatFeatures& features, H3MVictoryCondition& victory)
{
    using Type           = H3MVictoryCondition::Type;
    victory.m_type       = static_cast<Type>(stream.readUInt8());
    // The switch works on the number as stored, so it does not depend on the enum naming each
    // value.
    const uint8_t stored = static_cast<uint8_t>(victory.m_type);
    if (victory.m_type == Type::WINSTANDARD)
        return;
    stream >> victory.m_allowNormalVictory >> victory.m_appliesToAI;
    switch (stored) {
        case 0: readSizedId(stream, victoryArtifactWidth(features), victory.m_artID); break;
        case 1:
            readSizedId(stream, victoryCreatureWidth(features), victory.m_creatureID);
            stream >> victory.m_creatureCount;
            break;
        case 2: stream >> victory.m_resourceID >> victory.m_resourceAmount; break;
        case 3: stream.readPos(victory.m_pos) >> victory.m_hallLevel >> victory.m_castleLevel; break;
        case 4:
        case 5:
        case 6:
        case 7: stream.readPos(victory.m_pos); break;
        case 10:
            // One byte here, whatever the format's artifact id width, unlike case 0.
            victory.m_artID = stream.readUInt8();
            stream.readPos(victory.m_pos);
            break;
        case 12: stream >> victory.m_days; break;
        default: break;
    }
}

// Mirrors readVictory case by case; a type without a payload there must write none here, or all
// later fields shift.
void writeVictory(ByteOrderDataStream& stream, const MapFormatFeatures& features, const H3MVictoryCondition& victory)
{
    const int32_t type = static_cast<int32_t>(victory.m_type);
    stream << static_cast<uint8_t>(type);
    if (victory.m_type == H3MVictoryCondition::Type::WINSTANDARD)
        return;
    stream << victory.m_allowNormalVictory << victory.m_appliesToAI;
    switch (type) {
        case 0: writeSizedId(stream, victoryArtifactWidth(features), victory.m_artID); break;
        case 1:
            writeSizedId(stream, victoryCreatureWidth(features), victory.m_creatureID);
            stream << victory.m_creatureCount;
            break;
        case 2: stream << victory.m_resourceID << victory.m_resourceAmount; break;
        case 3: stream.writePos(victory.m_pos) << victory.m_hallLevel << victory.m_castleLevel; break;
        case 4:
        case 5:
        case 6:
        case 7: stream.writePos(victory.m_pos); break;
        case 10:
            // Narrowed to the single byte that the reader takes for this type.
            stream << static_cast<uint8_t>(victory.m_artID);
            stream.writePos(victory.m_pos);
            break;
        case 12: stream << victory.m_days; break;
        default: break;
    }
}

// For a player that neither a human nor the computer can play, some stored bytes carry no meaning:
// they are replaced by 0 and their offsets noted, so a comparison with a rewritten file can pass
// over them.
void readPlayer(ByteOrderDataStream& stream, const MapFormatFeatures& features, H3MPlayerInfo& player, std::set<int64_t>& ignored)
{
    stream >> player.m_canHumanPlay >> player.m_canComputerPlay;
    player.m_aiTactic     = static_cast<H3MPlayerInfo::AiTactic>(stream.readUInt8());
    const bool playable   = player.m_canHumanPlay || player.m_canComputerPlay;
    auto&      buffer     = stream.getBuffer();
    // Records the offset of the byte about to be read, so it has to be called just before that
    // read.
    auto       noteUnused = [&] {
        if (!playable)
            ignored.insert(buffer.readOffset());
    };
    if (features.m_playerUnused1) {
        noteUnused();
        stream >> player.m_unused1;
        if (!playable)
            player.m_unused1 = 0;
    } else {
        // Formats without this byte get 255, not the 0 used for an unplayable player.
        player.m_unused1 = 255;
    }
    // The flags carry no count of their own; the format's faction count gives the length.
    player.m_allowedFactionsBitmask.resize(countOf(features.m_factionsCount));
    readFlags(stream, player.m_allowedFactionsBitmask);
    // Covers the random faction field and not the main town flag after it, which is kept for each
    // player.
    noteUnused();
    stream >> player.m_isFactionRandom >> player.m_hasMainTown;
    if (!playable)
        player.m_isFactionRandom = 0;
    if (player.m_hasMainTown) {
        // Values for formats that have a main town but do not store these two fields.
        player.m_generateHeroAtMainTown   = true;
        player.m_generatedHeroTownFaction = 0;
        if (features.m_playerGeneratedHero)
            stream >> player.m_generateHeroAtMainTown >> player.m_generatedHeroTownFaction;
        stream.readPos(player.m_posOfMainTown);
    }
    stream >> player.m_hasRandomHero >> player.m_mainCustomHeroId;
    // 255 means that no portrait and name follow.
    if (player.m_mainCustomHeroId != 255) {
        stream >> player.m_mainCustomHeroPortrait;
        stream.readString(player.m_mainCustomHeroName);
    }
    if (features.m_playerHeroesNames) {
        stream >> player.m_placeholder;
        // The smallest entry is one byte of hero id and the four-byte length of an empty name.
        player.m_heroesNames.resize(stream.readSize(1 + 4));
        for (auto& name : player.m_heroesNames) {
            stream >> name.m_heroId;
            stream.readString(name.m_heroName);
        }
    }
}

// Mirrors readPlayer. For an unplayable player it writes the replaced values, so the output can
// differ from the source file at the offsets noted there.
void writePlayer(ByteOrderDataStream& stream, const MapFormatFeatures& features, const H3MPlayerInfo& player)
{
    stream << player.m_canHumanPlay << player.m_canComputerPlay << static_cast<uint8_t>(player.m_aiTactic);
    if (features.m_playerUnused1)
        stream << player.m_unused1;
    stream.writeBitVector(player.m_allowedFactionsBitmask);
    stream << player.m_isFactionRandom << player.m_hasMainTown;
    if (player.m_hasMainTown) {
        if (features.m_playerGeneratedHero)
            stream << player.m_generateHeroAtMainTown << player.m_generatedHeroTownFaction;
        stream.writePos(player.m_posOfMainTown);
    }
    stream << player.m_hasRandomHero << player.m_mainCustomHeroId;
    if (player.m_mainCustomHeroId != 255) {
        stream << player.m_mainCustomHeroPortrait;
        writeText(stream, player.m_mainCustomHeroName);
    }
    if (features.m_playerHeroesNames) {
        stream << player.m_placeholder;
        stream.writeSize(player.m_heroesNames.size());
        for (const auto& name : player.m_heroesNames) {
            stream << name.m_heroId;
            writeText(stream, name.m_heroName);
        }
    }
}

// Seven bytes per tile, with the eight booleans packed into the last one using the same bits that
// H3MTile::readBinary tests. A coastal tile flipped horizontally gives 64 + 1 = 65.
void writeTile(ByteOrderDataStream& stream, const H3MTile& tile)
{
    const uint8_t flags = static_cast<uint8_t>((tile.m_flipHor ? 1 : 0) | (tile.m_flipVert ? 2 : 0)
        | (tile.m_riverFlipHor ? 4 : 0) | (tile.m_riverFlipVert ? 8 : 0) | (tile.m_roadFlipHor ? 16 : 0)
        | (tile.m_roadFlipVert ? 32 : 0) | (tile.m_coastal ? 64 : 0) | (tile.m_unused ? 128 : 0));
    stream << tile.m_terType << tile.m_terView << tile.m_riverType << tile.m_riverDir << tile.m_roadType << tile.m_roadDir
           << flags;
}

// Valid def numbers run from 0 to the list size minus 1, so number 3 of 3 defs throws. The
// reference points into the list and holds until that list is resized.
const H3MObjectDef& defOf(const std::vector<H3MObjectDef>& defs, uint64_t defnum, size_t objectIndex)
{
    if (defnum >= defs.size())
        throw std::out_of_range("Object " + std::to_string(objectIndex) + " names def " + std::to_string(defnum) + " of "
            + std::to_string(defs.size()));
    return defs[defnum];
}

}

// ---------------------------------------------------------------- sub-records

void H3MCustomHeroData::readBinary(ByteOrderDataStream& stream)
{
    stream >> m_enabled;
    // A hero without custom data takes up this single byte, which is why the map's reader bounds
    // the hero count with a minimum of 1.
    if (!m_enabled)
        return;
    // Sizes the lists for the current format before the nested sets are read into them.
    prepareArrays(streamFeatures(stream));
    stream >> m_hasExp;
    if (m_hasExp)
        stream >> m_exp;
    stream >> m_hasSkills;
    if (m_hasSkills)
        readSecSkills(stream, m_skills);
    m_artSet.readBinary(stream);
    stream >> m_hasCustomBio;
    if (m_hasCustomBio)
        stream.readString(m_bio);
    stream >> m_sex;
    m_spellSet.readBinary(stream);
    m_primSkillSet.readBinary(stream);
}

void H3MCustomHeroData::writeBinary(ByteOrderDataStream& stream) const
{
    stream << m_enabled;
    if (!m_enabled)
        return;
    stream << m_hasExp;
    if (m_hasExp)
        stream << m_exp;
    stream << m_hasSkills;
    if (m_hasSkills)
        writeSecSkills(stream, m_skills);
    m_artSet.writeBinary(stream);
    stream << m_hasCustomBio;
    if (m_hasCustomBio)
        writeText(stream, m_bio);
    stream << m_sex;
    m_spellSet.writeBinary(stream);
    m_primSkillSet.writeBinary(stream);
}

void H3MTile::readBinary(ByteOrderDataStream& stream)
{
    uint8_t flags = 0;
    stream >> m_terType >> m_terView >> m_riverType >> m_riverDir >> m_roadType >> m_roadDir >> flags;
    m_flipHor       = flags & 1;
    m_flipVert      = flags & 2;
    m_riverFlipHor  = flags & 4;
    m_riverFlipVert = flags & 8;
    m_roadFlipHor   = flags & 16;
    m_roadFlipVert  = flags & 32;
    m_coastal       = flags & 64;
    m_unused        = flags & 128;
}

void H3MObjectDef::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    // These two masks have 48 flags in every format and fill exactly 6 bytes, so they have no
    // spare bits to keep. The terrain masks vary with the format and may have some.
    m_blockMask.resize(48);
    m_visitMask.resize(48);
    m_terrainsHard.resize(countOf(features.m_terrainTypesCount));
    m_terrainsSoft.resize(countOf(features.m_terrainTypesCount));
    stream.readString(m_animationFile);
    stream.readBitVector(m_blockMask, 0, true);
    stream.readBitVector(m_visitMask, 0, true);
    m_terrainsHardUnusedBits = readReversedMask(stream, m_terrainsHard);
    m_terrainsSoftUnusedBits = readReversedMask(stream, m_terrainsSoft);
    stream >> m_id >> m_subid >> m_type >> m_drawPriority;
    // These bytes are not stored in the def; the writer puts zeros in their place.
    zeroPadding(stream, s_defPadding);
}

void H3MObjectDef::writeBinary(ByteOrderDataStream& stream) const
{
    writeText(stream, m_animationFile);
    stream.writeBitVector(m_blockMask, 0, true);
    stream.writeBitVector(m_visitMask, 0, true);
    // The spare bits go back where they were read from; the name is used just for the error
    // message.
    writeReversedMask(stream, m_terrainsHard, m_terrainsHardUnusedBits, "terrainsHard");
    writeReversedMask(stream, m_terrainsSoft, m_terrainsSoftUnusedBits, "terrainsSoft");
    stream << m_id << m_subid << m_type << m_drawPriority;
    zeros(stream, s_defPadding);
}

void H3MGlobalEvent::readBinary(ByteOrderDataStream& stream)
{
    const MapFormatFeatures& features = streamFeatures(stream);
    stream.readString(m_name);
    stream.readString(m_message);
    // Must come before the resources and player flags, whose lists take their lengths from the
    // format.
    prepareArrays(features);
    stream.readUInt32Elements(m_resourceSet.m_resourceAmount);
    readFlags(stream, m_players);
    if (features.m_globalEventHumanAffected)
        stream >> m_humanAffected;
    stream >> m_computerAffected >> m_firstOccurence >> m_nextOccurence;
    zeroPadding(stream, 17);
    // These fields lie behind the padding, so the 17 bytes must be passed over first.
    if (features.m_globalEventExtra)
        stream >> m_unknown1 >> m_unknown2 >> m_unknown3 >> m_unknown4;
}

void H3MGlobalEvent::writeBinary(ByteOrderDataStream& stream) const
{
    const MapFormatFeatures& features = streamFeatures(stream);
    writeText(stream, m_name);
    writeText(stream, m_message);
    stream.writeUInt32Elements(m_resourceSet.m_resourceAmount);
    stream.writeBitVector(m_players);
    if (features.m_globalEventHumanAffected)
        stream << m_humanAffected;
    stream << m_computerAffected << m_firstOccurence << m_nextOccurence;
    zeros(stream, 17);
    if (features.m_globalEventExtra)
        stream << m_unknown1 << m_unknown2 << m_unknown3 << m_unknown4;
}

// ---------------------------------------------------------------- the map

CodePageGuess H3MMap::readBinary(ByteOrderDataStream& stream, std::optional<CodePage> codePage, bool decodeTexts)
{
    *this                 = H3MMap();
    auto&         buffer  = stream.getBuffer();
    auto&         ignored = m_ignoredOffsets;
    // The features are still null here because the version has not been read; no nested record may
    // be read until setFeatures is called.
    UserDataScope userData(stream, nullptr, &ignored);

    const uint32_t format = stream.readUInt32();
    if (!knownFormat(format))
        throw std::runtime_error("Invalid map format:" + std::to_string(static_cast<int32_t>(format)));
    m_format = static_cast<MapFormat>(format);
    if (MapFormatFeatures::hasHotaVersion(m_format)) {
        stream >> m_hotaVer.m_ver1;
        // Checked before the version-dependent fields, since their layout is known just for
        // supported versions.
        if (const std::string unsupported = MapFormatFeatures::unsupportedHotaVersion(m_format, m_hotaVer.m_ver1);
            !unsupported.empty())
            throw std::runtime_error(unsupported);
        // Each threshold adds fields to those of lower versions: version 3 has m_ver2 and m_ver3
        // but not the difficulty flags, which start at 5.
        if (m_hotaVer.m_ver1 >= 1)
            stream >> m_hotaVer.m_ver2;
        if (m_hotaVer.m_ver1 >= 2)
            stream >> m_hotaVer.m_ver3;
        if (m_hotaVer.m_ver1 >= 5) {
            stream >> m_hotaVer.m_unknown1;
            readFlags(stream, m_hotaVer.m_allowedDifficulties);
        }
    }
    // The features follow from the format and version just read, and the arrays are then sized
    // from the features, so both calls belong here and in this order.
    updateFeatures();
    prepareArrays();
    const MapFormatFeatures& features = *m_features;
    userData.setFeatures(m_features.get());

    stream >> m_anyPlayers >> m_tiles.m_size >> m_tiles.m_hasUnderground;
    // Rejects zero and negative sizes before the value is cast to unsigned and squared for the
    // tile count.
    if (m_tiles.m_size <= 0 || m_tiles.m_size > s_maxMapSize)
        throw std::runtime_error("Invalid map size:" + std::to_string(m_tiles.m_size));
    stream.readString(m_mapName);
    stream.readString(m_mapDescr);
    stream >> m_difficulty;
    m_levelLimit = 0;
    if (features.m_levelLimit)
        stream >> m_levelLimit;

    for (auto& player : m_players)
        readPlayer(stream, features, player, ignored);

    readVictory(stream, features, m_victoryCondition);
    m_lossCondition.m_type = static_cast<H3MLossCondition::Type>(stream.readUInt8());
    // Types other than 0, 1 and 2 have no payload, and the writer relies on the same split.
    switch (static_cast<int32_t>(m_lossCondition.m_type)) {
        case 0:
        case 1: stream.readPos(m_lossCondition.m_pos); break;
        case 2: stream >> m_lossCondition.m_days; break;
        default: break;
    }
    stream >> m_teamCount;
    // Teams are stored just for a count above zero; otherwise the players keep the team of a fresh
    // map.
    if (m_teamCount > 0) {
        for (auto& player : m_players)
            stream >> player.m_team;
    }

    readBitArray(stream, m_allowedHeroes, features.m_allowedHeroesSized, false);
    if (features.m_placeholderHeroes)
        stream.readByteVector(m_placeholderHeroes);
    if (features.m_disposedHeroes) {
        const uint8_t count = stream.readUInt8();
        // Each entry needs at least an id, a portrait, the length of an empty name and the player
        // flags. With 8 players that is 7 bytes, so a count of 10 calls for 70 more bytes.
        requireBytes(stream, count, 1 + 1 + 4 + flagBytes(countOf(features.m_playersCount)), "Disposed heroes");
        m_disposedHeroes.resize(count);
        for (auto& hero : m_disposedHeroes) {
            stream >> hero.m_heroId >> hero.m_portrait;
            stream.readString(hero.m_name);
            hero.m_players.resize(countOf(features.m_playersCount));
            readFlags(stream, hero.m_players);
        }
    }
    zeroPadding(stream, 31);
    if (features.m_hotaHeader) {
        stream >> m_hotaVer.m_allowSpecialWeeks;
        if (m_hotaVer.m_ver1 >= 1) {
            // Must run before the six bytes are marked as read, because it starts at the current
            // offset. The bytes are not stored, so just the differing offsets remain.
            noteDiffering(stream, buffer.readOffset(), sizeof(s_hotaFixedBytes), s_hotaFixedBytes);
            buffer.markRead(sizeof(s_hotaFixedBytes));
        }
        if (m_hotaVer.m_ver1 >= 3)
            stream >> m_hotaVer.m_roundLimit;
        if (m_hotaVer.m_ver1 >= 5)
            stream >> m_hotaVer.m_unknown3 >> m_hotaVer.m_unknown4;
    }
    if (features.m_allowedArtifacts) {
        readBitArray(stream, m_allowedArtifacts, features.m_allowedArtifactsSized, true);
        // Notes the last byte consumed for the flags, whether or not it has spare bits.
        ignored.insert(buffer.readOffset() - 1);
    }
    if (features.m_allowedSpells)
        readFlags(stream, m_allowedSpells, 1);
    if (features.m_allowedSecSkills)
        readFlags(stream, m_allowedSecSkills, 1);

    // A rumor takes at least the two four-byte lengths of an empty name and an empty text.
    m_rumors.resize(stream.readSize(4 + 4));
    for (auto& rumor : m_rumors) {
        stream.readString(rumor.m_name);
        stream.readString(rumor.m_text);
    }
    if (features.m_customHeroData) {
        // A stored count sizes the hero settings and their extension, one entry each per hero.
        if (features.m_customHeroDataSized) {
            m_customHeroData.resize(stream.readSize(1));
            // The extension has no count of its own in the file, so it must be resized together
            // with the heroes.
            m_customHeroDataExt.resize(m_customHeroData.size());
        }
        for (auto& hero : m_customHeroData)
            hero.readBinary(stream);
    }
    // The extensions form a block of their own after all the heroes, not one behind each hero.
    if (features.m_customHeroDataExt) {
        for (auto& ext : m_customHeroDataExt)
            stream >> ext.m_unknown1 >> ext.m_unknown2;
    }

    const uint64_t side  = static_cast<uint64_t>(m_tiles.m_size);
    // Computed in 64 bits from a side already limited to 252, so it cannot wrap. A side of 36 with
    // an underground gives 2 * 36 * 36 = 2592 tiles, or 18144 bytes at 7 each.
    const uint64_t tiles = (m_tiles.m_hasUnderground ? 2 : 1) * side * side;
    requireBytes(stream, tiles, 7, "Tile map");
    m_tiles.m_tiles.resize(tiles);
    for (auto& tile : m_tiles.m_tiles)
        tile.readBinary(stream);

    const uint32_t defCount = stream.readUInt32();
    // Checks the count against the bytes left before the list is sized, so a damaged count does
    // not cause a huge allocation.
    requireBytes(stream, defCount, minDefBytes(features), "Object defs");
    m_objectDefs.resize(defCount);
    for (auto& def : m_objectDefs)
        def.readBinary(stream);

    const uint32_t objectCount = stream.readUInt32();
    requireBytes(stream, objectCount, s_minObjectBytes, "Objects");
    m_objects.resize(objectCount);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        H3MObject& object = m_objects[i];
        stream.readPos(object.m_pos) >> object.m_defnum;
        // A def number outside the list throws here, before anything is built from it.
        const H3MObjectDef& def = defOf(m_objectDefs, object.m_defnum, i);
        zeroPadding(stream, 5);
        // The def's id and subid select the class that reads the body. The body has no length in
        // front of it, so a wrong class would misplace everything that follows.
        object.m_impl = createMapObject(static_cast<int>(def.m_id), static_cast<int>(def.m_subid));
        object.m_impl->readBinary(stream);
    }

    m_globalEvents.resize(stream.readSize(minEventBytes(features)));
    for (auto& event : m_globalEvents)
        event.readBinary(stream);

    // With 100 bytes left, 24 are missing and the trailer gets 100; with 130 left, none are
    // missing, the trailer gets 124 and 6 come after it.
    const int64_t left    = static_cast<int64_t>(buffer.remainingRead());
    m_missingTrailerBytes = std::max<int64_t>(0, s_trailerSize - left);
    m_bytesAfterTrailer   = std::max<int64_t>(0, left - s_trailerSize);
    m_trailer.resize(static_cast<size_t>(s_trailerSize - m_missingTrailerBytes));
    if (!m_trailer.empty())
        stream.readBlock(m_trailer.data(), m_trailer.size());
    // A trailer of zeros is dropped, as the writer can rebuild it from the missing count alone.
    if (std::all_of(m_trailer.begin(), m_trailer.end(), [](uint8_t b) { return b == 0; }))
        m_trailer.clear();
    // At most one of the two counts is nonzero.
    buffer.markRead(m_missingTrailerBytes + m_bytesAfterTrailer);
    // Without decoding, the map's code page stays that of a fresh map and the returned guess is
    // empty.
    if (!decodeTexts)
        return {};
    // Runs once all records are loaded, so that the texts of the whole map are handled with one
    // code page. That page is kept for writing.
    const CodePageGuess guess = decodeLegacyTexts(texts(), codePage);
    m_codePage                = guess.codePage;
    return guess;
}

// Writes the records in the order readBinary takes them. It collects no ignored offsets, but
// passes the map's code page to the nested writers through the scope.
void H3MMap::writeRecords(ByteOrderDataStream& stream, const TextKeyOf& keyOf) const
{
    // Comes before the first byte is written and before the features are dereferenced.
    checkFeatures(keyOf);
    const MapFormatFeatures& features = *m_features;
    UserDataScope            userData(stream, m_features.get(), nullptr, m_codePage);

    stream << static_cast<uint32_t>(m_format);
    if (MapFormatFeatures::hasHotaVersion(m_format)) {
        stream << m_hotaVer.m_ver1;
        if (m_hotaVer.m_ver1 >= 1)
            stream << m_hotaVer.m_ver2;
        if (m_hotaVer.m_ver1 >= 2)
            stream << m_hotaVer.m_ver3;
        if (m_hotaVer.m_ver1 >= 5) {
            stream << m_hotaVer.m_unknown1;
            stream.writeBitVector(m_hotaVer.m_allowedDifficulties);
        }
    }
    stream << m_anyPlayers << m_tiles.m_size << m_tiles.m_hasUnderground;
    writeText(stream, m_mapName);
    writeText(stream, m_mapDescr);
    stream << m_difficulty;
    if (features.m_levelLimit)
        stream << m_levelLimit;

    for (const auto& player : m_players)
        writePlayer(stream, features, player);

    writeVictory(stream, features, m_victoryCondition);
    const int32_t lossType = static_cast<int32_t>(m_lossCondition.m_type);
    stream << static_cast<uint8_t>(lossType);
    if (lossType == 0 || lossType == 1)
        stream.writePos(m_lossCondition.m_pos);
    else if (lossType == 2)
        stream << m_lossCondition.m_days;
    stream << m_teamCount;
    if (m_teamCount > 0) {
        for (const auto& player : m_players)
            stream << player.m_team;
    }

    writeBitArray(stream, m_allowedHeroes, features.m_allowedHeroesSized, false);
    if (features.m_placeholderHeroes)
        stream.writeByteVector(m_placeholderHeroes);
    if (features.m_disposedHeroes) {
        // The count is a single byte, so the list must not exceed 255 entries.
        stream << static_cast<uint8_t>(m_disposedHeroes.size());
        for (const auto& hero : m_disposedHeroes) {
            stream << hero.m_heroId << hero.m_portrait;
            writeText(stream, hero.m_name);
            stream.writeBitVector(hero.m_players);
        }
    }
    zeros(stream, 31);
    if (features.m_hotaHeader) {
        stream << m_hotaVer.m_allowSpecialWeeks;
        // Fixed values, whatever the source file held; they must match s_hotaFixedBytes, which the
        // reader compares against.
        if (m_hotaVer.m_ver1 >= 1)
            stream << uint16_t(16) << uint32_t(0);
        if (m_hotaVer.m_ver1 >= 3)
            stream << m_hotaVer.m_roundLimit;
        if (m_hotaVer.m_ver1 >= 5)
            stream << m_hotaVer.m_unknown3 << m_hotaVer.m_unknown4;
    }
    if (features.m_allowedArtifacts)
        writeBitArray(stream, m_allowedArtifacts, features.m_allowedArtifactsSized, true);
    if (features.m_allowedSpells)
        stream.writeBitVector(m_allowedSpells, 1);
    if (features.m_allowedSecSkills)
        stream.writeBitVector(m_allowedSecSkills, 1);

    stream.writeSize(m_rumors.size());
    for (const auto& rumor : m_rumors) {
        writeText(stream, rumor.m_name);
        writeText(stream, rumor.m_text);
    }
    if (features.m_customHeroData) {
        // The extension list gets no count, so it must be as long as the hero list, whose count
        // the reader uses for both.
        if (features.m_customHeroDataSized)
            stream.writeSize(m_customHeroData.size());
        for (const auto& hero : m_customHeroData)
            hero.writeBinary(stream);
    }
    if (features.m_customHeroDataExt) {
        for (const auto& ext : m_customHeroDataExt)
            stream << ext.m_unknown1 << ext.m_unknown2;
    }

    // No tile count is written; the reader derives it from the size and the underground flag, so
    // the list length must agree with those two.
    for (const auto& tile : m_tiles.m_tiles)
        writeTile(stream, tile);

    stream.writeSize(m_objectDefs.size());
    for (const auto& def : m_objectDefs)
        def.writeBinary(stream);

    stream << static_cast<uint32_t>(m_objects.size());
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const H3MObject& object = m_objects[i];
        // Called for its check alone: a bad def number throws before any part of this object is
        // written.
        defOf(m_objectDefs, object.m_defnum, i);
        stream.writePos(object.m_pos) << object.m_defnum;
        zeros(stream, 5);
        if (!object.m_impl)
            throw std::runtime_error("Empty object impl on write!");
        object.m_impl->writeBinary(stream);
    }

    stream.writeSize(m_globalEvents.size());
    for (const auto& event : m_globalEvents)
        event.writeBinary(stream);
    // An empty trailer stands for zeros, shortened by what the source lacked: 24 missing bytes
    // give 124 - 24 = 100 zeros. The clamp keeps the count between 0 and 124 for any stored value.
    // Bytes that followed the trailer in the source are not written.
    if (m_trailer.empty())
        zeros(stream, static_cast<uint64_t>(s_trailerSize - std::clamp<int64_t>(m_missingTrailerBytes, 0, s_trailerSize)));
    else
        stream.writeBlock(m_trailer.data(), m_trailer.size());
}

// Runs writeRecords inside writeNamingTexts and supplies it with a function that turns a text into
// its key. The caller's keyOf is used if it is set, otherwise textKey; writeRecords itself
// receives keyOf as given, even when empty.
void H3MMap::writeBinary(ByteOrderDataStream& stream, const TextKeyOf& keyOf) const
{
    writeNamingTexts(
        [&] { writeRecords(stream, keyOf); }, [&](const LegacyText* text) { return keyOf ? keyOf(text) : textKey(text); });
}

}
