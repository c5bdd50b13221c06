#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/H3MCommon.hpp"
#include "Legacy/LegacyText.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
class PropertyTree;
}

namespace Kestrum {
class JsonTextWriter;
}

namespace Zarovia {

struct MapFormatFeatures;

// The data of one placed object of a legacy map, one class per kind of object data. The binary
// form is read and written over a stream whose user data holds the map's MapFormatFeatures.
struct ZRMAPUTIL_EXPORT IMapObject {
    virtual ~IMapObject() = default;

    virtual void readBinary(Kestrum::ByteOrderDataStream& stream)        = 0;
    virtual void writeBinary(Kestrum::ByteOrderDataStream& stream) const = 0;
    virtual void toJson(Kestrum::PropertyTree& data) const               = 0;
    virtual void fromJson(const Kestrum::PropertyTree& data)             = 0;
    // The compact JSON text of toJson's node.
    virtual void toJsonText(Kestrum::JsonTextWriter& out) const = 0;
    // Appends the object's texts, in field order.
    virtual void collectTexts(std::vector<LegacyText*>& texts) = 0;
    // Appends to `key` the path of `text` inside toJson's node ("message.text"; nothing where the
    // node is the text); false, with `key` as it was, when the object does not hold it.
    virtual bool findTextKey(const LegacyText* text, std::string& key) const = 0;

    bool operator==(const IMapObject&) const = default;

protected:
    IMapObject()                             = default;
    IMapObject(const IMapObject&)            = default;
    IMapObject& operator=(const IMapObject&) = default;
};

#define ZR_MAP_OBJECT_OPERATIONS                                                                                                 \
    void readBinary(Kestrum::ByteOrderDataStream& stream) override;                                                              \
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const override;                                                       \
    void toJson(Kestrum::PropertyTree& data) const override;                                                                     \
    void fromJson(const Kestrum::PropertyTree& data) override;                                                                   \
    void toJsonText(Kestrum::JsonTextWriter& out) const override;                                                                \
    void collectTexts(std::vector<LegacyText*>& texts) override;                                                                 \
    bool findTextKey(const LegacyText* text, std::string& key) const override;

struct ZRMAPUTIL_EXPORT MapObjectAbstract : IMapObject {
    bool operator==(const MapObjectAbstract&) const = default;
};

// ---------------------------------------------------------------- sub-records

struct H3MStack {
    uint32_t m_id    = 0xFFFFFFFFu; // creature id; all bits set: an empty slot
    uint32_t m_count = 0;

    bool operator==(const H3MStack&) const = default;
};

// The widths of a stack's id and count are the format's widths clamped into the bounds below.
struct H3MStackSet {
    std::vector<H3MStack> m_stacks; // the format's slot count after a binary read
    uint64_t              m_minIdSize    = 1;
    uint64_t              m_maxIdSize    = 2;
    uint64_t              m_minCountSize = 2;
    uint64_t              m_maxCountSize = 2;
    bool                  m_countFirst   = false;

    bool operator==(const H3MStackSet&) const = default;
};

// A counted list of stacks; the binary form has a one-byte count and always puts the id first.
struct H3MStackList {
    std::vector<H3MStack> m_stacks;
    uint64_t              m_minIdSize    = 1;
    uint64_t              m_maxIdSize    = 2;
    uint64_t              m_minCountSize = 2;
    uint64_t              m_maxCountSize = 2;
    bool                  m_countFirst   = false;

    bool operator==(const H3MStackList&) const = default;
};

struct H3MGuards {
    H3MFlag     m_hasGuards = false;
    H3MStackSet m_creatures;

    bool operator==(const H3MGuards&) const = default;
};

struct H3MMessage {
    H3MFlag    m_hasMessage = false;
    LegacyText m_message;
    H3MGuards  m_guards;

    bool operator==(const H3MMessage&) const = default;
};

struct H3MPrimSkills {
    std::vector<uint8_t> m_prim;

    bool operator==(const H3MPrimSkills&) const = default;
};

struct H3MReward {
    uint32_t                 m_gainedExp  = 0;
    uint32_t                 m_manaDiff   = 0;
    uint8_t                  m_moraleDiff = 0; // a change of -1 is held as 255
    uint8_t                  m_luckDiff   = 0;
    H3MResourceSet           m_resourceSet;
    H3MPrimSkills            m_primSkillSet;
    std::vector<H3MSecSkill> m_secSkills;
    std::vector<uint32_t>    m_artifacts;
    std::vector<uint8_t>     m_spells;
    H3MStackList             m_creatures;
    uint32_t                 m_movePointMode = 0;
    uint32_t                 m_movePoints    = 0;

    bool operator==(const H3MReward&) const = default;
};

// A quest; held by quest guards and seer hut entries, never placed on its own.
struct ZRMAPUTIL_EXPORT MapQuest : MapObjectAbstract {
    enum class Mission : int32_t
    {
        NONE                     = 0,
        LEVEL                    = 1,
        PRIMARY_STAT             = 2,
        KILL_HERO                = 3,
        KILL_CREATURE            = 4,
        ART                      = 5,
        ARMY                     = 6,
        RESOURCES                = 7,
        HERO                     = 8,
        PLAYER                   = 9,
        WAIT_FOR_DAY_OR_BE_CLASS = 10,
    };
    enum class Progress : int32_t
    {
        NOT_ACTIVE  = 0,
        IN_PROGRESS = 1,
        COMPLETE    = 2,
    };

    Mission               m_missionType = Mission::NONE;
    Progress              m_progress    = Progress::NOT_ACTIVE;
    int32_t               m_lastDay     = -1;
    int32_t               m_minimumDay  = -1;      // day condition of WAIT_FOR_DAY_OR_BE_CLASS
    uint32_t              m_134val      = 0;       // LEVEL, KILL_HERO, KILL_CREATURE
    std::vector<uint8_t>  m_2stats;                // PRIMARY_STAT
    std::vector<uint32_t> m_5arts;                 // ART
    H3MStackList          m_6creatures;            // ARMY
    std::vector<uint32_t> m_7resources;            // RESOURCES
    uint8_t               m_89val = 0;             // HERO, PLAYER
    std::vector<uint8_t>  m_expectClasses;         // class flags of WAIT_FOR_DAY_OR_BE_CLASS
    uint32_t              m_dayClassDetermine = 0; // 0: classes, 1: day
    LegacyText            m_firstVisitText;
    LegacyText            m_nextVisitText;
    LegacyText            m_completedText;

    ZR_MAP_OBJECT_OPERATIONS

    // Fixed lists of the binary form to the format's counts.
    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapQuest&) const = default;
};

// One quest of a seer hut with its reward.
struct ZRMAPUTIL_EXPORT H3MSeerHutEntry {
    enum class RewardType : int32_t
    {
        NOTHING         = 0,
        EXPERIENCE      = 1,
        MANA_POINTS     = 2,
        MORALE_BONUS    = 3,
        LUCK_BONUS      = 4,
        RESOURCES       = 5,
        PRIMARY_SKILL   = 6,
        SECONDARY_SKILL = 7,
        ARTIFACT        = 8,
        SPELL           = 9,
        CREATURE        = 10,
    };

    RewardType m_reward = RewardType::NOTHING;
    uint32_t   m_rID    = 0; // the rewarded resource, skill, artifact, spell or creature
    uint32_t   m_rVal   = 0; // amount or level
    MapQuest   m_quest;

    void readBinary(Kestrum::ByteOrderDataStream& stream);
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    bool operator==(const H3MSeerHutEntry&) const = default;
};

struct ZRMAPUTIL_EXPORT H3MTownEvent {
    LegacyText            m_name;
    LegacyText            m_message;
    H3MResourceSet        m_resourceSet;
    uint8_t               m_players          = 0;
    H3MFlag               m_humanAffected    = true;
    H3MFlag               m_computerAffected = false;
    uint16_t              m_firstOccurence   = 0;
    uint8_t               m_nextOccurence    = 0;
    std::vector<uint8_t>  m_buildings;        // 48 flags
    std::vector<uint16_t> m_creaturesAmounts; // one per army slot
    uint32_t              m_unknown1 = 0;
    uint32_t              m_unknown2 = 0;
    uint32_t              m_unknown3 = 0;
    uint16_t              m_unknown4 = 0;

    void readBinary(Kestrum::ByteOrderDataStream& stream);
    void writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    bool operator==(const H3MTownEvent&) const = default;
};

// ---------------------------------------------------------------- object classes

// An object without data.
struct ZRMAPUTIL_EXPORT MapObjectSimple : MapObjectAbstract {
    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapObjectSimple&) const = default;
};

struct ZRMAPUTIL_EXPORT MapObjectWithOwner : MapObjectAbstract {
    uint8_t m_owner = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapObjectWithOwner&) const = default;
};

struct ZRMAPUTIL_EXPORT MapHeroPlaceholder : MapObjectWithOwner {
    uint8_t               m_hero      = 0;
    uint8_t               m_powerRank = 0;
    H3MFlag               m_hasArmy   = false;
    H3MStackSet           m_garison{{}, 4, 4, 4, 4, true};
    std::vector<uint32_t> m_bagSlots;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapHeroPlaceholder&) const = default;
};

struct ZRMAPUTIL_EXPORT MapObjectCreatureBank : MapObjectAbstract {
    uint32_t              m_content  = 0xFFFFFFFFu;
    uint8_t               m_upgraded = 255;
    std::vector<uint32_t> m_artifacts;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapObjectCreatureBank&) const = default;
};

// Optional parts are a flag beside data that is always held; only the binary form consults the flag.
struct ZRMAPUTIL_EXPORT MapHero : MapObjectAbstract {
    uint32_t                 m_questIdentifier = 0;
    uint8_t                  m_playerOwner     = 0;
    uint8_t                  m_subID           = 0;
    H3MFlag                  m_hasName         = false;
    LegacyText               m_name;
    H3MFlag                  m_hasExp       = false;
    int32_t                  m_exp          = -1;
    H3MFlag                  m_hasPortrait  = false;
    uint8_t                  m_portrait     = 0;
    H3MFlag                  m_hasSecSkills = false;
    std::vector<H3MSecSkill> m_secSkills;
    H3MFlag                  m_hasArmy = false;
    H3MStackSet              m_garison;
    uint8_t                  m_formation = 0;
    H3MArtSet                m_artSet;
    uint8_t                  m_patrolRadius = 255;
    H3MFlag                  m_hasCustomBio = false;
    LegacyText               m_bio;
    uint8_t                  m_sex = 255;
    H3MSpellSet              m_spellSet;
    H3MPrimSkillSet          m_primSkillSet;
    uint16_t                 m_unknown1 = 1;
    uint32_t                 m_unknown2 = 1;

    ZR_MAP_OBJECT_OPERATIONS

    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapHero&) const = default;
};

struct ZRMAPUTIL_EXPORT MapTown : MapObjectAbstract {
    uint32_t                  m_questIdentifier = 0;
    uint8_t                   m_playerOwner     = 0;
    H3MFlag                   m_hasName         = false;
    LegacyText                m_name;
    H3MFlag                   m_hasGarison = false;
    H3MStackSet               m_garison;
    uint8_t                   m_formation          = 0;
    H3MFlag                   m_hasCustomBuildings = false;
    std::vector<uint8_t>      m_builtBuildings;     // 48 flags
    std::vector<uint8_t>      m_forbiddenBuildings; // 48 flags
    H3MFlag                   m_hasFort = true;
    std::vector<uint8_t>      m_obligatorySpells; // 9 bytes
    std::vector<uint8_t>      m_possibleSpells;   // 9 bytes
    H3MFlag                   m_spellResearch = false;
    std::vector<H3MTownEvent> m_events;
    uint8_t                   m_alignment = 255;
    std::vector<uint8_t>      m_somethingBuildingRelated;

    ZR_MAP_OBJECT_OPERATIONS

    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapTown&) const = default;
};

struct ZRMAPUTIL_EXPORT MapMonster : MapObjectAbstract {
    uint32_t       m_questIdentifier = 0;
    uint16_t       m_count           = 0;
    uint8_t        m_joinAppeal      = 0;
    H3MFlag        m_hasMessage      = false;
    LegacyText     m_message;
    H3MResourceSet m_resourceSet;
    uint32_t       m_artID             = 0xFFFFFFFFu;
    H3MFlag        m_neverFlees        = false;
    H3MFlag        m_notGrowingTeam    = false;
    uint32_t       m_aggressionExact   = 0xFFFFFFFFu;
    uint32_t       m_joinPercent       = 100;
    H3MFlag        m_joinOnlyForMoney  = false;
    uint32_t       m_upgradedStack     = 0xFFFFFFFFu;
    uint32_t       m_splitStack        = 0xFFFFFFFFu;
    uint8_t        m_quantityMode      = 0;
    uint32_t       m_quantityByAiValue = 0;

    ZR_MAP_OBJECT_OPERATIONS

    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapMonster&) const = default;
};

struct ZRMAPUTIL_EXPORT MapResource : MapObjectAbstract {
    H3MMessage m_message;
    uint32_t   m_amount = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapResource&) const = default;
};

struct ZRMAPUTIL_EXPORT MapArtifact : MapObjectAbstract {
    H3MMessage m_message;
    uint32_t   m_spellId          = 0;
    bool       m_isSpell          = false; // set by the factory: a spell scroll
    uint32_t   m_pickupCondition1 = 0;
    uint8_t    m_pickupCondition2 = 0;

    MapArtifact() = default;
    explicit MapArtifact(bool isSpell)
        : m_isSpell(isSpell)
    { }

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapArtifact&) const = default;
};

struct ZRMAPUTIL_EXPORT MapSeerHut : MapObjectAbstract {
    using RewardType = H3MSeerHutEntry::RewardType;

    std::vector<H3MSeerHutEntry> m_questsOneTime;
    std::vector<H3MSeerHutEntry> m_questsRecurring;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapSeerHut&) const = default;
};

struct ZRMAPUTIL_EXPORT MapShrine : MapObjectAbstract {
    uint8_t m_spell = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapShrine&) const = default;
};

struct ZRMAPUTIL_EXPORT MapScholar : MapObjectAbstract {
    uint8_t m_bonusType = 255;
    uint8_t m_bonusId   = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapScholar&) const = default;
};

struct ZRMAPUTIL_EXPORT MapWitchHut : MapObjectAbstract {
    std::vector<uint8_t> m_allowedSkills; // one flag per secondary skill
    // The bits of the last flag byte above the skills, in place, as the map stores them (the
    // legacy generator sets them); the writer takes them back and fails on a bit of a skill.
    uint8_t m_unusedSkillBits = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapWitchHut&) const = default;
};

struct ZRMAPUTIL_EXPORT MapPandora : MapObjectAbstract {
    H3MMessage m_message;
    H3MReward  m_reward;
    uint8_t    m_unknown1 = 0;

    ZR_MAP_OBJECT_OPERATIONS

    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapPandora&) const = default;
};

struct ZRMAPUTIL_EXPORT MapGarison : MapObjectAbstract {
    uint8_t     m_owner = 0;
    H3MStackSet m_garison;
    H3MFlag     m_removableUnits = true;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapGarison&) const = default;
};

struct ZRMAPUTIL_EXPORT MapSignBottle : MapObjectAbstract {
    LegacyText m_message;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapSignBottle&) const = default;
};

struct ZRMAPUTIL_EXPORT MapEvent : MapObjectAbstract {
    H3MMessage           m_message;
    H3MReward            m_reward;
    std::vector<uint8_t> m_players; // one flag per player
    uint8_t              m_computerActivate = 0;
    uint8_t              m_removeAfterVisit = 0;
    uint8_t              m_humanActivate    = 1;

    ZR_MAP_OBJECT_OPERATIONS

    void prepareArrays(const MapFormatFeatures& features);

    bool operator==(const MapEvent&) const = default;
};

struct ZRMAPUTIL_EXPORT MapDwelling : MapObjectAbstract {
    bool     m_hasFaction  = false; // set by the factory: faction id and mask are stored
    bool     m_hasLevel    = false; // set by the factory: level bounds are stored
    uint8_t  m_owner       = 0;
    uint32_t m_factionId   = 0;
    uint16_t m_factionMask = 0;
    uint8_t  m_minLevel    = 0;
    uint8_t  m_maxLevel    = 0;

    MapDwelling() = default;
    MapDwelling(bool hasFaction, bool hasLevel)
        : m_hasFaction(hasFaction)
        , m_hasLevel(hasLevel)
    { }

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapDwelling&) const = default;
};

struct ZRMAPUTIL_EXPORT MapQuestGuard : MapObjectAbstract {
    MapQuest m_quest;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapQuestGuard&) const = default;
};

struct ZRMAPUTIL_EXPORT MapGrail : MapObjectAbstract {
    uint32_t m_radius = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapGrail&) const = default;
};

struct ZRMAPUTIL_EXPORT MapAbandonedMine : MapObjectAbstract {
    std::vector<uint8_t> m_resourceBits; // 32 flags
    uint8_t              m_customGuards = 0;
    uint32_t             m_creatureId   = 0;
    uint32_t             m_countMin     = 0;
    uint32_t             m_countMax     = 0;

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapAbandonedMine&) const = default;
};

struct ZRMAPUTIL_EXPORT MapVisitableWithReward : MapObjectAbstract {
    // Field selectors 0 to 8 of the object kind, set by the factory: which members the binary form holds.
    std::vector<uint32_t> m_rewardFields;
    uint32_t              m_customIndex     = 0xFFFFFFFFu;
    uint32_t              m_artId           = 0xFFFFFFFFu;
    uint32_t              m_spellId         = 0xFFFFFFFFu;
    uint32_t              m_unitCount       = 0;
    uint32_t              m_resourceAmount1 = 0;
    uint8_t               m_resourceId1     = 0;
    uint32_t              m_resourceAmount2 = 0;
    uint8_t               m_resourceId2     = 0;
    uint32_t              m_unknown0        = 0;
    uint32_t              m_unknown1        = 1;
    uint8_t               m_unknown2        = 1;
    uint32_t              m_unknown3        = 0;
    uint8_t               m_unknown4        = 0;
    std::vector<uint32_t> m_artifactsForSale; // 7 entries
    std::vector<uint8_t>  m_skillsToLearn;    // one flag per secondary skill

    MapVisitableWithReward() = default;
    explicit MapVisitableWithReward(std::vector<uint32_t> rewardFields)
        : m_rewardFields(std::move(rewardFields))
    { }

    ZR_MAP_OBJECT_OPERATIONS

    bool operator==(const MapVisitableWithReward&) const = default;
};

#undef ZR_MAP_OBJECT_OPERATIONS

// A new object of the class that a def's object class and subclass select, at its initial values;
// a pair that no class serves gets a MapObjectSimple.
ZRMAPUTIL_EXPORT std::unique_ptr<IMapObject> createMapObject(int objectClass, int objectSubclass);

}
