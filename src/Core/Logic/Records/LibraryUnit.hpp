/*
 * Describes one unit type of the game library and how it maps to a property tree. LibraryUnit
 * carries the data, the EnumNames tables tie text names to enum values, and the MetaInfo field
 * lists pair tree keys with members. On load, readRecord fills the listed members and then calls
 * RecordKind<LibraryUnit>::afterRead, which completes armySpeed. Members kept out of the lists,
 * such as id and the back links between upgrades, have to be set by other means. A new member
 * therefore needs a default here and, if it is to be read, a Field entry as well.
 */
#pragma once

#include "ZRCoreLogicExport.hpp"

#include "Values/BonusRatio.hpp"
#include "Reflection/EnumNames.hpp"
#include "Records/LibraryFwd.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Values/MagicParams.hpp"
#include "Values/MinMax.hpp"
#include "Values/PrimaryParams.hpp"
#include "Records/RecordReader.hpp"
#include "Reflection/Reflection.hpp"
#include "Values/ResourceAmount.hpp"
#include "Values/RngChanceMultiplier.hpp"
#include "Values/SpellCastParams.hpp"
#include "Records/SpellFilter.hpp"
#include "Values/TranslationMap.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Zarovia::Core {

// Penalties of ranged attacks; units and artifacts list those that do not apply to them.
enum class RangeAttackPenalty : int32_t
{
    Melee    = 0,
    Distance = 1,
    Obstacle = 2,
    Blocked  = 3,
};

// The nested groups compare member by member through defaulted operators, so a member added to one
// of them joins its comparison without further work. LibraryUnit itself declares no comparison.
struct LibraryUnit {
    // The flags start false, so a unit states only the traits it has. A new flag also needs an
    // entry in MetaInfo<Traits>::fields(), or the reader will not fill it.
    struct Traits {
        bool large         = false;
        bool ranged        = false;
        bool fly           = false;
        bool teleport      = false;
        bool dblAttack     = false;
        bool freeAttack    = false;
        bool catapultShoot = false;
        bool autoReturn    = false;

        bool operator==(const Traits&) const = default;
    };

    // The defaults make up a living unit with one retaliation, no splash and no element, so a
    // record needs to list only what sets it apart.
    struct Abilities {
        enum class Type : int32_t
        {
            // Zero is a real category here, not a none value: a record without a type key stays
            // Living.
            Living     = 0,
            NonLiving  = 1,
            Siege      = 2,
            ArrowTower = 3,
            Wall       = 4,
            Invalid    = 5, // a name that is not in the table
        };
        // Nothing here ties this to Type. The two are read from separate keys, so a non-living
        // unit has to give both type and nonLivingType.
        enum class NonLivingType : int32_t
        {
            None      = 0,
            Undead    = 1,
            Golem     = 2,
            Gargoyle  = 3,
            Elemental = 4,
            BM        = 5,
        };
        enum class SplashAttack : int32_t
        {
            None       = 0,
            Dragon     = 1,
            Neighbours = 2,
            Sides      = 3,
            Ranged     = 4,
        };
        // Shared by splashElement, attackWithElement and vulnerableAgainstElement, so a new
        // element becomes available to all three. Undead is 7 here but 1 in NonLivingType; scoped
        // enums keep the two from being mixed without a cast.
        enum class AttackWithElement : int32_t
        {
            None   = 0,
            Fire   = 1,
            Earth  = 2,
            Air    = 3,
            Ice    = 4,
            Mind   = 5,
            Magic  = 6,
            Undead = 7,
        };

        // Changes to the unit's own army (squadBonus) or to the opposing army (opponentBonus).
        struct ArmyBonus {
            // The amounts are signed and 0 means no change, so a penalty is written as a negative
            // number, for example a morale of -1 in opponentBonus.
            int32_t             morale   = 0;
            int32_t             luck     = 0;
            int32_t             manaCost = 0;
            RngChanceMultiplier rngMult;

            bool operator==(const ArmyBonus&) const = default;
        };
        struct ExtraDamage {
            // Vector equality depends on order, so the same enemies listed in another order make
            // two ExtraDamage values unequal.
            std::vector<LibraryUnitConstPtr> enemies;
            // Starts at {0, 1}, while the other ratios in Abilities start at {1, 1}: an unset
            // extra amounts to nothing, not to a factor of one.
            BonusRatio                       bonus{0, 1};

            bool operator==(const ExtraDamage&) const = default;
        };
        struct CastOnHit {
            SpellCastParams params;
            // Both flags start true, so an entry meant for ranged hits alone has to set melee to
            // false; setting ranged to true changes nothing.
            bool            melee  = true;
            bool            ranged = true;
            BonusRatio      chance{1, 1};

            bool operator==(const CastOnHit&) const = default;
        };
        // A unit holds a single FixedCast, whereas castsOnHit is a list and can hold several
        // entries. Without a fixedCast key the count stays 0.
        struct FixedCast {
            SpellCastParams params;
            int32_t         count = 0;

            bool operator==(const FixedCast&) const = default;
        };

        Type                            type          = Type::Living;
        NonLivingType                   nonLivingType = NonLivingType::None;
        // Lists exemptions, so the empty default leaves all four penalties in force. With Melee
        // and Obstacle listed, Distance and Blocked still apply.
        std::vector<RangeAttackPenalty> noPenalty;
        SplashAttack                    splash             = SplashAttack::None;
        bool                            splashFriendlyFire = false;
        std::string                     splashButtons;
        LibrarySpellConstPtr            splashSpell   = nullptr;
        AttackWithElement               splashElement = AttackWithElement::None;
        // A unit that is not to retaliate has to give 0 outright, since leaving the key out keeps
        // one.
        int32_t                         retaliations  = 1;
        bool                            chargeAttack  = false;
        ArmyBonus                       squadBonus;
        ArmyBonus                       opponentBonus;
        ExtraDamage                     extraDamage;
        AttackWithElement               attackWithElement        = AttackWithElement::None;
        AttackWithElement               vulnerableAgainstElement = AttackWithElement::None;
        // Unset is -99 for both minimal levels, not 0, so code that uses them must not take 0 to
        // mean that no minimum was given.
        int32_t                         minimalMoraleLevel       = -99;
        int32_t                         minimalLuckLevel         = -99;
        // A ratio of 1 to 1 leaves a multiplied value as it was, so a unit without these keys
        // alters neither defense nor attack.
        BonusRatio                      reduceTargetDefense{1, 1};
        BonusRatio                      reduceAttackerAttack{1, 1};
        // vulnerable and immunes share the SpellFilter type but are independent of each other;
        // nothing here stops a spell from matching both. vulnerableBonus belongs to the first,
        // immuneBreakable to the second.
        SpellFilter                     vulnerable;
        BonusRatio                      vulnerableBonus{1, 1};
        SpellFilter                     immunes;
        // True by default, so an immunity that must hold in all cases needs an explicit false.
        bool                            immuneBreakable = true;
        MagicReduce                     magicReduce;
        BonusRatio                      magicOppSuccessChance{1, 1};
        BonusRatio                      magicOppSuccessChanceNeighbours{1, 1};
        bool                            regenerate = false;
        std::vector<CastOnHit>          castsOnHit;
        FixedCast                       fixedCast;
        ResourceAmount                  weekIncome;

        bool operator==(const Abilities&) const = default;
    };

    // Sprites, portraits and sounds are held as strings, not as loaded objects, so copying or
    // comparing a record does not involve the assets themselves.
    struct Presentation {
        std::string    spriteBattle;
        std::string    portrait;
        std::string    portraitSM;
        std::string    soundId;
        bool           soundHasShoot         = false;
        bool           soundHasMovementStart = false;
        std::string    spriteProjectile;
        TranslationMap name;
        TranslationMap namePlural;
        TranslationMap namePluralExt;
        TranslationMap namePluralExt2;
        TranslationMap nameAsTarget;
        TranslationMap nameAsTargetPlural;

        bool operator==(const Presentation&) const = default;
    };

    // Not in the field list, so readStruct leaves it empty and the code that creates the record
    // has to set it. Other code, such as the ordering of records, may rely on ids being present.
    std::string                      id;
    std::string                      untranslatedName;
    // Starts at -1, which lets a missing key be told apart from a legacy id of 0.
    int32_t                          legacyId = -1;
    // After the read, an armySpeed of 0 is replaced by speed: speed 7 with armySpeed 0 gives 7,
    // while an armySpeed of 5 stays 5. An explicit 0 therefore cannot survive a load.
    UnitPrimaryParams                primary;
    LibraryFactionConstPtr           factionId = nullptr;
    int32_t                          level     = 0;
    int32_t                          growth    = 0;
    MinMax                           countWithHeroBase;
    ResourceAmount                   cost;
    int32_t                          value        = 0;
    int32_t                          guardMult1   = 100;
    int32_t                          guardMult100 = 100;
    // The forward link is the one that comes from the tree. The two back links below have no Field
    // entry, so writing keys for them in a record has no effect.
    std::vector<LibraryUnitConstPtr> upgrades;
    LibraryUnitConstPtr              prevUpgrade = nullptr; // set by the database build
    LibraryUnitConstPtr              baseUpgrade = nullptr; // set by the database build
    LibraryArtifactConstPtr          bmArtifact  = nullptr;
    Traits                           traits;
    Abilities                        abilities;
    Presentation                     pres;
    ObjectDefMappings                objectDefs;
};

}

namespace Kestrum::Reflection {

template<>
struct EnumNames<Zarovia::Core::RangeAttackPenalty> {
    using E                       = Zarovia::Core::RangeAttackPenalty;
    // The first argument is the value for a name that has no row. This enum has neither None nor
    // Invalid, so its zero member Melee takes that place.
    static constexpr auto s_table = makeEnumTable<E>(E::Melee,
        {
            {"melee", E::Melee},
            {"distance", E::Distance},
            {"obstacle", E::Obstacle},
            {"blocked", E::Blocked},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibraryUnit::Abilities::Type> {
    using E                       = Zarovia::Core::LibraryUnit::Abilities::Type;
    // Invalid is passed as the fallback and has no row of its own, so an unknown name can be told
    // from the real types: "wall" gives 4, an unlisted word gives 5.
    static constexpr auto s_table = makeEnumTable<E>(E::Invalid,
        {
            {"living", E::Living},
            {"nonLiving", E::NonLiving},
            {"siege", E::Siege},
            {"arrowTower", E::ArrowTower},
            {"wall", E::Wall},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibraryUnit::Abilities::NonLivingType> {
    using E                       = Zarovia::Core::LibraryUnit::Abilities::NonLivingType;
    // None has no row because it is the fallback. It is also the member's default, so a missing
    // key and an unlisted name end in the same value.
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"undead", E::Undead},
            {"golem", E::Golem},
            {"gargoyle", E::Gargoyle},
            {"elemental", E::Elemental},
            {"bm", E::BM},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibraryUnit::Abilities::SplashAttack> {
    using E                       = Zarovia::Core::LibraryUnit::Abilities::SplashAttack;
    // The names are part of the data format: renaming an enumerator is free, but changing a string
    // here breaks records that use it.
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"dragon", E::Dragon},
            {"neighbours", E::Neighbours},
            {"sides", E::Sides},
            {"ranged", E::Ranged},
        });
};

template<>
struct EnumNames<Zarovia::Core::LibraryUnit::Abilities::AttackWithElement> {
    using E                       = Zarovia::Core::LibraryUnit::Abilities::AttackWithElement;
    // One table serves all three element fields. As with the other None enums, a record expresses
    // no element by leaving the key out.
    static constexpr auto s_table = makeEnumTable<E>(E::None,
        {
            {"fire", E::Fire},
            {"earth", E::Earth},
            {"air", E::Air},
            {"ice", E::Ice},
            {"mind", E::Mind},
            {"magic", E::Magic},
            {"undead", E::Undead},
        });
};

// Map form of eight bools, or the compact list of the names of the traits that are set.
template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Traits> {
    using T = Zarovia::Core::LibraryUnit::Traits;
    // The Self parameter makes the member names dependent, so the tuple is built only where
    // fields() is used and not in each source file that includes the header. The inner alias hides
    // the outer T for that reason; the other field lists here follow the same pattern.
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"large", &T::large},
            Field{"ranged", &T::ranged},
            Field{"fly", &T::fly},
            Field{"teleport", &T::teleport},
            Field{"dblAttack", &T::dblAttack},
            Field{"freeAttack", &T::freeAttack},
            Field{"catapultShoot", &T::catapultShoot},
            Field{"autoReturn", &T::autoReturn},
        };
    }
    // Turns the compact list into the map form that fields() describes, by way of
    // compactUnitTraits. A list of "large" and "fly" stands for a map with those two true, and the
    // other six flags keep false. The hook concerns reading only.
    ZRCORELOGIC_EXPORT static bool transformTreeRead(const PropertyTree& in, PropertyTree& out);
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Abilities::ArmyBonus> {
    using T = Zarovia::Core::LibraryUnit::Abilities::ArmyBonus;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Used for both squadBonus and opponentBonus, so a key added here is accepted under either
        // of them.
        return std::tuple{
            Field{"morale", &T::morale},
            Field{"luck", &T::luck},
            Field{"manaCost", &T::manaCost},
            Field{"rngMult", &T::rngMult},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Abilities::ExtraDamage> {
    using T = Zarovia::Core::LibraryUnit::Abilities::ExtraDamage;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"enemies", &T::enemies}, Field{"bonus", &T::bonus}};
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Abilities::CastOnHit> {
    using T = Zarovia::Core::LibraryUnit::Abilities::CastOnHit;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys sit beside params, not inside it, so the cast's own parameters stay in a nested
        // node.
        return std::tuple{
            Field{"params", &T::params},
            Field{"melee", &T::melee},
            Field{"ranged", &T::ranged},
            Field{"chance", &T::chance},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Abilities::FixedCast> {
    using T = Zarovia::Core::LibraryUnit::Abilities::FixedCast;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{Field{"params", &T::params}, Field{"count", &T::count}};
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Abilities> {
    using T = Zarovia::Core::LibraryUnit::Abilities;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Each entry pairs a key with a member pointer, so the order may differ from the
        // declaration order, as it does for noPenalty. Every member of Abilities has an entry; one
        // left out would silently keep its default after a load.
        return std::tuple{
            Field{"type", &T::type},
            Field{"nonLivingType", &T::nonLivingType},
            Field{"splash", &T::splash},
            Field{"splashFriendlyFire", &T::splashFriendlyFire},
            Field{"splashButtons", &T::splashButtons},
            Field{"splashSpell", &T::splashSpell},
            Field{"splashElement", &T::splashElement},
            Field{"retaliations", &T::retaliations},
            Field{"chargeAttack", &T::chargeAttack},
            Field{"noPenalty", &T::noPenalty},
            Field{"squadBonus", &T::squadBonus},
            Field{"opponentBonus", &T::opponentBonus},
            Field{"extraDamage", &T::extraDamage},
            Field{"attackWithElement", &T::attackWithElement},
            Field{"vulnerableAgainstElement", &T::vulnerableAgainstElement},
            Field{"reduceTargetDefense", &T::reduceTargetDefense},
            Field{"reduceAttackerAttack", &T::reduceAttackerAttack},
            Field{"minimalLuckLevel", &T::minimalLuckLevel},
            Field{"minimalMoraleLevel", &T::minimalMoraleLevel},
            Field{"magicReduce", &T::magicReduce},
            Field{"magicOppSuccessChance", &T::magicOppSuccessChance},
            Field{"magicOppSuccessChanceNeighbours", &T::magicOppSuccessChanceNeighbours},
            Field{"vulnerable", &T::vulnerable},
            Field{"vulnerableBonus", &T::vulnerableBonus},
            Field{"immunes", &T::immunes},
            Field{"immuneBreakable", &T::immuneBreakable},
            Field{"regenerate", &T::regenerate},
            Field{"castsOnHit", &T::castsOnHit},
            Field{"fixedCast", &T::fixedCast},
            Field{"weekIncome", &T::weekIncome},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit::Presentation> {
    using T = Zarovia::Core::LibraryUnit::Presentation;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The keys match the member names one to one, and the name variants are separate
        // translation maps, each read from its own node.
        return std::tuple{
            Field{"spriteBattle", &T::spriteBattle},
            Field{"portrait", &T::portrait},
            Field{"portraitSM", &T::portraitSM},
            Field{"soundId", &T::soundId},
            Field{"spriteProjectile", &T::spriteProjectile},
            Field{"soundHasShoot", &T::soundHasShoot},
            Field{"soundHasMovementStart", &T::soundHasMovementStart},
            Field{"name", &T::name},
            Field{"namePlural", &T::namePlural},
            Field{"namePluralExt", &T::namePluralExt},
            Field{"namePluralExt2", &T::namePluralExt2},
            Field{"nameAsTarget", &T::nameAsTarget},
            Field{"nameAsTargetPlural", &T::nameAsTargetPlural},
        };
    }
};

template<>
struct MetaInfo<Zarovia::Core::LibraryUnit> {
    using T = Zarovia::Core::LibraryUnit;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // Leaves out id, prevUpgrade and baseUpgrade on purpose of their origin: none of them is
        // read from the record's own node. The traits entry goes through the transformTreeRead
        // hook above, the remaining ones are read under their keys directly.
        return std::tuple{
            Field{"untranslatedName", &T::untranslatedName},
            Field{"legacyId", &T::legacyId},
            Field{"primary", &T::primary},
            Field{"factionId", &T::factionId},
            Field{"level", &T::level},
            Field{"growth", &T::growth},
            Field{"countWithHeroBase", &T::countWithHeroBase},
            Field{"cost", &T::cost},
            Field{"value", &T::value},
            Field{"guardMult1", &T::guardMult1},
            Field{"guardMult100", &T::guardMult100},
            Field{"upgrades", &T::upgrades},
            Field{"bmArtifact", &T::bmArtifact},
            Field{"abilities", &T::abilities},
            Field{"pres", &T::pres},
            Field{"objectDefs", &T::objectDefs},
            Field{"traits", &T::traits},
        };
    }
};

}

// Declares only the read side, matching KESTRUM_REFLECTION_INSTANTIATE_READ in
// LibraryUnitReflection.cpp. The two must stay a pair, or users of the reader fail to link.
KESTRUM_REFLECTION_EXTERN_READ(ZRCORELOGIC_EXPORT, Zarovia::Core::LibraryUnit)
