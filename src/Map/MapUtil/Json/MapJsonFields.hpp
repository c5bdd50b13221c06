/*
 * Specializes MetaInfo for the structs of a map, so that a generic reader and writer can handle
 * them from tables instead of code written per type. Apart from PropertyTree, which is copied
 * whole by its own two functions, each specialization returns from fields() a constexpr tuple that
 * pairs keys with pointers to members. Map objects get theirs from one macro that puts a shared
 * prefix before their own members, ZRHero excepted. ZRDisabledMap also reshapes the tree around
 * its table. No state is held here, but a specialization has to be seen before the first use that
 * instantiates MetaInfo for its type.
 */
#pragma once

// Field tables of the map's nested structs in the native map JSON. Each map struct member
// m_<key> is stored under <key>; the tables list the keys in read order.

#include "ZRMapUtilExport.hpp"

#include "Model/ZRMap.hpp"
#include "Model/ZRMapObjects.hpp"
#include "Model/ZRMapPlayers.hpp"
#include "Model/ZRPos.hpp"

#include "Records/LibraryObjectDef.hpp"
#include "Reflection/Reflection.hpp"

#include <tuple>

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPos> {
    using T = Zarovia::ZRPos;
    // Self makes the body depend on a template parameter. The inner alias hides the struct's own
    // T, so &T::m_x is looked up when fields() is instantiated, not when the header is parsed, and
    // a file that includes the tables without using them builds no tuples. The other handwritten
    // tables repeat the pattern. In a full specialization, the outer T would be checked at once.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Field's template arguments are deduced here: &T::m_x supplies both the owning class and
        // the member's type. This gives T as the owner as long as the member is declared in T
        // itself; commonObjectFields shows the form needed for an inherited one.
        return std::tuple{Field{"x", &T::m_x}, Field{"y", &T::m_y}, Field{"z", &T::m_z}};
    }
};

// The object-def selector of every map object.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::Core::ObjectDefIndex> {
    using T = Zarovia::Core::ObjectDefIndex;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // These keys depart from the m_<key> rule: the members have no prefix and the keys are
        // single letters, so this line is what ties "v" to variant. A member can be renamed
        // without touching stored maps as long as its letter stays; with another letter, data
        // stored under the old one no longer matches.
        return std::tuple{Field{"v", &T::variant}, Field{"s", &T::substitution}, Field{"f", &T::forcedIndex}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRGuards> {
    using T = Zarovia::ZRGuards;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The flag and the creatures are two independent entries. The table does not derive
        // hasGuards from the creatures or drop them when the flag is false, so code that changes
        // one has to keep the other in step.
        return std::tuple{Field{"hasGuards", &T::m_hasGuards}, Field{"creatures", &T::m_creatures}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMessageWithBattle> {
    using T = Zarovia::ZRMessageWithBattle;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // hasMessage is stored beside the text, which keeps an empty message with the flag set
        // distinct from no message at all. The guards form a nested value with a flag of their
        // own, not covered by hasMessage.
        return std::tuple{
            Field{"hasMessage", &T::m_hasMessage},
            Field{"message", &T::m_message},
            Field{"guards", &T::m_guards},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRHeroData> {
    using T = Zarovia::ZRHeroData;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Nine flags come first, then the values. Not every flag has its value in this table:
        // name, portrait, army and bio (under hasCustomBio) do, while hasExp, hasSecSkills,
        // hasPrimSkills, hasSpells and hasArts are stored as flags alone. In the other direction,
        // sex and legacySpellId have no flag. A member added to ZRHeroData stays out of the JSON
        // until it gets an entry here.
        return std::tuple{
            Field{"hasExp", &T::m_hasExp},
            Field{"hasSecSkills", &T::m_hasSecSkills},
            Field{"hasPrimSkills", &T::m_hasPrimSkills},
            Field{"hasCustomBio", &T::m_hasCustomBio},
            Field{"hasSpells", &T::m_hasSpells},
            Field{"hasArmy", &T::m_hasArmy},
            Field{"hasArts", &T::m_hasArts},
            Field{"hasName", &T::m_hasName},
            Field{"hasPortrait", &T::m_hasPortrait},
            Field{"portrait", &T::m_portrait},
            Field{"sex", &T::m_sex},
            Field{"legacySpellId", &T::m_legacySpellId},
            Field{"name", &T::m_name},
            Field{"bio", &T::m_bio},
            Field{"army", &T::m_army},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRQuest> {
    using T = Zarovia::ZRQuest;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // One flat table serves every value of type: the artifact, unit, resource, primary and
        // level keys sit side by side, and nothing here selects among them by type. Code that
        // switches a quest to another type therefore has to deal with the members of the old type
        // itself, because the table still lists them.
        return std::tuple{
            Field{"type", &T::m_type},
            Field{"artifacts", &T::m_artifacts},
            Field{"units", &T::m_units},
            Field{"resources", &T::m_resources},
            Field{"primary", &T::m_primary},
            Field{"level", &T::m_level},
            Field{"lastDay", &T::m_lastDay},
            Field{"minimumDay", &T::m_minimumDay},
            Field{"expectClasses", &T::m_expectClasses},
            Field{"targetQuestId", &T::m_targetQuestId},
            Field{"firstVisitText", &T::m_firstVisitText},
            Field{"nextVisitText", &T::m_nextVisitText},
            Field{"completedText", &T::m_completedText},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRDebugTile> {
    using T = Zarovia::ZRDebugTile;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Brush, pen and text each have the same three entries: color, alpha and palette. They are
        // spelled out one by one because each key is tied to a separate member, so a new property
        // common to the three needs three lines.
        return std::tuple{
            Field{"pos", &T::m_pos},
            Field{"brushColor", &T::m_brushColor},
            Field{"brushAlpha", &T::m_brushAlpha},
            Field{"brushPalette", &T::m_brushPalette},
            Field{"penColor", &T::m_penColor},
            Field{"penAlpha", &T::m_penAlpha},
            Field{"penPalette", &T::m_penPalette},
            Field{"textColor", &T::m_textColor},
            Field{"textAlpha", &T::m_textAlpha},
            Field{"textPalette", &T::m_textPalette},
            Field{"shape", &T::m_shape},
            Field{"shapeRadius", &T::m_shapeRadius},
            Field{"text", &T::m_text},
        };
    }
};

// A tree kept as it is, such as the legacy data of an unknown object.
template<>
struct Kestrum::Reflection::MetaInfo<Kestrum::PropertyTree> {
    // There is no fields() table for a tree, since its keys are not known in advance. The node is
    // assigned whole, so keys this codec knows nothing about survive a read followed by a write.
    // The reader is unnamed because the copy resolves nothing inside the subtree.
    static void readValue(const PropertyTreeReader&, const PropertyTree& node, PropertyTree& value) { value = node; }
    // As in readValue, the source is the second parameter and the destination the last, so the two
    // tree arguments trade roles. Both have the type PropertyTree, which means the compiler would
    // accept them swapped.
    static void writeValue(const PropertyTreeWriter&, const PropertyTree& value, PropertyTree& node) { node = value; }
};

// Stored as the record map itself: reading wraps the node as {"data": node}, writing keeps what
// was written under "data" ({} when it was left out).
template<class R>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRDisabledMap<R>> {
    using T = Zarovia::ZRDisabledMap<R>;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The table needs a key for its one member, although the stored form has none. The two
        // transforms below add and remove that key, so "data" has to be spelled the same here and
        // in both of them.
        return std::tuple{Field{"data", &T::m_data}};
    }

    // Runs on the way in, before the table can find its key. For example, a stored node {"a": 1}
    // becomes {"data": {"a": 1}}, and the "data" entry then reads {"a": 1} into m_data. A stored
    // key that happens to be named "data" is not special: it ends up one level down, inside the
    // wrapper.
    static bool transformTreeRead(const PropertyTree& in, PropertyTree& out)
    {
        // Clearing out first drops whatever the caller left in it, so "data" is the sole key. It
        // also means that in and out must be different objects: if they were the same, the input
        // would be gone before the next line copies it.
        out         = PropertyTree();
        out["data"] = in;
        return true;
    }
    static bool transformTreeWrite(const PropertyTree& written, PropertyTree& out)
    {
        // Undoes the wrapping: {"data": {"a": 1}} is stored as {"a": 1}. The check is needed
        // because the key may be absent, and the explicit PropertyTreeMap then gives a node that
        // is a map with no entries. Reading that back yields {"data": {}}, so an empty record map
        // keeps its shape through a round trip.
        if (written.contains("data"))
            out = written["data"];
        else
            out = PropertyTree(PropertyTreeMap{});
        return true;
    }
};

// The members every map object starts with, and those of the objects described by a visitable record.
namespace Zarovia::MapJson::Detail {
using Kestrum::Reflection::Field;

// Builds the prefix for any T that has these six members. It is a template over the concrete
// object type and not a table of a common base, because std::tuple_cat joins it with entries owned
// by the same T.
template<class T>
constexpr auto commonObjectFields()
{
    // The types are written out because deduction would look at where a member is declared. For a
    // member inherited from a base, &T::m_pos is a pointer to a member of that base, and
    // Field{...} would take the base as its owner. Naming Field<T, ZRPos> converts the pointer to
    // one of T. The second argument has to match the declared type exactly, so a changed member
    // type must be changed here too.
    return std::tuple{
        Field<T, ZRPos>{"pos", &T::m_pos},
        Field<T, int32_t>{"order", &T::m_order},
        Field<T, Core::ObjectDefIndex>{"defIndex", &T::m_defIndex},
        Field<T, int64_t>{"guard", &T::m_guard},
        Field<T, std::map<Core::ScoreAttr, int64_t>>{"score", &T::m_score},
        Field<T, std::string>{"generationId", &T::m_generationId},
    };
}

// Extends the object prefix instead of repeating it, so a visitable has eight common entries: the
// six from commonObjectFields, then visitableId and fixedDef. In ZRSign, for instance, "text" is
// the ninth.
template<class T>
constexpr auto commonVisitableFields()
{
    // Both added members have record pointer types, not text or numbers, which makes them links:
    // the engine goes between the pointer and the record's id. The record types therefore have to
    // be complete where these entries are instantiated.
    return std::tuple_cat(commonObjectFields<T>(),
        std::tuple{Field<T, Core::LibraryMapVisitableConstPtr>{"visitableId", &T::m_visitableId},
            Field<T, Core::LibraryObjectDefConstPtr>{"fixedDef", &T::m_fixedDef}});
}
}

// Writes one MetaInfo specialization, with the entries of COMMON before those given. The list is
// variadic because braces do not shield commas from the preprocessor: Field{"id", &T::m_id}
// arrives as two arguments and __VA_ARGS__ joins them again. T in a use is the template parameter
// of fields(), so the entries are looked up at instantiation. Use it at global scope, as the
// specialization names its namespace in full, and without a semicolon, which the macro already
// supplies.
#define MAPJSON_OBJECT(TYPE, COMMON, ...)                                                                                        \
    template<>                                                                                                                   \
    struct Kestrum::Reflection::MetaInfo<Zarovia::TYPE> {                                                                        \
        template<class T = Zarovia::TYPE>                                                                                        \
        static constexpr auto fields()                                                                                           \
        {                                                                                                                        \
            return std::tuple_cat(Zarovia::MapJson::Detail::COMMON<T>(), std::tuple{__VA_ARGS__});                               \
        }                                                                                                                        \
    };

// The second argument decides the prefix. Types with commonVisitableFields have no "id" of their
// own, since visitableId names their record; those with commonObjectFields list an id, type or
// similar key where they need one. An entry must not reuse a prefix key such as "guard" or
// "order", because two entries would then share one node. ZRMonster's "guardValue" is a separate
// key from the prefix's "guard".
MAPJSON_OBJECT(ZRResource, commonObjectFields, Field{"amount", &T::m_amount}, Field{"id", &T::m_id},
    Field{"messageWithBattle", &T::m_messageWithBattle})
MAPJSON_OBJECT(
    ZRRandomResource, commonObjectFields, Field{"amount", &T::m_amount}, Field{"messageWithBattle", &T::m_messageWithBattle})
MAPJSON_OBJECT(ZRArtifact, commonObjectFields, Field{"id", &T::m_id}, Field{"messageWithBattle", &T::m_messageWithBattle},
    Field{"pickupCondition1", &T::m_pickupCondition1}, Field{"pickupCondition2", &T::m_pickupCondition2})
MAPJSON_OBJECT(ZRRandomArtifact, commonObjectFields, Field{"type", &T::m_type},
    Field{"messageWithBattle", &T::m_messageWithBattle}, Field{"pickupCondition1", &T::m_pickupCondition1},
    Field{"pickupCondition2", &T::m_pickupCondition2})
MAPJSON_OBJECT(ZRPandora, commonObjectFields, Field{"reward", &T::m_reward}, Field{"key", &T::m_key},
    Field{"openPandora", &T::m_openPandora}, Field{"messageWithBattle", &T::m_messageWithBattle},
    Field{"unknown1", &T::m_unknown1})
MAPJSON_OBJECT(ZRMonster, commonObjectFields, Field{"id", &T::m_id}, Field{"count", &T::m_count},
    Field{"randomLevel", &T::m_randomLevel}, Field{"aggressionMin", &T::m_aggressionMin},
    Field{"aggressionMax", &T::m_aggressionMax}, Field{"joinOnlyForMoney", &T::m_joinOnlyForMoney},
    Field{"joinPercent", &T::m_joinPercent}, Field{"neverFlees", &T::m_neverFlees}, Field{"notGrowingTeam", &T::m_notGrowingTeam},
    Field{"questIdentifier", &T::m_questIdentifier}, Field{"guardValue", &T::m_guardValue},
    Field{"quantityMode", &T::m_quantityMode}, Field{"quantityByAiValue", &T::m_quantityByAiValue},
    Field{"aggressionExact", &T::m_aggressionExact}, Field{"hasMessage", &T::m_hasMessage}, Field{"reward", &T::m_reward},
    Field{"message", &T::m_message}, Field{"upgradedStack", &T::m_upgradedStack}, Field{"splitStackExact", &T::m_splitStackExact},
    Field{"splitStackType", &T::m_splitStackType})
MAPJSON_OBJECT(ZRBank, commonObjectFields, Field{"id", &T::m_id}, Field{"upgradedStack", &T::m_upgradedStack},
    Field{"guardsVariant", &T::m_guardsVariant}, Field{"artifacts", &T::m_artifacts})
MAPJSON_OBJECT(
    ZRDwelling, commonObjectFields, Field{"player", &T::m_player}, Field{"id", &T::m_id}, Field{"legacyOwner", &T::m_legacyOwner})
MAPJSON_OBJECT(ZRRandomDwelling, commonObjectFields, Field{"player", &T::m_player}, Field{"id", &T::m_id},
    Field{"hasFaction", &T::m_hasFaction}, Field{"hasLevel", &T::m_hasLevel}, Field{"factionId", &T::m_factionId},
    Field{"factionMask", &T::m_factionMask}, Field{"minLevel", &T::m_minLevel}, Field{"maxLevel", &T::m_maxLevel})
MAPJSON_OBJECT(
    ZRMine, commonObjectFields, Field{"player", &T::m_player}, Field{"id", &T::m_id}, Field{"legacyOwner", &T::m_legacyOwner})
MAPJSON_OBJECT(ZRAbandonedMine, commonVisitableFields, Field{"resources", &T::m_resources},
    Field{"customGuards", &T::m_customGuards}, Field{"creatureId", &T::m_creatureId}, Field{"countMin", &T::m_countMin},
    Field{"countMax", &T::m_countMax})
MAPJSON_OBJECT(ZRGarison, commonVisitableFields, Field{"player", &T::m_player}, Field{"garison", &T::m_garison},
    Field{"removableUnits", &T::m_removableUnits})
MAPJSON_OBJECT(ZRHeroPlaceholder, commonObjectFields, Field{"player", &T::m_player}, Field{"hero", &T::m_hero},
    Field{"powerRank", &T::m_powerRank}, Field{"hasArmy", &T::m_hasArmy}, Field{"garison", &T::m_garison},
    Field{"bagSlots", &T::m_bagSlots})
MAPJSON_OBJECT(ZRObstacle, commonObjectFields, Field{"id", &T::m_id})
MAPJSON_OBJECT(ZRUnknownObject, commonObjectFields, Field{"defId", &T::m_defId}, Field{"legacyData", &T::m_legacyData})
MAPJSON_OBJECT(ZRGrail, commonObjectFields, Field{"radius", &T::m_radius})
MAPJSON_OBJECT(ZRSign, commonVisitableFields, Field{"text", &T::m_text})
MAPJSON_OBJECT(ZRVisitable, commonVisitableFields, Field{"customChoice", &T::m_customChoice},
    Field{"creatureCount", &T::m_creatureCount}, Field{"reward", &T::m_reward}, Field{"artifactsForSale", &T::m_artifactsForSale},
    Field{"skillsToLearn", &T::m_skillsToLearn}, Field{"unknown0", &T::m_unknown0}, Field{"unknown1", &T::m_unknown1},
    Field{"unknown2", &T::m_unknown2}, Field{"unknown3", &T::m_unknown3}, Field{"unknown4", &T::m_unknown4})
MAPJSON_OBJECT(
    ZRControlledVisitable, commonVisitableFields, Field{"player", &T::m_player}, Field{"legacyOwner", &T::m_legacyOwner})
MAPJSON_OBJECT(ZRShrine, commonVisitableFields, Field{"spellId", &T::m_spellId}, Field{"randomLevel", &T::m_randomLevel})
MAPJSON_OBJECT(ZRScholar, commonVisitableFields, Field{"type", &T::m_type}, Field{"primaryType", &T::m_primaryType},
    Field{"skillId", &T::m_skillId}, Field{"spellId", &T::m_spellId})
MAPJSON_OBJECT(
    ZRSkillHut, commonVisitableFields, Field{"skillIds", &T::m_skillIds}, Field{"unusedSkillBits", &T::m_unusedSkillBits})
MAPJSON_OBJECT(ZRQuestGuard, commonVisitableFields, Field{"quest", &T::m_quest})
MAPJSON_OBJECT(ZRQuestHut, commonVisitableFields, Field{"questsOneTime", &T::m_questsOneTime},
    Field{"questsRecurring", &T::m_questsRecurring})
MAPJSON_OBJECT(ZRLocalEvent, commonVisitableFields, Field{"message", &T::m_message}, Field{"reward", &T::m_reward},
    Field{"players", &T::m_players}, Field{"computerActivate", &T::m_computerActivate},
    Field{"removeAfterVisit", &T::m_removeAfterVisit}, Field{"humanActivate", &T::m_humanActivate})
// Keys in their stored order, which is not the member order.
MAPJSON_OBJECT(ZRTown, commonObjectFields, Field{"player", &T::m_player}, Field{"isMain", &T::m_isMain},
    Field{"factionId", &T::m_factionId}, Field{"hasFort", &T::m_hasFort}, Field{"questIdentifier", &T::m_questIdentifier},
    Field{"spellResearch", &T::m_spellResearch}, Field{"hasCustomBuildings", &T::m_hasCustomBuildings},
    Field{"buildings", &T::m_buildings}, Field{"forbiddenBuildings", &T::m_forbiddenBuildings}, Field{"events", &T::m_events},
    Field{"somethingBuildingRelated", &T::m_somethingBuildingRelated}, Field{"obligatorySpells", &T::m_obligatorySpells},
    Field{"possibleSpells", &T::m_possibleSpells}, Field{"hasGarison", &T::m_hasGarison}, Field{"hasName", &T::m_hasName},
    Field{"randomTown", &T::m_randomTown}, Field{"randomId", &T::m_randomId}, Field{"alignment", &T::m_alignment},
    Field{"groupedFormation", &T::m_groupedFormation}, Field{"name", &T::m_name}, Field{"garison", &T::m_garison},
    Field{"garisonRmg", &T::m_garisonRmg})

#undef MAPJSON_OBJECT

// A hero on the map stores only pos, order and defIndex of its common members: guard, score and
// generationId are neither read nor written.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRHero> {
    using T = Zarovia::ZRHero;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Written by hand because commonObjectFields would bring in all six common members, and
        // this type takes three. Those three keep the explicit Field<T, ...> form for the same
        // reason as in that helper, while the hero's own members can be deduced. A member added to
        // the common prefix does not reach heroes unless it is added here as well.
        return std::tuple{
            Field<T, Zarovia::ZRPos>{"pos", &T::m_pos},
            Field<T, int32_t>{"order", &T::m_order},
            Field<T, Zarovia::Core::ObjectDefIndex>{"defIndex", &T::m_defIndex},
            Field{"player", &T::m_player},
            Field{"isMain", &T::m_isMain},
            Field{"data", &T::m_data},
            Field{"patrolRadius", &T::m_patrolRadius},
            Field{"isRandom", &T::m_isRandom},
            Field{"isPrison", &T::m_isPrison},
            Field{"isCamp", &T::m_isCamp},
            Field{"groupedFormation", &T::m_groupedFormation},
            Field{"questIdentifier", &T::m_questIdentifier},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRCustomHeroDataExt> {
    using T = Zarovia::ZRCustomHeroDataExt;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Both members are carried under neutral names without interpretation. Keeping them in the
        // table is what lets their values survive loading and saving.
        return std::tuple{Field{"unknown1", &T::m_unknown1}, Field{"unknown2", &T::m_unknown2}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRQuestWithReward> {
    using T = Zarovia::ZRQuestWithReward;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The reward and the quest are stored as two nested values beside each other, so the
        // quest's own keys stay one level down and cannot collide with those of the reward.
        return std::tuple{Field{"reward", &T::m_reward}, Field{"quest", &T::m_quest}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRTownEvent> {
    using T = Zarovia::ZRTownEvent;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys are part of the stored format, including the spelling of firstOccurence and
        // nextOccurence: a corrected key would no longer match maps already written. The affected
        // players, humanAffected and computerAffected are separate entries, and the table does not
        // work out one from another.
        return std::tuple{
            Field{"name", &T::m_name},
            Field{"message", &T::m_message},
            Field{"resources", &T::m_resources},
            Field{"players", &T::m_players},
            Field{"humanAffected", &T::m_humanAffected},
            Field{"computerAffected", &T::m_computerAffected},
            Field{"firstOccurence", &T::m_firstOccurence},
            Field{"nextOccurence", &T::m_nextOccurence},
            Field{"buildings", &T::m_buildings},
            Field{"creaturesAmounts", &T::m_creaturesAmounts},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRMap::Objects> {
    using T = Zarovia::ZRMap::Objects;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // One key per kind of object, 25 in all. The word order differs between keys
        // (resourcesRandom and artifactsRandom, but randomDwellings), so copy them exactly. ZRTown
        // and ZRHero have tables above but no key in this one. A new kind of object needs two
        // additions: its own table and an entry here, without which its container is neither read
        // nor written.
        return std::tuple{
            Field{"resources", &T::m_resources},
            Field{"resourcesRandom", &T::m_resourcesRandom},
            Field{"artifacts", &T::m_artifacts},
            Field{"artifactsRandom", &T::m_artifactsRandom},
            Field{"monsters", &T::m_monsters},
            Field{"dwellings", &T::m_dwellings},
            Field{"randomDwellings", &T::m_randomDwellings},
            Field{"banks", &T::m_banks},
            Field{"obstacles", &T::m_obstacles},
            Field{"visitables", &T::m_visitables},
            Field{"controlledVisitables", &T::m_controlledVisitables},
            Field{"mines", &T::m_mines},
            Field{"abandonedMines", &T::m_abandonedMines},
            Field{"pandoras", &T::m_pandoras},
            Field{"shrines", &T::m_shrines},
            Field{"skillHuts", &T::m_skillHuts},
            Field{"scholars", &T::m_scholars},
            Field{"questHuts", &T::m_questHuts},
            Field{"questGuards", &T::m_questGuards},
            Field{"localEvents", &T::m_localEvents},
            Field{"signs", &T::m_signs},
            Field{"garisons", &T::m_garisons},
            Field{"heroPlaceholders", &T::m_heroPlaceholders},
            Field{"grails", &T::m_grails},
            Field{"unknownObjects", &T::m_unknownObjects},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPlayer::HeroName> {
    using T = Zarovia::ZRPlayer::HeroName;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The name and the hero are independent entries, so a name can be kept for a hero without
        // changing the hero's record.
        return std::tuple{Field{"name", &T::m_name}, Field{"hero", &T::m_hero}};
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::ZRPlayer> {
    using T = Zarovia::ZRPlayer;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Flags such as hasRandomHero and isFactionRandom are stored next to the values they
        // concern and are not computed from them. unused1 and placeholder are listed too: removing
        // an entry because nothing seems to use it would lose its value the next time a map is
        // loaded and saved.
        return std::tuple{
            Field{"humanPossible", &T::m_humanPossible},
            Field{"aiPossible", &T::m_aiPossible},
            Field{"hasRandomHero", &T::m_hasRandomHero},
            Field{"generateHeroAtMainTown", &T::m_generateHeroAtMainTown},
            Field{"isFactionRandom", &T::m_isFactionRandom},
            Field{"aiTactic", &T::m_aiTactic},
            Field{"startingFactions", &T::m_startingFactions},
            Field{"team", &T::m_team},
            Field{"unused1", &T::m_unused1},
            Field{"placeholder", &T::m_placeholder},
            Field{"generatedHeroTownFaction", &T::m_generatedHeroTownFaction},
            Field{"mainCustomHeroPortrait", &T::m_mainCustomHeroPortrait},
            Field{"mainCustomHeroName", &T::m_mainCustomHeroName},
            Field{"heroesNames", &T::m_heroesNames},
        };
    }
};
