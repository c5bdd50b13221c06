#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MCommon.hpp"
#include "Legacy/LegacyText.hpp"
#include "Legacy/MapFormatFeatures.hpp"

#include "ByteOrderStream.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kestrum {
class JsonTextWriter;
}

namespace Zarovia {

struct IMapObject;

// Version block and settings of the HotA formats.
struct H3MHotaVersion {
    uint32_t             m_ver1     = 3;
    uint16_t             m_ver2     = 0;
    uint32_t             m_ver3     = 12;
    uint32_t             m_unknown1 = 0;
    std::vector<uint8_t> m_allowedDifficulties; // flags; a constructed map holds five
    uint32_t             m_allowSpecialWeeks = 1;
    uint32_t             m_roundLimit        = 0xFFFFFFFFu;
    uint32_t             m_unknown3          = 0;
    uint32_t             m_unknown4          = 0;

    bool operator==(const H3MHotaVersion&) const = default;
};

struct H3MPlayerInfo {
    // Stored as one byte and kept zero-extended, so a stored 255 stays 255.
    enum class AiTactic : int32_t
    {
        NONE     = -1,
        RANDOM   = 0,
        WARRIOR  = 1,
        BUILDER  = 2,
        EXPLORER = 3,
    };

    struct HeroName {
        uint8_t    m_heroId = 0;
        LegacyText m_heroName;

        bool operator==(const HeroName&) const = default;
    };

    H3MFlag               m_canHumanPlay    = false;
    H3MFlag               m_canComputerPlay = false;
    AiTactic              m_aiTactic        = AiTactic::RANDOM;
    std::vector<uint8_t>  m_allowedFactionsBitmask; // flags
    uint8_t               m_isFactionRandom        = 0;
    H3MFlag               m_hasRandomHero          = false;
    uint8_t               m_mainCustomHeroPortrait = 255;
    LegacyText            m_mainCustomHeroName;
    uint8_t               m_mainCustomHeroId       = 255; // 255: none
    H3MFlag               m_hasMainTown            = false;
    H3MFlag               m_generateHeroAtMainTown = false;
    H3MPos                m_posOfMainTown;
    uint8_t               m_team                     = 255;
    uint8_t               m_generatedHeroTownFaction = 0;
    uint8_t               m_unused1                  = 0;
    uint8_t               m_placeholder              = 0;
    std::vector<HeroName> m_heroesNames;

    bool operator==(const H3MPlayerInfo&) const = default;
};

struct H3MVictoryCondition {
    enum class Type : int32_t
    {
        ARTIFACT       = 0,
        GATHERTROOP    = 1,
        GATHERRESOURCE = 2,
        BUILDCITY      = 3,
        BUILDGRAIL     = 4,
        BEATHERO       = 5,
        CAPTURECITY    = 6,
        BEATMONSTER    = 7,
        TAKEDWELLINGS  = 8,
        TAKEMINES      = 9,
        TRANSPORTITEM  = 10,
        DEFEATALL      = 11,
        SURVIVETIME    = 12,
        WINSTANDARD    = 255,
    };

    Type     m_type               = Type::WINSTANDARD;
    H3MFlag  m_allowNormalVictory = false;
    H3MFlag  m_appliesToAI        = false;
    uint32_t m_artID              = 0;
    uint32_t m_creatureID         = 0;
    uint32_t m_creatureCount      = 0;
    uint8_t  m_resourceID         = 0;
    uint32_t m_resourceAmount     = 0;
    H3MPos   m_pos;
    uint8_t  m_hallLevel   = 0;
    uint8_t  m_castleLevel = 0;
    uint32_t m_days        = 0;

    bool operator==(const H3MVictoryCondition&) const = default;
};

struct H3MLossCondition {
    enum class Type : int32_t
    {
        LOSSCASTLE   = 0,
        LOSSHERO     = 1,
        TIMEEXPIRES  = 2,
        LOSSSTANDARD = 255,
    };

    Type     m_type = Type::LOSSSTANDARD;
    uint16_t m_days = 0;
    H3MPos   m_pos;

    bool operator==(const H3MLossCondition&) const = default;
};

struct H3MDisposedHero {
    uint8_t              m_heroId   = 0;
    uint8_t              m_portrait = 255;
    LegacyText           m_name;
    std::vector<uint8_t> m_players; // flags

    bool operator==(const H3MDisposedHero&) const = default;
};

struct H3MRumor {
    LegacyText m_name;
    LegacyText m_text;

    bool operator==(const H3MRumor&) const = default;
};

// Hero settings of one hero id.
struct H3MCustomHeroData {
    uint8_t                  m_enabled   = 0;
    H3MFlag                  m_hasExp    = false;
    uint32_t                 m_exp       = 0;
    H3MFlag                  m_hasSkills = false;
    std::vector<H3MSecSkill> m_skills;
    H3MArtSet                m_artSet;
    H3MFlag                  m_hasCustomBio = false;
    LegacyText               m_bio;
    uint8_t                  m_sex = 255;
    H3MSpellSet              m_spellSet;
    H3MPrimSkillSet          m_primSkillSet;

    bool operator==(const H3MCustomHeroData&) const = default;

    // Main artifact slots to 16, spell flags and primary skills to the format's counts.
    ZRMAPUTIL_EXPORT void prepareArrays(const MapFormatFeatures& features);

    // One hero-settings block; the stream's user data holds the map's MapFormatFeatures.
    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

struct H3MCustomHeroDataExt {
    uint16_t m_unknown1 = 1;
    uint32_t m_unknown2 = 1;

    bool operator==(const H3MCustomHeroDataExt&) const = default;
};

struct H3MTile {
    uint8_t m_terType       = 255;
    uint8_t m_terView       = 0;
    uint8_t m_riverType     = 0;
    uint8_t m_riverDir      = 0;
    uint8_t m_roadType      = 0;
    uint8_t m_roadDir       = 0;
    bool    m_flipHor       = false;
    bool    m_flipVert      = false;
    bool    m_riverFlipHor  = false;
    bool    m_riverFlipVert = false;
    bool    m_roadFlipHor   = false;
    bool    m_roadFlipVert  = false;
    bool    m_coastal       = false;
    bool    m_unused        = false;

    bool operator==(const H3MTile&) const = default;

    // Six bytes and a flag byte, bit 0 flipHor up to bit 7 unused.
    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
};

// Square levels of `m_size` tiles a side; the tile (x, y, z) is at x + size * (y + z * size).
struct H3MTileMap {
    int32_t              m_size           = 0;
    H3MFlag              m_hasUnderground = false;
    std::vector<H3MTile> m_tiles;

    bool operator==(const H3MTileMap&) const = default;
};

struct H3MObjectDef {
    LegacyText           m_animationFile;
    std::vector<uint8_t> m_blockMask;    // 8 x 6 cells, reversed bit order
    std::vector<uint8_t> m_visitMask;    // 8 x 6 cells, reversed bit order
    std::vector<uint8_t> m_terrainsHard; // one flag per terrain
    std::vector<uint8_t> m_terrainsSoft;
    uint32_t             m_id           = 0;
    uint32_t             m_subid        = 0;
    uint8_t              m_type         = 0;
    uint8_t              m_drawPriority = 0;
    // The set high bits of the terrain masks' last bytes, which hold no terrain.
    uint8_t m_terrainsHardUnusedBits = 0;
    uint8_t m_terrainsSoftUnusedBits = 0;

    bool operator==(const H3MObjectDef&) const = default;

    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

// One placed object; its data class follows from the def's id and subid.
struct H3MObject {
    int32_t                     m_order = 0; // sort key of the native-to-legacy conversion; not stored
    H3MPos                      m_pos;
    uint32_t                    m_defnum = 0; // index into the map's object defs
    std::shared_ptr<IMapObject> m_impl;
};

// The key of a text of the map's object at `index` ("objects[12].impl.message"); empty when the
// object does not hold it.
ZRMAPUTIL_EXPORT std::string objectTextKey(const H3MObject& object, size_t index, const LegacyText* text);

// A timed event.
struct H3MGlobalEvent {
    LegacyText           m_name;
    LegacyText           m_message;
    H3MResourceSet       m_resourceSet;
    std::vector<uint8_t> m_players; // flags
    H3MFlag              m_humanAffected    = true;
    uint8_t              m_computerAffected = 0;
    uint16_t             m_firstOccurence   = 0;
    uint8_t              m_nextOccurence    = 0;
    uint32_t             m_unknown1         = 0;
    uint32_t             m_unknown2         = 0;
    uint32_t             m_unknown3         = 0;
    uint16_t             m_unknown4         = 0;

    bool operator==(const H3MGlobalEvent&) const = default;

    // Resource amounts and player flags to the format's counts.
    ZRMAPUTIL_EXPORT void prepareArrays(const MapFormatFeatures& features);

    ZRMAPUTIL_EXPORT void readBinary(Kestrum::ByteOrderDataStream& stream);
    ZRMAPUTIL_EXPORT void writeBinary(Kestrum::ByteOrderDataStream& stream) const;
};

// One legacy map, field for field as the file stores it, unknown fields included.
// How bytes written from a map compare with the bytes it was read from, outside the reader's
// ignored offsets.
struct H3MByteComparison {
    size_t                m_inSize          = 0;
    size_t                m_outSize         = 0;
    bool                  m_commonPartEqual = true; // the common part, byte for byte
    uint32_t              m_differences     = 0;    // in the common part, outside the ignored offsets
    uint32_t              m_skippedIgnored  = 0;    // differing bytes at ignored offsets
    std::vector<uint64_t> m_firstDifferences;       // the offsets of the first ten differences counted

    bool equal() const { return m_inSize == m_outSize && m_commonPartEqual; }
    // Equal but at ignored offsets.
    bool conditionallyEqual() const { return m_inSize == m_outSize && m_differences == 0; }
};

ZRMAPUTIL_EXPORT H3MByteComparison compareH3MBytes(
    const uint8_t* in, size_t inSize, const uint8_t* out, size_t outSize, const std::set<int64_t>& ignoredOffsets);

struct ZRMAPUTIL_EXPORT H3MMap {
    MapFormat                          m_format{}; // Invalid
    H3MHotaVersion                     m_hotaVer;
    std::shared_ptr<MapFormatFeatures> m_features;

    H3MFlag    m_anyPlayers = true;
    LegacyText m_mapName;
    LegacyText m_mapDescr;
    uint8_t    m_difficulty = 0;
    uint8_t    m_levelLimit = 0;

    std::vector<H3MPlayerInfo> m_players;
    H3MVictoryCondition        m_victoryCondition;
    H3MLossCondition           m_lossCondition;
    uint8_t                    m_teamCount = 0; // 0: no teams

    std::vector<uint8_t>              m_allowedHeroes; // flags
    std::vector<uint8_t>              m_placeholderHeroes;
    std::vector<H3MDisposedHero>      m_disposedHeroes;
    std::vector<uint8_t>              m_allowedArtifacts; // flags
    std::vector<uint8_t>              m_allowedSpells;    // flags
    std::vector<uint8_t>              m_allowedSecSkills; // flags
    std::vector<H3MRumor>             m_rumors;
    std::vector<H3MCustomHeroData>    m_customHeroData;
    std::vector<H3MCustomHeroDataExt> m_customHeroDataExt;

    H3MTileMap                  m_tiles;
    std::vector<H3MObjectDef>   m_objectDefs;
    std::vector<H3MObject>      m_objects;
    std::vector<H3MGlobalEvent> m_globalEvents;

    // Read offsets of bytes that carry no information; filled by the binary reader.
    std::set<int64_t> m_ignoredOffsets;
    // Filled by the binary reader: bytes of the 124-byte trailer that the file lacks, and bytes
    // it holds after the trailer. The writer leaves out the missing bytes, so that a map read without
    // its trailer goes back as it came (the JSON document keeps the count); the bytes after the
    // trailer are not kept.
    int64_t m_missingTrailerBytes = 0;
    int64_t m_bytesAfterTrailer   = 0;
    // The trailer bytes the file holds (124 less the missing ones) where one of them is not zero;
    // empty: zeros.
    std::vector<uint8_t> m_trailer;
    // The code page of the texts in the binary form; they are UTF-8 in the record.
    CodePage m_codePage = CodePage::Windows1252;

    H3MMap();

    // Replaces the feature set by the one of the current format and ver1.
    void updateFeatures();
    // Sizes the fixed lists to the feature counts: kept entries stay, new ones take the defaults.
    void prepareArrays();

    // The unpacked h3m bytes; errors are runtime errors carrying the offset. The texts are decoded
    // with `codePage`, or with the code page guessed from all of them when none is given (returned,
    // with its rival where the choice is unsure); with `decodeTexts` false they keep their bytes
    // (and m_codePage its default).
    CodePageGuess readBinary(
        Kestrum::ByteOrderDataStream& stream, std::optional<CodePage> codePage = std::nullopt, bool decodeTexts = true);
    // The key a refused text is named by: textKey, or the key of the document the record was made
    // from.
    using TextKeyOf = std::function<std::string(const LegacyText*)>;

    // Runs checkFeatures first. A text that would not read back the same is refused with its key,
    // `keyOf`'s where one is given.
    void writeBinary(Kestrum::ByteOrderDataStream& stream, const TextKeyOf& keyOf = {}) const;
    // Every text of the map and of its objects, in the order of the binary form's records.
    std::vector<LegacyText*> texts();
    // The key of one of them ("rumors[3].text", "objects[12].impl.message").
    std::string textKey(const LegacyText* text) const;

    // The record's JSON document. Reading one that an earlier version wrote with legacy bytes in
    // its texts decodes them (decodeRawJsonTexts).
    void toJson(Kestrum::PropertyTree& data) const;
    void fromJson(const Kestrum::PropertyTree& data);
    // The compact JSON text of toJson's tree, written without building it.
    std::string toJsonText() const;
    void        writeJsonText(Kestrum::JsonTextWriter& out) const;

    // True when the binary read met the trailer exactly: nothing missing, nothing after it.
    bool trailerIntact() const { return m_missingTrailerBytes == 0 && m_bytesAfterTrailer == 0; }

    // Fails unless the record fits its format: a known format tag with its feature set, the map
    // size, the tile count, the fixed list and bit-array lengths, def indexes in range and object
    // bodies that read back as written (army slot counts among them). The message names the key; a
    // text of an object's body, `keyOf`'s where one is given.
    void checkFeatures(const TextKeyOf& keyOf = {}) const;

private:
    // writeBinary's records; a text error names no key yet.
    void writeRecords(Kestrum::ByteOrderDataStream& stream, const TextKeyOf& keyOf) const;
};

}
