/*
 * Holds the value records for things placed on an adventure map, from resources to quest huts,
 * together with the stored names of their enumerations. An object starts with the common part,
 * either directly or through the visitable base, which adds two record pointers. Messages, guards
 * and quests are parts embedded in several objects. Equality follows the same layers: a defaulted
 * comparison checks the base first and then the members in order of declaration, so it ends up in
 * the hand-written comparison of the common part. The name tables stand outside the namespace
 * because they specialize a Kestrum template.
 */
#pragma once

#include "ZRMapUtilExport.hpp"

#include "Model/ZRPos.hpp"

#include "Rules/AdventureSquad.hpp"
#include "Reflection/EnumNames.hpp"
#include "Values/HeroPrimaryParams.hpp"
#include "Database/IGameDatabase.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Values/ResourceAmount.hpp"
#include "Records/Reward.hpp"
#include "Values/ScoreAttr.hpp"
#include "Values/UnitWithCount.hpp"
#include "PropertyTree.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zarovia {

// The first members of every object on the map.
struct ZRMAPUTIL_EXPORT ZRCommonObject {
    // Starts at -1 on all three axes, so an object that was never placed is told apart from one at
    // 0, 0, 0.
    ZRPos                              m_pos{-1, -1, -1};
    int32_t                            m_order = 0;
    Core::ObjectDefIndex               m_defIndex;
    int64_t                            m_guard = 0;
    std::map<Core::ScoreAttr, int64_t> m_score;
    std::string                        m_generationId;

    // Lists its fields by hand in the source file. A new field must be added there too, or two
    // objects that differ only in it compare equal, in the derived types as well.
    bool operator==(const ZRCommonObject& other) const;
};

// Objects described by a visitable record.
struct ZRCommonVisitable : ZRCommonObject {
    // Both pointers start null and are set independently; nothing in the struct ties one to the
    // other.
    Core::LibraryMapVisitableConstPtr m_visitableId = nullptr;
    Core::LibraryObjectDefConstPtr    m_fixedDef    = nullptr;

    bool operator==(const ZRCommonVisitable&) const = default;
};

// The flag and the squad are separate: setting m_hasGuards to false leaves m_creatures as it was.
struct ZRGuards {
    bool                 m_hasGuards = false;
    Core::AdventureSquad m_creatures;

    // The squad counts even when the flag is off. Two records with m_hasGuards false, one with an
    // empty squad and one with leftover creatures, are different.
    bool operator==(const ZRGuards& other) const { return m_hasGuards == other.m_hasGuards && m_creatures == other.m_creatures; }
};

// The text and the guards are independent, so an object may carry either one, both or neither.
struct ZRMessageWithBattle {
    bool        m_hasMessage = false;
    std::string m_message;
    ZRGuards    m_guards;

    // Compares m_message whatever m_hasMessage says, then the guards through the comparison of
    // ZRGuards.
    bool operator==(const ZRMessageWithBattle&) const = default;
};

// One flat record serves all quest types. m_type tells which kind of quest it is, but nothing
// clears the fields of another kind when the type changes, and they still take part in the
// comparison.
struct ZRQuest {
    // Each value needs a row in the name table at the end of this header, which is how it is
    // stored by name. The numbers are explicit, so reordering the lines does not change them.
    enum class Type : int32_t
    {
        Invalid        = 0,
        GetHeroLevel   = 1,
        GetPrimaryStat = 2,
        KillHero       = 3,
        KillCreature   = 4,
        BringArtifacts = 5,
        BringCreatures = 6,
        BringResource  = 7,
        BeHero         = 8,
        BePlayer       = 9,
        BeHeroClass    = 10,
        WaitUntilDay   = 11,
    };

    Type                                       m_type = Type::Invalid;
    std::vector<Core::LibraryArtifactConstPtr> m_artifacts;
    std::vector<Core::UnitWithCount>           m_units;
    Core::ResourceAmount                       m_resources;
    Core::HeroPrimaryParams                    m_primary;
    int32_t                                    m_level      = 0;
    // Both day fields start at -1 rather than 0, which keeps an untouched field distinct from day
    // 0.
    int32_t                                    m_lastDay    = -1;
    int32_t                                    m_minimumDay = -1;
    // Plain byte numbers, unlike the artifacts above, which are pointers to database records.
    std::vector<uint8_t>                       m_expectClasses;
    std::string                                m_firstVisitText;
    std::string                                m_nextVisitText;
    std::string                                m_completedText;
    uint32_t                                   m_targetQuestId = 0;

    bool operator==(const ZRQuest&) const = default;
};

// The defaulted comparison needs == on the reward as well as on the quest; if a member type lost
// its own, this one would be deleted and its uses would stop compiling.
struct ZRQuestWithReward {
    Core::Reward m_reward;
    ZRQuest      m_quest;

    bool operator==(const ZRQuestWithReward&) const = default;
};

// A pile of one known resource. m_id stays null until a record is assigned, so code that reads it
// must allow for null.
struct ZRResource : ZRCommonObject {
    uint32_t                      m_amount = 0;
    Core::LibraryResourceConstPtr m_id     = nullptr;
    ZRMessageWithBattle           m_messageWithBattle;

    bool operator==(const ZRResource&) const = default;
};

// The same layout as ZRResource without the resource record, because the kind is not decided yet;
// the amount can already be given.
struct ZRRandomResource : ZRCommonObject {
    uint32_t            m_amount = 0;
    ZRMessageWithBattle m_messageWithBattle;

    bool operator==(const ZRRandomResource&) const = default;
};

// The two pickup conditions have different widths, 32 and 8 bits, so a value above 255 fits only
// in the first.
struct ZRArtifact : ZRCommonObject {
    Core::LibraryArtifactConstPtr m_id = nullptr;
    ZRMessageWithBattle           m_messageWithBattle;
    uint32_t                      m_pickupCondition1 = 0;
    uint8_t                       m_pickupCondition2 = 0;

    bool operator==(const ZRArtifact&) const = default;
};

struct ZRRandomArtifact : ZRCommonObject {
    // 0 is a valid value without a name.
    enum class Type : int32_t
    {
        Any      = 1,
        Treasure = 2,
        Minor    = 3,
        Major    = 4,
        Relic    = 5,
    };

    // Value-initialized to 0, which is none of the named types. A switch over the five names
    // therefore needs a branch for the default object.
    Type                m_type{};
    ZRMessageWithBattle m_messageWithBattle;
    uint32_t            m_pickupCondition1 = 0;
    uint8_t             m_pickupCondition2 = 0;

    bool operator==(const ZRRandomArtifact&) const = default;
};

// Number fields that can be unset use a marker outside their usual values, and the markers differ:
// -1 for the signed fields, all bits set for m_aggressionExact. A check written for one does not
// carry over to the other.
struct ZRMonster : ZRCommonObject {
    // Same names and numbers as the enumeration in ZRBank, but a separate type, so moving a value
    // between them takes a cast.
    enum class UpgradedStack : int32_t
    {
        Invalid = 0,
        Random  = 1,
        Yes     = 2,
        No      = 3,
    };
    enum class SplitStackType : int32_t
    {
        Invalid = 0,
        Average = 1,
        OneMore = 2,
        OneLess = 3,
        Exact   = 4,
    };

    Core::LibraryUnitConstPtr m_id                = nullptr;
    uint32_t                  m_count             = 0;
    // -1 means no level is set; 0 remains available as a level.
    int32_t                   m_randomLevel       = -1;
    // The range starts as 1 to 10. The two ends are plain fields, so whoever changes one has to
    // keep it in order with the other.
    int32_t                   m_aggressionMin     = 1;
    int32_t                   m_aggressionMax     = 10;
    bool                      m_joinOnlyForMoney  = false;
    int32_t                   m_joinPercent       = 100;
    bool                      m_neverFlees        = false;
    bool                      m_notGrowingTeam    = false;
    uint32_t                  m_questIdentifier   = 0;
    int64_t                   m_guardValue        = 0;
    uint8_t                   m_quantityMode      = 0;
    uint32_t                  m_quantityByAiValue = 0;
    // Compare it as unsigned: 0xFFFFFFFFu is 4294967295, which turns into -1 when cast to int32_t.
    uint32_t                  m_aggressionExact   = 0xFFFFFFFFu; // the legacy exact aggression, all bits: none
    // The message here is a bare flag and text, not a ZRMessageWithBattle, so code that handles
    // that type does not cover monsters.
    bool                      m_hasMessage        = false;
    Core::Reward              m_reward;
    std::string               m_message;
    // An untouched monster has Random (1), while an unknown stored name gives Invalid (0), so the
    // two cases can be told apart afterwards.
    UpgradedStack             m_upgradedStack   = UpgradedStack::Random;
    // Independent of m_splitStackType: setting a number here does not switch the type to Exact.
    int32_t                   m_splitStackExact = -1;
    SplitStackType            m_splitStackType  = SplitStackType::Invalid;

    bool operator==(const ZRMonster&) const = default;
};

// An owner is either a database player in m_player or a leftover byte in m_legacyOwner. A byte is
// 0 to 255, so -1 cannot be mistaken for one: byte 200 without a matching player gives a null
// m_player and m_legacyOwner 200, and the object compares unequal to one that simply has no owner.
struct ZRDwelling : ZRCommonObject {
    Core::LibraryPlayerConstPtr   m_player = nullptr;
    Core::LibraryDwellingConstPtr m_id     = nullptr;
    // A legacy map's owner byte that names no player of the database; the object has no owner.
    int32_t m_legacyOwner = -1;

    bool operator==(const ZRDwelling&) const = default;
};

// m_id points to an object definition and not to a dwelling record, since the actual dwelling is
// still open.
struct ZRRandomDwelling : ZRCommonObject {
    Core::LibraryPlayerConstPtr    m_player      = nullptr;
    Core::LibraryObjectDefConstPtr m_id          = nullptr;
    // Both flags start true while the values below start at 0, so a default object has a faction
    // and a level, each being zero.
    bool                           m_hasFaction  = true;
    bool                           m_hasLevel    = true;
    uint32_t                       m_factionId   = 0;
    // Sixteen bits wide, so it can mark at most 16 factions.
    uint16_t                       m_factionMask = 0;
    uint8_t                        m_minLevel    = 0;
    uint8_t                        m_maxLevel    = 0;

    bool operator==(const ZRRandomDwelling&) const = default;
};

struct ZRBank : ZRCommonObject {
    enum class UpgradedStack : int32_t
    {
        Invalid = 0,
        Random  = 1,
        Yes     = 2,
        No      = 3,
    };

    Core::LibraryMapBankConstPtr               m_id            = nullptr;
    UpgradedStack                              m_upgradedStack = UpgradedStack::Random;
    // -1 marks that no variant is chosen, which leaves 0 usable as a variant.
    int32_t                                    m_guardsVariant = -1;
    std::vector<Core::LibraryArtifactConstPtr> m_artifacts;

    bool operator==(const ZRBank&) const = default;
};

struct ZRObstacle : ZRCommonObject {
    Core::LibraryMapObstacleConstPtr m_id = nullptr;

    bool operator==(const ZRObstacle&) const = default;
};

// The choice and the creature count use -1 for unset. The lists use emptiness instead and have no
// flag beside them.
struct ZRVisitable : ZRCommonVisitable {
    int32_t                                          m_customChoice  = -1;
    int32_t                                          m_creatureCount = -1;
    Core::Reward                                     m_reward;
    std::vector<Core::LibraryArtifactConstPtr>       m_artifactsForSale;
    std::vector<Core::LibrarySecondarySkillConstPtr> m_skillsToLearn;
    // The defaults of these five are not uniform: 0, 1, 1, 0, 0. Resetting them all to zero gives
    // a record that differs from a fresh one.
    uint32_t                                         m_unknown0 = 0;
    uint32_t                                         m_unknown1 = 1;
    uint32_t                                         m_unknown2 = 1;
    uint32_t                                         m_unknown3 = 0;
    uint32_t                                         m_unknown4 = 0;

    bool operator==(const ZRVisitable&) const = default;
};

// Adds ownership to the visitable base, with the same split between m_player and m_legacyOwner as
// in ZRDwelling.
struct ZRControlledVisitable : ZRCommonVisitable {
    Core::LibraryPlayerConstPtr m_player = nullptr;
    // A legacy map's owner byte that names no player of the database; the object has no owner.
    int32_t m_legacyOwner = -1;

    bool operator==(const ZRControlledVisitable&) const = default;
};

// Identified by its resource and not by a visitable record, so it derives from the common part
// alone, unlike ZRAbandonedMine.
struct ZRMine : ZRCommonObject {
    Core::LibraryPlayerConstPtr   m_player = nullptr;
    Core::LibraryResourceConstPtr m_id     = nullptr;
    // A legacy map's owner byte that names no player of the database; the object has no owner.
    int32_t m_legacyOwner = -1;

    bool operator==(const ZRMine&) const = default;
};

// Holds a list of resources where ZRMine has a single one. The list is compared in order, so the
// same resources in another order make a different mine.
struct ZRAbandonedMine : ZRCommonVisitable {
    std::vector<Core::LibraryResourceConstPtr> m_resources;
    bool                                       m_customGuards = false;
    // A plain number and not a unit record; it has to be looked up before use. Its default of 0 is
    // not a marker for unset.
    uint32_t                                   m_creatureId   = 0;
    uint32_t                                   m_countMin     = 0;
    uint32_t                                   m_countMax     = 0;

    bool operator==(const ZRAbandonedMine&) const = default;
};

// The reward stands beside the message and guards, not inside them, so it can be present without
// either.
struct ZRPandora : ZRCommonObject {
    Core::Reward        m_reward;
    std::string         m_key;
    bool                m_openPandora = false;
    ZRMessageWithBattle m_messageWithBattle;
    uint8_t             m_unknown1 = 0;

    bool operator==(const ZRPandora&) const = default;
};

// A fixed spell is a record in m_spellId and a random one a level in m_randomLevel; in a default
// object both are unset, as null and -1.
struct ZRShrine : ZRCommonVisitable {
    Core::LibrarySpellConstPtr m_spellId     = nullptr;
    int32_t                    m_randomLevel = -1;

    bool operator==(const ZRShrine&) const = default;
};

struct ZRSkillHut : ZRCommonVisitable {
    std::vector<Core::LibrarySecondarySkillConstPtr> m_skillIds;
    // Kept apart from m_skillIds so that bits that match no skill in the list are not lost.
    uint8_t                                          m_unusedSkillBits = 0; // of the legacy map's skill flags

    bool operator==(const ZRSkillHut&) const = default;
};

// Random is both the default and the value for an unknown stored name.
struct ZRScholar : ZRCommonVisitable {
    enum class Type : int32_t
    {
        Primary   = 0,
        Secondary = 1,
        Spell     = 2,
        Random    = 3,
    };

    Type                                m_type        = Type::Random;
    // Starts as Attack even while m_type is Random, because this enumeration has no unset value
    // here. Check m_type before reading it.
    Core::HeroPrimaryParamType          m_primaryType = Core::HeroPrimaryParamType::Attack;
    Core::LibrarySecondarySkillConstPtr m_skillId     = nullptr;
    Core::LibrarySpellConstPtr          m_spellId     = nullptr;

    bool operator==(const ZRScholar&) const = default;
};

// One-time and recurring quests are kept in separate lists, and the order within each list counts
// in the comparison.
struct ZRQuestHut : ZRCommonVisitable {
    std::vector<ZRQuestWithReward> m_questsOneTime;
    std::vector<ZRQuestWithReward> m_questsRecurring;

    bool operator==(const ZRQuestHut&) const = default;
};

// Holds a bare ZRQuest: unlike the quests of a ZRQuestHut, this one carries no reward.
struct ZRQuestGuard : ZRCommonVisitable {
    ZRQuest m_quest;

    bool operator==(const ZRQuestGuard&) const = default;
};

// By default the event is activated by humans, not by the computer, and stays after a visit.
// m_message is the whole message and guards record, not only text.
struct ZRLocalEvent : ZRCommonVisitable {
    ZRMessageWithBattle                      m_message;
    Core::Reward                             m_reward;
    std::vector<Core::LibraryPlayerConstPtr> m_players;
    bool                                     m_computerActivate = false;
    bool                                     m_removeAfterVisit = false;
    bool                                     m_humanActivate    = true;

    bool operator==(const ZRLocalEvent&) const = default;
};

struct ZRSign : ZRCommonVisitable {
    std::string m_text;

    bool operator==(const ZRSign&) const = default;
};

struct ZRGarison : ZRCommonVisitable {
    Core::LibraryPlayerConstPtr m_player = nullptr;
    Core::AdventureSquad        m_garison;
    bool                        m_removableUnits = true;

    // Defined in the source file, which is why this member alone carries the export macro. A new
    // field of the garrison has to be added there by hand.
    ZRMAPUTIL_EXPORT bool operator==(const ZRGarison& other) const;
};

struct ZRGrail : ZRCommonObject {
    int32_t m_radius = 0;

    bool operator==(const ZRGrail&) const = default;
};

// An object kept only by its definition. A legacy object's data is kept as its JSON form (null
// for an object without data), so that it is written back as it was read.
struct ZRUnknownObject : ZRCommonObject {
    // Kept as text, so the object does not depend on a database record being found for it.
    std::string           m_defId;
    Kestrum::PropertyTree m_legacyData;

    bool operator==(const ZRUnknownObject&) const = default;
};

}

// Names of the enumerations as stored; an unknown name reads as the first argument.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRRandomArtifact::Type> {
    using E                       = Zarovia::ZRRandomArtifact::Type;
    // The fallback E{} is 0 and has no row of its own, so reading an unknown name leaves the same
    // value as a default m_type.
    static constexpr auto s_table = makeEnumTable<E>(
        E{}, {{"Any", E::Any}, {"Treasure", E::Treasure}, {"Minor", E::Minor}, {"Major", E::Major}, {"Relic", E::Relic}});
};

// The strings are the stored form. Renaming one makes data already stored under the old name read
// as Invalid.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRMonster::UpgradedStack> {
    using E = Zarovia::ZRMonster::UpgradedStack;
    static constexpr auto s_table =
        makeEnumTable<E>(E::Invalid, {{"Invalid", E::Invalid}, {"Random", E::Random}, {"Yes", E::Yes}, {"No", E::No}});
};

// Repeats the rows of the ZRMonster table because the specialization is chosen by type; a change
// to one table does not reach the other.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRBank::UpgradedStack> {
    using E = Zarovia::ZRBank::UpgradedStack;
    static constexpr auto s_table =
        makeEnumTable<E>(E::Invalid, {{"Invalid", E::Invalid}, {"Random", E::Random}, {"Yes", E::Yes}, {"No", E::No}});
};

// Maps each of the five values, including Invalid, so the default m_splitStackType has a name to
// be stored under.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRMonster::SplitStackType> {
    using E                       = Zarovia::ZRMonster::SplitStackType;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {{"Invalid", E::Invalid}, {"Average", E::Average}, {"OneMore", E::OneMore}, {"OneLess", E::OneLess},
            {"Exact", E::Exact}});
};

// Falls back to Random, since this enumeration has no Invalid value.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRScholar::Type> {
    using E                       = Zarovia::ZRScholar::Type;
    static constexpr auto s_table = makeEnumTable<E>(
        E::Random, {{"Primary", E::Primary}, {"Secondary", E::Secondary}, {"Spell", E::Spell}, {"Random", E::Random}});
};

// Twelve rows for the values 0 to 11. A type added to the enumeration without a row here has no
// stored name.
template<>
struct Kestrum::Reflection::EnumNames<Zarovia::ZRQuest::Type> {
    using E                       = Zarovia::ZRQuest::Type;
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"Invalid", E::Invalid},
            {"GetHeroLevel", E::GetHeroLevel},
            {"GetPrimaryStat", E::GetPrimaryStat},
            {"KillHero", E::KillHero},
            {"KillCreature", E::KillCreature},
            {"BringArtifacts", E::BringArtifacts},
            {"BringCreatures", E::BringCreatures},
            {"BringResource", E::BringResource},
            {"BeHero", E::BeHero},
            {"BePlayer", E::BePlayer},
            {"BeHeroClass", E::BeHeroClass},
            {"WaitUntilDay", E::WaitUntilDay},
        });
};
